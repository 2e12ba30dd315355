/*
 * Gathers job groups in a chain linked through their holder nodes and appends the whole chain to
 * the main queue's FIFO at once. Both scheduling methods wait on the fence passed in, create a
 * group and give it to Add, which links it, sets the fence and kicks once enough jobs are
 * collected. The destructor kicks what is left.
 */
#include "Runtime/CoreServices/Jobs/JobBatchDispatcher.h"

#include <algorithm>

#include "Runtime/CoreServices/Jobs/JobQueueInternal.h"

JobBatchDispatcher::JobBatchDispatcher(int flags, int kickThreshold) : m_KickThreshold(kickThreshold)
{
    JobQueue* queue = GetJobQueue();
    if ((flags & kJobScheduleNoSentinelDependency) == 0 && queue != nullptr)
        m_DefaultDependency = queue->GetSentinelFence();
    if (m_KickThreshold == kKickAtWorkerCount)
        m_KickThreshold = std::max(GetJobQueueWorkerCount(), 1);
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunc function, void* userData, JobFence dependsOn)
{
    SyncFence(fence);
    JobQueue& queue = *GetJobQueue();
    JobGroup* group =
        queue.CreateSingleJobGroup(function, userData, dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn);
    Add(group, fence, 1);
}

void JobBatchDispatcher::ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData,
                                            std::uint32_t count, JobFunc completion, JobFence dependsOn)
{
    SyncFence(fence);
    JobQueue& queue = *GetJobQueue();
    if (count == 0 || count > JobQueue::kMaxForEachIterations)
    {
        // The queue's own check reports an oversized loop; an empty one is
        // simply nothing to do.
        queue.ScheduleJobForEachDepends(fence, function, userData, count, dependsOn, completion, 0);
        return;
    }
    JobGroup* group = queue.CreateForEachJobGroup(function, userData, count, completion,
                                                  dependsOn.IsEmpty() ? m_DefaultDependency : dependsOn);
    Add(group, fence, count);
}

void JobBatchDispatcher::Add(JobGroup* group, JobFence& fence, std::uint32_t jobs)
{
    // The deferred mark keeps the group alive until a worker takes it out of
    // the FIFO, even when a waiter runs it before the kick.
    group->remaining.fetch_or(kJobDeferredMark, std::memory_order_acq_rel);
    if (m_LastGroup != nullptr)
        m_LastGroup->holder->SetNext(group->holder);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    // A group at generation 4 gets version 6: waiters read 4 as not started, 5 as running and 6 as
    // finished.
    fence = JobFence(group, group->Generation() + 2);

    // A loop counts with all its iterations, so one loop of 100 reaches a threshold of 8 by
    // itself.
    m_JobsAdded += static_cast<int>(jobs);
    if (m_KickThreshold != kKickNever && m_JobsAdded >= m_KickThreshold)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup != nullptr && m_JobsAdded > 0)
        GetJobQueue()->KickGroups(m_FirstGroup, m_LastGroup);
    // The chain is forgotten after the hand-over, because workers may already have finished and
    // recycled its groups.
    m_JobsAdded = 0;
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
}
