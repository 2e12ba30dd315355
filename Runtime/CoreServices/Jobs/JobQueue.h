#pragma once
// The job system: short functions (jobs) run on a pool of worker threads.
//
// Jobs are scheduled in groups; every schedule call returns a JobFence that
// the caller later waits on. A group may depend on another group's fence and
// then starts only after that group (and its completion function) finished.
//
// Contract:
// - Any thread may schedule and wait. A thread that waits on a fence runs
//   queued jobs meanwhile; only the main thread sleeps when there is nothing
//   it can run, other threads spin. A job may itself schedule and wait.
// - Every fence must be waited on (SyncFence / WaitForFence) or be known done
//   before the data its jobs use goes away. A fence stays valid forever:
//   groups are recycled, and a fence of an earlier use of a recycled group
//   reads as done.
// - Deferred groups (kJobScheduleDeferred) are started by the next idle
//   worker or by the first thread that waits on them; immediate groups
//   (kJobScheduleImmediate) are handed to the workers at once.
//   kJobScheduleNoSentinelDependency drops the implicit "no dependency"
//   sentinel.
// - The jobs of a group run in any order and in parallel; the completion
//   function runs once, after all of them, on the thread that ran the last.
// - Scheduling never locks and, once the shared pools are warm, never
//   allocates. Each worker and the main thread keep their own ready jobs and
//   deferred groups (others steal from them when idle) and their own free
//   groups and records.
// - The main queue lives from CreateMainJobQueue (CreateJobSystem) to
//   DestroyMainJobQueue (DestroyJobSystem). Other queues share its pools of
//   groups and job records: destroy them before the main queue, which frees
//   the pools.
//
// Index of this header: fences and job functions; JobQueue; the main queue;
// scheduling and waiting on the main queue.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Threads/Thread.h"

struct JobGroup;
struct JobRecord;
struct JobWorkerSlot;
class JobSemaphore;
class AtomicStack;
class AtomicQueue;
struct AtomicQueueNode;

using JobFunc = void (*)(void* userData);
using JobForEachFunc = void (*)(void* userData, std::uint32_t index);

// What a caller waits on: a group and the version its schedule call returned.
// A default-constructed fence is empty (nothing to wait for).
struct JobFence
{
    JobFence() = default;
    JobFence(JobGroup* fenceGroup, std::uint32_t fenceVersion) : group(fenceGroup), version(fenceVersion) {}

    bool IsEmpty() const { return group == nullptr; }
    void Clear() { *this = JobFence(); }

    JobGroup* group = nullptr;
    std::uint32_t version = 0;
};

// One job of ScheduleJobMultiple.
struct JobDescription
{
    JobFunc function;
    void* userData;
};

// Schedule flags (bits, combined with |).
enum JobScheduleFlags : int
{
    kJobScheduleDeferred = 0,   // started by an idle worker or the first waiter
    kJobScheduleImmediate = 1,  // handed to the workers at once
    kJobScheduleNoSentinelDependency = 2,
};

class JobQueue
{
public:
    static constexpr int kMaxWorkers = 128;
    static constexpr std::size_t kMainWorkerTempAllocatorSize = 256 * 1024;
    // Iteration indices of for-each jobs are 30-bit.
    static constexpr std::uint32_t kMaxForEachIterations = 1u << 30;

    enum QuitMode : std::int32_t
    {
        kQuitNone = 0,
        kQuitImmediately = 1,  // queued work is dropped
        kQuitWhenIdle = 2,     // the workers drain what is queued first
    };

