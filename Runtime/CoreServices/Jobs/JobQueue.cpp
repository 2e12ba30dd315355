// The job queue. Sections: pools; the worker semaphore; construction and
// shutdown; group creation and scheduling; running jobs; waiting; the main
// queue and its free functions.
//
// Group generations (the tag of JobGroup::state) drive everything: a group
// created at tag T is scheduled as version T + 2; T + 1 marks it started and
// T + 2 finished. Tags only grow, so a fence of an earlier use reads as done.

#include "Runtime/CoreServices/Jobs/JobQueue.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueueInternal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Utilities/Format.h"

// --- pools ----------------------------------------------------------------------

namespace
{
// Constant-initialised: the pools exist before any queue and are only emptied
// (never destroyed) by FreeJobPools.
AtomicStack s_GroupPool;
AtomicStack s_RecordPool;
// Groups a queue dropped at shutdown (waiting to be started, or with jobs
// that never ran): never recycled, they are freed with the pools.
AtomicStack s_DroppedGroups;

JobQueue* s_MainQueue = nullptr;
std::atomic<std::int64_t> s_AllocatedGroups{0};

JobGroup* GroupOfHolder(AtomicNode* holder)
{
    return static_cast<JobGroup*>(static_cast<AtomicQueueNode*>(holder)->Data(0));
}

JobGroup* GroupOfLink(AtomicNode* link)
{
    return static_cast<JobGroup*>(static_cast<JobGroupHeader*>(link));
}

AtomicNode* LinkOfGroup(JobGroup* group)
{
    return static_cast<JobGroupHeader*>(group);
}

void FreeRecordChain(JobRecord* record)
{
    while (record != nullptr)
    {
        JobRecord* next = record->NextRecord();
        if (!IsInlineJobRecord(record))
            OMBRA_FREE(kMemThread, record);
        record = next;
    }
}

void FreeGroupAndHolder(AtomicNode* holder)
{
    JobGroup* group = GroupOfHolder(holder);
    group->~JobGroup();
    OMBRA_FREE(kMemThread, group);
    s_AllocatedGroups.fetch_sub(1, std::memory_order_relaxed);
    FreeAtomicQueueNode(static_cast<AtomicQueueNode*>(holder));
}

// The marker function of wake records. Wake records are never run (the
// finishing thread signals their semaphore itself); should one be, it wakes
// its sleeper all the same.
void WakeMarker(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

// The semaphore the calling thread sleeps on in WaitForJobGroup.
Semaphore& ThreadWaitSemaphore()
{
    thread_local Semaphore semaphore;
    return semaphore;
}

// How many times an idle worker or a waiter polls (with the spin hint) before
// it parks or sleeps: a few tens of microseconds.
constexpr int kSpinsBeforeSleeping = 2048;
// An idle worker pauses this often (a few hundred microseconds in all) before
// it parks, with at most kMaxIdleBackoff pauses (a microsecond or so) between
// two polls.
constexpr int kPausesBeforeParking = 8192;
constexpr int kMaxIdleBackoff = 8;

inline std::uint32_t VersionBits(std::uint64_t tag)
{
    return static_cast<std::uint32_t>(tag);
}

// A thread's list of freed nodes goes back to the shared pool whole, in one
// push, when it reaches kSlotCacheLimit nodes. Jobs usually end on another
// thread than the one that made them, so the lists of the schedulers run dry
// and those of the workers fill up: a thread that runs dry takes the shared
// pool's whole chain in one pop.
constexpr int kSlotCacheLimit = 128;

// The calling thread's slot, cached with the id of its queue.
struct ThreadSlotCache
{
    std::uint64_t queueId;
    JobWorkerSlot* slot;
};
thread_local ThreadSlotCache t_ThreadSlot = {0, nullptr};
std::atomic<std::uint64_t> s_NextQueueId{1};

// A node from the thread's lists (freed ones first: they are the most likely
// to be in the cache), else from the shared pool's chain; null when both are
// empty.
AtomicNode* TakeFreeNode(JobFreeList& list, AtomicStack& pool)
{
    // The next node was most likely last written on another processor:
    // fetch its line now, while this one is filled in.
    AtomicNode* node = list.freed;
    if (node != nullptr)
    {
        list.freed = node->Next();
        if (--list.freedCount == 0)
            list.oldestFreed = nullptr;
        __builtin_prefetch(list.freed, 1);
        return node;
    }
    if (list.taken == nullptr)
        list.taken = pool.PopAll();
    node = list.taken;
    if (node != nullptr)
    {
        list.taken = node->Next();
        __builtin_prefetch(list.taken, 1);
    }
    return node;
}

void GiveFreeNode(JobFreeList& list, AtomicStack& pool, AtomicNode* node)
{
    node->SetNext(list.freed);
    list.freed = node;
    if (list.oldestFreed == nullptr)
        list.oldestFreed = node;
    if (++list.freedCount >= kSlotCacheLimit)
    {
        pool.PushAll(list.freed, list.oldestFreed);
        list.freed = nullptr;
        list.oldestFreed = nullptr;
        list.freedCount = 0;
    }
}

// Gives every node of the lists back to the pool.
void FlushFreeList(JobFreeList& list, AtomicStack& pool)
{
    if (list.freed != nullptr)
        pool.PushAll(list.freed, list.oldestFreed);
    if (list.taken != nullptr)
    {
        AtomicNode* last = list.taken;
        while (last->Next() != nullptr)
            last = last->Next();
        pool.PushAll(list.taken, last);
    }
    list = JobFreeList();
}

JobRecord* NewJobRecord(JobWorkerSlot* slot)
{
    if (slot != nullptr)
    {
        if (AtomicNode* node = TakeFreeNode(slot->records, s_RecordPool))
            return static_cast<JobRecord*>(node);
    }
    return AllocateJobRecord();
}

void FreeJobRecord(JobWorkerSlot* slot, JobRecord* record)
{
    if (IsInlineJobRecord(record))
        return;
    if (slot != nullptr)
        GiveFreeNode(slot->records, s_RecordPool, record);
    else
        ReleaseJobRecord(record);
}

JobGroup* NewJobGroup(JobWorkerSlot* slot)
{
    AtomicNode* link = slot != nullptr ? TakeFreeNode(slot->groups, s_GroupPool) : nullptr;
    if (link == nullptr)
        return AllocateJobGroup();
    return GroupOfLink(link);
}

void FreeJobGroup(JobWorkerSlot* slot, JobGroup* group)
{
    if (slot != nullptr)
        GiveFreeNode(slot->groups, s_GroupPool, LinkOfGroup(group));
    else
        RecycleJobGroup(group);
}
}  // namespace

JobRecord* AllocateJobRecord()
{
    if (AtomicNode* node = s_RecordPool.Pop())
        return static_cast<JobRecord*>(node);
    // The link is written as stale poppers of the pool read it (atomically);
    // the other fields are set by whoever fills the record.
    auto* record = new (OMBRA_MALLOC_ALIGNED(kMemThread, sizeof(JobRecord), 16)) JobRecord;
    record->SetNext(nullptr);
    return record;
}

void ReleaseJobRecord(JobRecord* record)
{
    if (!IsInlineJobRecord(record))
        s_RecordPool.Push(record);
}

JobGroup* AllocateJobGroup()
{
    if (AtomicNode* link = s_GroupPool.Pop())
        return GroupOfLink(link);
    // The holder's link is set by whoever chains the holder (the deferred
    // FIFO, a batch), never read before.
    AtomicQueueNode* holder = AllocateAtomicQueueNode();
    auto* group = new (OMBRA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), kJobGroupAlignment)) JobGroup();
    holder->SetData(0, group);
    group->holder = holder;
    group->SetNext(nullptr);
    group->inlineRecord.SetNext(nullptr);
    group->inlineRecord.group = group;
    s_AllocatedGroups.fetch_add(1, std::memory_order_relaxed);
    return group;
}

