#pragma once
// Internals of the job system shared by JobQueue.cpp and the batch facilities:
// job records, groups, the worker semaphore and the process-wide pools.
// Not for callers outside Runtime/CoreServices/Jobs.

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Threads/AsymmetricBarrier.h"

// Index word of a job record: bits 0-29 the first iteration, bit 30 a
// for-each job (whose record covers the iterations from there up to its
// range end).
inline constexpr std::uint32_t kJobIndexMask = 0x3FFFFFFFu;
inline constexpr std::uint32_t kJobForEachBit = 0x40000000u;
// Bit 31 of a group's remaining count: held by a deferred FIFO or a thread's
// deferred deque (or a batch not yet kicked); keeps the group from being
// recycled.
inline constexpr std::uint32_t kJobDeferredMark = 0x80000000u;

// One job; also a wake record (function = the wake marker, user data = the
// waiting thread's semaphore, no group).
//
// A for-each record stands for a range of iterations, not one: a loop is
// scheduled as a single record over all its iterations, and whoever runs a
// range cuts off its upper half as a new record whenever its own ready jobs
// run out (a thief took them, or there were none), so idle threads always
// find half of a busy thread's range to steal. A loop costs a record per
// steal instead of one per iteration, and the cutting adapts to how many
// threads are actually free. The group's remaining count and the queue's
// pending count still count iterations.
struct JobRecord : AtomicNode
{
    union {
        JobFunc single;
        JobForEachFunc forEach;
    } function;
    void* userData;
    std::uint32_t indexWord;
    // For-each records: one past the last iteration of the range.
    std::uint32_t rangeEnd;
    JobGroup* group;

    JobRecord* NextRecord() const { return static_cast<JobRecord*>(Next()); }
};

// The first words of a group: the link that chains it while it is free (a
// group is its own free-list node, so a group taken from a free list needs no
// other line than its own; its holder is only touched when the group goes
// through the deferred FIFO) and its two counts.
struct JobGroupHeader : AtomicNode
{
    // Jobs not finished, + 1 while the completion has not run, + the deferred
    // mark.
    std::atomic<std::uint32_t> remaining{0};
    // Jobs not yet added to a queue's pending count: claimed exactly once by
    // whoever starts or kicks the group.
    std::atomic<std::int32_t> uncountedJobs{0};
};

// Everything a group's scheduling and running touch is on its first cache
// line (groups are allocated on a line of their own): a recycled group was
// last written by another thread, and each line is a miss.
struct alignas(16) JobGroup : JobGroupHeader
{
    // Before the start: the job chain. After: the chain of records waiting for
    // the group to finish. The tag is the generation: version - 2 not
    // started, version - 1 running, anything else finished.
    AtomicTaggedPointer state;
    std::atomic<std::uint32_t> dependencyVersion{0};
    // Read through stale dependency pointers of other groups: atomic.
    std::atomic<bool> isSentinel{false};
    // Read by threads walking dependency chains while the group may be
    // recycled: atomic, and checked against the tag after reading.
    std::atomic<JobGroup*> dependency{nullptr};
    JobFunc completion = nullptr;
    JobRecord* lastRecord = nullptr;
    // Second line: set only for a group with a completion.
    void* completionUserData = nullptr;
    // The node that stands for the group in the deferred FIFO (payload word 0
    // = the group); reassigned when the group leaves the FIFO.
    AtomicQueueNode* holder = nullptr;
    // The group's first job lives in the group, on the second line of its
    // 128-byte pair (which the processor fetches together with the first):
    // a single job takes no record from a free list and frees none. It is
    // never given to a pool; its group field always names this group.
    JobRecord inlineRecord;

    std::uint32_t Generation() const { return static_cast<std::uint32_t>(state.LoadTag()); }
};
static_assert(sizeof(JobRecord) == 40, "the range end fills the padding after the index word");
static_assert(sizeof(JobGroup) == 128, "the first cache line ends after lastRecord, the record ends the pair");
inline constexpr std::size_t kJobGroupAlignment = 128;

// True for a group's own first record (freed with its group, never alone).
inline bool IsInlineJobRecord(const JobRecord* record)
{
    return record->group != nullptr && record == &record->group->inlineRecord;
}

