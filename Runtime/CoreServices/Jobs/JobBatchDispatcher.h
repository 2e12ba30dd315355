#pragma once
// JobBatchDispatcher: collects many small job groups on the main queue and
// hands them to the workers in one step (one wake-up, one FIFO append).
//
// Contract:
// - A dispatcher belongs to the thread that uses it; it is not thread-safe.
// - Until they are kicked, the groups are in no queue: only a thread that
//   waits on one of their fences starts it. KickJobs (or the kick threshold,
//   or the destructor) hands them to the workers.
// - Fences behave as those of the main queue's scheduling functions; a fence
//   given to ScheduleJob* is waited on first when it is not empty.
// - The main queue must exist for the dispatcher's whole life.

#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"

class JobBatchDispatcher
{
public:
    // Kick thresholds: never kick by itself; kick at the main queue's worker
    // count (at least 1).
    static constexpr int kKickNever = -1;
    static constexpr int kKickAtWorkerCount = -2;

    // flags: kJobScheduleNoSentinelDependency drops the default "no
    // dependency" sentinel (the default dependency becomes null).
    explicit JobBatchDispatcher(int flags = 0, int kickThreshold = kKickAtWorkerCount);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobFence& fence, JobFunc function, void* userData, JobFence dependsOn = JobFence());
    // A count of 0 schedules nothing and leaves the fence empty.
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                            JobFunc completion, JobFence dependsOn = JobFence());
    void KickJobs();

    int GetKickThreshold() const { return m_KickThreshold; }
    // Jobs added since the last kick.
    int GetJobsAdded() const { return m_JobsAdded; }

private:
    void Add(JobGroup* group, JobFence& fence, std::uint32_t jobs);

    JobGroup* m_FirstGroup = nullptr;
    JobGroup* m_LastGroup = nullptr;
    JobFence m_DefaultDependency;
    int m_KickThreshold;
    int m_JobsAdded = 0;
};