void RecycleJobGroup(JobGroup* group)
{
    s_GroupPool.Push(LinkOfGroup(group));
}

void FlushJobWorkerSlot(JobWorkerSlot& slot)
{
    FlushFreeList(slot.records, s_RecordPool);
    FlushFreeList(slot.groups, s_GroupPool);
}

std::int64_t GetAllocatedJobGroupCount()
{
    return s_AllocatedGroups.load(std::memory_order_relaxed);
}

void FreeJobPools()
{
    for (AtomicNode* link = s_GroupPool.PopAll(); link != nullptr;)
    {
        AtomicNode* next = link->Next();
        FreeGroupAndHolder(GroupOfLink(link)->holder);
        link = next;
    }
    for (AtomicNode* holder = s_DroppedGroups.PopAll(); holder != nullptr;)
    {
        AtomicNode* next = holder->Next();
        // A dropped group that was never started still owns its job chain.
        JobGroup* group = GroupOfHolder(holder);
        AtomicTaggedPointer::Value state = group->state.LoadAcquire();
        if ((state.tag & 1) == 0)
            FreeRecordChain(static_cast<JobRecord*>(state.pointer));
        FreeGroupAndHolder(holder);
        holder = next;
    }
    FreeRecordChain(static_cast<JobRecord*>(s_RecordPool.PopAll()));
}

// --- the worker semaphore ---------------------------------------------------------

// The count changes are sequentially consistent read-modify-writes: each is a
// full barrier, so a release is ordered after the work it announces.
void JobSemaphore::Wait()
{
    if (CountWaiter())
        m_Semaphore.WaitForSignal();
}

void JobSemaphore::Release(std::int64_t releases)
{
    std::int32_t count = m_Count.load(std::memory_order_seq_cst);
    std::int32_t target;
    for (;;)
    {
        target = static_cast<std::int32_t>(std::min<std::int64_t>(count + releases, m_Maximum));
        if (target <= count)
            return;
        if (m_Count.compare_exchange_weak(count, target, std::memory_order_seq_cst))
            break;
    }
    // One signal per sleeper released: the values from count up to target
    // that are negative.
    for (std::int32_t value = count; value < target && value < 0; ++value)
        m_Semaphore.Signal();
}

void JobSemaphore::WakeSleepers(std::int64_t releases)
{
    std::int32_t count = m_Count.load(std::memory_order_seq_cst);
    std::int32_t target;
    do
    {
        if (count >= 0)
            return;
        target = static_cast<std::int32_t>(std::min<std::int64_t>(count + releases, 0));
    } while (!m_Count.compare_exchange_weak(count, target, std::memory_order_seq_cst));
    for (std::int32_t value = count; value < target; ++value)
        m_Semaphore.Signal();
}

// --- construction and shutdown ------------------------------------------------

JobQueue::JobQueue(int workerCount, std::size_t tempAllocatorSize, int firstProcessor, int flags, const char* queueName,
                   const char* workerName)
    : m_QueueName(queueName), m_WorkerName(workerName)
{
    // Decided before the first worker of any queue starts: the answer of
    // the system never changes, so every worker and every publisher agree.
    EnableAsymmetricBarriers();
    m_Id = s_NextQueueId.fetch_add(1, std::memory_order_relaxed);
    m_WorkerCount = std::clamp(workerCount, 0, kMaxWorkers);
    m_SlotCount = m_WorkerCount + 1;
    m_Slots = new JobWorkerSlot[static_cast<std::size_t>(m_SlotCount)];
    for (int i = 0; i < m_SlotCount; ++i)
    {
        m_Slots[i].queue = this;
        m_Slots[i].index = i;
    }
    m_ReadyStack = CreateAtomicStack();
    m_DeferredGroups = CreateAtomicQueue();
    m_Sentinel = CreateJobGroup(0, nullptr, 0);
    m_Sentinel->isSentinel.store(true, std::memory_order_relaxed);
    m_SentinelVersion = m_Sentinel->Generation() + 2;

    m_WorkerSemaphore = new JobSemaphore(m_WorkerCount);
    m_Workers = new Thread[static_cast<std::size_t>(m_WorkerCount)];
    for (int i = 1; i <= m_WorkerCount; ++i)
    {
        Thread& worker = m_Workers[i - 1];
        worker.SetTempAllocatorSize(tempAllocatorSize);
        worker.SetName(workerName);
        const int shift = firstProcessor + i - 1;
        const std::int32_t mask = firstProcessor < 0 || shift >= 31 ? -1 : std::int32_t(1) << shift;
        worker.Run(&JobQueue::WorkerEntry, &m_Slots[i], 0, mask);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kQuitImmediately);
    DiscardQueuedWork();
    RecycleJobGroup(m_Sentinel);
    for (int i = 0; i < m_SlotCount; ++i)
        FlushJobWorkerSlot(m_Slots[i]);
    delete[] m_Slots;
    DestroyAtomicQueue(m_DeferredGroups);
    DestroyAtomicStack(m_ReadyStack);
    delete m_WorkerSemaphore;
}

