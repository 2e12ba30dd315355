/*
 * Culls each present list of renderer nodes in parallel and leaves its visible indices dense and
 * in node order. ScheduleSceneCulling builds one heap record per list and adds one job per block
 * range. Each job runs CullSceneNodeRange into its own stretch of the shared output, so jobs need
 * no lock, and CombineCulledList then closes the gaps. Output sizes are final only once the fence
 * has completed.
 */
#include "Runtime/Cameras/Scene/SceneCulling.h"

#include <cstring>
#include <new>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/CombinedJobFence.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace scene_culling
{
// One list's jobs: the ranges and what each kept.
struct CullListJobData
{
    CullingParameters params;
    SceneCullingInputList input;
    IndexList* output = nullptr;
    BlockRange ranges[kMaxJobsPerLoop];
    int visibleCounts[kMaxJobsPerLoop] = {};
    int rangeCount = 0;
};

void CullListJob(void* userData, std::uint32_t index)
{
    CullListJobData& data = *static_cast<CullListJobData*>(userData);
    const BlockRange& range = data.ranges[index];
    const int begin = int(range.startIndex);
    // Writing at the range's own start is enough room, since a range never keeps more indices than
    // it has nodes.
    data.visibleCounts[index] =
        CullSceneNodeRange(data.params, data.input, begin, begin + int(range.rangeSize), data.output->indices + begin);
}

// Joins the ranges' visible indices behind range 0's, in range order.
void CombineCulledList(void* userData)
{
    CullListJobData* data = static_cast<CullListJobData*>(userData);
    std::int32_t* indices = data->output->indices;
    int total = data->visibleCounts[0];
    for (int i = 1; i < data->rangeCount; ++i)
    {
        // The target never lies past the source, but the two may overlap, hence memmove. With two
        // ranges of 300 nodes keeping 100 and 50, the 50 indices move from 300 to 100 and the size
        // becomes 150.
        std::memmove(indices + total, indices + data->ranges[i].startIndex,
                     sizeof(std::int32_t) * size_t(data->visibleCounts[i]));
        total += data->visibleCounts[i];
    }
    data->output->size = total;
    // The completion is the record's last user, so it destroys and frees it; the placement new
    // needs the explicit destructor call.
    data->~CullListJobData();
    OMBRA_FREE(kMemTempJobAlloc, data);
}
}  // namespace scene_culling

using namespace scene_culling;

int CullSceneNodeRange(const CullingParameters& params, const SceneCullingInputList& list, int begin, int end,
                       std::int32_t* visible)
{
    IndexList indices{visible, 0, end - begin};
    // Indices are absolute within the list; the storage starts at the range.
    FilterRenderableNodes(params, list.nodes, begin, end, indices);
    // Each later step narrows the survivors of the one before, so the extra filter sees only nodes
    // that passed everything else.
    CullNodeListByPlanes(params, list.bounds, indices);
    CullNodeListByLayerDistance(params, list.nodes, list.bounds, indices);
    if (params.extraFilter != nullptr)
        params.extraFilter(list.nodes, list.bounds, indices, params.extraFilterUserData);
    return indices.size;
}

void ScheduleSceneCulling(JobFence& fence, const SceneCullingInput& input, SceneCullingOutput& output,
                          const CullingParameters& params)
{
    int present = 0;
    for (int n = 0; n < kSceneCullingListCount; ++n)
    {
        // An absent list (or one with no storage for an empty list) has
        // nothing visible.
        output.lists[n].size = 0;
        present += input.lists[n].nodes != nullptr ? 1 : 0;
    }
    CombinedJobFence::Begin(fence, present);
    for (int n = 0; n < kSceneCullingListCount; ++n)
    {
        const SceneCullingInputList& list = input.lists[n];
        if (list.nodes == nullptr)
            continue;
        void* memory = OMBRA_MALLOC(kMemTempJobAlloc, sizeof(CullListJobData));
        CullListJobData* data = new (memory) CullListJobData();
        data->params = params;
        data->input = list;
        data->output = &output.lists[n];
        data->rangeCount = ConfigureBlockRanges(data->ranges, list.size, kSceneCullingMinNodesPerJob);
        if (data->rangeCount == 0)
        {
            // An empty list: nothing to cull, nothing to join.
            data->~CullListJobData();
            OMBRA_FREE(kMemTempJobAlloc, data);
            continue;
        }
        // From here the record belongs to the jobs and must not be touched by this loop again.
        CombinedJobFence::AddJobForEach(fence, &CullListJob, data, std::uint32_t(data->rangeCount), JobFence(),
                                        &CombineCulledList);
    }
    CombinedJobFence::End(fence);
}
