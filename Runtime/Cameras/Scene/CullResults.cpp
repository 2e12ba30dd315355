/*
 * Holds one camera's culling results and schedules the jobs that fill them.
 * ScheduleVisibleRendererLists waits for renderer culling, then collects the visible renderers
 * that need callbacks. ScheduleLightCulling records directional lights at once and leaves the
 * local ones to a finishing job. Both write into the CullResults they are given, behind its
 * fences, so a list may be read only after its fence. GetSharedRendererScene waits for lights and
 * renderers, then builds the copy the render loops draw from. The destructor waits for everything
 * before it frees anything.
 */
#include "Runtime/Cameras/Scene/CullResults.h"

#include <new>

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Player/Settings/QualitySettings.h"

// --- The shared scene and the record ----------------------------------------

SharedRendererScene::~SharedRendererScene()
{
    // Work behind this fence may still use the scene, so it has to end before loopData and the
    // members go.
    SyncFence(fence);
    delete loopData;
}

CullResults::CullResults()
    : willRenderObjectRenderers(kMemTempJobAlloc), lightIndices(kMemTempJobAlloc), shadowedLights(kMemTempJobAlloc)
{
    // An array member cannot be given a label in the initialiser list, so its elements get theirs
    // here, while they are still empty.
    for (dynamic_array<BaseRenderer*>& renderers : visibleRenderersByType)
        renderers.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // The order matters: FinishLightCulling appends to shadowedLights, so that list can be walked
    // only once the lights fence is done. The shadowed lights' own fences are not among `fences`
    // and are waited for next, before their caster arrays are freed.
    WaitForAllFences();
    for (ShadowedLight* light : shadowedLights)
        SyncFence(light->fence);
    if (sharedScene != nullptr)
        ReleaseSharedObject(sharedScene, kMemTempJobAlloc);
    for (ShadowedLight* light : shadowedLights)
    {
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

// Makes one index array per culling list with room for listSizes[n] entries and a size of 0.
// Earlier arrays are freed first, so no job may still be using them. A zero or negative size gives
// a null array with no reserve.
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

// Built on the first call and returned unchanged by later ones, so changes made to visibleLights
// after that do not reach it. The first call blocks on the light and renderer fences.
SharedRendererScene& CullResults::GetSharedRendererScene()
{
    if (sharedScene == nullptr)
    {
        sharedScene = OMBRA_NEW(SharedRendererScene, kMemTempJobAlloc)();
        // FinishLightCulling appends the local lights from a job; copying before this fence would
        // miss them or read the list while it grows.
        SyncFence(fences[kCullFenceLights]);
        sharedScene->visibleLights.CopyFrom(visibleLights);
        if (const SortingGroupRegistry* groups = GetSortingGroupRegistry())
            sharedScene->sortPointOverrides.assign(groups->GetSortPoints().begin(), groups->GetSortPoints().end());
        if (const ReflectionProbes* probes = GetReflectionProbes())
            probes->CopyCullingData(sharedScene->reflectionProbes);
        // The render loops draw the visible renderers as nodes; the
        // per-renderer light lists are made over the same nodes.
        SyncFence(fences[kCullFenceRenderers]);
        PrepareRenderNodeQueue(*this, 0, sharedScene->renderNodes);
        // Comes last because the light lists are made from the lights and nodes stored above.
        if (RenderLoopHooks* hooks = g_RenderLoopHooks.Get())
            hooks->ScheduleRendererLightCulling(*sharedScene, renderingPath);
    }
    return *sharedScene;
}

// --- Gathering the visible renderer lists -----------------------------------

namespace cull_results
{
// One culling list's share of the gathering. `visible` points into the CullResults, and its size
// is final only after renderer culling; it stays null for a list without nodes, which then gets no
// jobs.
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
    // Filled once by PrepareGatherJob, so that filtering and combining decide from the same
    // answer.
    bool typeHasCallbacks[kRendererTypeCount] = {};
    // One array per list and job: no job writes another's.
    dynamic_array<std::int32_t> collected[kSceneCullingListCount][kMaxJobsPerLoop];
};

// After culling: which types have callbacks, and each list's ranges.
void PrepareGatherJob(void* userData)
{
    GatherData& data = *static_cast<GatherData*>(userData);
    for (int type = 0; type < kRendererTypeCount; ++type)
        data.typeHasCallbacks[type] = GetGlobalCallbacks().rendererTypeVisibility[type].GetCount() != 0;
    for (GatherList& list : data.lists)
    {
        const int visible = list.visible != nullptr ? list.visible->size : 0;
        list.jobCount = visible > 0 ? ConfigureBlockRanges(list.ranges, visible, kVisibleListMinRenderersPerJob) : 0;
    }
}

// A renderer qualifies through its own callback or through its type's. The range check keeps an
// unknown type from indexing past typeHasCallbacks.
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
    // With 16 ranges per list, index 19 is list 1 (19 / 16), range 3 (19 % 16).
    const GatherList& list = data.lists[index / kMaxJobsPerLoop];
    const int range = int(index % kMaxJobsPerLoop);
    RendererSceneClient* client = g_RendererSceneClient.Get();
    if (range >= list.jobCount || client == nullptr)
        return;
    dynamic_array<std::int32_t>& collected = data.collected[index / kMaxJobsPerLoop][range];
    const BlockRange& block = list.ranges[range];
    for (std::uint64_t i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
    {
        const std::int32_t node = list.visible->indices[i];
        const BaseRenderer* renderer = list.input.nodes[node].renderer;
        if (renderer != nullptr && IsGathered(data, *client, *renderer))
            collected.push_back(node);
    }
}

// Runs once after all gather jobs, so it fills the result lists without locking. Walking lists and
// then ranges in order keeps the culling order, whichever job ended first. A renderer can enter
// both the will-render list and its type's list. Null renderers were already dropped by GatherJob.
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
                    if (client->WantsWillRenderObject(*renderer))
                        results.willRenderObjectRenderers.push_back(renderer);
                    const int type = client->GetRendererType(*renderer);
                    if (type >= 0 && type < kRendererTypeCount && data->typeHasCallbacks[type])
                        results.visibleRenderersByType[type].push_back(renderer);
                }
            }
        }
    }
    // Freed here even without a client, since this is the last step that uses the block.
    OMBRA_DELETE(data, kMemTempJobAlloc);
}
}  // namespace cull_results

