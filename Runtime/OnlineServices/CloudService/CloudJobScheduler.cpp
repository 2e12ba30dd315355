#include "Runtime/OnlineServices/CloudService/CloudJobScheduler.h"

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace OmbraEngine::CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    Shutdown();
}

bool CloudJobScheduler::Initialize()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Running.load(std::memory_order_relaxed))
        return false;
    JobQueue* queue =
        OMBRA_NEW(JobQueue, kMemCloudService)(1, kWorkerStackSize, -1, kQueueFlags, kQueueName, kWorkerName);
    queue->SetThreadPriority(kBelowNormalPriority);
    m_Queue = queue;
    m_Running.store(true, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::Shutdown()
{
    JobQueue* queue;
    {
        // Once running is cleared no new job is accepted, so the drain below
        // sees every job that was ever scheduled.
        Mutex::AutoLock lock(m_Lock);
        if (!m_Running.load(std::memory_order_relaxed))
            return false;
        m_Running.store(false, std::memory_order_release);
        queue = m_Queue;
        m_Queue = nullptr;
    }
    queue->Shutdown(JobQueue::kQuitWhenIdle);
    OMBRA_DELETE(queue, kMemCloudService);
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    if (!m_Running.load(std::memory_order_relaxed) || function == nullptr)
        return false;
    m_Pending.push_back(Job{function, userData});
    // One queue job per entry: the single worker runs them one at a time, and
    // each takes the oldest entry, so the entries run in order even when the
    // queue hands the jobs out newest first.
    JobFence fence;
    m_Queue->ScheduleJobDepends(fence, &CloudJobScheduler::RunOldest, this, JobFence(), kJobScheduleImmediate);
    return true;
}

void CloudJobScheduler::RunOldest(void* scheduler)
{
    CloudJobScheduler& self = *static_cast<CloudJobScheduler*>(scheduler);
    Job job;
    {
        Mutex::AutoLock lock(self.m_Lock);
        job = self.m_Pending.front();
        self.m_Pending.pop_front();
    }
    job.function(job.userData);
}
}  // namespace OmbraEngine::CloudWebService