void JobQueue::SetThreadPriority(ThreadPriority priority)
{
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

void JobQueue::Shutdown(QuitMode mode)
{
    std::int32_t expected = kQuitNone;
    if (!m_QuitMode.compare_exchange_strong(expected, mode))
        return;
    for (int i = 0; i < m_WorkerCount; ++i)
        m_WorkerSemaphore->Release(1);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    delete[] m_Workers;
    m_Workers = nullptr;
    m_WorkerCount = 0;
    // The containers and the sentinel stay until the destructor: a thread
    // that still schedules or waits finds a queue without workers (waiters
    // run their jobs themselves), never freed memory.
    DiscardQueuedWork();
}

void JobQueue::DiscardQueuedWork()
{
    // Groups still waiting to be started keep their deferred mark, so they
    // are never recycled while a fence may still name them (a waiter may
    // still start and run one itself). Records handed out but never run go
    // back to the pool; their groups never finish. Such a group is
    // referenced by nothing but its records and the fences callers may still
    // hold. Either way the group joins the dropped groups, once, and is freed
    // with the pools. The FIFO goes first: a group leaving it takes the
    // dequeued node as its holder, the one the dropped groups may link.
    std::vector<JobGroup*> droppedGroups;
    auto dropGroup = [&](JobGroup* group) {
        if (group != nullptr && group != m_Sentinel && !group->isSentinel.load(std::memory_order_relaxed) &&
            std::find(droppedGroups.begin(), droppedGroups.end(), group) == droppedGroups.end())
            droppedGroups.push_back(group);
    };
    while (AtomicQueueNode* holder = m_DeferredGroups->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(holder->Data(0));
        group->holder = holder;
        dropGroup(group);
    }
    auto dropRecord = [&](JobRecord* record) {
        dropGroup(record->group);
        ReleaseJobRecord(record);
    };
    for (JobRecord* record = static_cast<JobRecord*>(m_ReadyStack->PopAll()); record != nullptr;)
    {
        JobRecord* next = record->NextRecord();
        dropRecord(record);
        record = next;
    }
    for (int i = 0; i < m_SlotCount; ++i)
    {
        while (!m_Slots[i].deque.LooksEmpty())
        {
            if (JobRecord* record = m_Slots[i].deque.Steal())
                dropRecord(record);
        }
        while (!m_Slots[i].deferred.LooksEmpty())
        {
            if (JobRecord* entry = m_Slots[i].deferred.Steal())
                dropGroup(entry->group);
        }
    }
    for (JobGroup* group : droppedGroups)
        if (group->holder != nullptr)
            s_DroppedGroups.Push(group->holder);
}

// --- group creation and scheduling ------------------------------------------------

bool JobQueue::IsRealDependency(const JobGroup* group)
{
    return group != nullptr && !group->isSentinel.load(std::memory_order_relaxed);
}

JobFence JobQueue::ResolveDependency(const JobFence& dependsOn, int flags) const
{
    if (!dependsOn.IsEmpty())
        return dependsOn;
    if (flags & kJobScheduleNoSentinelDependency)
        return JobFence();
    return GetSentinelFence();
}

JobGroup* JobQueue::CreateJobGroup(std::uint32_t jobCount, JobGroup* dependency, std::uint32_t dependencyVersion)
{
    JobWorkerSlot* slot = CurrentSlot();
    JobGroup* group = NewJobGroup(slot);
    group->remaining.store(jobCount, std::memory_order_relaxed);
    group->uncountedJobs.store(static_cast<std::int32_t>(jobCount), std::memory_order_relaxed);
    group->lastRecord = nullptr;
    if (jobCount > 0)
    {
        JobRecord* first = &group->inlineRecord;
        JobRecord* last = first;
        for (std::uint32_t i = 1; i < jobCount; ++i)
        {
            JobRecord* record = NewJobRecord(slot);
            record->group = group;
            last->SetNext(record);
            last = record;
        }
        last->SetNext(nullptr);
        group->lastRecord = last;
        // A group being created is the creating thread's alone: others may
        // still read its state through fences of earlier uses (which read
        // as done), none changes it.
        group->state.StoreUnshared(first, group->state.LoadTag());
    }
    group->completion = nullptr;
    group->isSentinel.store(false, std::memory_order_relaxed);
    // A sentinel is no dependency: stored as none, so scheduling and running
    // the group need not read the sentinel's line to find out.
    group->dependency.store(IsRealDependency(dependency) ? dependency : nullptr, std::memory_order_relaxed);
    group->dependencyVersion.store(dependencyVersion, std::memory_order_relaxed);
    return group;
}

JobGroup* JobQueue::CreateSingleJobGroup(JobFunc function, void* userData, const JobFence& dependency)
{
    JobGroup* group = CreateJobGroup(1, dependency.group, dependency.version);
    JobRecord* record = static_cast<JobRecord*>(group->state.LoadPointer());
    record->function.single = function;
    record->userData = userData;
    record->indexWord = 0;
    return group;
}

JobGroup* JobQueue::CreateForEachJobGroup(JobForEachFunc function, void* userData, std::uint32_t count,
                                          JobFunc completion, const JobFence& dependency)
{
    // One record over every iteration (see JobRecord); the counts are those
    // of count jobs.
    JobGroup* group = CreateJobGroup(count > 0 ? 1 : 0, dependency.group, dependency.version);
    if (count == 0)
        return group;
    group->remaining.store(count, std::memory_order_relaxed);
    group->uncountedJobs.store(static_cast<std::int32_t>(count), std::memory_order_relaxed);
    JobRecord* record = static_cast<JobRecord*>(group->state.LoadPointer());
    record->function.forEach = function;
    record->userData = userData;
    record->indexWord = kJobForEachBit;
    record->rangeEnd = count;
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionUserData = userData;
        group->remaining.fetch_add(1, std::memory_order_relaxed);
    }
    return group;
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int flags)
{
    AtomicTaggedPointer::Value state = group->state.LoadAcquire();
    if (state.pointer == nullptr)
    {
        // Nothing to run: the group goes straight back to the pool.
        FreeJobGroup(CurrentSlot(), group);
        return JobFence();
    }
    const JobFence fence(group, VersionBits(state.tag) + 2);
    // The group was just created: until its jobs are published and its fence
    // is handed out, no other thread claims its jobs, starts it or changes
    // its counts, so none of that needs a locked instruction (each would wait
    // for the stores before it, the misses on the recycled group and records
    // among them).
    const std::int32_t jobs = group->uncountedJobs.load(std::memory_order_relaxed);
    group->uncountedJobs.store(0, std::memory_order_relaxed);
    if (jobs > 0)
        AddPendingJobs(jobs);

    if ((flags & kJobScheduleImmediate) != 0)
    {
        JobRecord* last = group->lastRecord;
        auto* first = static_cast<JobRecord*>(state.pointer);
        // Started (the tag says so) before any record is published: whoever
        // takes a record sees the running state.
        group->state.StoreUnshared(nullptr, state.tag + 1);
        if (IsRealDependency(group->dependency.load(std::memory_order_relaxed)))
            ChainAfterDependency(group, first, last);
        else
            PushReady(first, last);
    }
    else
    {
        group->remaining.store(group->remaining.load(std::memory_order_relaxed) | kJobDeferredMark,
                               std::memory_order_relaxed);
        // The push (or the enqueue) publishes the group, and everything
        // above, to the thread that takes it. A thread with a slot keeps its
        // deferred groups on its own deque: no locked instruction, and idle
        // workers take the oldest from there as they would from the shared
        // FIFO, which serves the threads without a slot (and what does not
        // fit).
        std::int64_t pushed = 0;
        JobWorkerSlot* slot = CurrentSlot();
        if (slot == nullptr || slot->deferred.PushChain(&group->inlineRecord, &group->inlineRecord, pushed) != nullptr)
            m_DeferredGroups->Enqueue(group->holder);
        ReleaseWorkers(jobs);
    }
    return fence;
}