using namespace cull_results;

// Renderer culling must be scheduled first, as its fence is what the gathering waits for. The jobs
// keep a reference to `results`, which must stay in place until the visible-lists fence is done.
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
    // The visible counts are not known yet, so the job count is the fixed maximum and surplus
    // indices return at once.
    ScheduleJobForEachDepends(results.fences[kCullFenceVisibleLists], &GatherJob, data,
                              std::uint32_t(kSceneCullingListCount * kMaxJobsPerLoop), prepared, &CombineGatheredLists);
}

// CombineGatheredLists fills such a list, so the visible-lists fence must be waited for before it
// is passed in.
void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    RendererSceneClient* client = g_RendererSceneClient.Get();
    RendererScene* scene = GetRendererScenePtr();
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

namespace cull_results
{
// One block of TempJobAlloc memory for one light culling; freed by its
// finishing job.
struct LightCullingHeader
{
    // Members are built in declaration order: params and gathered must stay declared before jobs,
    // which is constructed from both.
    LightCullingHeader(const LightCullingParameters& p, CullResults& r) : params(p), results(r), jobs(params, gathered)
    {
    }

    LightCullingParameters params;
    CullResults& results;
    GatheredLights gathered;
    LightCullingJobData jobs;
    VisibleLightList extra;
    int extraCounts[kCulledLightTypeCount] = {};
    // Read from the quality settings when scheduling, so the finishing job need not touch them.
    bool shadowsEnabled = false;
};

// A shadowed light for every record of [first, end) that is visible, casts
// shadows here and whose light has a shadow type; the others get slot -1.
void AddShadowedLights(CullResults& results, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
    {
        VisibleLight& record = results.visibleLights[i];
        record.occlusionChannel = -1;
        if (!record.visible || !record.castsShadows || !record.light->CastsShadows())
            continue;
        // Taken before the push, so it is the new entry's index: with two shadowed lights present,
        // the next gets 2.
        record.occlusionChannel = int(results.shadowedLights.size());
        // A directional light's shadows are the ones collected in screen space.
        if (record.light->type == kLightDirectional)
            results.needsScreenSpaceShadows = true;
        ShadowedLight* shadowed = OMBRA_NEW(ShadowedLight, kMemTempJobAlloc)();
        // An index rather than a pointer, because visibleLights can still grow when the local
        // lights are appended.
        shadowed->visibleLightIndex = int(i);
        results.shadowedLights.push_back(shadowed);
    }
}

void FinishLightCulling(void* userData)
{
    LightCullingHeader* header = static_cast<LightCullingHeader*>(userData);
    CullResults& results = header->results;
    // Records before this point are the directional ones, whose shadows ScheduleLightCulling has
    // handled. With 2 directional and 5 local records, the range below is [2, 7).
    const std::size_t localStart = results.visibleLights.size();
    BuildLocalVisibleLights(header->jobs, header->extra, header->extraCounts, results.visibleLights);
    if (header->shadowsEnabled && header->params.renderingPath != 0)
    {
        const int firstShadowed = int(results.shadowedLights.size());
        AddShadowedLights(results, localStart, results.visibleLights.size());
        const int endShadowed = int(results.shadowedLights.size());
        // Passes on just the shadowed lights added here: with 1 there before and 3 new, the range
        // is 1 to 4.
        if (endShadowed != firstShadowed)
            if (RenderLoopHooks* hooks = g_RenderLoopHooks.Get())
                hooks->ScheduleShadowCasterCulling(firstShadowed, endShadowed, results);
    }
    OMBRA_DELETE(header, kMemTempJobAlloc);
}
}  // namespace cull_results

