/*
 * Builds, for each visible renderer, a score-sorted list of the lights that reach it, spread over
 * parallel jobs. ScheduleRendererLightCulling turns the light counts into index ranges, marks the
 * renderers that need a list, cuts them into blocks and hands one shared data block to the jobs.
 * Each job appends its renderers' lights to a list of its own and notes where each renderer starts
 * in it. The completion then joins those lists in block order, shifts the starts to match and
 * frees the data block. Marking and sizing have to come before scheduling, because the jobs read
 * the marks and write into the offsets without locks.
 */
#include "Runtime/RenderLoops/Common/RendererLightLists.h"

#include <algorithm>
#include <limits>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

// Sections: the light groups and the job data; marking; the steps of a job;
// the jobs and their completion; scheduling.

// The file's own helpers; a named namespace, since the library's sources are
// compiled in batches.
namespace renderer_light_lists
{
// --- The light groups and the job data -------------------------------------------------------

enum LightGroup : int
{
    // The order must match the order of the visible light list, as these values index groupBegin.
    // Each point group must also directly follow its spot group, since AddSpotAndPointGroups finds
    // it as spotGroup + 1.
    kGroupDirectional = 0,
    kGroupSpot,
    kGroupPoint,
    kGroupSecondSpot,
    kGroupSecondPoint,
    kLightGroupCount
};

// Queues above this draw in the transparent list.
constexpr int kLastOpaqueQueue = 2500;
// Lightmap indices at or above this mean "not lightmapped" (0xFFFE: lit by
// light probes only, 0xFFFF: none).
constexpr std::uint16_t kFirstNonLightmapIndex = 0xFFFE;
// Render-mode index (auto, important, not important) -> score bias.
constexpr float kRenderModeBias[3] = {0.0f, 1000.0f, -1000.0f};
// The pass types of the deferred paths (the run-time shader's per-type
// subshader indices): light pre-pass and deferred shading.
constexpr int kPrePassType = 3;
constexpr int kDeferredPassType = 4;

// Area lights keep their reach in a separate field, so scoring and the spot frustum both take the
// range from here.
float GetRange(const SharedLightData& light)
{
    return light.type == kLightArea ? light.areaRange : light.range;
}

// What the jobs read and write; one block of job-temporary memory, freed by
// the completion.
struct RendererLightCullJobData
{
    // The per-job lists are array members and start out default-constructed, so their memory label
    // is set here, before a job reserves space in them.
    explicit RendererLightCullJobData(std::uint32_t count)
        : rendererCount(count), marked(kMemTempJobAlloc), offsets(kMemTempJobAlloc)
    {
        for (dynamic_array<LightEntry>& list : jobLists)
            list.set_memory_label(kMemTempJobAlloc);
    }

    int renderingPath = 0;
    std::uint32_t rendererCount = 0;
    // The renderers, the lights and the output are borrowed; deleting this block does not delete
    // them.
    const VisibleRenderer* renderers = nullptr;
    const VisibleLightList* lights = nullptr;
    RendererLightLists* output = nullptr;
    // Light index ranges of the five groups: [groupBegin[g], groupBegin[g + 1]).
    int groupBegin[kLightGroupCount + 1] = {};
    // One bit per renderer: it needs a light list.
    dynamic_array<std::uint32_t> marked;
    BlockRange ranges[kMaxJobsPerLoop] = {};
    int jobCount = 0;
    // Per job its entries; per renderer its job-relative offset (its job's slice).
    dynamic_array<LightEntry> jobLists[kMaxJobsPerLoop];
    // Sized before the jobs start, because they write different elements of it at the same time
    // and must not resize it.
    dynamic_array<std::uint32_t> offsets;