// A counting semaphore with a ceiling that parks idle workers: a negative
// count is the number of sleepers.
class JobSemaphore
{
public:
    explicit JobSemaphore(std::int64_t maximum) : m_Maximum(maximum) {}
    void Wait();
    // Wait for a thread that must not sleep while work it could run is in
    // sight: after counting itself as a sleeper it asks `hasWork` once more
    // (whoever adds work after that sees the sleeper and releases it), and
    // returns at once when there is work.
    template <class HasWork>
    void WaitUnless(HasWork hasWork);
    void Release(std::int64_t count);
    // Releases up to `count` sleepers (never adds a release nobody waits
    // for); does nothing, without a write, when nobody sleeps.
    void WakeSleepers(std::int64_t count);
    bool HasSleepers() const { return m_Count.load(std::memory_order_seq_cst) < 0; }

private:
    // Counts the caller as a sleeper: true when it must then wait for a
    // signal, false when it returns at once (a release was waiting for it,
    // or the count is at its floor: a waiter there just returns).
    bool CountWaiter()
    {
        std::int32_t count = m_Count.load(std::memory_order_seq_cst);
        for (;;)
        {
            if (count == INT32_MIN + 1)
                return false;
            if (m_Count.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst))
                return count <= 0;
        }
    }

    std::atomic<std::int32_t> m_Count{0};
    std::int64_t m_Maximum;
    Semaphore m_Semaphore;
};

template <class HasWork>
void JobSemaphore::WaitUnless(HasWork hasWork)
{
    if (!CountWaiter())
        return;
    // Work is published on every schedule call, a worker parks rarely: the
    // parking worker pays for the ordering of both sides.
    if (!SleepSideBarrier() || hasWork())
    {
        // Take our place back, unless a release has already counted us (its
        // signal is then on its way: take it, it comes at once).
        std::int32_t now = m_Count.load(std::memory_order_seq_cst);
        while (now < 0)
        {
            if (m_Count.compare_exchange_weak(now, now + 1, std::memory_order_seq_cst))
                return;
        }
    }
    m_Semaphore.WaitForSignal();
}

// A thread's ready jobs, a work-stealing deque of fixed capacity: the owning
// thread pushes and pops at the bottom (newest first, while its data is still
// in the cache), any other thread steals from the top (oldest first). Pushes
// and pops of the owner take no locked instruction unless they race a thief
// for the last job; a steal is one compare-and-swap of the top index. Index
// changes that publish jobs are release-ordered and readers acquire, so what
// a thread wrote into a record before pushing it is visible to whoever takes
// it.
class JobWorkDeque
{
public:
    static constexpr std::int64_t kCapacity = 4096;

    // Owner only. Pushes the chain first..last (linked through the records)
    // as far as it fits; returns the first record that did not fit (null
    // when all did) and adds the number pushed to `pushed`.
    JobRecord* PushChain(JobRecord* first, JobRecord* last, std::int64_t& pushed)
    {
        std::int64_t bottom = m_OwnerBottom;
        JobRecord* record = first;
        while (record != nullptr)
        {
            // The owner's copy of the top is a lower bound (the top only
            // grows): the shared one, which thieves write, is read only when
            // the copy says "full".
            if (bottom - m_OwnerTop >= kCapacity)
            {
                m_OwnerTop = m_Top.load(std::memory_order_acquire);
                if (bottom - m_OwnerTop >= kCapacity)
                    break;
            }
            JobRecord* next = record == last ? nullptr : record->NextRecord();
            m_Entries[bottom & kMask].store(record, std::memory_order_relaxed);
            ++bottom;
            ++pushed;
            record = next;
        }
        m_OwnerBottom = bottom;
        m_Bottom.store(bottom, std::memory_order_release);
        return record;
    }

    // Owner only: the newest job, or null.
    JobRecord* Pop()
    {
        std::int64_t bottom = m_OwnerBottom;
        // Top only grows: the owner's copy and a stale top are smaller, so
        // "empty" is never wrong. The shared top is read only when the copy
        // leaves the answer open.
        if (bottom <= m_OwnerTop)
            return nullptr;
        m_OwnerTop = m_Top.load(std::memory_order_relaxed);
        if (bottom <= m_OwnerTop)
            return nullptr;
        --bottom;
        // Claim the slot before looking at the top: a thief that reads the
        // top after this sees the smaller bottom.
        m_Bottom.store(bottom, std::memory_order_seq_cst);
        std::int64_t top = m_Top.load(std::memory_order_seq_cst);
        if (top > bottom)
        {
            m_Bottom.store(bottom + 1, std::memory_order_release);
            return nullptr;
        }
        JobRecord* record = m_Entries[bottom & kMask].load(std::memory_order_relaxed);
        if (top == bottom)
        {
            // The last job: the owner and the thieves race for it on the top.
            if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
                record = nullptr;
            m_Bottom.store(bottom + 1, std::memory_order_release);
            return record;
        }
        m_OwnerBottom = bottom;
        return record;
    }