void JobQueue::KickGroups(JobGroup* first, JobGroup* last)
{
    std::int64_t jobs = 0;
    for (JobGroup* group = first;; group = GroupOfHolder(group->holder->Next()))
    {
        jobs += ClaimPendingJobs(group);
        if (group == last)
            break;
    }
    m_DeferredGroups->EnqueueAll(first->holder, last->holder);
    ReleaseWorkers(jobs);
}

// A group's jobs join the pending count exactly once, whoever hands them out
// first: the scheduler, the kick of a batch, or a thread that starts an
// unkicked group by waiting on it.
std::int32_t JobQueue::ClaimPendingJobs(JobGroup* group)
{
    const std::int32_t jobs = group->uncountedJobs.exchange(0, std::memory_order_acq_rel);
    if (jobs > 0)
        AddPendingJobs(jobs);
    return jobs;
}

JobWorkerSlot* JobQueue::CurrentSlot() const
{
    if (t_ThreadSlot.queueId == m_Id)
        return t_ThreadSlot.slot;
    if (!CurrentThread::IsMainThread())
        return nullptr;
    t_ThreadSlot = {m_Id, &m_Slots[0]};
    return &m_Slots[0];
}

// Each slot's counts have one writer: a load and a store, no locked
// instruction. Threads without a slot share one atomic count.
void JobQueue::AddPendingJobs(std::int32_t jobs)
{
    if (JobWorkerSlot* slot = CurrentSlot())
        slot->jobsAdded.store(slot->jobsAdded.load(std::memory_order_relaxed) + jobs, std::memory_order_relaxed);
    else
        m_PendingJobs.fetch_add(jobs, std::memory_order_relaxed);
}

void JobQueue::CountJobsRun(JobWorkerSlot* slot, std::uint32_t jobs)
{
    if (slot != nullptr)
        slot->jobsRun.store(slot->jobsRun.load(std::memory_order_relaxed) + jobs, std::memory_order_relaxed);
    else
        m_PendingJobs.fetch_sub(static_cast<std::int32_t>(jobs), std::memory_order_relaxed);
}

int JobQueue::GetPendingJobCount() const
{
    std::int64_t pending = m_PendingJobs.load(std::memory_order_relaxed);
    for (int i = 0; i < m_SlotCount; ++i)
        pending +=
            m_Slots[i].jobsAdded.load(std::memory_order_relaxed) - m_Slots[i].jobsRun.load(std::memory_order_relaxed);
    // The slots are read one after the other while jobs move: clamp what a
    // read in between may show.
    return static_cast<int>(std::clamp<std::int64_t>(pending, 0, INT32_MAX));
}

// New work wakes sleeping workers only when no worker is spinning (a spinner
// finds it and, if it was the last, wakes the next; see StopSpinning), so a
// schedule call usually costs no system call and no write to a shared word.
// The fence orders the publication of the work before the reads of the
// counts; idle workers count themselves before their last look for work
// (JobSemaphore::WaitUnless), so one side always sees the other.
void JobQueue::ReleaseWorkers(std::int64_t jobs)
{
    if (jobs <= 0 || m_WorkerCount == 0)
        return;
    PublishSideBarrier();
    if (m_SpinningWorkers.load(std::memory_order_relaxed) > 0)
        return;
    m_WorkerSemaphore->WakeSleepers(std::min<std::int64_t>(jobs, m_WorkerCount));
}

void JobQueue::StopSpinning()
{
    if (m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst) == 1 && m_WorkerSemaphore->HasSleepers() &&
        HasVisibleWork())
        m_WorkerSemaphore->WakeSleepers(1);
}

