#pragma once
// How a system drains its spatial changes from the TransformChangeDispatch
// (TransformChangeDispatch.h): once per frame, on jobs.
//
// DispatchTransformChangesAsJobs (dispatch, system, callback, userData,
// completion) splits the dispatch's queue of hierarchies into ranges, one job
// per range, and hands the system every entry that changed for it since its
// last dispatch, in batches of at most 32 TransformEntryRefs:
//     callback(userData, jobIndex, refs, count)
// then calls completion(userData) (when given) on the calling thread.
//
// Contract:
// - Main thread only; the call returns when every job is done.
// - The callback runs on several job threads at once (jobIndex tells which
//   job calls; 0 … jobs-1), while the main thread waits. It may read the
//   entries it is handed and the spatial arrays of the blocks, and write its
//   own per-job data; it must not change any transform, hierarchy or the
//   dispatch.
// - Every change the system is interested in is reported exactly once; a
//   hierarchy stays queued exactly while some other system still has
//   unreported changes in it.
// - An empty queue still calls completion.
// - Without a job system (no main job queue) the ranges run on the calling
//   thread, one after the other.

#include <cstdint>

#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"

// Batches handed to a callback hold at most this many refs.
inline constexpr int kTransformChangeBatchSize = 32;

using TransformChangeCallback = void (*)(void* userData, int jobIndex, const TransformEntryRef* refs, int count);
using TransformChangeCompletion = void (*)(void* userData);

void DispatchTransformChangesAsJobs(TransformChangeDispatch& dispatch, int system, TransformChangeCallback callback,
                                    void* userData, TransformChangeCompletion completion);

// Marks kind-3 changes (or any kinds) on the subtree at `index` for the
// systems interested in them and queues the block: how a system flags
// entries for itself.
void MarkTransformChanged(TransformHierarchy& hierarchy, int index, uint32_t kinds);
