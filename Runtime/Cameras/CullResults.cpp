/*
 * Owns the results of one culling pass and gathers, in jobs, the visible renderers that have
 * callbacks waiting. ScheduleVisibleRendererLists copies the inputs into a GatherData block and
 * chains three steps behind renderer culling: PrepareGatherJob splits the lists into ranges,
 * GatherJob filters each range into its own array, and CombineGatheredLists merges them into the
 * results and deletes the block. SendWillRenderObject later calls the gathered renderers while
 * changes to the scene are held back. The destructor waits for the fences before it frees what the
 * jobs use.
 */
#include "Runtime/Cameras/CullResults.h"

#include <new>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

// --- The shared scene and the record ----------------------------------------

SharedRendererScene::~SharedRendererScene()
{
    // Jobs may still use the scene, so they must finish before its members are destroyed.
    SyncFence(fence);
}

CullResults::CullResults()
    : willRenderObjectRenderers(kMemTempJobAlloc), lightIndices(kMemTempJobAlloc), shadowedLights(kMemTempJobAlloc)
{
    // The elements of the array are default-constructed, so they get their label here, before
    // anything is added.
    for (dynamic_array<BaseRenderer*>& renderers : visibleRenderersByType)
        renderers.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // All waiting comes before all freeing: first the pass's own fences, then each shadowed
    // light's. A job still running would otherwise touch freed index arrays.
    WaitForAllFences();
    for (ShadowedLight* light : shadowedLights)
        SyncFence(light->fence);
    if (sharedScene != nullptr)
        ReleaseSharedObject(sharedScene, kMemTempJobAlloc);
    for (ShadowedLight* light : shadowedLights)
    {
        // The light holds these arrays as raw pointers, so they have to be freed before the light
        // itself is deleted.
        for (IndexList& casters : light->visibleCasters)
            OMBRA_FREE(kMemTempJobAlloc, casters.indices);
        OMBRA_DELETE(light, kMemTempJobAlloc);
    }
    for (IndexList& list : sceneCullingOutput.lists)
        OMBRA_FREE(kMemTempJobAlloc, list.indices);
}

void CullResults::WaitForAllFences()
{
    for (JobFence& fence : fences)
        SyncFence(fence);
}

// Frees the previous arrays, so no job may still be using them. A size of 100 gives 400
// uninitialized bytes with reservedSize 100 and size 0; a zero or negative size gives a null
// array.
void CullResults::AllocateVisibleIndexArrays(const int listSizes[kSceneCullingListCount])
{
    for (int n = 0; n < kSceneCullingListCount; ++n)
    {
        IndexList& list = sceneCullingOutput.lists[n];
        OMBRA_FREE(kMemTempJobAlloc, list.indices);
        const int size = listSizes[n] > 0 ? listSizes[n] : 0;
        list.indices =
            size > 0 ? static_cast<std::int32_t*>(OMBRA_MALLOC(kMemTempJobAlloc, sizeof(std::int32_t) * size_t(size)))
                     : nullptr;
        list.size = 0;
        list.reservedSize = size;
    }
}

SharedRendererScene& CullResults::GetSharedRendererScene()
{
    // Created on first use and kept until the destructor. The check takes no lock, so two threads
    // must not make the first call together.
    if (sharedScene == nullptr)
        sharedScene = OMBRA_NEW(SharedRendererScene, kMemTempJobAlloc)();
    return *sharedScene;
}

// --- Gathering the visible renderer lists -----------------------------------

namespace cull_results
{
// The input is a copy, but visible points into the CullResults. Its size is known only after
// renderer culling, so it is first read in PrepareGatherJob.
struct GatherList
{
    SceneCullingInputList input;
    const IndexList* visible = nullptr;
    BlockRange ranges[kMaxJobsPerLoop];
    int jobCount = 0;
};

// One block of TempJobAlloc memory for the whole gathering.
struct GatherData
{
    explicit GatherData(CullResults& r) : results(r)
    {
        for (auto& list : collected)
            for (dynamic_array<std::int32_t>& indices : list)
                indices.set_memory_label(kMemTempJobAlloc);
    }