void JobQueue::PushReady(JobRecord* first, JobRecord* last)
{
    if (first == nullptr)
        return;
    std::int64_t jobs = 0;
    if (JobWorkerSlot* slot = CurrentSlot())
        first = slot->deque.PushChain(first, last, jobs);
    if (first != nullptr)
    {
        m_ReadyStack->PushAll(first, last);
        jobs += m_WorkerCount;  // at least one more: wake whoever sleeps
    }
    ReleaseWorkers(jobs);
}

JobRecord* JobQueue::FindWork(JobWorkerSlot* slot)
{
    if (slot != nullptr)
    {
        if (JobRecord* record = slot->deque.Pop())
            return record;
    }
    if (!m_ReadyStack->IsEmpty())
    {
        if (JobRecord* record = static_cast<JobRecord*>(m_ReadyStack->Pop()))
            return record;
    }
    return StealWork(slot);
}

JobRecord* JobQueue::StealWork(JobWorkerSlot* slot)
{
    JobWorkerSlot* victim = PickVictim(slot);
    return victim != nullptr ? victim->deque.Steal() : nullptr;
}

JobWorkerSlot* JobQueue::PickVictim(JobWorkerSlot* slot)
{
    // One try per call, at a victim picked by a per-thread xorshift (the
    // next slot when that is the thief's own), so thieves spread over the
    // deques. Scanning every deque on each call made each idle thread read
    // every busy thread's indices between two of its pushes, and each read
    // cost the owner a miss on its next push: scheduling got slower with
    // every worker added. Callers poll again, and a worker looks at every
    // deque before it parks (HasVisibleWork).
    thread_local std::uint32_t seed = 0;
    if (seed == 0)
        seed = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&seed) >> 4) | 1u;
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    const int count = m_SlotCount;
    const int victim = static_cast<int>(seed % static_cast<std::uint32_t>(count));
    JobWorkerSlot* candidate = &m_Slots[victim];
    if (candidate == slot)
        candidate = &m_Slots[victim + 1 == count ? 0 : victim + 1];
    return candidate != slot ? candidate : nullptr;
}

bool JobQueue::HasVisibleWork() const
{
    if (!m_ReadyStack->IsEmpty() || !m_DeferredGroups->IsEmpty())
        return true;
    for (int i = 0; i < m_SlotCount; ++i)
    {
        if (!m_Slots[i].deque.LooksEmpty() || !m_Slots[i].deferred.LooksEmpty())
            return true;
    }
    return false;
}

void JobQueue::ReleaseDeferredMark(JobGroup* group)
{
    const std::uint32_t remaining =
        group->remaining.fetch_add(kJobDeferredMark, std::memory_order_acq_rel) + kJobDeferredMark;
    if (remaining != 0)
        return;
    // The last job may still be publishing the finish (tag odd until then).
    while (group->state.LoadTag() & 1)
        SpinPause();
    FreeJobGroup(CurrentSlot(), group);
}

void JobQueue::ChainAfterDependency(JobGroup* group, JobRecord* first, JobRecord* last)
{
    JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
    std::uint32_t version = group->dependencyVersion.load(std::memory_order_relaxed);
    while (IsRealDependency(dependency))
    {
        JobGroup* nextDependency = dependency->dependency.load(std::memory_order_relaxed);
        const std::uint32_t nextVersion = dependency->dependencyVersion.load(std::memory_order_relaxed);
        const AtomicTaggedPointer::Value state = dependency->state.LoadAcquire();
        const std::uint32_t generation = VersionBits(state.tag);

        if (generation == version - 2)
        {
            auto* taken = static_cast<JobRecord*>(dependency->state.TakeIfEqual(state.pointer, state.tag));
            if (taken == nullptr)
            {
                // Another thread started it first.
                if (!dependency->state.PushChainIfTag(first, last, state.tag + 1))
                    PushReady(first, last);
                return;
            }
            // Not started yet: start it in our stead, and place our chain
            // behind it. Its own chain is the one to place now.
            ClaimPendingJobs(dependency);
            dependency->state.PushChainIfTag(first, last, state.tag + 1);
            first = taken;
            last = dependency->lastRecord;
        }
        else if (generation == version - 1)
        {
            if (!dependency->state.PushChainIfTag(first, last, state.tag))
                PushReady(first, last);
            return;
        }
        else
        {
            break;  // finished
        }
        dependency = nextDependency;
        version = nextVersion;
    }
    PushReady(first, last);
}

int JobQueue::TakeGroupJobs(JobGroup* group, JobRecord* first, std::uint64_t tag, std::uint32_t decrement,
                            bool runFirst)
{
    int result = 0;
    bool ranJob = false;
    if (first != nullptr && group->state.TakeIfEqual(first, tag) != nullptr)
    {
        // A batch group started by a waiter before its kick joins the
        // pending count here; the push below wakes workers for its jobs.
        ClaimPendingJobs(group);
        JobRecord* last = group->lastRecord;
        if (IsRealDependency(group->dependency.load(std::memory_order_relaxed)))
        {
            ChainAfterDependency(group, first, last);
        }
        else if (!runFirst)
        {
            PushReady(first, last);
            result = -1;
        }
        else
        {
            if (first != last)
                PushReady(first->NextRecord(), last);
            ranJob = true;
            result = ExecuteJob(first, decrement) ? 1 : -1;
        }
    }
    if ((decrement & kJobDeferredMark) != 0 && !ranJob)
        ReleaseDeferredMark(group);
    return result;
}

// --- running jobs ----------------------------------------------------------------

// Cuts the upper half of a range off as a new ready record whenever the
// calling thread has no other ready job left (so a thief finds it), then runs
// the iterations left. Returns how many ran.
std::uint32_t JobQueue::RunForEachRange(JobRecord* record, JobWorkerSlot* slot)
{
    const JobForEachFunc function = record->function.forEach;
    void* const userData = record->userData;
    std::uint32_t index = record->indexWord & kJobIndexMask;
    std::uint32_t end = record->rangeEnd;
    const std::uint32_t first = index;
    while (index < end)
    {
        if (end - index > 1 && m_WorkerCount > 0 && HasNoReadyJobOfItsOwn(slot))
        {
            const std::uint32_t middle = index + (end - index + 1) / 2;
            JobRecord* upper = NewJobRecord(slot);
            upper->function.forEach = function;
            upper->userData = userData;
            upper->indexWord = middle | kJobForEachBit;
            upper->rangeEnd = end;
            upper->group = record->group;
            end = middle;
            PushReady(upper, upper);
        }
        function(userData, index++);
    }
    return end - first;
}

