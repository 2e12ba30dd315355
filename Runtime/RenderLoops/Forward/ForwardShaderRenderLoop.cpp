// The forward loop, in the order it runs: the loop and scratch objects;
// preparation on the main thread (items, lights, entries); the sort and
// part-start jobs; rendering the entries (split into parts); one draw part.

#include "Runtime/RenderLoops/Forward/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Prefetch.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"
#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RendererLightLists.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// --- The loop and scratch objects -----------------------------------------------------------------

ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoopContext& loopContext)
    : context(&loopContext), items(kMemTempJobAlloc), lightOffsets(kMemTempJobAlloc), lightData(kMemTempJobAlloc),
      passEntries(kMemTempJobAlloc), shadowedLights(kMemTempJobAlloc), ownLightLists(kMemTempJobAlloc),
      partStarts(kMemTempJobAlloc), grabTextures(kMemTempJobAlloc)
{
    // The loop holds its own reference to the context, because the sort, part-start and draw jobs
    // reach the context through the loop. The destructor gives it back.
    context->AddRef();
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // Both jobs were given the bare loop pointer and work on its arrays, so they must have ended
    // before the members are destroyed. The part-start job comes first because it runs after the
    // sort.
    SyncFence(startsFence);
    SyncFence(sortFence);
    // The reference was taken by AcquireSharedData in RunForwardLoop; the pointer stays null when
    // there were no lightmap settings.
    if (lightmapSettings != nullptr)
        ReleaseSharedObjectVirtual(lightmapSettings);
    ReleaseSharedObject(context, kMemTempJobAlloc);
}

ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(RenderLoopContext& loopContext,
                                                               const ShaderPassState& source)
    : context(&loopContext)
{
    // A draw part works on its own copy of the shader pass state, so the keywords it switches do
    // not show up in another part or in the caller's state.
    CopyShaderPassState(passContext, source);
    context->AddRef();
}

ForwardShaderRenderLoopScratch::~ForwardShaderRenderLoopScratch()
{
    // Finish may already have run by now. It nulls the context, so a second call releases nothing.
    Finish();
}

void ForwardShaderRenderLoopScratch::Finish()
{
    if (context != nullptr)
        ReleaseSharedObject(context, kMemTempJobAlloc);
    context = nullptr;
}

// --- Preparation ------------------------------------------------------------------------------------

namespace
{
// Lightmaps are never RGBM encoded on the devices this engine runs on (the
// capability record has no such flag), so the vertex-lit lightmap passes
// are the plain ones.
constexpr bool kRGBMLightmaps = false;

// The range end is exclusive, so the same value is also the first queue of the transparent loop.
// Code that needs the last queue inside the range subtracts one.
constexpr int kOpaqueQueueRangeEnd = kLastOpaqueRenderQueue + 1;
// The forward rendering path, as the light lists tell paths apart.
constexpr int kForwardRenderingPath = 1;
constexpr int kTransparentQueueRangeEnd = 5000;

struct QualityValues
{
    int pixelLightCount = 0;
    bool softVegetation = false;
    int shadowProjection = 0;
    float shadowDistance = 0.0f;
};

// Copies the current quality level's values so that one loop works with one set of them. Without
// quality settings the defaults stand: no per-pixel lights, no soft vegetation and a shadow
// distance of zero.
QualityValues GetQualityValues()
{
    QualityValues values;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        const QualitySetting& current = quality->GetCurrent();
        values.pixelLightCount = current.pixelLightCount;
        values.softVegetation = current.softVegetation;
        values.shadowProjection = current.shadowProjection;
        values.shadowDistance = current.shadowDistance;
    }
    return values;
}

// The pass types of RuntimeShader::m_SubShaderForPassType the loop picks from.
constexpr int kPassTypeVertex = 0;
constexpr int kPassTypeVertexLightmapped = 1;
constexpr int kPassTypeForward = 2;

// The item's sub-shader: the forward one unless lighting is off or the
// shader has none, else the vertex-lit one of its lightmap case (item flag
// kForwardItemVertexLit). -1: the item is not drawn.
int ChooseSubShader(const ShaderLab::RuntimeShader& shader, bool lightingOff, bool lightmapped, std::uint32_t& flags)
{
    // A negative index in this table means the shader has no sub-shader for that pass type; 0 is a
    // valid index.
    const int forward = shader.m_SubShaderForPassType[kPassTypeForward];
    if (!lightingOff && forward >= 0)
        return forward;
    // With lighting off and a lightmapped renderer, a table of forward 0, vertex -1,
    // vertex-lightmapped 2 gives 2. The same shader on a renderer without lightmaps gives -1,
    // because the lightmapped case is no fallback for the plain one.
    const int vertexLit = shader.m_SubShaderForPassType[lightmapped ? kPassTypeVertexLightmapped : kPassTypeVertex];
    if (vertexLit < 0)
        return -1;
    // Set only once a vertex-lit sub-shader is found, so a result of -1 leaves the caller's flags
    // as they were.
    flags |= kForwardItemVertexLit;
    return vertexLit;
}

// Answers null when any link is absent: material data, shader, runtime shader, or at least one
// sub-shader. `shader` can be non-null even then, so callers must test the returned pointer.
const ShaderLab::RuntimeShader* ItemShader(const DrawItem& item, Shader*& shader)
{
    shader = item.materialData != nullptr ? item.materialData->m_ResolvedShader : nullptr;
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime : nullptr;
}

