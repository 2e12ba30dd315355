/*
 * Runs the device side of a cloud service: its folder, event queue, dispatcher and downloads.
 * Initialize builds the folder, then wires the producer and dispatcher to one scheduler, one read
 * buffer and one client; Shutdown takes them apart in an order that lets queued jobs finish first.
 * In between, m_Initialized gates the public operations, and Update drives timers and downloads on
 * the main thread while file reads may also run as scheduler jobs. The manager keeps one handler
 * per type and updates the initialised ones.
 */
#include "Runtime/OnlineServices/CloudService/CloudServiceHandler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/System/PlatformSystem.h"
#include "Platform/System/StoredFiles.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"

namespace OmbraEngine::CloudWebService
{
namespace
{
// Indexed by the CloudServiceType value, so the order must match the enum.
constexpr const char* kServiceTypeNames[] = {"UnknownType", "Analytics", "Editor"};

bool IsLink(const core::string& path)
{
    struct stat status
    {
    };
    // lstat looks at the link itself, where stat would follow it. A path that doesn't exist counts
    // as no link.
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}
}  // namespace

const char* GetCloudServiceTypeName(int32_t type)
{
    return type >= 0 && type < int32_t(std::size(kServiceTypeNames)) ? kServiceTypeNames[type] : nullptr;
}

// An asynchronous read on its way to the scheduler's thread.
struct CloudServiceHandler::FileReadRequest
{
    core::string name{kMemCloudService};
    CloudServiceHandler* handler;
    std::atomic<int32_t> refCount{1};
};

CloudServiceHandler::CloudServiceHandler(int32_t type) : m_Type(type)
{
    // A type without a name, such as 7, leaves m_TypeName empty, and Initialize then refuses to
    // run.
    if (const char* name = GetCloudServiceTypeName(type))
        m_TypeName = name;
}

CloudServiceHandler::~CloudServiceHandler()
{
    // Has to run while the members still exist, because queued jobs use them. After an explicit
    // Shutdown this call just returns false.
    Shutdown();
    GetCloudWebServicesManager().Forget(this);
}

void CloudServiceHandler::Release()
{
    // fetch_sub returns the count before the drop, so only the caller that takes it from 1 to 0
    // deletes. The acquire-release order makes the other threads' earlier writes visible to the
    // destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OMBRA_DELETE(this, kMemCloudService);
}

void CloudServiceHandler::SetClock(Clock clock)
{
    m_Clock.store(clock);
    m_Producer.SetClock(clock);
    m_Dispatcher.SetClock(clock);
}

bool CloudServiceHandler::IsValidServiceId(const core::string& serviceId)
{
    // "." and ".." consist of allowed characters, so the loop below would let them pass, and the
    // service folder would land in the root folder or beside it.
    if (serviceId.empty() || serviceId == "." || serviceId == "..")
        return false;
    for (char c : serviceId)
    {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// --- life cycle -------------------------------------------------------------------------------------

bool CloudServiceHandler::DeleteBelowRoot(const core::string& path) const
{
    // The closing slash keeps siblings out: with the root "/d/Ombra", the path "/d/OmbraX/a"
    // doesn't match. The size test refuses the root itself.
    const core::string prefix = m_RootFolder + "/";
    if (m_RootFolder.empty() || path.size() <= prefix.size() ||
        std::strncmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return false;
    // Every folder from the root down must be a real folder: a link would
    // take the deletion somewhere else.
    for (size_t at = m_RootFolder.size(); at != core::string::npos; at = path.find('/', at + 1))
        if (IsLink(path.substr(0, at)))
            return false;
    // The loop stops at the last slash. For "/d/Ombra/id/Analytics" it checks "/d/Ombra" and
    // "/d/Ombra/id", which leaves the full path to this test.
    if (IsLink(path))
        return false;
    // A path that doesn't exist counts as deleted.
    return !IsFileOrDirectoryCreated(path) || DeleteFileOrDirectory(path);
}

bool CloudServiceHandler::Initialize(const core::string& serviceId, int32_t mode)
{
    if (IsInitialized() || m_TypeName.empty())
        return false;
    if (!IsValidServiceId(serviceId))
    {
        ErrorStringFormat("Cloud service: '%s' is not a valid service id (letters, digits, '.', '_' and '-' only)",
                          serviceId.c_str());
        return false;
    }
    core::string base = GetPersistentDataPath();
    if (base.empty())
        base = GetTemporaryCachePath();
    if (base.empty())
        return false;

    m_ServiceId = serviceId;
    m_RootFolder = AppendPathName(base, kRootFolderName);
    m_ServiceFolder =
        Format("%s%c%s%c%s%c%s", base.c_str(), '/', kRootFolderName, '/', serviceId.c_str(), '/', m_TypeName.c_str());
    // Both deletions come before the archive folder is made again below. Bit 1 takes the state
    // files along with the archive; bit 0 leaves them in place.
    if ((mode & 2) != 0)
        DeleteBelowRoot(m_ServiceFolder);
    m_ArchiveFolder = AppendPathName(m_ServiceFolder, kArchiveFolderName);
    if ((mode & 1) != 0)
        DeleteBelowRoot(m_ArchiveFolder);
    if (!IsDirectoryCreated(m_ArchiveFolder))
        CreateDirectoryRecursive(m_ArchiveFolder);

    // The producer and dispatcher are handed pointers to the scheduler, buffer and client, so
    // those are set up first.
    m_Scheduler.Initialize();
    m_ReadBuffer = static_cast<char*>(OMBRA_MALLOC(kMemCloudService, kReadBufferSize));
    m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler, &m_Client);
    m_Producer.SetListener(&m_Dispatcher);

    GetCloudWebServicesManager().AddInitialized(this);
    // Set last, with release order: a thread that sees true through IsInitialized also sees the
    // folders and the buffer set above.
    m_Initialized.store(true, std::memory_order_release);
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!IsInitialized())
        return false;
    // Cleared before the drain, so the public operations refuse from here on. A read job that
    // starts after this reports failure to the listener with empty text.
    m_Initialized.store(false, std::memory_order_release);
    GetCloudWebServicesManager().RemoveInitialized(this);

    // The final flush reaches the archive before the queue closes; the
    // scheduler then runs what is still queued and ends.
    m_Producer.Shutdown();
    m_Dispatcher.Shutdown();
    m_Scheduler.Shutdown();
    // The dispatcher was given both the client and the read buffer, so they may go only after the
    // scheduler has drained its jobs.
    m_Client.Reset();
    OMBRA_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;

    // A download that has not ended by now is dropped without a call to the listener.
    for (Download& download : m_Downloaders)
    {
        download.downloader->GetClient().WillDestroyDownloader();
        OMBRA_DELETE(download.downloader, kMemCloudService);
    }
    m_Downloaders.clear();
    return true;
}

// --- the event queue and the dispatcher -----------------------------------------------------------

bool CloudServiceHandler::StartEventQueue(const core::string& commonHeader, uint32_t maximumPerGroup, uint32_t timeout)
{
    return IsInitialized() && m_Producer.Start(commonHeader, maximumPerGroup, timeout);
}

bool CloudServiceHandler::PauseEventQueue(bool flush)
{
    return IsInitialized() && m_Producer.Pause(flush);
}

bool CloudServiceHandler::StopEventQueue()
{
    return IsInitialized() && m_Producer.Stop();
}

bool CloudServiceHandler::QueueEvent(EventRecord* record)
{
    return IsInitialized() && m_Producer.QueueEvent(record);
}

bool CloudServiceHandler::SetDispatchConfig(const DispatchConfig& config, const WWWRestHeaderMap& headers)
{
    if (!IsInitialized())
        return false;
    m_DispatchConfig = config;
    // A caller may pass the client's own header map back to change only the configuration; the
    // address test then avoids replacing the map with itself.
    if (&headers != &m_Client.GetRequestHeaders())
        m_Dispatcher.SetRequestHeaders(headers);
    return m_Dispatcher.Start(m_DispatchConfig);
}

bool CloudServiceHandler::StopDispatcher()
{
    return IsInitialized() && m_Dispatcher.Stop();
}

bool CloudServiceHandler::ResetRetries()
{
    if (!IsInitialized())
        return false;
    m_Dispatcher.ResetRetries();
    return true;
}

bool CloudServiceHandler::Flush()
{
    if (!IsInitialized())
        return false;
    // True means that both steps were requested, not that anything has been sent.
    m_Dispatcher.RequestDispatch();
    m_Producer.RequestFlush();
    return true;
}

void CloudServiceHandler::Update()
{
    if (!IsInitialized())
        return;
    // Read once, so that the dispatcher and the producer work with the same time. Without a clock
    // of its own the handler uses the engine's time since startup.
    const Clock clock = m_Clock.load();
    const double now = clock != nullptr ? clock() : GetTimeSinceStartup();
    m_Dispatcher.Update(now);
    m_Producer.Update(now);
    // Last, because a listener called from here may shut the handler down.
    UpdateDownloads();
}

// --- files ------------------------------------------------------------------------------------------

core::string CloudServiceHandler::PathOfFile(const core::string& name) const
{
    // Callers take the empty path as a refusal and must test for it before touching the disk.
    if (!IsPathInsideFolder(name.c_str()))
        return core::string();
    return AppendPathName(m_ServiceFolder, name);
}

bool CloudServiceHandler::WriteFile(const core::string& name, const void* bytes, size_t length)
{
    if (!IsInitialized())
        return false;
    const core::string path = PathOfFile(name);
    if (path.empty())
        return false;
    RestFileDownloader writer;
    if (!writer.SetFilePath(path))
        return false;
    // The whole file at once (temporary, fsync, rename): a crash leaves the
    // old state file or the new one, never half of it.
    std::string error;
    if (!WriteFileAtomically(path.c_str(), std::string(static_cast<const char*>(bytes), length), error))
        return false;
    // Applied after the write, since the rename has just put a new file at this path.
    SetFileFlags(path, SessionBuffer::kArchiveFileFlags, SessionBuffer::kArchiveFileFlags);
    return true;
}

bool CloudServiceHandler::ReadFile(const core::string& name, core::string& out)
{
    if (!IsInitialized())
        return false;
    const core::string path = PathOfFile(name);
    if (path.empty())
        return false;
    std::string data;
    std::string error;
    // Reads at most 1048576 bytes (1 << 20). Only a file over that limit is logged; other
    // failures, a missing file included, just return false, and out keeps its old contents.
    const StoredFileRead result = ReadFileBounded(path.c_str(), size_t(kMaxStateFileSize), data, error);
    if (result == StoredFileRead::TooLarge)
        WarningStringFormat("Cloud service: '%s' is larger than %u bytes and is not read", name.c_str(),
                            unsigned(kMaxStateFileSize));
    if (result != StoredFileRead::Read)
        return false;
    out.assign(data.data(), data.size());
    return true;
}

bool CloudServiceHandler::ReadFileAsync(const core::string& name)
{
    if (!IsInitialized())
        return false;
    FileReadRequest* request = OMBRA_NEW(FileReadRequest, kMemCloudService)();
    request->name = name;
    request->handler = this;
    // Once accepted, the request belongs to the job, which may already have freed it when this
    // call returns, so it must not be touched afterwards. When refused, no job will run and it is
    // freed here.
    if (!m_Scheduler.ScheduleJob(&CloudServiceHandler::ReadFileJob, request))
    {
        OMBRA_DELETE(request, kMemCloudService);
        return false;
    }
    return true;
}

void CloudServiceHandler::ReadFileJob(void* userData)
{
    FileReadRequest* request = static_cast<FileReadRequest*>(userData);
    core::string text(kMemCloudService);
    const bool success = request->handler->ReadFile(request->name, text);
    // Loaded once into a local, so a SetListener on another thread can't change the pointer
    // between the test and the call. This runs on the scheduler's thread.
    if (ICloudServiceHandlerListener* listener = request->handler->m_Listener.load())
        listener->OnFileRead(request->name, text, success);
    if (request->refCount.fetch_sub(1) == 1)
        OMBRA_DELETE(request, kMemCloudService);
}

bool CloudServiceHandler::DownloadFile(const core::string& url, const core::string& name,
                                       const WWWRestHeaderMap& headers)
{
    if (!IsInitialized())
        return false;
    const core::string path = PathOfFile(name);
    if (path.empty())
        return false;
    WWWFileDownloader* downloader = OMBRA_NEW(WWWFileDownloader, kMemCloudService)();
    downloader->GetClient().SetUrl(url);
    downloader->GetClient().SetDownloader(downloader);
    if (!downloader->SetFilePath(path))
    {
        OMBRA_DELETE(downloader, kMemCloudService);
        return false;
    }
    for (const auto& [headerName, value] : headers)
        downloader->GetClient().SetRequestHeader(headerName, value);
    // The limit is set on both the file side and the client's response.
    downloader->SetMaximumFileSize(kMaxDownloadSize);
    downloader->GetClient().SetMaximumResponseSize(kMaxDownloadSize);
    m_Downloaders.push_back(Download{downloader, name, false, false});
    // Ended downloads stay in the list, so only the first one since Initialize starts here. A
    // second one makes the size 2 and waits for Update, even if the first has long ended.
    if (m_Downloaders.size() == 1)
    {
        m_Downloaders.back().started = true;
        downloader->GetClient().Get();
    }
    return true;
}

void CloudServiceHandler::UpdateDownloads()
{
    // One at a time, in order: the first unfinished one is polled, and the
    // next starts once those before it are done.
    for (Download& download : m_Downloaders)
    {
        if (download.started && download.downloader->IsDone())
        {
            // After a report the walk must stop: the listener may have shut the handler down or
            // asked for another download, and either changes the list being walked. An entry
            // reported earlier is skipped.
            if (ReportDownload(download))
                return;
            continue;
        }
        if (!download.started)
        {
            download.started = true;
            download.downloader->GetClient().Get();
        }
        download.downloader->GetClient().Poll();
        if (download.downloader->IsDone())
            ReportDownload(download);
        // Leaves after one active download, which keeps them one at a time; the next starts in a
        // later Update.
        return;
    }
}

bool CloudServiceHandler::ReportDownload(Download& download)
{
    if (download.reported)
        return false;
    // Set before the listener is called, so an Update made from inside the callback can't report
    // the same download twice.
    download.reported = true;
    WWWRestClient& client = download.downloader->GetClient();
    const int32_t status = client.GetStatusCode();
    // Stays empty for other outcomes, such as a 404, and for a 200 or 304 without an "ETag"
    // header.
    core::string tag(kMemCloudService);
    if (status == 200 || status == 304)
        if (const core::string* value = client.GetResponseHeader("ETag"))
            tag = TrimRequestHeaderValue(*value);
    // The listener may shut the handler down: nothing of it is read after.
    if (ICloudServiceHandlerListener* listener = m_Listener.load())
        listener->OnConfigDownloaded(download.name, tag);
    return true;
}

// --- the manager ------------------------------------------------------------------------------------

CloudServiceHandler* CloudWebServicesManager::GetServiceHandler(int32_t type)
{
    // Type 0 has a name but gets no handler.
    if (type != kCloudServiceAnalytics && type != kCloudServiceEditor)
        return nullptr;
    const auto found = m_Handlers.find(type);
    if (found != m_Handlers.end())
        return found->second;
    CloudServiceHandler* handler = OMBRA_NEW(CloudServiceHandler, kMemCloudService)(type);
    // The map entry takes over the reference a new handler starts with. The pointer is returned
    // without adding one, so a caller that keeps it needs its own AddRef, and a Release without
    // that would drop the map's.
    m_Handlers[type] = handler;
    return handler;
}

void CloudWebServicesManager::Update()
{
    if (m_Initialized.empty())
        return;
    // A handler's step may shut another down: walk a copy.
    const std::vector<CloudServiceHandler*> handlers = m_Initialized;
    // The copied pointer is only compared until it is found in the live list, so a handler
    // destroyed during the walk is never called. One added during the walk waits for the next
    // Update.
    for (CloudServiceHandler* handler : handlers)
        if (std::find(m_Initialized.begin(), m_Initialized.end(), handler) != m_Initialized.end())
            handler->Update();
}

void CloudWebServicesManager::AddInitialized(CloudServiceHandler* handler)
{
    // A second entry would run the handler's step twice per Update.
    if (std::find(m_Initialized.begin(), m_Initialized.end(), handler) == m_Initialized.end())
        m_Initialized.push_back(handler);
}

void CloudWebServicesManager::RemoveInitialized(CloudServiceHandler* handler)
{
    m_Initialized.erase(std::remove(m_Initialized.begin(), m_Initialized.end(), handler), m_Initialized.end());
}

// Called from the handler's destructor, so it only compares the pointer. It keeps
// GetServiceHandler from returning a destroyed handler; the next request for that type makes a new
// one.
void CloudWebServicesManager::Forget(CloudServiceHandler* handler)
{
    RemoveInitialized(handler);
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
    {
        if (it->second == handler)
        {
            m_Handlers.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
    }
}

CloudWebServicesManager& GetCloudWebServicesManager()
{
    // Made on the first call; the language makes that construction thread-safe, but the manager's
    // maps and lists have no lock of their own.
    static CloudWebServicesManager manager;
    return manager;
}
}  // namespace OmbraEngine::CloudWebService
