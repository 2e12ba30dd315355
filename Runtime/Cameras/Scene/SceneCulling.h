#pragma once
// Scene culling jobs: a camera's culling hands the lists of renderer nodes it
// culls (RendererScene.h) and gets back, per list, the dense indices of the
// nodes it can see.
//
// Contract:
// - Main thread schedules; the caller keeps the input arrays unchanged (the
//   renderer scene iterating) and the output storage alive until it has
//   waited on the fence, and reads the outputs only after that.
// - Each present list is cut into block ranges of at least
//   kSceneCullingMinNodesPerJob nodes (at most 16); a job filters its range
//   and writes its visible indices at the range's start in the list's
//   output, and the list's completion joins the ranges in range order, so
//   the output is dense and in node order.
// - Per node, cheapest first: layer mask, renderer, removal pending, LOD,
//   shadows-only (never visible to a camera); then the culling planes, the
//   layer cull distance and the parameters' extra filter.

#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"

inline constexpr int kSceneCullingMinNodesPerJob = 256;

// `output.lists[n].indices` needs room for input.lists[n].size indices. The
// parameters are copied; the fence stands for every list's jobs. Every
// output count starts at 0 (absent lists stay so).
void ScheduleSceneCulling(JobFence& fence, const SceneCullingInput& input, SceneCullingOutput& output,
                          const CullingParameters& params);

// The steps of one range [begin, end) of a list, writing the survivors'
// indices from the start of `visible`; returns their count.
int CullSceneNodeRange(const CullingParameters& params, const SceneCullingInputList& list, int begin, int end,
                       std::int32_t* visible);