// The renderer's light list as light-record candidates (most important first).
void GatherCandidates(const RendererLightLists& lists, std::uint32_t renderer,
                      dynamic_array<ForwardLightCandidate>& candidates)
{
    candidates.clear();
    // A renderer's end is read from the offset after its own, so both indices must exist. With 3
    // offsets, renderers 0 and 1 have lists; renderer 2, or any renderer when the lists are empty,
    // gets no candidates.
    if (renderer + 1 >= lists.offsets.size())
        return;
    for (std::uint32_t e = lists.GetBegin(renderer); e < lists.GetEnd(renderer); ++e)
        candidates.push_back(ForwardLightCandidate{std::uint32_t(lists.entries[e].lightIndex), lists.entries[e].score});
}

// Registers a grab pass's texture in the loop's grab textures (once per
// name; a known one succeeds again). Without a camera nothing is grabbed.
bool RegisterLoopGrabPass(ShaderLab::Pass& pass, void* userData)
{
    // PrepareItems passes the loop itself as user data, so the cast must match what it gives to
    // AppendForwardPassEntries.
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(userData);
    Camera* camera = loop.context->camera;
    return camera != nullptr && GrabPass::PrepareForRenderLoop(loop.grabTextures, pass, *camera);
}

// Whether the renderer receives the loop's shadows: it asks to, and it lies
// within the shadow distance.
bool ReceivesShadows(const ForwardShaderRenderLoop& loop, const VisibleRenderer& renderer)
{
    // The null test must stay first, since the distance test dereferences the cull data.
    // RunForwardLoop sets that pointer just for a lit opaque loop with shadow casting enabled, so
    // transparent items fail here at once.
    return loop.shadowCullData != nullptr && (renderer.settings.rendererFlags & kReceiveShadowsBit) != 0 &&
           IsWithinShadowDistance(*loop.shadowCullData, renderer.worldAABB);
}

bool HasShadows(const VisibleLight* light)
{
    // The visible-light record and the light behind it must both say that shadows are cast.
    return light != nullptr && light->castsShadows && light->light != nullptr && light->light->CastsShadows();
}

// The lights whose shadows the item's renderer receives: its main light
// (the first such light met becomes the loop's main shadowed light), and
// with local-light shadows its other per-pixel lights.
void CollectShadowedLights(ForwardShaderRenderLoop& loop, const VisibleRenderer& renderer,
                           const ShaderLab::SubShader& subShader, const ForwardLightBlock& block,
                           bool localLightShadows, float shadowDistance)
{
    // A renderer that receives no shadows must not enlarge any light's receiver bounds, nor bring
    // a light into the shadow lists.
    if (!ReceivesShadows(loop, renderer))
        return;
    const MinMaxAABB box(renderer.worldAABB);
    const Matrix4x4f& worldToCamera = loop.context->worldToCamera;
    const VisibleLight* main = block.mainLight;
    if (HasShadows(main))
    {
        // Item order decides the choice. If three receiving items have shadowed main lights A, A
        // and B, then A becomes the loop's main shadowed light and its receiver bounds grow over
        // the first two boxes, while B goes to the list of other shadowed lights.
        if (loop.mainShadowedLight == nullptr)
        {
            loop.mainShadowedLight = main;
            loop.mainShadow.light = main;
        }
        if (main == loop.mainShadowedLight)
            loop.mainShadow.receiverBounds.Encapsulate(box);
        else
            AddShadowedLight(box, *main, worldToCamera, loop.shadowedLights, shadowDistance);
    }
    if (!localLightShadows || !subShader.m_ForwardAddShadows)
        return;
    for (int k = 0; k < block.perPixelCount; ++k)
    {
        const VisibleLight* light = block.GetLights()[k];
        // The loop's main shadowed light has its own record in `mainShadow`, so it is not added to
        // the list as well when it is just an additional light of this item.
        if (HasShadows(light) && light != loop.mainShadowedLight)
            AddShadowedLight(box, *light, worldToCamera, loop.shadowedLights, shadowDistance);
    }
}