// False means there are neither lights nor culling callbacks: visibleLights is empty and no job
// was scheduled. Callbacks alone are enough to go on, since they can supply extra lights. After
// true, wait for the lights fence before reading visibleLights or shadowedLights.
bool ScheduleLightCulling(const LightCullingParameters& params, CullResults& results)
{
    results.visibleLights.Clear();
    results.needsScreenSpaceShadows = false;
    RefreshMovedLights();
    const LightList* lights = GetLightList();
    if ((lights == nullptr || lights->empty()) && GetGlobalCallbacks().lightCulling.GetCount() == 0)
        return false;

    LightCullingHeader* header = OMBRA_NEW(LightCullingHeader, kMemTempJobAlloc)(params, results);
    const QualitySettings* quality = GetQualitySettingsPtr();
    header->shadowsEnabled = quality != nullptr && quality->GetCurrent().shadows != 0;
    GatherLightsForCulling(header->params, header->gathered);
    const std::size_t directionalCount = header->gathered.directional.size();
    // Room for one record per gathered light, so later appends from the finishing job do not move
    // the arrays unless extra lights exceed it.
    results.visibleLights.lights.reserve(directionalCount + header->gathered.lights.size());
    results.shadowedLights.reserve(directionalCount + header->gathered.lights.size());
    // Directional lights go in first, into the cleared list, so the range from 0 in the next call
    // covers them alone.
    AddDirectionalVisibleLights(header->gathered.directional.data(), int(directionalCount), results.visibleLights);
    AddShadowedLights(results, 0, results.visibleLights.size());
    InvokeLightCullingCallbacks(header->params, header->extra, header->extraCounts);

    JobFence culled;
    ScheduleLightCullingJobs(culled, JobFence(), header->jobs);
    // Must precede scheduling FinishLightCulling, which may append to shadowedLights as soon as it
    // runs.
    if (!results.shadowedLights.empty())
        if (RenderLoopHooks* hooks = g_RenderLoopHooks.Get())
            hooks->ScheduleShadowCasterCulling(0, int(results.shadowedLights.size()), results);
    ScheduleJobDepends(results.fences[kCullFenceLights], &FinishLightCulling, header, culled);
    return true;
}