bool JobQueue::HasNoReadyJobOfItsOwn(JobWorkerSlot* slot) const
{
    return slot != nullptr ? slot->deque.OwnerSeesEmpty() : m_ReadyStack->IsEmpty();
}

bool JobQueue::ExecuteJob(JobRecord* record, std::uint32_t decrement)
{
    JobGroup* group = record->group;
    if (IsRealDependency(group->dependency.load(std::memory_order_relaxed)))
        CompleteDependency(group);

    JobWorkerSlot* slot = CurrentSlot();
    std::uint32_t jobsRun = 1;
    if (record->indexWord & kJobForEachBit)
        jobsRun = RunForEachRange(record, slot);
    else
        record->function.single(record->userData);
    CountJobsRun(slot, jobsRun);
    FreeJobRecord(slot, record);
    // Every iteration of the range held a share of the count.
    decrement += jobsRun - 1;

    // Read before the decrement: once this job no longer counts, the other
    // jobs may finish the group and it may already serve a new schedule.
    const bool hasCompletion = group->completion != nullptr;
    // Shares of the count only go away once the group is scheduled: when
    // this job holds every share left (its own, and the deferred mark when it
    // was handed one), no other thread can change the count any more, and a
    // plain store ends it without a locked instruction (a single job's usual
    // case). The acquiring load still orders the other jobs' work first.
    std::uint32_t remaining = 0;
    if (group->remaining.load(std::memory_order_acquire) == decrement)
        group->remaining.store(0, std::memory_order_relaxed);
    else
        remaining = group->remaining.fetch_sub(decrement, std::memory_order_acq_rel) - decrement;
    if (hasCompletion && (remaining & ~kJobDeferredMark) == 1)
    {
        group->completion(group->completionUserData);
        remaining = group->remaining.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    else if ((remaining & ~kJobDeferredMark) != 0)
    {
        return false;
    }

    // Finished: the tag becomes the version, and whatever waited is released.
    auto* waiting = static_cast<JobRecord*>(group->state.ExchangeToNull(group->state.LoadTag() + 1));
    ReleaseWaitingChain(waiting);
    if (remaining == 0)
        FreeJobGroup(slot, group);
    return true;
}

void JobQueue::ReleaseWaitingChain(JobRecord* chain)
{
    JobRecord* first = nullptr;
    JobRecord* last = nullptr;
    while (chain != nullptr)
    {
        JobRecord* next = chain->NextRecord();
        if (chain->function.single == &WakeMarker)
        {
            Semaphore* semaphore = static_cast<Semaphore*>(chain->userData);
            FreeJobRecord(CurrentSlot(), chain);
            semaphore->Signal();
        }
        else
        {
            chain->SetNext(first);
            first = chain;
            if (last == nullptr)
                last = chain;
        }
        chain = next;
    }
    PushReady(first, last);
}

void JobQueue::CompleteDependency(JobGroup* group)
{
    JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
    const std::uint32_t version = group->dependencyVersion.load(std::memory_order_relaxed);
    const AtomicTaggedPointer::Value state = dependency->state.LoadAcquire();
    if (VersionBits(state.tag) == version - 2 &&
        TakeGroupJobs(dependency, static_cast<JobRecord*>(state.pointer), state.tag, 1, true) > 0)
        return;
    JobWorkerSlot* slot = CurrentSlot();
    while (dependency->Generation() == version - 1)
    {
        JobRecord* record = FindWork(slot);
        if (record == nullptr)
        {
            SpinPause();
            continue;
        }
        JobGroup* owner = record->group;
        if (ExecuteJob(record, 1) && owner == dependency)
            return;
    }
}

void* JobQueue::WorkerEntry(void* worker)
{
    auto* slot = static_cast<JobWorkerSlot*>(worker);
    slot->queue->WorkerLoop(slot->index);
    return nullptr;
}

void JobQueue::WorkerLoop(int slotIndex)
{
    JobWorkerSlot* slot = &m_Slots[slotIndex];
    t_ThreadSlot = {m_Id, slot};
    // A worker counts as spinning once a few polls in a row found nothing,
    // until it finds work or parks; a woken worker starts spinning. (Busy
    // workers miss a steal now and then: counting each miss would make the
    // count a hot shared word.)
    bool spinning = true;
    m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst);
    int idlePauses = 0;
    int backoff = 1;
    while (m_QuitMode.load(std::memory_order_acquire) != kQuitImmediately)
    {
        JobRecord* record = FindWork(slot);
        JobGroup* deferred = record == nullptr ? FindDeferredGroup(slot) : nullptr;
        if (record != nullptr || deferred != nullptr)
        {
            if (spinning)
            {
                spinning = false;
                StopSpinning();
            }
            idlePauses = 0;
            backoff = 1;
            if (record != nullptr)
                ExecuteJob(record, 1);
            else
                StartDeferredGroup(deferred);
            continue;
        }
        // A poll looks at one other thread's deques: drained means none
        // holds anything any more.
        if (m_QuitMode.load(std::memory_order_acquire) == kQuitWhenIdle && !HasVisibleWork())
            break;
        if (!spinning && backoff == kMaxIdleBackoff)
        {
            spinning = true;
            m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst);
        }
        // More work usually follows within microseconds (the next loop of
        // the frame): poll a little before parking, as a park and a wake-up
        // cost two system calls and a reschedule. The polls thin out: each
        // reads another thread's deque and the shared lists, and a steal of
        // a deque's only job races its owner (a thread that waits on a short
        // job of its own runs it sooner when idle workers do not grab it
        // first).
        if (idlePauses < kPausesBeforeParking)
        {
            for (int i = 0; i < backoff; ++i)
                SpinPause();
            idlePauses += backoff;
            backoff = std::min(backoff * 2, kMaxIdleBackoff);
            continue;
        }
        idlePauses = 0;
        backoff = 1;
        spinning = false;
        m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
        m_WorkerSemaphore->WaitUnless([this] { return HasVisibleWork(); });
        spinning = true;
        m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst);
    }
    if (spinning)
        m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
}