// Steps of preparation per item: flags, sub-shader, light record, shadowed
// lights, entries.
void PrepareItems(ForwardShaderRenderLoop& loop, const QualityValues& quality, bool lightingOff)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // Missing build settings count as allowing local-light shadows.
    const bool localLightShadows = build == nullptr || build->GetHasLocalLightShadows();
    RenderLoopContext& context = *loop.context;
    const VisibleRenderer* renderers = context.GetRenderers();
    // Limit and ambient are the same for the whole list and are filled in once; just the flags
    // change from item to item.
    ForwardLightSettings settings;
    settings.perPixelLimit = quality.pixelLightCount;
    std::memcpy(settings.ambient.sh, loop.lightingEnvironment.ambientSH, sizeof(settings.ambient.sh));
    // One candidate array serves the whole loop; GatherCandidates clears it before filling it.
    dynamic_array<ForwardLightCandidate> candidates(kMemTempJobAlloc);
    const VisibleLightList& lights = *loop.visibleLights;
    loop.lightOffsets.resize_uninitialized(loop.items.size());
    for (std::uint32_t i = 0; i < loop.items.size(); ++i)
    {
        DrawItem& item = loop.items[i];
        // The array was resized without initialising, so the slot is written before the first
        // `continue`. An item skipped below keeps 0, which the draw job does not read, because a
        // skipped item has no entries.
        loop.lightOffsets[i] = 0;
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        Shader* shader = nullptr;
        const ShaderLab::RuntimeShader* runtime = ItemShader(item, shader);
        if (runtime == nullptr)
            continue;

        std::uint32_t flags = 0;
        // Lightmaps take precedence: probes are asked about just for renderers without lightmaps,
        // so the two flags are never set together.
        const bool lightmapped = IsLightmappedRenderer(renderer);
        if (lightmapped)
            flags |= kForwardItemLightmapped;
        else if (RendererUsesLightProbes(renderer, loop.lightingEnvironment.hasLightProbes, false))
            flags |= kForwardItemLightProbes;
        // An item that arrives with a sub-shader keeps it. ChooseSubShader is then not called and
        // the vertex-lit flag stays clear, so the item is treated as a forward one.
        if (item.subShaderIndex < 0)
        {
            const int chosen = ChooseSubShader(*runtime, lightingOff, lightmapped, flags);
            if (chosen < 0)
                continue;  // neither a forward nor a vertex-lit sub-shader: not drawn
            // Written into the loop's own copy of the item, where MakeDrawKey later reads it as
            // part of the draw key.
            item.subShaderIndex = std::int16_t(chosen);
        }
        // An index that came with the item may not fit this shader, so the range is tested before
        // the sub-shader is fetched.
        if (item.subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const ShaderLab::SubShader& subShader = runtime->GetSubShader(item.subShaderIndex);
        // The two flags describe forward base and additive passes and mean nothing for a
        // vertex-lit sub-shader. They must be complete before the light record is built, because
        // the record's settings take them.
        if ((flags & kForwardItemVertexLit) == 0)
        {
            if (!subShader.m_HasForwardAddPass)
                flags |= kForwardItemNoAddPasses;
            if (subShader.m_ForwardBaseOnlyDirectional)
                flags |= kForwardItemOnlyDirectional;
        }

        GatherCandidates(*loop.lightLists, item.rendererIndex, candidates);
        settings.flags = flags;
        // The item's record is kept by its offset in `lightData`. The reference taken from it
        // below is used just for the rest of this item's turn, before the next record is built.
        const std::size_t offset = BuildForwardLightBlock(loop.lightData, candidates.data(), int(candidates.size()),
                                                          lights, renderer, true, settings, 0.0f);
        loop.lightOffsets[i] = std::uint32_t(offset);
        const ForwardLightBlock& block = loop.lightData.Get(offset);
        CollectShadowedLights(loop, renderer, subShader, block, localLightShadows, quality.shadowDistance);

        ForwardPassFilter filter;
        filter.softVegetation = quality.softVegetation;
        filter.rgbm = kRGBMLightmaps;
        filter.vertexLit = (flags & kForwardItemVertexLit) != 0;
        filter.lightmapped = lightmapped;
        // Additive passes are worth an entry only if the record holds per-pixel lights, so the
        // light record has to be built before the filter.
        filter.hasAdditionalLights = block.perPixelCount > 0;
        // Points into the material data, so the filter must not outlive this item's turn.
        filter.disabledPassTags = &item.materialData->m_DisabledPassTags;
        const bool lightmappedOrProbes = (flags & (kForwardItemLightmapped | kForwardItemLightProbes)) != 0;
        // One registered grab pass anywhere in the list is enough to hold the whole loop to one
        // part; SplitForwardDrawJobs reads the flag after the loop over the items is done.
        if (AppendForwardPassEntries(subShader, filter, i, lightmappedOrProbes, &RegisterLoopGrabPass, &loop,
                                     loop.passEntries))
            loop.loopFlags |= kForwardLoopSinglePart;
    }
}

// Sort job: the entries by the loop's order.
void SortEntriesJob(void* userData)
{
    // Runs beside the main thread, which meanwhile renders shadow maps. The entries, items and
    // renderers must stay unchanged until `sortFence` is reached.
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(userData);
    const ForwardEntryOrderInput input{loop.items.data(), loop.context->GetRenderers(), loop.distanceSort};
    if (loop.opaque)
    {
        // The keys have to be complete before the sort starts, because they rank values among the
        // whole list. An entry carries its key along when the sort moves it. The transparent order
        // below does not use the keys, so none are computed for it.
        ComputeForwardOpaqueSortKeys(input, loop.passEntries.data(), loop.passEntries.size());
        SortWithEngineSort(loop.passEntries.begin(), loop.passEntries.end(),
                           [&input](const ForwardPassEntry& a, const ForwardPassEntry& b) {
                               return ForwardOpaqueKeyLess(input, a, b);
                           });
    }
    else
        SortWithEngineSort(loop.passEntries.begin(), loop.passEntries.end(),
                           [&input](const ForwardPassEntry& a, const ForwardPassEntry& b) {
                               return ForwardTransparentEntryLess(input, a, b);
                           });
}

