#pragma once
// DataDispatcher: sends a service's archived sessions to its end points as
// JSON posts, in blocks of at most "events per post" events, and deletes each
// session folder once all its events were delivered. It also sends sessions
// left by earlier runs, drops expired ones and reports folders it could not
// delete.
//
// Bodies (member names from the DispatchConfig):
//   mode 1 (end point 1): {"header":H,"events":[E1,E2,...]}; without a
//                         header it starts at the events member
//   mode 2 (end point 2): {"common":H}\n then each event followed by "\n"
//   mode 3 (key "3|<address>"): one event per post, the event alone
// A session's key selects its mode (its leading number); without a key the
// configured mode holds. Events whose text is not "{...}" are skipped and
// removed unsent.
// Headers of every post: "Accept" */*, "Content-Type" application/json,
// "event_count", "data_block_id" (SpookyHash-128 of the body, seeds 0, as 32
// hex digits), "expired_session_dropped" (expired sessions since the last
// post), "data_retry_count" (posts of this block), "continuous_request"
// (posts since the dispatcher was last idle), besides the handler's own.
//
// Outcomes: a success or a refusal (400-499) ends the block (a refused
// block's events are dropped); any other failure keeps the block and posts it
// again once the retry delay has passed (the retry list by consecutive
// failure, 60 s when empty). After "continuous-request limit" posts in a row
// the next block waits "continuous-request wait" seconds before it goes.
//
// Contract:
// - Passes, block sends, completions and the producer's notifications run on
//   the scheduler's thread, one at a time; only that thread touches the
//   sessions, the body, the counters and the configuration in force.
// - Start, Stop, RequestDispatch, ResetRetries, Update, SetRequestHeaders,
//   Initialize and Shutdown are main-thread calls. The scheduler's thread
//   prepares a post (URL, body, headers); Update starts it, polls the client
//   (the outcome arrives there, in OnDownloadDone, and is handed to the
//   scheduler) and fires the retry timer, so requests start and end on the
//   main thread. The client is touched under the dispatcher's client lock.
// - Mode-3 addresses must be http or https and name the host of a configured
//   end point; events addressed elsewhere are dropped with a warning. A
//   mode-3 session that cannot be deleted is left for later passes (no
//   report is posted for it).

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/OnlineServices/CloudService/DataProducer.h"
#include "Runtime/OnlineServices/CloudService/RestClient.h"
#include "Runtime/OnlineServices/CloudService/SessionBuffer.h"

namespace OmbraEngine::CloudWebService
{
class ICloudJobScheduler;

struct DispatchConfig
{
    int32_t mode = 1;
    uint32_t eventsPerPost = 1;        // 0: no bound
    uint32_t archiveExpiry = 2592000;  // seconds; 0: never
    uint32_t continuousRequestLimit = 20;
    uint32_t continuousRequestWait = 60;  // seconds; 0: no pause
    core::string headerMemberName{"header", kMemCloudService};
    core::string commonMemberName{"common", kMemCloudService};
    core::string eventsMemberName{"events", kMemCloudService};
    core::string endPoint1{kMemCloudService};
    core::string endPoint2{kMemCloudService};
    dynamic_array<uint32_t> retryList = dynamic_array<uint32_t>(kMemDynamicArray);  // seconds, by consecutive failure
};

class DataDispatcher final : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kUninitialised = 0,
        kDispatching = 1,
        kStopped = 3,
    };
    static constexpr uint32_t kDefaultRetryDelay = 60;
    static constexpr size_t kBodyBlockSize = 512;

    DataDispatcher();
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    // The client (borrowed) gets the dispatcher's downloader.
    bool Initialize(const core::string& archiveFolder, char* readBuffer, size_t readBufferSize,
                    ICloudJobScheduler* scheduler, WWWRestClient* client);
    bool Shutdown();
    // Copies the configuration (it takes effect in the scheduler's order) and
    // starts dispatching; true without a state change when dispatching.
    bool Start(const DispatchConfig& config);
    void RequestDispatch();
    bool Stop();
    void ResetRetries();
    // Main-thread step: polls the client and fires a due retry.
    void Update(double nowSeconds);
    // Replaces the client's request headers (the handler's extra headers).
    void SetRequestHeaders(const WWWRestHeaderMap& headers);

    // IDataProducerListener (scheduler thread)
    void OnSessionStarted(SessionBuffer* buffer) override;
    void OnSessionFlushed(SessionBuffer* buffer) override;
    // IRestDownloaderListener (the polling thread)
    void OnDownloadDone(RestDownloader* downloader) override;

    using Clock = double (*)();
    void SetClock(Clock clock) { m_Clock.store(clock); }

    State GetState() const { return State(m_State.load(std::memory_order_acquire)); }
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    // The engine time at which the kept block goes again; infinity when none.
    double GetRetryDueTime() const { return m_RetryDueTime.load(); }
    uint32_t GetRetryDelay() const { return m_RetryDelay.load(); }
    uint32_t GetRetryIndex() const { return m_RetryIndex.load(); }
    // Failed deletions by folder name (scheduler thread, or while idle).
    const std::map<core::string, uint32_t>& GetFailedDeletions() const { return m_FailedDeletions; }