    CullResults& results;
    GatherList lists[kSceneCullingListCount];
    bool typeHasCallbacks[kRendererTypeCount] = {};
    // One array per list and job: no job writes another's.
    dynamic_array<std::int32_t> collected[kSceneCullingListCount][kMaxJobsPerLoop];
};

// After culling: which types have callbacks, and each list's ranges.
void PrepareGatherJob(void* userData)
{
    GatherData& data = *static_cast<GatherData*>(userData);
    // The counts are sampled once, so that gathering and combining decide by the same answer.
    for (int type = 0; type < kRendererTypeCount; ++type)
        data.typeHasCallbacks[type] = GetGlobalCallbacks().rendererTypeVisibility[type].GetCount() != 0;
    for (GatherList& list : data.lists)
    {
        const int visible = list.visible != nullptr ? list.visible->size : 0;
        // A job count of 0 for an empty or unused list makes all of its job indices idle.
        list.jobCount = visible > 0 ? ConfigureBlockRanges(list.ranges, visible, kVisibleListMinRenderersPerJob) : 0;
    }
}

// Either reason is enough. A type outside the table has no type callbacks, and the range test
// keeps it from indexing past the array.
bool IsGathered(const GatherData& data, RendererSceneClient& client, const BaseRenderer& renderer)
{
    const int type = client.GetRendererType(renderer);
    return client.WantsWillRenderObject(renderer) ||
           (type >= 0 && type < kRendererTypeCount && data.typeHasCallbacks[type]);
}

// Job index = list x 16 + range; ranges past the list's job count are idle.
void GatherJob(void* userData, std::uint32_t index)
{
    GatherData& data = *static_cast<GatherData*>(userData);
    // With 16 ranges per list, index 18 is range 2 of list 1.
    const GatherList& list = data.lists[index / kMaxJobsPerLoop];
    const int range = int(index % kMaxJobsPerLoop);
    RendererSceneClient* client = g_RendererSceneClient.Get();
    if (range >= list.jobCount || client == nullptr)
        return;
    dynamic_array<std::int32_t>& collected = data.collected[index / kMaxJobsPerLoop][range];
    const BlockRange& block = list.ranges[range];
    for (std::uint64_t i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
    {
        // Visible entries are node numbers, not renderers. The number is what gets collected, and
        // the combine step looks it up again, so the node array must stay valid until then.
        const std::int32_t node = list.visible->indices[i];
        const BaseRenderer* renderer = list.input.nodes[node].renderer;
        if (renderer != nullptr && IsGathered(data, *client, *renderer))
            collected.push_back(node);
    }
}

// Runs once, after the gather jobs, so it can fill the shared result arrays without locks. It goes
// by list and range, which keeps the output order independent of which job finished first.
void CombineGatheredLists(void* userData)
{
    GatherData* data = static_cast<GatherData*>(userData);
    CullResults& results = data->results;
    if (RendererSceneClient* client = g_RendererSceneClient.Get())
    {
        for (int n = 0; n < kSceneCullingListCount; ++n)
        {
            for (int range = 0; range < data->lists[n].jobCount; ++range)
            {
                for (std::int32_t node : data->collected[n][range])
                {
                    BaseRenderer* renderer = data->lists[n].input.nodes[node].renderer;
                    // The two tests are separate: a renderer that meets both goes into both
                    // arrays.
                    if (client->WantsWillRenderObject(*renderer))
                        results.willRenderObjectRenderers.push_back(renderer);
                    const int type = client->GetRendererType(*renderer);
                    if (type >= 0 && type < kRendererTypeCount && data->typeHasCallbacks[type])
                        results.visibleRenderersByType[type].push_back(renderer);
                }
            }
        }
    }
    // The last step of the chain frees the block, also when there is no client and nothing was
    // merged.
    OMBRA_DELETE(data, kMemTempJobAlloc);
}
}  // namespace cull_results

using namespace cull_results;

// The kCullFenceRenderers fence must already stand for the culling jobs, since the first step
// depends on it. The result arrays are complete only after kCullFenceVisibleLists has been waited
// for, and the results must live until then.
void ScheduleVisibleRendererLists(CullResults& results, const SceneCullingInput& lists)
{
    GatherData* data = OMBRA_NEW(GatherData, kMemTempJobAlloc)(results);
    for (int n = 0; n < kSceneCullingListCount; ++n)
    {
        data->lists[n].input = lists.lists[n];
        if (lists.lists[n].nodes != nullptr)
            data->lists[n].visible = &results.sceneCullingOutput.lists[n];
    }
    JobFence prepared;
    ScheduleJobDepends(prepared, &PrepareGatherJob, data, results.fences[kCullFenceRenderers]);
    // The number of jobs has to be given now, before the visible counts are known, so the maximum
    // is scheduled and surplus jobs return at once.
    ScheduleJobForEachDepends(results.fences[kCullFenceVisibleLists], &GatherJob, data,
                              std::uint32_t(kSceneCullingListCount * kMaxJobsPerLoop), prepared, &CombineGatheredLists);
}

void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    RendererSceneClient* client = g_RendererSceneClient.Get();
    RendererScene* scene = GetRendererScenePtr();
    // Returns before iteration is switched on, so an early exit cannot leave the scene marked as
    // iterating.
    if (client == nullptr || renderers.empty())
        return;
    // Scripts may add or remove renderers: those changes wait for the end.
    if (scene != nullptr)
        scene->SetIterating(true);
    for (BaseRenderer* renderer : renderers)
        client->SendWillRenderObject(*renderer);
    if (scene != nullptr)
    {
        scene->SetIterating(false);
        scene->ApplyPendingChanges();
    }
}

// --- Light culling ------------------------------------------------------------

bool ScheduleLightCulling(const CullingParameters& params, CullResults& results, int lightCount)
{
    // Cleared whatever the return value, so a false result still leaves a valid, empty light
    // count.
    results.visibleLightCount = 0;
    results.hasMainLight = false;
    // Without lights and without a light-culling callback there is nothing
    // to set up. Otherwise the visible-light culling jobs take over; they
    // are not part of this library yet, so no light becomes visible.
    return !(lightCount == 0 && GetGlobalCallbacks().lightCulling.GetCount() == 0);
}