// Part-start job, after the sort.
void FindPartStartsJob(void* userData)
{
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(userData);
    const RenderLoopContext& context = *loop.context;
    ForwardPartStartInput input;
    input.entries = loop.passEntries.data();
    input.entryCount = std::uint32_t(loop.passEntries.size());
    input.items = loop.items.data();
    // The extra nodes lie directly behind the list's renderers in one array: with 100 renderers,
    // extra node 0 is element 100.
    input.extraNodes = context.GetRenderers() + context.GetRendererCount();
    input.extraNodeCount = context.extraNodeCount;
    // SplitForwardDrawJobs must have stored the split and sized `partStarts` before it schedules
    // this job.
    input.entriesPerPart = loop.split.entriesPerPart;
    // The same first queue that SplitForwardDrawJobs puts into the default part starts, so a loop
    // with and without this job begins at the same queue.
    input.firstQueue = loop.opaque ? 0 : kOpaqueQueueRangeEnd;
    input.skipCallbackNodes = context.skipCallbackNodes;
    FindPartStarts(input, loop.partStarts.data(), int(loop.partStarts.size()));
}

}  // namespace

// --- One draw part ----------------------------------------------------------------------------------

namespace
{
// What decides whether consecutive entries share draw state: the material,
// the pass and the draw key (sub-shader, mirroring, LOD-fade mode, batch
// flags, whether it receives shadows), and the renderer's lightmaps.
constexpr std::uint32_t kDrawKeyReceivesShadows = 1u << 18;

// Two entries can share a batch only if both members agree; the draw job compares the state with
// CompareDrawStateNoStencil and the lightmap word directly.
struct ForwardDrawKey
{
    DrawStateKey state;
    std::uint32_t lightmapWord = 0;
};

ForwardDrawKey MakeDrawKey(const DrawItem& item, const VisibleRenderer& renderer, const ForwardPassEntry& entry,
                           bool receivesShadows)
{
    // Changed in a local copy, since the renderer record is shared by the draw parts.
    std::uint32_t batchFlags = renderer.batchingFlags;
    if ((entry.flags & kForwardEntryLightmappedOrProbes) != 0)
        batchFlags &= ~std::uint32_t(kInstancingRequestInstancing);  // per-object lighting: no instancing
    ForwardDrawKey key;
    key.state.material = item.materialData;
    key.state.pass = entry.pass;
    // Bits 0 to 7 hold the sub-shader, bit 8 mirroring, bits 9 and 10 the fade mode plus one, bits
    // 11 to 13 the batch flags and bit 18 shadow receiving. Sub-shader 2, unmirrored, fade mode 0,
    // batch flags 1 and shadows give 2 + 512 + 2048 + 262144 = 264706. A fade value above 3 would
    // run into the batch flags.
    key.state.drawKey = (std::uint32_t(item.subShaderIndex) & 0xFF) |
                        ((renderer.transformType & 4) != 0 ? 1u << 8 : 0u) |
                        (std::uint32_t(LODFadeMode(renderer.lodFade) + 1) << 9) | ((batchFlags & 0x7) << 11) |
                        (receivesShadows ? kDrawKeyReceivesShadows : 0u);
    key.lightmapWord = LightmapIndexWord(renderer);
    return key;
}

// Calls the callback nodes (kind 1) from `extra` on whose queue is at most
// `queue`; answers the next node not called.
std::uint32_t CallExtraNodes(const RenderLoopContext& context, std::uint32_t extra, int queue,
                             ShaderPassState& passContext, ObjectBatcher& batcher)
{
    const VisibleRenderer* nodes = context.GetRenderers();
    const std::uint32_t first = context.GetRendererCount();
    while (extra < context.extraNodeCount)
    {
        const std::uint32_t index = first + extra;
        // Stopping at the first higher queue relies on the nodes being in rising queue order. For
        // nodes at 2000, 2450 and 3000, a queue of 2450 calls the first two and answers 2.
        if (nodes[index].renderQueue > queue)
            break;
        // A node of another kind, or one without a callback, is stepped over but still counted, so
        // the walk cannot stall on it.
        if (nodes[index].nodeKind == kRenderNodeProjector && nodes[index].draw != nullptr)
        {
            // The callback issues its own draws, so instancing is switched off first. The
            // batcher's flag changes together with the keyword, or the two would disagree at the
            // next batch.
            passContext.keywords.Disable(kKeywordInstancingOn);
            batcher.instancingActive = false;
            nodes[index].draw(nodes, index, 0, RenderNodeDrawArgs{});
        }
        ++extra;
    }
    return extra;
}

// The additive passes of an entry: one immediate draw per extra per-pixel light.
void DrawForwardAddLights(ForwardShaderRenderLoop& loop, ForwardShaderRenderLoopScratch& scratch,
                          ObjectBatcher& batcher, const ForwardPassEntry& entry, const DrawItem& item,
                          const ForwardLightBlock& block, bool receivesShadows)
{
    GfxDevice& device = *scratch.device;
    ShaderPassState& passContext = scratch.passContext;
    const RectInt viewport{0, 0, scratch.renderTargetWidth, scratch.renderTargetHeight};
    for (int k = 0; k < block.perPixelCount; ++k)
    {
        const VisibleLight& light = *block.GetLights()[k];
        // The fade applies to the last light alone. With weights 1, 1, 1 and a fade of 0.25, the
        // draws use 1, 1 and 0.25.
        float weight = block.GetWeights()[k];
        if (k == block.perPixelCount - 1)
            weight *= block.pixelVertexFade;
        SetupForwardAddLight(light, device, batcher.GetSheet(), passContext.keywords, loop.spotCookie,
                             loop.defaultTexture, weight);
        // Called for each light whether or not the item receives shadows, because the lights of
        // one entry share the same property sheet and keywords.
        SetupShadowedLight(loop, receivesShadows ? FindShadowedLight(loop, &light) : nullptr, device,
                           batcher.GetSheet(), passContext.keywords);
        // The set-ups above wrote to the sheet directly, so the batcher has to be told before the
        // draw that its values changed.
        batcher.MarkSheetDirty();
        // A directional light reaches the whole view, so its draw is not clipped; the other types
        // are limited to their screen rectangle.
        const bool local = light.type != kLightDirectional;
        SavedScissor saved;
        if (local)
            saved = SetLightScissorRect(light, 0, viewport, loop.context->renderStage != 2, device);
        // Drawn at once rather than batched, because the next light overwrites the constants this
        // draw needs.
        batcher.DrawImmediate(passContext, *item.materialData, nullptr, *entry.pass, entry.GetPassIndex(),
                              item.rendererIndex, item.subMesh);
        // Put back before the next light, whose draw would otherwise be clipped to this light's
        // rectangle as well.
        if (local)
            RestoreScissor(saved, device);
    }
}

// The base, vertex-lit and always passes' light set-up of a changed key.
void SetupEntryLights(ForwardShaderRenderLoop& loop, ForwardShaderRenderLoopScratch& scratch, ObjectBatcher& batcher,
                      int lightMode, const ForwardLightBlock& block, bool receivesShadows)
{
    GfxDevice& device = *scratch.device;
    ShaderKeywordSet& keywords = scratch.passContext.keywords;
    switch (lightMode)
    {
    case kLightModeVertex:
    case kLightModeVertexLM:
    case kLightModeVertexLMRGBM:
        // The vertex lights are set under an identity world matrix, so the matrix left by an
        // earlier object does not affect them.
        device.SetWorldMatrix(Matrix4x4f::identity);
        SetupVertexLitLightsFromBlock(block, device, keywords);
        break;
    case kLightModeForwardBase:
        SetupForwardBaseLights(block, device, batcher.GetSheet(), keywords, loop.spotCookie, loop.defaultTexture);
        // The main light's shadows, where the renderer receives them.
        SetupShadowedLight(loop, receivesShadows ? FindShadowedLight(loop, block.mainLight) : nullptr, device,
                           batcher.GetSheet(), keywords);
        batcher.MarkSheetDirty();
        // No baked shadow mask is drawn by this loop.
        keywords.Disable(kKeywordShadowsShadowmask);
        break;
    // Light modes not listed get zero vertex lights, so they do not inherit those of an earlier
    // entry. Additive entries do not come here; the draw job handles them before this set-up.
    default: SetupVertexLitLights(0, nullptr, device, keywords); break;
    }
}

// How many entries ahead of the one drawn the draw loop fetches memory.
constexpr std::uint32_t kForwardPrefetchAhead = 8;
}  // namespace

