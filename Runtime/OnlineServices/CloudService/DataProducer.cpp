/*
 * Groups queued event records into session buffers, saves each finished group to the archive and
 * offers it to a listener. Calls from outside only change the state or schedule jobs; Append and
 * the flushes run as those jobs, so groups are normally touched on the scheduler's thread. A
 * record goes from QueueEvent through AppendJobFunction to Append, which opens, fills and closes
 * groups, and FlushGroup saves them. m_OpenGroup names the buffer being filled and
 * m_PendingAppends counts records still on their way, which is how the last one after a Stop is
 * recognised. Initialize comes first, then Start.
 */
#include "Runtime/OnlineServices/CloudService/DataProducer.h"

#include <condition_variable>
#include <mutex>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/OnlineServices/CloudService/CloudJobScheduler.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"

namespace OmbraEngine::CloudWebService
{
namespace
{
// The key that groups a record (see the header).
core::string KeyOfRecord(const EventRecord& record)
{
    // Gives "3|" and the group text, "2", or an empty key. DataDispatcher reads the leading number
    // back as the sending mode, so the format must stay in step with it.
    if (record.kind == kEventKindAlone)
        return Format("%u|%s", 3u, record.groupText.c_str());
    if (record.kind == kEventKindVersioned)
        return core::string("2", kMemCloudService);
    return core::string(kMemCloudService);
}

// The main thread waits on this until the final flush of Stop has run.
struct StopWait
{
    // Lives on the stack of Stop, which does not return before done is set. The flag also covers a
    // flush that ends before the wait begins, and spurious wake-ups.
    DataProducer* producer;
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
};
}  // namespace

DataProducer::~DataProducer()
{
    Shutdown();
}

void DataProducer::SetClock(Clock clock)
{
    m_Clock.store(clock);
}

bool DataProducer::Initialize(const core::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (GetState() != kUninitialised)
        return false;
    m_Scheduler = scheduler;
    m_OpenGroup.store(kNoGroup);
    for (int i = 0; i < kBufferCount; ++i)
    {
        m_Buffers[i].Clear();
        // m_OpenGroup stores this index and Append uses it to address m_Buffers, so it must equal
        // the position in the array.
        m_Buffers[i].index = i;
        m_Buffers[i].owner = this;
        m_Buffers[i].archiveFolder = archiveFolder;
    }
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool DataProducer::Shutdown()
{
    if (GetState() == kUninitialised)
        return false;
    // Events still on their way reach the archive before the queue closes.
    Stop();
    m_State.store(kUninitialised, std::memory_order_release);
    return true;
}

bool DataProducer::Start(const core::string& commonHeader, uint32_t maximumPerGroup, uint32_t timeout)
{
    const State state = GetState();
    if (state == kUninitialised)
        return false;
    // A running producer keeps its settings; the new arguments are ignored. From the paused state
    // they are taken over, and a new header applies to groups opened from then on.
    if (state == kRunning)
        return true;
    {
        Mutex::AutoLock lock(m_Lock);
        m_CommonHeader = commonHeader;
        m_MaximumPerGroup = maximumPerGroup;
        m_Timeout = timeout;
    }
    m_State.store(kRunning, std::memory_order_release);
    return true;
}

bool DataProducer::Pause(bool flush)
{
    if (GetState() != kRunning)
        return false;
    // Pausing does not turn events away, since IsAccepting also holds for kPaused.
    m_State.store(kPaused, std::memory_order_release);
    if (flush)
        m_Scheduler->ScheduleJob(&DataProducer::FlushJobFunction, this);
    return true;
}

bool DataProducer::Stop()
{
    const State state = GetState();
    if (state != kRunning && state != kPaused)
        return false;
    // Set first, so QueueEvent refuses new records and the final flush has a bounded number of
    // appends ahead of it. Stop must not be called on the scheduler's thread, which would then
    // wait for a job only it can run.
    m_State.store(kStopped, std::memory_order_release);
    // The final flush runs behind every pending append, on the scheduler's
    // thread (the only one that touches the groups).
    StopWait wait;
    wait.producer = this;
    if (m_Scheduler != nullptr && m_Scheduler->ScheduleJob(&DataProducer::StopFlushJobFunction, &wait))
    {
        std::unique_lock lock(wait.mutex);
        wait.signal.wait(lock, [&] { return wait.done; });
    }
    else if (m_PendingAppends.load() == 0)
        FlushOpenGroup();
    return true;
}

bool DataProducer::RequestFlush()
{
    if (GetState() == kUninitialised)
        return false;
    return m_Scheduler->ScheduleJob(&DataProducer::FlushJobFunction, this);
}

bool DataProducer::IsAccepting() const
{
    const State state = GetState();
    return state == kRunning || state == kPaused;
}

bool DataProducer::QueueEvent(EventRecord* record)
{
    if (record == nullptr || !IsAccepting())
        return false;
    // Counted before scheduling, because the job may run at once and Append expects to find its
    // own record in the count. The job holds its own reference; if it is not accepted, both steps
    // are undone.
    m_PendingAppends.fetch_add(1);
    record->owner = this;
    record->AddRef();
    if (!m_Scheduler->ScheduleJob(&DataProducer::AppendJobFunction, record))
    {
        m_PendingAppends.fetch_sub(1);
        record->Release();
        return false;
    }
    return true;
}

void DataProducer::Update(double nowSeconds)
{
    const uint32_t timeout = m_Timeout.load();
    // m_TimeoutFlushRequested stays set until TakeBuffer opens another group, so one expired group
    // leads to one flush and not to one per Update. With a timeout of 30, a group opened at 100 is
    // flushed from 130 on.
    if (!IsAccepting() || timeout == 0 || GetOpenGroup() == kNoGroup || m_TimeoutFlushRequested.load())
        return;
    if (nowSeconds - m_GroupOpenedAt.load() < double(timeout))
        return;
    m_TimeoutFlushRequested.store(true);
    RequestFlush();
}

// --- the scheduler's side ---------------------------------------------------------------------------

void DataProducer::AppendJobFunction(void* userData)
{
    EventRecord* record = static_cast<EventRecord*>(userData);
    // Read before Release, after which the record may be gone. The count drops only after Append,
    // so a value of 1 seen inside Append means that this is the last record.
    DataProducer* producer = static_cast<DataProducer*>(record->owner);
    producer->Append(record);
    record->Release();
    producer->m_PendingAppends.fetch_sub(1);
}

void DataProducer::FlushJobFunction(void* userData)
{
    static_cast<DataProducer*>(userData)->FlushOpenGroup();
}

void DataProducer::StopFlushJobFunction(void* userData)
{
    StopWait& wait = *static_cast<StopWait*>(userData);
    wait.producer->FlushOpenGroup();
    // Notified with the mutex held: the waiting thread owns the StopWait and could otherwise wake,
    // return and destroy the signal while it is still in use here.
    std::lock_guard lock(wait.mutex);
    wait.done = true;
    wait.signal.notify_all();
}

// Opens the first free buffer as the new group, or returns null when all are in use. The lock
// covers m_CommonHeader, which Start writes on another thread, and the clearing of buffers in
// FlushGroup.
SessionBuffer* DataProducer::TakeBuffer()
{
    Mutex::AutoLock lock(m_Lock);
    for (SessionBuffer& buffer : m_Buffers)
    {
        if (buffer.inUse)
            continue;
        buffer.inUse = true;
        buffer.header = m_CommonHeader;
        buffer.headerUnsaved = true;
        const Clock clock = m_Clock.load();
        m_GroupOpenedAt.store(clock != nullptr ? clock() : GetTimeSinceStartup());
        m_TimeoutFlushRequested.store(false);
        m_OpenGroup.store(uint32_t(buffer.index), std::memory_order_release);
        return &buffer;
    }
    m_OpenGroup.store(kNoGroup, std::memory_order_release);
    return nullptr;
}

void DataProducer::Append(EventRecord* record)
{
    const core::string key = KeyOfRecord(*record);
    // A second turn happens only after a flush, which leaves no group open, so the record then
    // lands in a fresh buffer.
    for (;;)
    {
        uint32_t open = GetOpenGroup();
        if (open == kNoGroup)
        {
            SessionBuffer* taken = TakeBuffer();
            if (taken == nullptr)
                return;  // every buffer is being sent: the event is dropped
            open = uint32_t(taken->index);
        }
        SessionBuffer& group = m_Buffers[open];
        if (!key.empty() || !group.key.empty())
        {
            if (group.events.empty())
            {
                if (group.key != key)
                {
                    group.key = key;
                    group.headerUnsaved = true;
                }
            }
            else if (record->kind == kEventKindAlone || key != group.key)
            {
                FlushGroup(group);
                continue;
            }
        }
        const bool first = group.events.empty();
        group.AddEvent(record);
        // With a maximum of 10 the tenth event closes the group. A maximum of 0 is not "no limit":
        // each event then closes its group at once.
        const bool full = group.events.size() >= m_MaximumPerGroup.load();
        if (IsAccepting())
        {
            if ((record->flags & kEventFlushGroup) != 0)
                FlushGroup(group);
            else
            {
                if ((record->flags & kEventSaveGroup) != 0)
                {
                    // Saved before the listener hears of it, so the folder name it remembers
                    // belongs to a session that was already written.
                    group.Save();
                    if (first && m_Listener != nullptr)
                        m_Listener->OnSessionStarted(&group);
                }
                if (full)
                    FlushGroup(group);
            }
        }
        else if (full || m_PendingAppends.load() == 1)
            FlushGroup(group);
        return;
    }
}

void DataProducer::FlushGroup(SessionBuffer& buffer)
{
    uint32_t expected = uint32_t(buffer.index);
    // Closes the group only if it is still the open one, so another open group is left alone.
    m_OpenGroup.compare_exchange_strong(expected, kNoGroup);
    if (buffer.eventsUnsaved || buffer.headerUnsaved)
        buffer.Save();
    // The save comes first because the listener may start sending and later delete the folder.
    // After a Stop nobody is told, and the session waits in the archive.
    if (IsAccepting() && m_Listener != nullptr)
        m_Listener->OnSessionFlushed(&buffer);
    // If the listener took the buffer for sending, it clears it when done; clearing it here would
    // destroy events that are still to be sent.
    if (!buffer.beingDispatched)
    {
        Mutex::AutoLock lock(m_Lock);
        buffer.Clear();
    }
}

void DataProducer::FlushOpenGroup()
{
    const uint32_t open = GetOpenGroup();
    if (open != kNoGroup)
        FlushGroup(m_Buffers[open]);
}
}  // namespace OmbraEngine::CloudWebService
