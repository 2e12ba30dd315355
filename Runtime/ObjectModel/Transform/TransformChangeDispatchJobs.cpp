/*
 * Hands one system its pending spatial changes by walking the queued hierarchies in parallel, and
 * flags new ones. The queue is cut into one contiguous range per job; each job reports and clears
 * the system's bits, packs the hierarchies it keeps at the front of its range and writes the new
 * length back. Jobs need no locks among themselves because each changes only its own range and the
 * hierarchies in it. The queue is closed up after the last fence is synced, and completion runs
 * after that.
 */
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"

#include <new>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/JobBatchDispatcher.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/CombinedAllocation.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

// TransformChangeDispatch::DispatchChangesAsJobs and MarkChanged: how systems
// drain and flag spatial changes. The registry itself is in
// TransformChangeDispatch.cpp.
//
// Index: the job data, one job's range, compaction of the queue, the dispatch.

namespace
{
struct DispatchJobArgument;

// One combined "TempJobAlloc" block per dispatch: this header, then the
// ranges, the fences and the job arguments, one of each per job.
struct DispatchJobData
{
    int system;
    TransformChangeDispatch* dispatch;
    // Points into the queue's own storage, so the queue must not be resized until the jobs are
    // done.
    TransformHierarchy** queue;
    void* userData;
    TransformChangeDispatch::Callback callback;
    int jobCount;
    uint32_t ownSystemMask;
    BlockRange* ranges;
    JobFence* fences;
    DispatchJobArgument* arguments;
};

struct DispatchJobArgument
{
    DispatchJobData* data;
    int jobIndex;
};

// Collects refs and hands them over 32 at a time.
class RefBatch
{
public:
    RefBatch(const DispatchJobData& data, int jobIndex) : m_Data(data), m_JobIndex(jobIndex) {}

    void Add(TransformHierarchy* hierarchy, int index)
    {
        m_Refs[m_Count++] = TransformEntryRef{hierarchy, index};
        // Flushing as soon as the batch is full leaves room for the next Add, so the write above
        // stays in bounds. 70 entries give callbacks of 32, 32 and, from the final Flush, 6.
        if (m_Count == TransformChangeDispatch::kBatchSize)
            Flush();
    }
    void Flush()
    {
        if (m_Count == 0)
            return;
        m_Data.callback(m_Data.userData, m_JobIndex, m_Refs, m_Count);
        m_Count = 0;
    }

private:
    const DispatchJobData& m_Data;
    int m_JobIndex;
    int m_Count = 0;
    TransformEntryRef m_Refs[TransformChangeDispatch::kBatchSize];
};

// Reports the hierarchy's entries changed for `bit`, clearing the bit.
void ReportChangedEntries(TransformHierarchy& hierarchy, uint32_t bit, RefBatch& batch)
{
    const int count = hierarchy.UsedEntryCount();
    int e = 0;
    for (int k = 0; k < count; ++k, e = hierarchy.next[e])
    {
        if ((hierarchy.changedSystems[e] & bit) == 0)
            continue;
        // The bit is cleared before the callback gets the ref, which may wait in the batch; a
        // callback can't use changedSystems to confirm the change.
        hierarchy.changedSystems[e] &= ~bit;
        batch.Add(&hierarchy, e);
    }
}

// One job: the hierarchies of its range. Those that still have changes for
// other systems are kept, packed at the front of the range.
void ProcessRange(void* argument)
{
    const DispatchJobArgument& job = *static_cast<DispatchJobArgument*>(argument);
    DispatchJobData& data = *job.data;
    BlockRange& range = data.ranges[job.jobIndex];
    const uint32_t bit = 1u << data.system;
    RefBatch batch(data, job.jobIndex);

    uint64_t kept = 0;
    for (uint64_t k = 0; k < range.rangeSize; ++k)
    {
        TransformHierarchy& hierarchy = *data.queue[range.startIndex + k];
        // With own mask 0x1, system 2 and a combined mask of 0xD, remaining is 0xC here and 0x8
        // after the report, so the hierarchy is kept for system 3.
        uint32_t remaining = hierarchy.combinedChangedSystems & ~data.ownSystemMask;
        if (remaining & bit)
            ReportChangedEntries(hierarchy, bit, batch);
        remaining &= ~bit;
        hierarchy.combinedChangedSystems = remaining;
        if (remaining != 0)
        {
            // The final slot is unknown until the other ranges are done; CompactQueue replaces
            // this marker with the real position. The write below can't overtake the reads, as
            // kept is never greater than k.
            hierarchy.queuePosition = TransformHierarchy::kKeptByDispatch;
            data.queue[range.startIndex + kept++] = &hierarchy;
        }
        else
        {
            hierarchy.queuePosition = TransformHierarchy::kNotQueued;
        }
    }
    // Refs from several hierarchies share a batch, so the last partial one goes out only here.
    batch.Flush();
    range.rangeSize = kept;
}

// Back on the main thread: the holes that dropped hierarchies left between
// the ranges are filled from the ends of the later ranges, then every kept
// hierarchy learns its place.
void CompactQueue(dynamic_array<TransformHierarchy*>& queue, BlockRange* ranges, int rangeCount)
{
    for (int i = 0; i + 1 < rangeCount; ++i)
    {
        BlockRange& range = ranges[i];
        const uint64_t end = ranges[i + 1].startIndex;
        // Take ranges starting at 0 and 4 that keep 2 and 3 hierarchies: slots 2 and 3 are filled
        // from slots 6 and 5, the second range shrinks to 1, and the queue ends up with 5.
        while (range.startIndex + range.rangeSize < end)
        {
            const int taken = TakeLastFromBlockRanges(ranges, rangeCount, i);
            if (taken < 0)
                break;
            queue[size_t(range.startIndex + range.rangeSize)] = queue[size_t(taken)];
            ++range.rangeSize;
        }
    }
    queue.resize_uninitialized(size_t(GetBlockRangesEnd(ranges, rangeCount)));
    for (size_t position = 0; position < queue.size(); ++position)
        queue[position]->queuePosition = int32_t(position);
}

DispatchJobData* AllocateJobData(int jobCount)
{
    DispatchJobData* data = nullptr;
    BlockRange* ranges = nullptr;
    JobFence* fences = nullptr;
    DispatchJobArgument* arguments = nullptr;
    CombinedAllocation plan;
    // The header is planned first because the caller frees the whole block through the data
    // pointer.
    plan.AddArray(&data, -1, 1, sizeof(DispatchJobData), alignof(DispatchJobData));
    plan.AddArray(&ranges, -1, size_t(jobCount), sizeof(BlockRange), alignof(BlockRange));
    plan.AddArray(&fences, -1, size_t(jobCount), sizeof(JobFence), alignof(JobFence));
    plan.AddArray(&arguments, -1, size_t(jobCount), sizeof(DispatchJobArgument), alignof(DispatchJobArgument));
    if (plan.Allocate(kMemTempJobAlloc) == nullptr)
        return nullptr;
    data->ranges = ranges;
    data->fences = fences;
    data->arguments = arguments;
    for (int j = 0; j < jobCount; ++j)
    {
        // The block is raw memory, so each fence is constructed in place before a job is scheduled
        // with it.
        new (&fences[j]) JobFence();
        arguments[j] = DispatchJobArgument{data, j};
    }
    return data;
}

void RunJobs(DispatchJobData& data)
{
    if (GetJobQueue() == nullptr)
    {
        for (int j = 0; j < data.jobCount; ++j)
            ProcessRange(&data.arguments[j]);
        return;
    }
    JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickNever);
    for (int j = 0; j < data.jobCount; ++j)
        dispatcher.ScheduleJob(data.fences[j], &ProcessRange, &data.arguments[j]);
    dispatcher.KickJobs();
    // Each fence must be synced before returning: the caller then edits the queue and frees the
    // block that the jobs read.
    for (int j = data.jobCount - 1; j >= 0; --j)
        SyncFence(data.fences[j]);
}
}  // namespace