JobGroup* JobQueue::FindDeferredGroup(JobWorkerSlot* slot)
{
    if (slot != nullptr)
    {
        if (JobRecord* entry = slot->deferred.Pop())
            return entry->group;
    }
    if (!m_DeferredGroups->IsEmpty())
    {
        if (AtomicQueueNode* holder = m_DeferredGroups->Dequeue())
        {
            // The dequeued node carries the group from now on.
            JobGroup* group = static_cast<JobGroup*>(holder->Data(0));
            group->holder = holder;
            return group;
        }
    }
    if (JobWorkerSlot* victim = PickVictim(slot))
    {
        if (JobRecord* entry = victim->deferred.Steal())
            return entry->group;
    }
    return nullptr;
}

void JobQueue::TakeBackStartedDeferredGroups(JobWorkerSlot* slot)
{
    for (;;)
    {
        const JobRecord* newest = slot->deferred.PeekNewest();
        if (newest == nullptr)
            return;
        // A hint (a thief may take the entry meanwhile): what the pop returns
        // is this entry, whose group its mark keeps from being reused.
        const AtomicTaggedPointer::Value state = newest->group->state.LoadAcquire();
        if (state.pointer != nullptr && (state.tag & 1) == 0)
            return;  // not started: left for a worker or its waiter
        JobRecord* entry = slot->deferred.Pop();
        if (entry == nullptr)
            return;
        StartDeferredGroup(entry->group);
    }
}

int JobQueue::StartDeferredGroup(JobGroup* group)
{
    // The snapshot may mix halves of two states only once the state has
    // changed, that is once the group has started; the take then fails and
    // the mark is released, which is right for a started group.
    const AtomicTaggedPointer::Value state = group->state.LoadAcquire();
    if (state.pointer != nullptr && (state.tag & 1) == 0)
        return TakeGroupJobs(group, static_cast<JobRecord*>(state.pointer), state.tag, kJobDeferredMark | 1, true);
    ReleaseDeferredMark(group);  // started by a waiter, or finished
    return 0;
}

// --- waiting -------------------------------------------------------------------

void JobQueue::WaitForJobGroup(JobGroup* group, std::uint32_t version)
{
    if (group == nullptr)
        return;
    const AtomicTaggedPointer::Value state = group->state.LoadAcquire();
    if (VersionBits(state.tag) == version - 2)
    {
        JobWorkerSlot* slot = CurrentSlot();
        int taken;
        if (slot != nullptr && slot->deferred.PeekNewest() == &group->inlineRecord && slot->deferred.Pop() != nullptr)
        {
            // The group's entry is the newest of this thread's deferred
            // groups (the usual schedule-then-wait): taken back, the group
            // starts as a worker would start it, its first job holding the
            // mark, so a single job ends its group without a locked
            // instruction and the group goes back to this thread's pool, in
            // its cache. Entries below it of groups already started go too.
            taken = StartDeferredGroup(group);
            TakeBackStartedDeferredGroups(slot);
        }
        else
        {
            taken = TakeGroupJobs(group, static_cast<JobRecord*>(state.pointer), state.tag, 1, true);
            if (taken != 0)
                CountWaiterStart(group, version);
        }
        if (taken > 0)
            return;
    }

    const bool maySleep = CurrentThread::IsMainThread();
    JobWorkerSlot* slot = CurrentSlot();
    int idleSpins = 0;
    while (group->Generation() == version - 1)
    {
        if (JobRecord* record = FindWork(slot))
        {
            idleSpins = 0;
            JobGroup* owner = record->group;
            if (ExecuteJob(record, 1) && owner == group)
                return;
            continue;
        }
        if (++idleSpins < kSpinsBeforeSleeping)
        {
            SpinPause();
        }
        else if (maySleep)
        {
            idleSpins = 0;
            Semaphore& semaphore = ThreadWaitSemaphore();
            if (AddWakeRecord(group, version, &semaphore))
                semaphore.WaitForSignal();
        }
        else
        {
            // Let the threads that run our jobs have the processor when
            // there are more threads than processors.
            idleSpins = 0;
            ThreadSleep(0);
        }
    }
}

// A deferred group started by its waiter stays in the FIFO (held by its
// mark) until a thread takes its entry out. Waiters that run their groups
// themselves faster than the workers drain the FIFO (or on a queue without
// workers) would make it grow without end, and every group in it is memory
// that is not reused. So every kWaiterStartsPerCheck such starts a waiter
// looks at the group it started that many starts ago: when that group's entry
// is still queued (its mark held, the group not reused), the workers are
// falling behind, and the waiter takes out the oldest entries while they
// belong to groups already started or finished (cheap: only their marks are
// released), up to its own. Entries of groups nobody started stay for a
// worker or their own waiter: the waiter's fence is done, it does not take on
// other work now. While the workers keep up, the check costs one look at a
// line per kWaiterStartsPerCheck starts.
void JobQueue::CountWaiterStart(JobGroup* own, std::uint32_t version)
{
    constexpr std::uint32_t kWaiterStartsPerCheck = 16;
    thread_local JobWaiterStarts threadStarts;
    JobWorkerSlot* slot = CurrentSlot();
    JobWaiterStarts& starts = slot != nullptr ? slot->waiterStarts : threadStarts;
    if (++starts.count % kWaiterStartsPerCheck != 0)
        return;
    JobGroup* earlier = starts.checkGroup;
    const std::uint32_t earlierVersion = starts.checkVersion;
    starts.checkGroup = own;
    starts.checkVersion = version;
    if (earlier == nullptr || earlier->Generation() != earlierVersion ||
        (earlier->remaining.load(std::memory_order_relaxed) & kJobDeferredMark) == 0)
        return;
    for (std::uint32_t i = 0; i < 2 * kWaiterStartsPerCheck; ++i)
    {
        auto* oldest = static_cast<JobGroup*>(m_DeferredGroups->PeekOldest());
        if (oldest == nullptr || oldest == own)
            return;
        // A hint (the entry may leave meanwhile): whatever is dequeued is
        // handled as a worker would.
        const AtomicTaggedPointer::Value state = oldest->state.LoadAcquire();
        if (state.pointer != nullptr && (state.tag & 1) == 0)
            return;  // not started
        AtomicQueueNode* holder = m_DeferredGroups->Dequeue();
        if (holder == nullptr)
            return;
        JobGroup* group = static_cast<JobGroup*>(holder->Data(0));
        group->holder = holder;
        StartDeferredGroup(group);
    }
}