    // Renderer 37, for example, is bit 5 of word 1.
    bool IsMarked(std::uint32_t renderer) const { return (marked[renderer >> 5] & (1u << (renderer & 31))) != 0; }
};

// --- Marking ------------------------------------------------------------------------------------

void MarkRenderers(RendererLightCullJobData& data)
{
    const std::uint32_t count = data.rendererCount;
    // Rounds up to whole words, so 33 renderers take 2. The words must start at zero because
    // marking only ever sets bits.
    data.marked.resize_initialized((count + 31) / 32, 0u);
    // Below the deferred paths every renderer is marked, without looking at its materials.
    if (data.renderingPath < kRenderingPathLegacyDeferred)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            data.marked[i >> 5] |= 1u << (i & 31);
        return;
    }
    const VisibleLightList& lights = *data.lights;
    // The main light is read from position 0 of the list; the size test has to come before that
    // access.
    const bool mainLightMixed = lights.hasMainLight && lights.size() > 0 && lights[0].light != nullptr &&
                                lights[0].bakeMode == kLightBakeModeMixed;
    for (std::uint32_t i = 0; i < count; ++i)
        if (RendererNeedsLightList(data.renderers[i], data.renderingPath, mainLightMixed))
            data.marked[i >> 5] |= 1u << (i & 31);
}

// --- The steps of a job -----------------------------------------------------------------------

BoundingSphere GetLightSphere(const VisibleLight& light)
{
    return BoundingSphere{light.boundingSphere.xyz(), light.boundingSphere.w};
}

// The point light reaches the renderer's world box and its box in its own space.
bool PointLightReaches(const VisibleLight& light, std::uint32_t layerBit, bool lightmapped,
                       const VisibleRenderer& renderer)
{
    // A lightmapped renderer takes realtime lights only. These field tests run first and spare the
    // box tests for lights that cannot count.
    if ((lightmapped && light.bakeMode != kLightBakeModeRealtime) || (light.cullingMask & layerBit) == 0)
        return false;
    const BoundingSphere sphere = GetLightSphere(light);
    // The world box of a rotated renderer is larger than the renderer, so a sphere can touch its
    // corner and still miss. The second test uses the local box with the world matrix to drop such
    // lights.
    return IntersectAABBSphere(renderer.worldAABB, sphere) &&
           IntersectTransformedAABBSphere(renderer.localAABB, renderer.worldMatrix, renderer.transformType, sphere);
}

// Handles two neighbouring groups: spots in [groupBegin[g], groupBegin[g + 1]) and points in the
// range after it. With kGroupSecondSpot the last read is groupBegin[5], the final element, so no
// later group may be passed.
void AddSpotAndPointGroups(const RendererLightCullJobData& data, int spotGroup, const VisibleRenderer& renderer,
                           std::uint32_t layerBit, bool lightmapped, const Vector3f& centre,
                           dynamic_array<LightEntry>& list)
{
    const VisibleLightList& lights = *data.lights;
    for (int i = data.groupBegin[spotGroup]; i < data.groupBegin[spotGroup + 1]; ++i)
        if (!CullRendererBySpotLight(lights[i], layerBit, lightmapped, renderer.worldAABB, renderer.localAABB,
                                     renderer))
            AddLightWithScore(lights, centre, i, list);
    for (int i = data.groupBegin[spotGroup + 1]; i < data.groupBegin[spotGroup + 2]; ++i)
        if (PointLightReaches(lights[i], layerBit, lightmapped, renderer))
            AddLightWithScore(lights, centre, i, list);
}

// Highest score first; equal scores keep the order they were added in.
void SortByScore(LightEntry* begin, LightEntry* end)
{
    // An insertion sort, which suits short lists. The strict comparison stops at equal scores: 2,
    // 7a, 7b becomes 7a, 7b, 2.
    for (LightEntry* i = begin + 1; i < end; ++i)
    {
        const LightEntry entry = *i;
        LightEntry* j = i;
        for (; j > begin && (j - 1)->score < entry.score; --j)
            *j = *(j - 1);
        *j = entry;
    }
}

