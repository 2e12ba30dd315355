#pragma once
// The background queue: 16 lowest-priority "BackgroundWorker" threads for
// long tasks, and the main-thread callback queue that any thread posts to and
// the player loop drains once per frame on the main thread.
//
// Contract:
// - ScheduleMainThreadJob may be called from any thread at once; the
//   function runs later on the main thread with its user data, in posting
//   order, inside ExecuteMainThreadJobs.
// - ExecuteMainThreadJobs runs on the main thread only; callbacks posted
//   while it runs are executed in the same call.
// - Callbacks still queued when the queue is destroyed are dropped, not
//   called.
// - The instance is created by CreateJobSystem after the main queue and
//   destroyed by DestroyJobSystem before it.

#include <cstddef>
#include <cstdint>

class AtomicQueue;
class AtomicStack;
class JobQueue;

class BackgroundJobQueue
{
public:
    using MainThreadFunc = void (*)(void* userData);

    static constexpr int kWorkerCount = 16;
    static constexpr std::size_t kWorkerTempAllocatorSize = 32 * 1024;

    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    void ScheduleMainThreadJob(MainThreadFunc function, void* userData);
    void ExecuteMainThreadJobs();

    // The worker queue, for long tasks scheduled with its own calls.
    JobQueue& GetWorkerQueue() { return *m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack* m_FreeNodes;
    [[maybe_unused]] std::int32_t m_Reserved = 10;
};

// The process-wide instance; null outside CreateJobSystem..DestroyJobSystem.
BackgroundJobQueue* GetBackgroundJobQueue();
void CreateBackgroundJobQueue();
void DestroyBackgroundJobQueue();