// Draws the entries from `firstEntry` up to, not including, `endEntry`. Parts share the loop and
// its arrays, while the pass state, the batcher and the per-renderer states below belong to one
// part. Both casts rely on SplitForwardDrawJobs passing exactly these types.
void ForwardDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    auto& scratch = static_cast<ForwardShaderRenderLoopScratch&>(*scratchArg);
    auto& loop = static_cast<ForwardShaderRenderLoop&>(*loopArg);
    const RenderLoopContext& context = *loop.context;
    GfxDevice& device = *scratch.device;
    ShaderPassState& passContext = scratch.passContext;
    const VisibleRenderer* renderers = context.GetRenderers();

    ObjectBatcher batcher(device, renderers, (loop.loopFlags & kForwardLoopDynamicBatching) != 0,
                          (loop.loopFlags & kForwardLoopInstancing) != 0);
    // These state objects take the batcher, so it is declared before them and is destroyed after
    // them.
    LightProbeState lightProbes(batcher);
    ReflectionProbeState reflectionProbes(batcher);
    ProbeVolumeState probeVolumes(batcher);
    LODFadeState lodFade(batcher);
    LightmapScaleOffsetState lightmapScaleOffset(batcher);
    batcher.grabTextures = &loop.grabTextures;
    static const ReflectionProbesCullingData s_NoProbes;
    const ReflectionProbesCullingData& probeData =
        context.visibleList != nullptr ? context.visibleList->reflectionProbes : s_NoProbes;
    ReflectionProbeBlend reflection;

    const ForwardPartStart start = scratch.partIndex < int(loop.partStarts.size())
                                       ? loop.partStarts[std::size_t(scratch.partIndex)]
                                       : ForwardPartStart{0, loop.opaque ? 0 : kOpaqueQueueRangeEnd};
    std::uint32_t extra = start.extraNode;
    int queue = start.queue;
    // Steps over nodes below the queue this part starts at. In the transparent loop's first part
    // these are the nodes of opaque queues, which belong to the opaque loop.
    while (extra < context.extraNodeCount && renderers[context.GetRendererCount() + extra].renderQueue < queue)
        ++extra;

    static const float s_ZeroSH[27] = {};
    // `current` and `currentLights` describe the state last set up and mean nothing until
    // `haveKey` is true.
    ForwardDrawKey current;
    const ForwardLightBlock* currentLights = nullptr;
    bool previousWasAdd = false;
    bool haveKey = false;
    for (std::uint32_t j = scratch.firstEntry; j < scratch.endEntry; ++j)
    {
        // The entries are in draw order; their items, renderers and light
        // blocks lie anywhere in their arrays. The item and light offset of
        // an entry two steps of kForwardPrefetchAhead away are fetched first,
        // and one step away (by then in the cache) they name the renderer and
        // light block to fetch.
        if (j + 2 * kForwardPrefetchAhead < scratch.endEntry)
        {
            // The test above keeps the look-ahead inside this part. In a part of entries 0 to 99,
            // entry 0 fetches the item of entry 16 and the renderer of entry 8; the last entries
            // fetch nothing.
            const std::uint32_t far = loop.passEntries[j + 2 * kForwardPrefetchAhead].itemIndex;
            PrefetchObject(&loop.items[far]);
            PrefetchObject(&loop.lightOffsets[far]);
        }
        if (j + kForwardPrefetchAhead < scratch.endEntry)
        {
            const std::uint32_t near = loop.passEntries[j + kForwardPrefetchAhead].itemIndex;
            PrefetchObject(&renderers[loop.items[near].rendererIndex]);
            PrefetchBytes(&loop.lightData.Get(loop.lightOffsets[near]), sizeof(ForwardLightBlock) + kPrefetchLineBytes);
        }
        const ForwardPassEntry& entry = loop.passEntries[j];
        const DrawItem& item = loop.items[entry.itemIndex];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        const ForwardLightBlock& block = loop.lightData.Get(loop.lightOffsets[entry.itemIndex]);
        const int lightMode = entry.GetLightMode();
        const bool isAdd = lightMode == kLightModeForwardAdd;

        if (item.renderQueue > queue)
        {
            // The pending batch belongs to a lower queue, so it is drawn before the callbacks of
            // the new one.
            batcher.Flush();
            // Going from queue 2000 to 2450 calls nodes up to and including 2450, so a node of the
            // same queue runs before this entry is drawn.
            if (!context.skipCallbackNodes)
                extra = CallExtraNodes(context, extra, item.renderQueue, passContext, batcher);
            // Raised even when callback nodes are skipped, or each following entry of this queue
            // would flush again and break up the batches.
            queue = item.renderQueue;
        }

        const bool receives = (loop.loopFlags & kForwardLoopShadows) != 0 && ReceivesShadows(loop, renderer);
        const ForwardDrawKey key = MakeDrawKey(item, renderer, entry, receives);
        // An additive entry sets its own lights and draws immediately, so neither it nor the entry
        // after it can continue a batch; the one after needs its full set-up again.
        bool changed = !haveKey || previousWasAdd || isAdd;
        // The state comparison comes first and the light records are compared only when the rest
        // matches. The null test must precede the dereference of `currentLights`. A non-zero
        // answer from CanJoinCurrentBatch counts as a change.
        if (!changed)
            changed = CompareDrawStateNoStencil(key.state, current.state) != 0 ||
                      key.lightmapWord != current.lightmapWord || currentLights == nullptr ||
                      !LightSetupEquals(block, *currentLights) ||
                      CanJoinCurrentBatch(batcher, renderer, renderer.batchingFlags) != 0;
        if (changed)
        {
            // Renderers already gathered must be drawn with the old state before any of it is
            // replaced.
            batcher.Flush();
            current = key;
            haveKey = true;
            // A plain pointer into `lightData` is enough, because the records were all built
            // before the draw parts started.
            currentLights = &block;
            // Fade mode and mirroring are part of the draw key, so they need setting only when the
            // key changes.
            SetLODFadeKeywords(passContext, LODFadeMode(renderer.lodFade));
            ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
        }
        previousWasAdd = isAdd;

        // From here to the reflection probes the values belong to the renderer and are not in the
        // draw key, so they are applied for entries that continue a batch too.
        lightmapScaleOffset.Apply(renderer);
        if (lightMode == kLightModeVertexLM || lightMode == kLightModeVertexLMRGBM)
            SetLightmapMatrix(batcher.GetBuiltinValues(), renderer);
        lodFade.Apply(renderer.lodFade);
        // The ambient term goes to the base pass alone. The other passes get zeros, otherwise an
        // additive pass would add the ambient light again for each of its lights.
        lightProbes.Apply(lightMode == kLightModeForwardBase ? block.ambientSH.sh : s_ZeroSH);
        if (loop.lightingEnvironment.hasLightProbes)
            probeVolumes.Apply(renderer.probes.lightProbeProxyVolumeIndex, nullptr, 0);
        GetRendererReflectionProbeBlend(probeData, renderer, probeData.defaultBlend, reflection);
        reflectionProbes.Apply(MakeReflectionProbeRecord(reflection));

        if (isAdd)
        {
            // Skips the shared set-up below; `previousWasAdd` makes the next entry do it.
            DrawForwardAddLights(loop, scratch, batcher, entry, item, block, receives);
            continue;
        }
        if (changed)
        {
            // Lights and lightmaps both switch keywords, so they come before ApplyShaderPass,
            // which takes the keyword set to apply the pass.
            SetupEntryLights(loop, scratch, batcher, lightMode, block, receives);
            SetRendererLightmaps(loop.lightmapData, renderer.settings.lightmapIndex,
                                 renderer.settings.lightmapIndexDynamic, passContext.keywords);
            batcher.ApplyShaderPass(passContext, *item.materialData, nullptr, *entry.pass, entry.GetPassIndex(),
                                    renderer.batchingFlags, (entry.flags & kForwardEntryMultiPass) != 0);
        }
        // Gathers the renderer into the current batch, which is why a state change has to flush
        // first.
        batcher.Add(item.rendererIndex, item.subMesh);
    }
    // Draws what is still gathered, so it must come before the keywords are cleared and before the
    // remaining callbacks.
    batcher.End();
    passContext.keywords.Disable(kKeywordInstancingOn);
    ClearShadowKeywords(passContext.keywords);
    // Only the last part calls the nodes left over, or several parts would call them twice. The
    // range end is exclusive, hence the minus one. A loop without entries still calls its nodes
    // here.
    if (scratch.lastPart && !context.skipCallbackNodes)
        CallExtraNodes(context, extra, scratch.queueRangeEnd - 1, passContext, batcher);
}