bool JobQueue::AddWakeRecord(JobGroup* group, std::uint32_t version, Semaphore* semaphore)
{
    AtomicTaggedPointer::Value state = group->state.LoadAcquire();
    if (VersionBits(state.tag) == version - 2)
    {
        if (TakeGroupJobs(group, static_cast<JobRecord*>(state.pointer), state.tag, 1, false) > 0)
            return false;
        state = group->state.LoadAcquire();
    }
    if (VersionBits(state.tag) != version - 1)
        return false;

    JobWorkerSlot* slot = CurrentSlot();
    JobRecord* record = NewJobRecord(slot);
    record->function.single = &WakeMarker;
    record->userData = semaphore;
    record->indexWord = 0;
    record->group = nullptr;
    if (group->state.PushChainIfTag(record, record, state.tag))
        return true;
    FreeJobRecord(slot, record);
    return false;
}

// --- scheduling on a queue -----------------------------------------------------------

void JobQueue::PrepareFence(JobFence& fence)
{
    if (!fence.IsEmpty())
        WaitForJobGroup(fence.group, fence.version);
    fence.Clear();
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, JobFence dependsOn, int flags)
{
    PrepareFence(fence);
    JobGroup* group = CreateSingleJobGroup(function, userData, ResolveDependency(dependsOn, flags));
    fence = ScheduleGroup(group, flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                                         JobFence dependsOn, JobFunc completion, int flags)
{
    PrepareFence(fence);
    if (count > kMaxForEachIterations)
    {
        ErrorStringFormat("ScheduleJobForEach: %u iterations are more than a job group can index (%u); "
                          "nothing was scheduled",
                          count, kMaxForEachIterations);
        return;
    }
    JobGroup* group = CreateForEachJobGroup(function, userData, count, completion, ResolveDependency(dependsOn, flags));
    fence = ScheduleGroup(group, flags);
}

void JobQueue::ScheduleJobMultipleDepends(JobFence& fence, const JobDescription* jobs, int count, JobFence dependsOn,
                                          int flags)
{
    if (count <= 0)
        return;
    PrepareFence(fence);
    const JobFence dependency = ResolveDependency(dependsOn, flags);
    JobGroup* group = CreateJobGroup(static_cast<std::uint32_t>(count), dependency.group, dependency.version);
    const JobDescription* job = jobs;
    for (JobRecord* record = static_cast<JobRecord*>(group->state.LoadPointer()); record != nullptr;
         record = record->NextRecord(), ++job)
    {
        record->function.single = job->function;
        record->userData = job->userData;
        record->indexWord = 0;
    }
    fence = ScheduleGroup(group, flags);
}

// --- the main queue -------------------------------------------------------------

int ComputeMainJobQueueWorkerCount(int requested, int processorCount)
{
    int count = requested == -1 ? processorCount - 1 : requested;
    count = std::clamp(count, 0, JobQueue::kMaxWorkers);
    return std::max(count, 1);
}

void CreateMainJobQueue(const char* queueName, const char* workerName, int workerCount)
{
    if (s_MainQueue != nullptr)
    {
        ErrorString("CreateMainJobQueue: the main job queue already exists");
        return;
    }
    const int count = ComputeMainJobQueueWorkerCount(workerCount, GetProcessorCount());
    s_MainQueue = new JobQueue(count, JobQueue::kMainWorkerTempAllocatorSize, -1, 0, queueName, workerName);
}

void DestroyMainJobQueue()
{
    delete s_MainQueue;
    s_MainQueue = nullptr;
    FreeJobPools();
}

JobQueue* GetJobQueue()
{
    return s_MainQueue;
}

int GetJobQueueWorkerCount()
{
    return s_MainQueue != nullptr ? s_MainQueue->GetWorkerCount() : 0;
}

namespace
{
JobQueue& MainQueue()
{
    if (s_MainQueue == nullptr)
    {
        // Nothing can be scheduled without workers; a caller that gets here
        // scheduled before CreateJobSystem or after DestroyJobSystem.
        ReportFatalAndAbort("", __LINE__, kModeLimitError,
                            "Jobs were scheduled without a job system (call CreateJobSystem first)");
    }
    return *s_MainQueue;
}
}  // namespace

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags)
{
    MainQueue().ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, JobFence dependsOn, int flags)
{
    MainQueue().ScheduleJobDepends(fence, function, userData, dependsOn, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                        JobFunc completion, int flags)
{
    MainQueue().ScheduleJobForEachDepends(fence, function, userData, count, JobFence(), completion, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                               JobFence dependsOn, JobFunc completion, int flags)
{
    MainQueue().ScheduleJobForEachDepends(fence, function, userData, count, dependsOn, completion, flags);
}

void ScheduleJobMultipleDepends(JobFence& fence, const JobDescription* jobs, int count, JobFence dependsOn, int flags)
{
    MainQueue().ScheduleJobMultipleDepends(fence, jobs, count, dependsOn, flags);
}

void ScheduleJobMultiple(JobFence& fence, const JobDescription* jobs, int count, int flags)
{
    MainQueue().ScheduleJobMultipleDepends(fence, jobs, count, JobFence(), flags);
}

void SyncFence(JobFence& fence)
{
    WaitForFence(fence);
    fence.Clear();
}

void WaitForFence(const JobFence& fence)
{
    if (fence.IsEmpty())
        return;
    if (s_MainQueue != nullptr)
    {
        s_MainQueue->WaitForFence(fence);
        return;
    }
    // A fence of another queue, waited on without a main queue to help:
    // that queue's workers finish it.
    while (!IsFenceDone(fence))
        ThreadSleep(0);
}

bool IsFenceDone(const JobFence& fence)
{
    if (fence.IsEmpty())
        return true;
    const std::uint32_t generation = fence.group->Generation();
    return generation != fence.version - 2 && generation != fence.version - 1;
}
