#pragma once
// CloudServiceHandler: the engine's side of one cloud service. It owns the
// service's folder on the device, its one-thread CloudJobScheduler, its
// session event queue (DataProducer), its DataDispatcher with the REST
// client the dispatcher posts through, and the service's file downloads.
// CloudWebServicesManager hands out one handler per service type.
//
// Service folder: <persistent data folder, else the temporary cache
// folder>/"Ombra"/<service id>/<type name>, with the archived sessions in
// its "ArchivedEvents" folder. Initialize's mode: bit 1 deletes the whole
// service folder first, bit 0 only the archived sessions; the archive folder
// is then (re)made.
//
// Contract:
// - Main thread: every call but AddRef/Release (atomic, any thread).
//   ReadFileAsync reads on the scheduler's thread and calls the listener's
//   OnFileRead there.
// - Nothing reaches the network unless a dispatch configuration names end
//   points (the analytics settings; empty by default) or DownloadFile is
//   called. Outcomes arrive only through Update, the main-thread step that
//   polls the dispatcher's client and the downloads and runs the retry and
//   group timers; the manager's Update runs it for every initialised handler.
// - Downloads run one at a time, in the order asked for; a downloader stays
//   in the list until Shutdown. When one ends, the listener's
//   OnConfigDownloaded hears the file's name and the response's entity tag
//   ("ETag", trimmed) on the main thread, inside Update: the tag of a 200
//   (the file was written) or a 304 (the file kept what it held); empty for
//   any other end (the file keeps its content then too).
// - Service ids are made of [A-Za-z0-9._-] and are neither "." nor "..";
//   file names are relative paths inside the service folder (no "..", no
//   hidden names). Deletion stays below <base>/"Ombra" and never follows a
//   link. "config" and "values"-sized state files are read up to
//   kMaxStateFileSize; a larger file does not read.
// - Reference counted: the manager's map holds the first reference; the
//   release of the last one shuts the handler down and destroys it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/OnlineServices/CloudService/CloudJobScheduler.h"
#include "Runtime/OnlineServices/CloudService/DataDispatcher.h"
#include "Runtime/OnlineServices/CloudService/DataProducer.h"
#include "Runtime/OnlineServices/CloudService/RestClient.h"

namespace OmbraEngine::CloudWebService
{
struct EventRecord;

enum CloudServiceType : int32_t
{
    kCloudServiceUnknownType = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
};

// "UnknownType", "Analytics", "Editor"; null for any other type.
const char* GetCloudServiceTypeName(int32_t type);

class ICloudServiceHandlerListener
{
public:
    // A download of DownloadFile ended (see the contract); main thread.
    virtual void OnConfigDownloaded(const core::string& fileName, const core::string& entityTag) = 0;
    virtual void OnFileRead(const core::string& name, const core::string& content, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

class CloudServiceHandler
{
public:
    static constexpr size_t kReadBufferSize = 2048;
    static constexpr uint64_t kMaxStateFileSize = uint64_t(1) << 20;
    static constexpr uint64_t kMaxDownloadSize = uint64_t(1) << 20;
    static constexpr const char* kArchiveFolderName = "ArchivedEvents";
    static constexpr const char* kRootFolderName = "Ombra";

    explicit CloudServiceHandler(int32_t type);
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener.store(listener); }
    bool Initialize(const core::string& serviceId, int32_t mode);
    bool Shutdown();

    bool StartEventQueue(const core::string& commonHeader, uint32_t maximumPerGroup, uint32_t timeout);
    bool PauseEventQueue(bool flush);
    bool StopEventQueue();
    // Takes a reference of the record when accepted.
    bool QueueEvent(EventRecord* record);

    bool SetDispatchConfig(const DispatchConfig& config, const WWWRestHeaderMap& headers);
    bool StopDispatcher();
    bool ResetRetries();
    // A dispatch pass and a flush of the open group, as scheduler jobs.
    bool Flush();

    bool WriteFile(const core::string& name, const void* bytes, size_t length);
    bool WriteFile(const core::string& name, const core::string& text)
    {
        return WriteFile(name, text.c_str(), text.size());
    }
    bool ReadFile(const core::string& name, core::string& out);
    bool ReadFileAsync(const core::string& name);
    bool DownloadFile(const core::string& url, const core::string& name, const WWWRestHeaderMap& headers);

    // The main-thread step (see the contract).
    void Update();
    // The engine clock of the retry and group timers; tests give their own.
    using Clock = double (*)();
    void SetClock(Clock clock);

    static bool IsValidServiceId(const core::string& serviceId);

    int32_t GetType() const { return m_Type; }
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    const core::string& GetServiceId() const { return m_ServiceId; }
    const core::string& GetTypeName() const { return m_TypeName; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    size_t GetReadBufferSize() const { return m_ReadBuffer != nullptr ? kReadBufferSize : 0; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetClient() { return m_Client; }
    size_t GetDownloaderCount() const { return m_Downloaders.size(); }
    WWWFileDownloader* GetDownloader(size_t index) const { return m_Downloaders[index].downloader; }
    bool IsDownloadStarted(size_t index) const { return m_Downloaders[index].started; }

private:
    struct FileReadRequest;
    struct Download
    {
        WWWFileDownloader* downloader;
        core::string name;
        bool started;
        bool reported;
    };
    static void ReadFileJob(void* request);

    // The service folder joined with a relative name; empty for a name that
    // would leave it.
    core::string PathOfFile(const core::string& name) const;
    // Deletes a folder of the service, refusing anything outside the root
    // or reached through a link.
    bool DeleteBelowRoot(const core::string& path) const;
    void UpdateDownloads();
    // Tells the listener of an ended download once; whether it did now.
    bool ReportDownload(Download& download);

    int32_t m_Type;
    core::string m_ServiceId{kMemCloudService};
    core::string m_TypeName{kMemCloudService};
    core::string m_RootFolder{kMemCloudService};  // <base>/"Ombra"
    core::string m_ServiceFolder{kMemCloudService};
    core::string m_ArchiveFolder{kMemCloudService};
    DispatchConfig m_DispatchConfig;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    WWWRestClient m_Client;
    char* m_ReadBuffer = nullptr;
    std::atomic<bool> m_Initialized{false};
    std::atomic<int32_t> m_RefCount{1};
    std::vector<Download> m_Downloaders;
    std::atomic<ICloudServiceHandlerListener*> m_Listener{nullptr};
    std::atomic<Clock> m_Clock{nullptr};
};

// The process-wide keeper of the service handlers (one per type).
class CloudWebServicesManager
{
public:
    // The handler of the type, made when absent; null for types other than
    // Analytics and Editor.
    CloudServiceHandler* GetServiceHandler(int32_t type);
    // Runs every initialised handler's main-thread step.
    void Update();

    size_t GetInitializedHandlerCount() const { return m_Initialized.size(); }

private:
    friend class CloudServiceHandler;
    void AddInitialized(CloudServiceHandler* handler);
    void RemoveInitialized(CloudServiceHandler* handler);
    void Forget(CloudServiceHandler* handler);

    std::map<int32_t, CloudServiceHandler*> m_Handlers;
    std::vector<CloudServiceHandler*> m_Initialized;
};

CloudWebServicesManager& GetCloudWebServicesManager();
}  // namespace OmbraEngine::CloudWebService