    // Starts `workerCount` worker threads named `workerName` (the text must
    // outlive the queue), each with a temporary-allocator block of
    // `tempAllocatorSize` bytes. firstProcessor -1: no processor affinity.
    // `flags` is kept for callers and not used.
    JobQueue(int workerCount, std::size_t tempAllocatorSize, int firstProcessor, int flags, const char* queueName,
             const char* workerName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void SetThreadPriority(ThreadPriority priority);
    // Stops and joins the workers (once; later calls do nothing).
    // kQuitImmediately drops queued work: its jobs never run, and the fences
    // of dropped groups never read as done. After a shutdown the worker
    // count is 0.
    void Shutdown(QuitMode mode);

    int GetWorkerCount() const { return m_WorkerCount; }
    const char* GetName() const { return m_QueueName; }
    const char* GetWorkerName() const { return m_WorkerName; }
    // Jobs scheduled and not yet run (a hint; changes at any time).
    int GetPendingJobCount() const;
    // A fence on the queue's sentinel group: "no dependency".
    JobFence GetSentinelFence() const { return JobFence(m_Sentinel, m_SentinelVersion); }

    // --- scheduling on this queue ------------------------------------------
    // Each first waits for `fence` when it is not empty, then stores the new
    // fence in it. An empty `dependsOn` means no dependency.
    void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, JobFence dependsOn, int flags);
    // count calls of function(userData, i), i = 0..count-1, then
    // completion(userData) once (when not null). A count of 0 schedules
    // nothing: the fence is empty and the completion is not called.
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                                   JobFence dependsOn, JobFunc completion, int flags);
    // One group with one job per description; a count of 0 does nothing at
    // all (the fence is neither waited on nor changed).
    void ScheduleJobMultipleDepends(JobFence& fence, const JobDescription* jobs, int count, JobFence dependsOn,
                                    int flags);

    // Waits until the fence's group finished, running queued jobs meanwhile.
    void WaitForFence(const JobFence& fence) { WaitForJobGroup(fence.group, fence.version); }

private:
    friend class JobBatchDispatcher;

    // Group operations of the scheduling calls and the batch dispatcher.
    // A group of jobCount records (each record's group set), or of none.
    JobGroup* CreateJobGroup(std::uint32_t jobCount, JobGroup* dependency, std::uint32_t dependencyVersion);
    JobGroup* CreateSingleJobGroup(JobFunc function, void* userData, const JobFence& dependency);
    JobGroup* CreateForEachJobGroup(JobForEachFunc function, void* userData, std::uint32_t count, JobFunc completion,
                                    const JobFence& dependency);
    // Only the kJobScheduleImmediate bit of flags counts here. The group must
    // be one the calling thread just created (no other thread knows it yet).
    JobFence ScheduleGroup(JobGroup* group, int flags);
    // Starts a chain of deferred groups (linked through their holders, each
    // with the deferred mark set) in one step.
    void KickGroups(JobGroup* first, JobGroup* last);
    void WaitForJobGroup(JobGroup* group, std::uint32_t version);
    // Runs one record; true when it finished its group.
    bool ExecuteJob(JobRecord* record, std::uint32_t decrement);
    std::uint32_t RunForEachRange(JobRecord* record, JobWorkerSlot* slot);
    bool HasNoReadyJobOfItsOwn(JobWorkerSlot* slot) const;

    // The fence's dependency: dependsOn when not empty, else the sentinel
    // (or none with kJobScheduleNoSentinelDependency).
    JobFence ResolveDependency(const JobFence& dependsOn, int flags) const;
    // True for a real dependency (neither null nor a sentinel).
    static bool IsRealDependency(const JobGroup* group);

    static void* WorkerEntry(void* worker);
    void WorkerLoop(int slotIndex);
    // A deferred group to start: the thread's own newest, else the shared
    // FIFO's oldest, else another thread's oldest; null when none is in
    // sight.
    JobGroup* FindDeferredGroup(JobWorkerSlot* slot);
    // Starts a deferred group taken from a deque or the FIFO, or only
    // releases its mark when it has already started; the result is
    // TakeGroupJobs's (0 for a release).
    int StartDeferredGroup(JobGroup* group);
    // Takes the newest entries off the thread's deferred deque while their
    // groups have started, releasing their marks.
    void TakeBackStartedDeferredGroups(JobWorkerSlot* slot);
    // Counts a deferred group its waiter started; when the workers fall
    // behind, takes entries of started groups out of the deferred FIFO.
    void CountWaiterStart(JobGroup* own, std::uint32_t version);
    int TakeGroupJobs(JobGroup* group, JobRecord* first, std::uint64_t tag, std::uint32_t decrement, bool runFirst);
    void ChainAfterDependency(JobGroup* group, JobRecord* first, JobRecord* last);
    void CompleteDependency(JobGroup* group);
    bool AddWakeRecord(JobGroup* group, std::uint32_t version, class Semaphore* semaphore);
    void ReleaseWaitingChain(JobRecord* chain);
    std::int32_t ClaimPendingJobs(JobGroup* group);
    void ReleaseWorkers(std::int64_t jobs);
    void ReleaseDeferredMark(JobGroup* group);
    // Puts a chain of ready jobs on the calling thread's deque (the shared
    // stack for threads without a slot, and for what does not fit) and wakes
    // sleeping workers for them.
    void PushReady(JobRecord* first, JobRecord* last);
    // A ready job: the thread's own newest, else the shared stack's, else
    // one stolen from another thread's deque; null when none is in sight.
    JobRecord* FindWork(JobWorkerSlot* slot);
    JobRecord* StealWork(JobWorkerSlot* slot);
    // Another thread's slot to steal from (spread by a per-thread random
    // sequence), or null when the caller's is the only one.
    JobWorkerSlot* PickVictim(JobWorkerSlot* slot);
    bool HasVisibleWork() const;
    // A worker that found work after spinning: the last spinner wakes a
    // sleeper when more work is in sight, so parallelism ramps up.
    void StopSpinning();
    void DiscardQueuedWork();
    void PrepareFence(JobFence& fence);
    // The calling thread's slot in this queue: a worker's own, slot 0 for the
    // main thread, null for any other thread (which uses the shared pools).
    JobWorkerSlot* CurrentSlot() const;
    void AddPendingJobs(std::int32_t jobs);
    void CountJobsRun(JobWorkerSlot* slot, std::uint32_t jobs);

    // Ready jobs of threads without a slot (and those that did not fit a
    // deque).
    AtomicStack* m_ReadyStack = nullptr;
    // Deferred groups of threads without a slot (and those that did not fit
    // a deferred deque), as their holders.
    AtomicQueue* m_DeferredGroups = nullptr;
    JobGroup* m_Sentinel = nullptr;
    std::uint32_t m_SentinelVersion = 0;
    int m_WorkerCount = 0;
    Thread* m_Workers = nullptr;
    JobSemaphore* m_WorkerSemaphore = nullptr;
    // Slot 0 for the main thread, 1..workers for the workers; kept until the
    // destructor (a shut-down queue still serves the main thread).
    JobWorkerSlot* m_Slots = nullptr;
    int m_SlotCount = 0;
    // Tells this queue's slots apart from those of earlier queues in the
    // threads' slot cache (never reused, unlike addresses).
    std::uint64_t m_Id = 0;
    // Pending jobs of threads without a slot.
    alignas(64) std::atomic<std::int32_t> m_PendingJobs{0};
    // Workers looking for work without sleeping: while one does, new work
    // needs no wake-up.
    alignas(64) std::atomic<std::int32_t> m_SpinningWorkers{0};
    std::atomic<std::int32_t> m_QuitMode{kQuitNone};
    const char* m_QueueName;
    const char* m_WorkerName;
};