// --- Rendering the entries -------------------------------------------------------------------------

namespace
{
// Splits the sorted entries into parts and has the device run them.
void SplitForwardDrawJobs(ForwardShaderRenderLoop& loop, GfxDevice& device, ShaderPassState& passState)
{
    RenderLoopContext& context = *loop.context;
    const int entryCount = int(loop.passEntries.size());
    const bool singlePart = (loop.loopFlags & kForwardLoopSinglePart) != 0;
    // Stored in the loop because the part-start job reads it. For 1000 entries, 4 parts and a
    // minimum of 64, a part holds max(64, 1000 / 4 + 1) = 251, and the last one gets 247.
    loop.split =
        SplitForwardEntries(entryCount, device.GetDrawJobCount(entryCount), singlePart, device.GetMinRenderJobItems());
    const int parts = loop.split.partCount;
    // These defaults are final unless the part-start job is scheduled; part 0 starts with them in
    // either case.
    loop.partStarts.resize_initialized(std::size_t(parts), ForwardPartStart{0, loop.opaque ? 0 : kOpaqueQueueRangeEnd});
    JobFence ready = loop.sortFence;
    if (parts > 1 && entryCount > 0 && context.extraNodeCount > 0)
    {
        // Part starts matter only with several parts, some entries and some extra nodes. The job
        // needs sorted entries, so it depends on the sort, and the draws then wait for it instead
        // of for the sort.
        ScheduleJobDepends(loop.startsFence, &FindPartStartsJob, &loop, loop.sortFence);
        ready = loop.startsFence;
    }

    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(std::size_t(parts));
    // The active colour surface's size (the viewport's where the device
    // keeps no surface record).
    const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    const RectInt viewport = device.GetViewport();
    const int width = target != nullptr ? target->width : viewport.width;
    const int height = target != nullptr ? target->height : viewport.height;
    for (int p = 0; p < parts; ++p)
    {
        // Copies the pass state as it is now, so whatever the parts should inherit must be set
        // before this point.
        auto* scratch = OMBRA_NEW(ForwardShaderRenderLoopScratch, kMemTempJobAlloc)(context, passState);
        // The clamp covers short lists: 100 entries in 4 parts of 64 give the ranges 0 to 64, 64
        // to 100 and two empty ones.
        const std::uint32_t first = std::uint32_t(std::min(entryCount, p * loop.split.entriesPerPart));
        scratch->firstEntry = first;
        // The last part runs to the end of the list whatever the rounding, so no entry is left
        // out.
        scratch->endEntry = p == parts - 1 ? std::uint32_t(entryCount)
                                           : std::uint32_t(std::min(entryCount, (p + 1) * loop.split.entriesPerPart));
        scratch->partIndex = p;
        scratch->queueRangeEnd = loop.opaque ? kOpaqueQueueRangeEnd : kTransparentQueueRangeEnd;
        scratch->renderTargetWidth = width;
        scratch->renderTargetHeight = height;
        scratch->lastPart = p == parts - 1;
        scratches.push_back(scratch);
    }
    device.ExecuteScratchArray(parts, &ForwardDrawJob, scratches.data(), &loop, ready);
    // Drops the reference this function got when it created the scratch.
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        ReleaseSharedObject(scratch, kMemTempJobAlloc);
}

// The camera's command buffers of the opaque or transparent pass's events:
// before the draws 10 or 16, after them 11 or 17.
void RunForwardCommandBuffers(ForwardShaderRenderLoop& loop, bool afterDraws)
{
    Camera* camera = loop.context->camera;
    if (camera == nullptr)
        return;
    // The after event is the before event plus one, so the two numbers of a pair must stay
    // adjacent.
    const int event =
        (loop.opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha) + (afterDraws ? 1 : 0);
    camera->RunCameraCommandBuffers(event, GetShaderPassState());
}

void RenderForwardEntries(ForwardShaderRenderLoop& loop, bool clearFirst, std::uint32_t passFlagsA,
                          std::uint32_t passFlagsB)
{
    RenderLoopContext& context = *loop.context;
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& passState = GetShaderPassState();
    // Shadow maps come first, because the draws sample them and rendering them uses the lights'
    // views; the camera's view is set afterwards.
    RenderShadowMaps(loop, passState);
    device.SetViewMatrix(context.worldToCamera);
    // Clearing comes before the command buffers below, whose output it would otherwise erase.
    if (clearFirst && context.camera != nullptr)
        context.camera->ClearCamera(false);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->ApplyRenderSettings();
    (void)passFlagsB;  // no platform viewport hook exists on this platform
    RunForwardCommandBuffers(loop, false);

    loop.loopFlags |= kForwardLoopInstancing;
    const BuildSettings* build = GetBuildSettingsPtr();
    const bool buildAllowsBatching = build == nullptr || build->GetEnableDynamicBatching();
    // Dynamic batching needs the build's permission (given when there are no build settings), no
    // veto from the caller's pass flags and a pass state that is not rendering in parallel. The
    // flag must be set before the split, since the draw parts read it.
    if (buildAllowsBatching && (passFlagsA & kForwardNoDynamicBatching) == 0 && !passState.parallelRendering)
        loop.loopFlags |= kForwardLoopDynamicBatching;
    if (RenderSettings* settings = GetRenderSettingsPtr())
        loop.spotCookie = settings->m_SpotCookie.Resolve();

    SplitForwardDrawJobs(loop, device, passState);
    // Callback nodes may have changed the view during the draws, so the camera's view is set again
    // for the command buffers that follow.
    device.SetViewMatrix(context.worldToCamera);
    RunForwardCommandBuffers(loop, true);
}
}  // namespace

