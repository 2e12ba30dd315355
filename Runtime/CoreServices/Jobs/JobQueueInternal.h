#pragma once
// Internals of the job system shared by JobQueue.cpp and the batch facilities:
// job records, groups, the worker semaphore and the process-wide pools.
// Not for callers outside Runtime/CoreServices/Jobs.

#include <atomic>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"

// Index word of a job record: bits 0-29 the iteration, bit 30 a for-each job.
inline constexpr std::uint32_t kJobIndexMask = 0x3FFFFFFFu;
inline constexpr std::uint32_t kJobForEachBit = 0x40000000u;
// Bit 31 of a group's remaining count: held by a deferred FIFO (or a batch
// not yet kicked); keeps the group from being recycled.
inline constexpr std::uint32_t kJobDeferredMark = 0x80000000u;

// One job; also a wake record (function = the wake marker, user data = the
// waiting thread's semaphore, no group).
struct JobRecord : AtomicNode
{
    union {
        JobFunc single;
        JobForEachFunc forEach;
    } function;
    void* userData;
    std::uint32_t indexWord;
    JobGroup* group;

    JobRecord* NextRecord() const { return static_cast<JobRecord*>(Next()); }
};

struct alignas(16) JobGroup
{
    // Before the start: the job chain. After: the chain of records waiting for
    // the group to finish. The tag is the generation: version - 2 not
    // started, version - 1 running, anything else finished.
    AtomicTaggedPointer state;
    // Jobs not finished, + 1 while the completion has not run, + the deferred
    // mark.
    std::atomic<std::uint32_t> remaining{0};
    JobRecord* lastRecord = nullptr;
    JobFunc completion = nullptr;
    void* completionUserData = nullptr;
    // The node that stands for the group in the pool and the deferred FIFO
    // (payload word 0 = the group); reassigned when the group leaves the FIFO.
    AtomicQueueNode* holder = nullptr;
    // Read by threads walking dependency chains while the group may be
    // recycled: atomic, and checked against the tag after reading.
    std::atomic<JobGroup*> dependency{nullptr};
    std::atomic<std::uint32_t> dependencyVersion{0};
    // Jobs not yet added to a queue's pending count: claimed exactly once by
    // whoever starts or kicks the group.
    std::atomic<std::int32_t> uncountedJobs{0};
    // Read through stale dependency pointers of other groups: atomic.
    std::atomic<bool> isSentinel{false};

    std::uint32_t Generation() const { return static_cast<std::uint32_t>(state.LoadTag()); }
};

// A counting semaphore with a ceiling that parks idle workers: a negative
// count is the number of sleepers.
class JobSemaphore
{
public:
    explicit JobSemaphore(std::int64_t maximum) : m_Maximum(maximum) {}
    void Wait();
    void Release(std::int64_t count);

private:
    std::atomic<std::int32_t> m_Count{0};
    std::int64_t m_Maximum;
    Semaphore m_Semaphore;
};

// What one thread keeps of a queue: its free records and groups (taken and
// given back without touching the shared pools) and its share of the pending
// count. Slot 0 of a queue is the main thread's, slot i (1..workers) worker
// i's; only the owning thread touches the lists and writes the counts.
struct alignas(64) JobWorkerSlot
{
    JobQueue* queue = nullptr;
    int index = 0;
    // Free records, linked through their links, and free group holders.
    JobRecord* records = nullptr;
    int recordCount = 0;
    AtomicNode* holders = nullptr;
    int holderCount = 0;
    // Jobs this thread made pending and jobs it ran: the queue's pending
    // count is the sum over the slots (a job made pending on one thread may
    // run on another).
    alignas(64) std::atomic<std::int64_t> jobsAdded{0};
    std::atomic<std::int64_t> jobsRun{0};
};

// Process-wide pools shared by every queue.
JobRecord* AllocateJobRecord();
void ReleaseJobRecord(JobRecord* record);
// Pops or allocates a group with its holder (holder link cleared).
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