// One renderer's lights appended to its job's list; answers its job-relative
// offset.
std::uint32_t CullRendererLights(const RendererLightCullJobData& data, std::uint32_t index,
                                 dynamic_array<LightEntry>& list)
{
    // An unmarked renderer adds nothing but still returns the current size, so its range comes out
    // empty: the next renderer starts at the same place.
    const std::uint32_t start = static_cast<std::uint32_t>(list.size());
    if (!data.IsMarked(index))
        return start;
    const VisibleRenderer& renderer = data.renderers[index];
    const VisibleLightList& lights = *data.lights;
    const std::uint32_t layerBit = 1u << (static_cast<std::uint32_t>(renderer.layer) & 31);
    const bool lightmapped = renderer.settings.lightmapIndex < kFirstNonLightmapIndex;
    const Vector3f centre = renderer.worldAABB.m_Center;

    // Directional lights have no position to test, so the bake mode and the layer mask alone
    // decide.
    for (int i = data.groupBegin[kGroupDirectional]; i < data.groupBegin[kGroupDirectional + 1]; ++i)
    {
        const VisibleLight& light = lights[i];
        if ((lightmapped && light.bakeMode != kLightBakeModeRealtime) || (light.cullingMask & layerBit) == 0)
            continue;
        AddLightWithScore(lights, centre, i, list);
    }
    AddSpotAndPointGroups(data, kGroupSpot, renderer, layerBit, lightmapped, centre, list);
    // The size before the second run is kept to tell whether that run added a light. After
    // sorting, the entries of both runs are mixed and their positions no longer show it.
    const std::size_t firstRunEnd = list.size();
    AddSpotAndPointGroups(data, kGroupSecondSpot, renderer, layerBit, lightmapped, centre, list);
    const bool secondRun = list.size() != firstRunEnd;
    // Sorts from this renderer's start only, leaving the earlier renderers of the block alone. The
    // pointers are taken after the last append, since growing the list may move it.
    SortByScore(list.begin() + start, list.end());
    return secondRun ? (start | kRendererLightListSecondRun) : start;
}

// --- The jobs and their completion --------------------------------------------------------------

void RendererLightCullJob(void* userData, std::uint32_t jobIndex)
{
    RendererLightCullJobData& data = *static_cast<RendererLightCullJobData*>(userData);
    const BlockRange& range = data.ranges[jobIndex];
    dynamic_array<LightEntry>& list = data.jobLists[jobIndex];
    // An estimate and not a limit: a block of 100 renderers reserves 500 entries, and the list
    // grows if more lights reach them.
    list.reserve(static_cast<std::size_t>(range.rangeSize) * kRendererLightEntriesPerRenderer);
    const std::uint32_t end = static_cast<std::uint32_t>(range.startIndex + range.rangeSize);
    for (std::uint32_t r = static_cast<std::uint32_t>(range.startIndex); r < end; ++r)
        data.offsets[r] = CullRendererLights(data, r, list);
}

// Runs once all jobs are done, so it reads their lists and offsets without locks.
void RendererLightCullCombine(void* userData)
{
    RendererLightCullJobData* data = static_cast<RendererLightCullJobData*>(userData);
    RendererLightLists& output = *data->output;
    std::size_t total = 0;
    for (int job = 0; job < data->jobCount; ++job)
        total += data->jobLists[job].size();
    output.entries.clear();
    output.entries.reserve(total);
    output.offsets.resize_uninitialized(data->rendererCount + 1);
    for (int job = 0; job < data->jobCount; ++job)
    {
        // The entries joined so far are the shift for this block's offsets, so it is read before
        // the block's own list is appended.
        const std::uint32_t base = static_cast<std::uint32_t>(output.entries.size());
        const BlockRange& range = data->ranges[job];
        const std::uint32_t end = static_cast<std::uint32_t>(range.startIndex + range.rangeSize);
        for (std::uint32_t r = static_cast<std::uint32_t>(range.startIndex); r < end; ++r)
        {
            // The flag in bit 31 is taken off for the addition and then put back. With base 120,
            // offset 0x80000007 becomes 0x8000007F, entry 127 with the flag set.
            const std::uint32_t offset = data->offsets[r];
            output.offsets[r] =
                (base + (offset & ~kRendererLightListSecondRun)) | (offset & kRendererLightListSecondRun);
        }
        const dynamic_array<LightEntry>& list = data->jobLists[job];
        output.entries.resize_uninitialized(base + list.size());
        std::copy(list.begin(), list.end(), output.entries.begin() + base);
    }
    // The closing element lets GetEnd of the last renderer read offsets[i + 1] like any other.
    output.offsets[data->rendererCount] = static_cast<std::uint32_t>(output.entries.size());
    // The data block was allocated at scheduling and ends here, after its last use.
    OMBRA_DELETE(data, kMemTempJobAlloc);
}
}  // namespace renderer_light_lists