    // Owner only: the newest entry without taking it (null when its copy of
    // the top says empty). A hint: a thief may take it meanwhile, which the
    // next Pop sees.
    JobRecord* PeekNewest() const
    {
        if (m_OwnerBottom <= m_OwnerTop)
            return nullptr;
        return m_Entries[(m_OwnerBottom - 1) & kMask].load(std::memory_order_relaxed);
    }

    // Any thread: the oldest job, or null when empty or when another thread
    // took it first.
    JobRecord* Steal()
    {
        std::int64_t top = m_Top.load(std::memory_order_seq_cst);
        const std::int64_t bottom = m_Bottom.load(std::memory_order_seq_cst);
        if (top >= bottom)
            return nullptr;
        // The slot is not rewritten before the top moves past it (the owner
        // never runs more than kCapacity ahead of the top it has seen), and a
        // moved top fails the compare-and-swap.
        JobRecord* record = m_Entries[top & kMask].load(std::memory_order_relaxed);
        if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            return nullptr;
        return record;
    }

    bool LooksEmpty() const
    {
        return m_Bottom.load(std::memory_order_seq_cst) <= m_Top.load(std::memory_order_seq_cst);
    }

    // Owner only: true when every job it pushed has been taken (a hint: a
    // thief may take the last one just after).
    bool OwnerSeesEmpty() const { return m_OwnerBottom <= m_Top.load(std::memory_order_relaxed); }

private:
    static constexpr std::int64_t kMask = kCapacity - 1;
    static_assert((kCapacity & kMask) == 0, "the capacity is a power of two");

    // Written by thieves and the owner / written by the owner and read by
    // thieves / the owner's own copies: three lines. The owner never reads
    // the shared bottom (a thief's read may take the line away from it) and
    // reads the shared top only when its copy cannot answer.
    alignas(64) std::atomic<std::int64_t> m_Top{0};
    alignas(64) std::atomic<std::int64_t> m_Bottom{0};
    alignas(64) std::int64_t m_OwnerBottom = 0;
    std::int64_t m_OwnerTop = 0;
    alignas(64) std::atomic<JobRecord*> m_Entries[kCapacity] = {};
};

// One thread's free nodes of one kind (records or group links).
struct JobFreeList
{
    AtomicNode* freed = nullptr;
    AtomicNode* oldestFreed = nullptr;
    int freedCount = 0;
    AtomicNode* taken = nullptr;
};

// Deferred groups a thread started as their waiter, and the group (with its
// fence version) of the last check (see JobQueue::CountWaiterStart).
struct JobWaiterStarts
{
    std::uint32_t count = 0;
    std::uint32_t checkVersion = 0;
    JobGroup* checkGroup = nullptr;
};

// What one thread keeps of a queue: its ready jobs, its free records and
// groups (taken and given back without touching the shared pools) and its
// share of the pending count. Slot 0 of a queue is the main thread's, slot i (1..workers) worker
// i's; only the owning thread touches the lists and writes the counts.
struct alignas(64) JobWorkerSlot
{
    JobWorkDeque deque;
    // Deferred groups this thread scheduled, each as its group's inline
    // record, waiting to be started by an idle worker (oldest first) or by
    // their waiter; each entry holds its group's deferred mark.
    JobWorkDeque deferred;
    JobQueue* queue = nullptr;
    int index = 0;
    // Free records (linked through their links) and free groups (linked
    // through their free links):
    // what this thread freed (with its oldest node and its length, so the
    // whole list goes back to the shared pool in one push when it is full),
    // and a chain taken from the shared pool in one pop (used up, never
    // walked).
    JobFreeList records;
    JobFreeList groups;
    JobWaiterStarts waiterStarts;
    // Jobs this thread made pending and jobs it ran: the queue's pending
    // count is the sum over the slots (a job made pending on one thread may
    // run on another).
    alignas(64) std::atomic<std::int64_t> jobsAdded{0};
    std::atomic<std::int64_t> jobsRun{0};
};

// Process-wide pools shared by every queue.
JobRecord* AllocateJobRecord();
void ReleaseJobRecord(JobRecord* record);
// Pops or allocates a group with its holder (whose link is not set).
JobGroup* AllocateJobGroup();
// Back to the pool (the group must be finished or never scheduled).
void RecycleJobGroup(JobGroup* group);
// Gives a thread's free records and groups back to the shared pools.
void FlushJobWorkerSlot(JobWorkerSlot& slot);
// Frees every pooled group, holder and record (DestroyMainJobQueue).
void FreeJobPools();
// Groups allocated and not yet freed (in use or pooled): a group that never
// comes back to the pool shows up as a growing count.
std::int64_t GetAllocatedJobGroupCount();
