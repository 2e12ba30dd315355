#pragma once
// CombinedJobFence: one fence that stands for several parallel loops.
//
//     JobFence fence;
//     CombinedJobFence::Begin(fence, 3);
//     CombinedJobFence::AddJobForEach(fence, CullA, &a, countA);
//     CombinedJobFence::AddJobForEach(fence, CullB, &b, countB);
//     CombinedJobFence::End(fence);
//     ... SyncFence(fence);   // both loops are done
//
// Contract:
// - Main queue only; the fence belongs to the calling thread. Between Begin
//   and End the fence holds a list of the loops' fences (TempJobAlloc
//   memory) and must not be waited on or scheduled into.
// - At most `capacity` loops may be added; a loop beyond the capacity is
//   reported and run to completion at once, so the combined fence still
//   stands for it.
// - End schedules one job that waits on every loop, so the fence then stands
//   for all of them. A fence without loops ends empty.

#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"

namespace CombinedJobFence
{
// Waits for the fence when it is not empty; with a capacity above 0 gives it
// an empty list.
void Begin(JobFence& fence, int capacity);
// ScheduleJobForEachDepends into a new fence that joins the list.
void AddJobForEach(JobFence& fence, JobForEachFunc function, void* userData, std::uint32_t count,
                   JobFence dependsOn = JobFence(), JobFunc completion = nullptr, int flags = kJobScheduleDeferred);
// Closes the list: the fence then stands for every loop added.
void End(JobFence& fence, int flags = kJobScheduleDeferred);
// True while the fence holds an open list (between Begin and End).
bool IsOpen(const JobFence& fence);
}  // namespace CombinedJobFence