using namespace renderer_light_lists;

// --- Marking (public) -----------------------------------------------------------------------------

bool RendererNeedsLightList(const VisibleRenderer& renderer, int renderingPath, bool mainLightMixed)
{
    const std::uint16_t lightmapIndex = renderer.settings.lightmapIndex;
    // Any index other than kNoLightmapIndex counts here, while the next test leaves out everything
    // from 0xFFFE up.
    if (GetGraphicsCaps().renderTargetCount <= 4 && lightmapIndex != kNoLightmapIndex)
        return true;
    if (mainLightMixed && lightmapIndex < kFirstNonLightmapIndex)
        return true;
    if (renderer.probes.lightProbeUsage != 0)
        return true;
    for (std::uint32_t slot = 0; slot < renderer.materialCount; ++slot)
    {
        const RenderNodeMaterial& material = renderer.materials[slot];
        // A slot without material data is passed on with a null shader, which SlotNeedsLightList
        // answers with true. A renderer with no slots falls through to false.
        const Shader* shader =
            material.sharedMaterialData != nullptr ? material.sharedMaterialData->m_ResolvedShader : nullptr;
        if (SlotNeedsLightList(material.customRenderQueue, shader != nullptr ? shader->GetShaderLabShader() : nullptr,
                               renderingPath))
            return true;
    }
    return false;
}

bool SlotNeedsLightList(int customRenderQueue, const ShaderLab::RuntimeShader* shader, int renderingPath)
{
    if (shader == nullptr)
        return true;
    // A custom queue of 0 or more replaces the shader's. With -1 and a shader queue of 3000 the
    // slot needs a list; a custom 2000 leaves the decision to the pass lookup, where a negative
    // index means no subshader.
    const int queue = customRenderQueue >= 0 ? customRenderQueue : shader->m_Queue;
    const int passType = renderingPath == kRenderingPathLegacyDeferred ? kPrePassType : kDeferredPassType;
    return queue > kLastOpaqueQueue || shader->m_SubShaderForPassType[passType] < 0;
}

// --- The steps of a job (public) ------------------------------------------------------------------

float ComputeLightScore(const VisibleLight& light, const Vector3f& centre)
{
    float weight = light.importance;
    const SharedLightData* shared = light.light;
    if (light.type == kLightDirectional)
    {
        if (shared != nullptr && shared->CastsShadows())
            weight *= 16.0f;
    }
    else if (shared != nullptr)
    {
        // At the light's position the weight is unchanged, at half the range it is divided by 7.25
        // and at the full range by 26. Squared lengths avoid a square root.
        const Vector3f toLight = shared->GetPosition() - centre;
        const float range = GetRange(*shared);
        const float rangeSquared = range * range;
        // A light without reach adds nothing (its range is refused before it
        // becomes visible; this only keeps the division defined).
        weight = rangeSquared > 0.0f ? weight / (25.0f * Dot(toLight, toLight) / rangeSquared + 1.0f) : 0.0f;
    }
    // The clamp keeps the table index in bounds. The bias outweighs ordinary weights: an important
    // light of weight 0.1 scores 1000.1, ahead of an auto light of weight 5.
    const int mode = std::clamp(light.renderMode, 0, 2);
    return weight + kRenderModeBias[mode];
}

void AddLightWithScore(const VisibleLightList& lights, const Vector3f& centre, int lightIndex,
                       dynamic_array<LightEntry>& list)
{
    list.push_back(LightEntry{lightIndex, ComputeLightScore(lights[lightIndex], centre)});
}