void TransformChangeDispatch::DispatchChangesAsJobs(int system, Callback callback, void* userData,
                                                    Completion completion)
{
    AssertMsg(system >= 0 && system < kMaxSystems && callback != nullptr,
              "DispatchChangesAsJobs needs a system index from RegisterSystem and a callback.");
    dynamic_array<TransformHierarchy*>& queue = m_Queue;
    if (queue.empty() || system < 0 || system >= kMaxSystems || callback == nullptr)
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }

    // The split is made on the stack first because the job count decides the size of the block;
    // the ranges are copied in afterwards.
    BlockRange splits[kMaxJobsPerLoop];
    const int jobCount = ConfigureBlockRanges(splits, int(queue.size()), 1);
    DispatchJobData* data = AllocateJobData(jobCount);
    // On this path no bit has been cleared and the queue is untouched, so the changes stay pending
    // for a later dispatch.
    if (data == nullptr)
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }
    data->system = system;
    data->dispatch = this;
    data->queue = queue.data();
    data->userData = userData;
    data->callback = callback;
    data->jobCount = jobCount;
    data->ownSystemMask = m_OwnSystemMask;
    for (int j = 0; j < jobCount; ++j)
        data->ranges[j] = splits[j];

    RunJobs(*data);
    CompactQueue(queue, data->ranges, jobCount);
    if (completion != nullptr)
        completion(userData);
    FreeMemory(data, kMemTempJobAlloc);
}

void TransformChangeDispatch::MarkChanged(TransformHierarchy& hierarchy, int index, uint32_t kinds)
{
    // Marking comes first because QueueHierarchy decides by combinedChangedSystems whether the
    // block belongs in the queue.
    MarkSubtreeChanged(hierarchy, index, GetInterestMaskForKinds(kinds));
    QueueHierarchy(hierarchy);
}
