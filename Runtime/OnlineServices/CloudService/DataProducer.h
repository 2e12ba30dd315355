#pragma once
// DataProducer: a service handler's session event queue. Events queued on the
// main thread are appended on the scheduler's thread into groups, each held
// in one of four SessionBuffers; a closed (flushed) group is saved to its
// archived session and offered to the dispatcher.
//
// Grouping (one open group at a time):
// - A record's key: kind 3 gives "3|<group text>", kind 2 gives "2", other
//   kinds none. A record whose key differs from the open group's, or of kind
//   3, closes the open group first (a group takes the key of its first
//   record), so kind-3 records always travel alone.
// - A group closes when it holds the maximum per group (0: after every
//   event), at a record with flags bit 0, when the key changes, on Pause with
//   flush, RequestFlush or the handler's Flush, when it has been open for the
//   timeout (Update), and on Stop. A record with flags bit 1 saves its group
//   at once.
// - A new group takes the lowest free buffer; with all four busy (being sent)
//   the record is dropped.
//
// Contract:
// - States: 0 uninitialised, 3 stopped, 1 running, 2 paused. Events are
//   accepted while running or paused; the listener hears of groups only then.
// - Start, Pause, Stop, RequestFlush, QueueEvent and Update are main-thread
//   calls; appends and flushes run as jobs of the scheduler, in order.
// - Stop schedules the final flush as a job behind the pending appends and
//   waits for it (when the scheduler no longer runs, it flushes inline); so
//   never call Stop from a job of the same scheduler.
// - The open-group index, the pending count and the group's opening time
//   are atomics; taking a buffer holds the producer's lock.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/OnlineServices/CloudService/SessionBuffer.h"

namespace OmbraEngine::CloudWebService
{
class ICloudJobScheduler;
struct EventRecord;

class IDataProducerListener
{
public:
    virtual void OnSessionStarted(SessionBuffer* buffer) = 0;
    virtual void OnSessionFlushed(SessionBuffer* buffer) = 0;
    virtual ~IDataProducerListener() = default;
};

class DataProducer
{
public:
    enum State : int32_t
    {
        kUninitialised = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3,
    };
    static constexpr int kBufferCount = 4;
    static constexpr uint32_t kNoGroup = kBufferCount;

    DataProducer() = default;
    ~DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Initialize(const core::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Shutdown();
    // timeout: seconds a group may stay open before Update flushes it (0: never).
    bool Start(const core::string& commonHeader, uint32_t maximumPerGroup, uint32_t timeout);
    bool Pause(bool flush);
    bool Stop();
    bool RequestFlush();
    // Takes a reference of the record when accepted; the caller keeps its own.
    bool QueueEvent(EventRecord* record);
    // Main-thread step: asks for a flush of a group open for the timeout.
    void Update(double nowSeconds);

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    // The clock of the group timeout (engine seconds); tests give their own.
    using Clock = double (*)();
    void SetClock(Clock clock);

    State GetState() const { return State(m_State.load(std::memory_order_acquire)); }
    uint32_t GetOpenGroup() const { return m_OpenGroup.load(std::memory_order_acquire); }
    int32_t GetPendingAppends() const { return m_PendingAppends.load(std::memory_order_acquire); }
    uint32_t GetMaximumPerGroup() const { return m_MaximumPerGroup.load(); }
    uint32_t GetTimeout() const { return m_Timeout.load(); }
    // The buffers (read them on the scheduler thread, or while nothing runs).
    SessionBuffer& GetBuffer(int index) { return m_Buffers[index]; }

private:
    static void AppendJobFunction(void* record);
    static void FlushJobFunction(void* producer);
    static void StopFlushJobFunction(void* wait);

    bool IsAccepting() const;
    SessionBuffer* TakeBuffer();
    void Append(EventRecord* record);
    void FlushGroup(SessionBuffer& buffer);
    void FlushOpenGroup();

    std::atomic<int32_t> m_State{kUninitialised};
    std::atomic<uint32_t> m_MaximumPerGroup{0};
    std::atomic<uint32_t> m_Timeout{0};
    core::string m_CommonHeader{kMemCloudService};
    Mutex m_Lock;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    SessionBuffer m_Buffers[kBufferCount];
    std::atomic<uint32_t> m_OpenGroup{kNoGroup};
    std::atomic<int32_t> m_PendingAppends{0};
    // When the open group was taken (engine seconds), and whether its
    // time-out flush has been asked for.
    std::atomic<double> m_GroupOpenedAt{0.0};
    std::atomic<bool> m_TimeoutFlushRequested{false};
    std::atomic<Clock> m_Clock{nullptr};
};
}  // namespace OmbraEngine::CloudWebService