bool CullRendererBySpotLight(const VisibleLight& light, std::uint32_t layerBit, bool lightmapped, const AABB& worldBox,
                             const AABB& localBox, const VisibleRenderer& renderer)
{
    if ((lightmapped && light.bakeMode != kLightBakeModeRealtime) || (light.cullingMask & layerBit) == 0 ||
        !IntersectAABBAABB(worldBox, light.bounds))
        return true;
    // Without the shared data there is no range, cone or matrix to build a frustum from, so the
    // light is culled.
    const SharedLightData* shared = light.light;
    if (shared == nullptr)
        return true;
    const float range = GetRange(*shared);
    // The near plane scales with the range but stays at 1e-4 or more, and the far plane at least
    // 1e-4 beyond it. A range of 0 gives 1e-4 and 2e-4, so the projection never gets equal planes.
    const float nearDistance = std::max(range * 1e-5f, 1e-4f);
    const float farDistance = nearDistance + 1e-4f < range ? range : nearDistance + 1e-4f;
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(shared->spotCotangent, nearDistance, farDistance);
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Read from right to left: renderer space, world, light space, z negated, clip space. Planes
    // extracted from this product lie in the renderer's local space, so the local box is tested as
    // it is.
    const Matrix4x4f rendererToClip = projection * flipZ * shared->worldToLocal * renderer.worldMatrix;
    Plane planes[6];
    ExtractFrustumPlanes(rendererToClip, planes);
    return !IntersectAABBFrustum(localBox, planes);
}

// --- Scheduling -----------------------------------------------------------------------------------

void ScheduleRendererLightCulling(int renderingPath, const VisibleRenderer* renderers, std::uint32_t rendererCount,
                                  const VisibleLightList& lights, RendererLightLists& output)
{
    const std::size_t lightCount = lights.size();
    if (rendererCount == 0 || renderers == nullptr || lightCount == 0)
        return;
    // The count is cast to int for the block ranges below, so larger values stop here.
    if (rendererCount > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    {
        ErrorString("Renderer light culling: too many visible renderers");
        return;
    }
    // Jobs of an earlier call may still be filling this output; they have to finish before it is
    // used again.
    SyncFence(output.fence);

    auto* data = OMBRA_NEW(RendererLightCullJobData, kMemTempJobAlloc)(rendererCount);
    data->renderingPath = renderingPath;
    data->renderers = renderers;
    data->lights = &lights;
    data->output = &output;
    // The five groups in list order; counts that overrun the list end there.
    const int groupSizes[kLightGroupCount] = {lights.directionalCount, lights.onScreenCounts[kCulledSpot],
                                              lights.onScreenCounts[kCulledPoint], lights.offScreenCounts[kCulledSpot],
                                              lights.offScreenCounts[kCulledPoint]};
    // Negative counts are taken as 0 and each end is capped at the list size. Counts 2, 3, 4, 1, 0
    // with 6 lights give the bounds 0, 2, 5, 6, 6, 6.
    for (int g = 0; g < kLightGroupCount; ++g)
        data->groupBegin[g + 1] = std::min(data->groupBegin[g] + std::max(groupSizes[g], 0), int(lightCount));
    MarkRenderers(*data);
    data->offsets.resize_uninitialized(rendererCount);

    // The product is 64-bit because two large counts can overflow 32 bits. 200 renderers with 10
    // lights make 2000 pairs, 4 units and at least 50 renderers per job; 3 renderers with 1000
    // lights make 6 units, and the resulting 0 is raised to 1. Both counts are above zero here, so
    // units is never 0.
    const std::uint64_t pairs = std::uint64_t(rendererCount) * lightCount;
    const std::uint64_t units = (pairs + kRendererLightCullPairsPerJob - 1) / kRendererLightCullPairsPerJob;
    const int minimumPerJob = std::max(1, static_cast<int>(rendererCount / units));
    data->jobCount = ConfigureBlockRanges(data->ranges, static_cast<int>(rendererCount), minimumPerJob);
    // From here on the completion owns the data block and may already have freed it when this call
    // returns, so it must not be touched afterwards.
    ScheduleJobForEach(output.fence, &RendererLightCullJob, data, static_cast<std::uint32_t>(data->jobCount),
                       &RendererLightCullCombine);
}