void RunForwardLoop(RenderLoopContext& context, const dynamic_array<DrawItem>& items, CullResults& results, bool opaque,
                    std::uint32_t passFlagsA, bool clearFirst, std::uint32_t passFlagsB)
{
    const QualityValues quality = GetQualityValues();
    auto* loop = OMBRA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(context);
    loop->opaque = opaque;
    loop->shadowProjection = quality.shadowProjection;
    // A copy is needed because PrepareItems writes the chosen sub-shader into the items, and the
    // jobs go on reading them from the loop.
    loop->items.assign(items.begin(), items.end());
    if (LightmapSettings* lightmaps = GetLightmapSettings())
    {
        loop->lightmapSettings = lightmaps->AcquireSharedData();
        loop->lightmapData = loop->lightmapSettings->GetRenderingData();
    }
    // The jobs read this snapshot rather than the live settings.
    SnapshotLightingEnvironment(loop->lightingEnvironment, GetLightProbes(), 0, GetRenderSettingsPtr());

    SharedRendererScene* scene = context.visibleList;
    static const VisibleLightList s_NoLights(kMemTempJobAlloc);
    // The static empty list stands in when there is no scene, so the loop can dereference the
    // pointer without a test.
    loop->visibleLights = scene != nullptr ? &scene->visibleLights : &s_NoLights;
    // Lighting is off when the cull made no light list for this render.
    const bool lightingOff = !results.cullLights;
    QualityValues used = quality;
    // With a limit of zero the light records are built without per-pixel lights; the original
    // `quality` stays unchanged.
    if (lightingOff)
        used.pixelLightCount = 0;
    // The per-renderer light lists the cull scheduled for the render, waited
    // for before the records are built; a render whose cull made none gets
    // its own (the forward path marks every renderer).
    loop->lightLists = context.lightLists;
    if (loop->lightLists == nullptr)
    {
        if (!lightingOff && context.GetRendererCount() > 0)
            ScheduleRendererLightCulling(kForwardRenderingPath, context.GetRenderers(), context.GetRendererCount(),
                                         *loop->visibleLights, loop->ownLightLists);
        // With lighting off or no renderers, nothing was scheduled into these lists, and
        // GatherCandidates then finds no offsets.
        loop->lightLists = &loop->ownLightLists;
    }
    JobFence listsReady = loop->lightLists->fence;  // a fence is a handle: a copy waits for the same jobs
    // PrepareItems reads the offsets and entries on this thread, so the culling jobs must have
    // finished.
    SyncFence(listsReady);
    // Shadows are collected for the opaque list of a cull that culled
    // shadow casters.
    if (opaque && !lightingOff && results.shadowCastingEnabled && AreShadowsEnabled(true))
        loop->shadowCullData = &results.shadowCullData;
    // Collects the shadowed lights and their receiver bounds, which is why it runs before the
    // shadow maps are prepared.
    PrepareItems(*loop, used, lightingOff);
    PrepareShadowMaps(*loop, results);

    // Cameras keep the default opaque sort mode: near to far buckets first.
    loop->distanceSort = true;
    // Scheduled only once the entries and `distanceSort` are final. From here on the entries
    // belong to the sort job until its fence is reached.
    ScheduleJob(loop->sortFence, &SortEntriesJob, loop);
    RenderForwardEntries(*loop, clearFirst, passFlagsA, passFlagsB);
    // The shadow maps are needed by the draws, so they are released after the entries have been
    // rendered.
    ReleaseForwardShadows(*loop);
    // The loop was passed to the device as the argument of its draw jobs, so the device releases
    // it rather than this function deleting it. It must not be touched after this call.
    GetGfxDevice().ReleaseAsyncArg(loop);
}