// --- the main queue -----------------------------------------------------------

// Worker count of the main queue for a requested count (-1: processors - 1),
// clamped to 0..kMaxWorkers and then raised to at least 1.
int ComputeMainJobQueueWorkerCount(int requested, int processorCount);

// Creates the main queue (and the shared pools): workerCount -1 uses the
// processor count minus one. Each worker gets a 256 KiB temporary block.
void CreateMainJobQueue(const char* queueName, const char* workerName, int workerCount);
// Shuts the main queue down (queued work dropped), destroys it and frees the
// shared pools of groups and job records.
void DestroyMainJobQueue();
// The main queue; null outside CreateMainJobQueue..DestroyMainJobQueue.
JobQueue* GetJobQueue();
// Its worker count; 0 when there is no main queue.
int GetJobQueueWorkerCount();

// --- scheduling on the main queue ----------------------------------------------
// Each waits for `fence` first when it is not empty, then stores the new
// fence in it. Flags: kJobScheduleImmediate, kJobScheduleNoSentinelDependency.

void ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags = kJobScheduleDeferred);
void ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, JobFence dependsOn,
                        int flags = kJobScheduleDeferred);
void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                        JobFunc completion, int flags = kJobScheduleDeferred);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                               JobFence dependsOn, JobFunc completion, int flags = kJobScheduleDeferred);
void ScheduleJobMultipleDepends(JobFence& fence, const JobDescription* jobs, int count, JobFence dependsOn,
                                int flags = kJobScheduleDeferred);
void ScheduleJobMultiple(JobFence& fence, const JobDescription* jobs, int count, int flags = kJobScheduleDeferred);

// Waits for the fence (running jobs meanwhile), then clears it.
void SyncFence(JobFence& fence);
// Waits for the fence without clearing it.
void WaitForFence(const JobFence& fence);
// True for an empty fence and for a finished group.
bool IsFenceDone(const JobFence& fence);