private:
    static void DispatchPassJob(void* self);
    static void DownloadDoneJob(void* self);
    static void ResendJob(void* self);
    static void ResumeJob(void* self);
    static void ResetRetriesJob(void* self);
    static void ApplyConfigJob(void* update);

    bool Schedule(void (*job)(void*), void* userData);
    double Now() const;
    bool IsBlockPending() const;

    void DispatchPass();
    SessionBuffer* FindNextArchivedSession();
    void StartSending(SessionBuffer& buffer);
    void ClearCurrent();
    uint64_t SendBlock();
    int32_t ModeOfSession(const SessionBuffer& buffer) const;
    bool BuildBody(SessionBuffer& buffer, int32_t mode, size_t count);
    void PrepareAndPost(bool countAsContinuous);
    void Post();
    void OnBlockFailed();
    void Complete();
    void ReportDeletionFailure(const SessionBuffer& buffer);
    bool IsAllowedAddress(const core::string& address) const;

    std::atomic<int32_t> m_State{kUninitialised};
    DispatchConfig m_Config;  // scheduler thread only
    core::string m_ArchiveFolder{kMemCloudService};
    std::atomic<ICloudJobScheduler*> m_Scheduler{nullptr};
    core::string m_OpenSessionName{kMemCloudService};
    std::atomic<bool> m_Idle{true};
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    uint64_t m_EventsInBlock = 0;
    uint64_t m_FlaggedEventsInBlock = 0;
    uint64_t m_SkippedEventsInBlock = 0;
    uint64_t m_PostCounter = 0;
    std::atomic<uint32_t> m_RetryIndex{0};
    double m_LastFailureTime = 0.0;
    std::atomic<uint32_t> m_RetryDelay{0};
    uint32_t m_ContinuousPosts = 0;
    uint32_t m_ExpiredDropped = 0;
    WWWRestClient* m_Client = nullptr;
    RestDownloader m_Downloader;
    core::string m_Body{kMemCloudService};
    core::string m_Address{kMemCloudService};
    SessionBuffer* m_Current = nullptr;
    SessionBuffer m_OwnBuffer;
    std::map<core::string, uint32_t> m_FailedDeletions;

    // Held around every use of the client (posting on the scheduler's
    // thread, polling and header changes on the main thread).
    Mutex m_ClientLock;
    // A post is asked for or in flight; its outcome (written by the polling
    // thread before the outcome job is scheduled).
    std::atomic<bool> m_PostOutstanding{false};
    // A prepared post waits for Update to start it (under the client lock).
    bool m_PostRequested = false;
    std::atomic<bool> m_LastPostFailed{false};
    std::atomic<int32_t> m_LastStatus{0};
    // The kept block goes again at this engine time (infinity: nothing kept).
    std::atomic<double> m_RetryDueTime;
    // The kept block was held back by the continuous-request limit: its
    // prepared request goes as it is.
    bool m_HeldByLimit = false;
    std::atomic<Clock> m_Clock{nullptr};
};
}  // namespace OmbraEngine::CloudWebService
