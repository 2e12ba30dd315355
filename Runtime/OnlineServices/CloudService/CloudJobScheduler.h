#pragma once
// The cloud web service's one background thread: every file and queue step
// of a service handler runs as a job here, strictly one after the other, in
// the order scheduled.
//
// Contract:
// - Initialize starts one JobQueue "CloudJobScheduler" with one worker,
//   "Worker Thread" (32768-byte temporary block, no affinity, queue flags 2,
//   priority below normal); a second Initialize returns false and keeps the
//   first queue. Shutdown drains: every job already scheduled runs, then the
//   worker ends and the call waits for it; false when not running.
// - Jobs run in scheduling order and never overlap, whatever order the job
//   queue hands its groups out in: the scheduler keeps its own first-in
//   first-out list, and each queue job runs the oldest entry of it.
// - ScheduleJob may be called from any thread, a job of this scheduler
//   included; it returns false (and runs nothing) while the scheduler is not
//   running. A job cannot be cancelled.
// - Never call Shutdown (or the destructor) from one of its own jobs: it
//   waits for the worker.
// - The job system's shared pools must exist while the scheduler runs (the
//   engine's main job queue, or JobQueue's own lazily made pools).

#include <atomic>
#include <deque>

#include "Runtime/CoreServices/Threads/Mutex.h"

class JobQueue;

namespace OmbraEngine::CloudWebService
{
using CloudJobFunction = void (*)(void* userData);

class ICloudJobScheduler
{
public:
    virtual bool Initialize() = 0;
    virtual bool Shutdown() = 0;
    virtual bool ScheduleJob(CloudJobFunction function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler final : public ICloudJobScheduler
{
public:
    static constexpr const char* kQueueName = "CloudJobScheduler";
    static constexpr const char* kWorkerName = "Worker Thread";
    static constexpr int kWorkerStackSize = 32768;
    static constexpr int kQueueFlags = 2;

    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    bool Initialize() override;
    bool Shutdown() override;
    bool ScheduleJob(CloudJobFunction function, void* userData) override;

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    JobQueue* GetQueue() const { return m_Queue; }

private:
    struct Job
    {
        CloudJobFunction function;
        void* userData;
    };
    static void RunOldest(void* scheduler);

    std::atomic<bool> m_Running{false};
    JobQueue* m_Queue = nullptr;
    Mutex m_Lock;  // guards m_Pending and the schedule-versus-shutdown edge
    std::deque<Job> m_Pending;
};
}  // namespace OmbraEngine::CloudWebService
