// The depth and replacement passes, in the order they run: keys and orders;
// the loop and scratch objects; filling a pass (from items or from every
// renderer); running it in parts; the two draw parts; the depth textures of
// the deferred paths.

#include "Runtime/RenderLoops/Passes/DepthReplacementPasses.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

// --- Keys and orders ----------------------------------------------------------------------------------

std::uint64_t MakeDepthEntryKey(const VisibleRenderer& renderer, std::uint32_t materialBatchValue, float depth,
                                int subShaderIndex)
{
    // The depth is compared by its bit pattern, and memcpy reads that without breaking the
    // aliasing rules.
    std::uint32_t depthBits;
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    const bool staticBatched = renderer.settings.subMeshCount != 0;
    const auto staticIndex = std::uint64_t(std::uint32_t(renderer.staticBatchIndex));
    std::uint64_t key = staticIndex & 0xFFFFu;
    key |= std::uint64_t(renderer.settings.firstSubMesh & 0xFFu) << 16;
    // The lowest bit of the batch value is dropped, so 6 and 7 give the same field.
    key |= std::uint64_t((materialBatchValue >> 1) & 0xFFu) << 24;
    // Sign, exponent and one mantissa bit survive, which makes coarse depth buckets: 1.0 gives
    // 254, 1.5 gives 255 and 2.0 gives 256, so everything from 1.0 up to just under 1.5 ties. A
    // negative depth sets the sign bit (-1.0 gives 766), so it sorts by magnitude after the
    // positive ones.
    key |= std::uint64_t(depthBits >> 22) << 32;
    // This field lies above the depth, so the members of a static batch stay together whatever
    // their depth. Renderers outside a static batch share the largest value and are ordered by
    // depth among themselves.
    key |= (staticBatched ? (staticIndex & 0x3FFFu) : 0x3FFFu) << 42;
    // The sub-shader takes the top bits and so outweighs everything else. Only its low 8 bits fit.
    key |= std::uint64_t(std::uint32_t(subShaderIndex) & 0xFFu) << 56;
    return key;
}

bool DepthEntryLess(const DepthEntry& a, const DepthEntry& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    // Slots of one renderer share its depth and static index, so their keys can be equal. The slot
    // number then gives them a fixed order.
    return a.materialSlot < b.materialSlot;
}

bool ReplacementEntryLess(const ReplacementEntry& a, const ReplacementEntry& b)
{
    if (a.sortGroup != b.sortGroup)
        return a.sortGroup < b.sortGroup;
    if (a.key != b.key)
        return a.key < b.key;
    // The comparison is reversed on purpose: with equal group and key, tie value 5 goes before tie
    // value 3.
    return a.tieValue > b.tieValue;
}

DepthPassSplit SplitDepthPassEntries(int entryCount, int drawJobCount)
{
    DepthPassSplit split;
    // With 700 entries and 8 draw jobs this gives min(8, 700 / 256 + 1) = 3 parts of 233 entries,
    // and one entry is left over for the last part. The outer max keeps at least one part when the
    // device reports 0 jobs, which also protects the division below.
    split.partCount = std::max(1, std::min(drawJobCount, entryCount / 256 + 1));
    split.entriesPerPart = entryCount / split.partCount;
    return split;
}

// --- Loop and scratch objects -------------------------------------------------------------------------

VisibleRendererSpan GetVisibleRenderers(SharedRendererScene& scene)
{
    // The count is smaller than the node array when callback nodes exist, so an index taken from
    // the full array has to be checked against it.
    return VisibleRendererSpan{&scene, scene.renderNodes.GetNodes(), scene.renderNodes.GetJobNodeCount()};
}

VisibleRendererSpan GetVisibleRenderers(const RenderLoopContext& context)
{
    return VisibleRendererSpan{context.visibleList, context.GetRenderers(), context.GetRendererCount()};
}

namespace
{
// Pairs with DropScene: the constructor of a pass takes the reference and its destructor gives it
// back. A span without a scene takes none.
void HoldScene(const VisibleRendererSpan& visible)
{
    if (visible.scene != nullptr)
        visible.scene->AddRef();
}

void DropScene(VisibleRendererSpan& visible)
{
    if (visible.scene != nullptr)
        ReleaseSharedObject(visible.scene, kMemTempJobAlloc);
    visible.scene = nullptr;
}
}  // namespace

DepthPass::DepthPass(const VisibleRendererSpan& source) : visible(source), entries(kMemTempJobAlloc)
{
    HoldScene(visible);
}

DepthPass::~DepthPass()
{
    // The sort job works on the entries through a raw pointer to this pass, so it must have ended
    // before the members are destroyed. With an unscheduled fence, as for an empty pass, no job is
    // using them.
    SyncFence(sortFence);
    DropScene(visible);
}

ReplacementPass::ReplacementPass(const VisibleRendererSpan& source) : visible(source), entries(kMemTempJobAlloc)
{
    HoldScene(visible);
}

ReplacementPass::~ReplacementPass()
{
    SyncFence(sortFence);
    DropScene(visible);
}

DepthOrReplacementPassScratch::DepthOrReplacementPassScratch(const ShaderPassState& source)
{
    // Each part changes keywords and shader state while it draws. Working on a copy keeps those
    // changes from the caller and from the other parts.
    CopyShaderPassState(passContext, source);
}

// --- Filling a pass -------------------------------------------------------------------------------------

namespace
{
bool BuildAllowsDynamicBatching()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings, batching counts as allowed.
    return build == nullptr || build->GetEnableDynamicBatching();
}

const ShaderLab::RuntimeShader* RuntimeOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetShaderLabShader() : nullptr;
}

// The sub-shader that draws the material: the replacement's that the tag
// selects, or the material's own active one; -1 for none.
int SubShaderFor(const SharedMaterialData& material, const ReplacementRecord& replacement)
{
    // The material's own shader is needed even under a replacement, because the search below takes
    // it as an argument. A material without one is therefore left out of both kinds of pass.
    const ShaderLab::RuntimeShader* own = RuntimeOf(material.m_ResolvedShader);
    if (own == nullptr)
        return -1;
    if (replacement.shader == nullptr)
        return own->m_ActiveSubShader;
    const ShaderLab::RuntimeShader* shader = RuntimeOf(replacement.shader);
    if (shader == nullptr)
        return -1;
    const std::int32_t tag = replacement.tagID;
    // Tag id 0 means that no tag was named, so the material is not asked and the value is 0 as
    // well.
    const std::int32_t value = tag > 0 ? material.GetTag(tag) : 0;
    return FindReplacementSubShader(*shader, tag, value, *own);
}

// The slot's queue, or its material's shader's when it names none.
int QueueOf(const RenderNodeMaterial& slot)
{
    // Queue 0 is a valid custom queue; only a negative value hands the choice to the shader.
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    const ShaderLab::RuntimeShader* own = RuntimeOf(slot.sharedMaterialData->m_ResolvedShader);
    return own != nullptr ? own->GetRenderQueue(own->m_ActiveSubShader) : 2000;
}

// The view depth of the renderer's bounds centre.
float ViewDepthOf(const Matrix4x4f& worldToCamera, const VisibleRenderer& renderer)
{
    return worldToCamera.MultiplyPoint3(renderer.worldAABB.m_Center).z;
}

// What a material slot of a renderer draws with: its material and sub-shader
// (null material: the slot is left out).
struct SlotDraw
{
    const SharedMaterialData* material = nullptr;
    const RenderNodeMaterial* slot = nullptr;
    int subShader = -1;
};

SlotDraw ResolveSlot(const VisibleRenderer& renderer, std::uint32_t slotIndex, const ReplacementRecord& replacement)
{
    // The slot index may come from a draw item, so it is checked against this renderer's material
    // count before the array is read.
    if (slotIndex >= renderer.materialCount || renderer.materials[slotIndex].sharedMaterialData == nullptr)
        return SlotDraw();
    const RenderNodeMaterial& slot = renderer.materials[slotIndex];
    const int subShader = SubShaderFor(*slot.sharedMaterialData, replacement);
    return subShader < 0 ? SlotDraw() : SlotDraw{slot.sharedMaterialData, &slot, subShader};
}

void AddDepthSlot(DepthPass& pass, const ReplacementRecord& replacement, std::uint32_t rendererIndex,
                  std::uint32_t slotIndex, float depth)
{
    const VisibleRenderer& renderer = pass.visible.renderers[rendererIndex];
    const SlotDraw draw = ResolveSlot(renderer, slotIndex, replacement);
    // The material test must come first: a slot that was left out has a null slot pointer, which
    // QueueOf would dereference.
    if (draw.material == nullptr || QueueOf(*draw.slot) > kLastOpaqueRenderQueue)
        return;
    // ResolveSlot has already required a runtime form of the material's own shader, so the
    // resolved shader is not null here.
    const Shader* source = replacement.shader != nullptr ? replacement.shader : draw.material->m_ResolvedShader;
    int passIndex = 0;
    // An object whose sub-shader has no shadow-caster pass adds no entry, and so leaves no depth
    // in the target.
    if (source->GetShadowCasterPass(draw.subShader, passIndex) == nullptr)
        return;
    DepthEntry entry;
    entry.key = MakeDepthEntryKey(renderer, draw.material->m_StateKey, depth, draw.subShader);
    entry.rendererIndex = rendererIndex;
    entry.subShaderIndex = draw.subShader;
    // Stays null when the material's own shader draws; DepthDrawJob then looks that shader up
    // again through the material.
    entry.shaderSource = replacement.shader;
    entry.materialSlot = std::int32_t(slotIndex);
    pass.entries.push_back(entry);
}

void AddReplacementSlot(ReplacementPass& pass, const ReplacementRecord& replacement, std::uint32_t rendererIndex,
                        std::uint32_t slotIndex, float depth)
{
    const VisibleRenderer& renderer = pass.visible.renderers[rendererIndex];
    const SlotDraw draw = ResolveSlot(renderer, slotIndex, replacement);
    // Unlike the depth pass, there is no queue test and no search for a certain pass, so
    // transparent materials are taken as well.
    if (draw.material == nullptr)
        return;
    ReplacementEntry entry;
    entry.key = MakeDepthEntryKey(renderer, draw.material->m_StateKey, depth, draw.subShader);
    entry.rendererIndex = rendererIndex;
    entry.subShaderIndex = draw.subShader;
    entry.replacementShader = replacement.shader;
    entry.materialSlot = std::int32_t(slotIndex);
    // The fade, group and tie value are copied so that sorting, and the fade set-up while drawing,
    // work from the entry alone.
    entry.lodFade = renderer.lodFade;
    entry.sortGroup = renderer.settings.sortKey;
    entry.overrideWord = renderer.settings.sortingGroup;
    entry.tieValue = renderer.tieValue;
    pass.entries.push_back(entry);
}

// Uses the distance stored in each item as the depth, where FillFromAll computes one from the view
// matrix. Items that point past the span are dropped, since the slot functions index the renderer
// array unchecked.
template <class Pass, class AddSlot>
void FillFromItems(Pass& pass, const dynamic_array<DrawItem>& items, const ReplacementRecord& replacement,
                   AddSlot addSlot)
{
    pass.entries.reserve(items.size());
    for (const DrawItem& item : items)
        if (item.rendererIndex < pass.visible.count)
            addSlot(pass, replacement, item.rendererIndex, item.materialSlot, item.sortDistance);
}

// `skipShadowsOnly`: renderers that only cast shadows draw nothing.
template <class Pass, class AddSlot>
void FillFromAll(Pass& pass, const ReplacementRecord& replacement, bool skipShadowsOnly, AddSlot addSlot)
{
    // Only a first estimate: a renderer with several materials can add several entries, and the
    // array then grows.
    pass.entries.reserve(pass.visible.count);
    for (std::uint32_t i = 0; i < pass.visible.count; ++i)
    {
        const VisibleRenderer& renderer = pass.visible.renderers[i];
        if (renderer.materialCount == 0)
            continue;
        // Comparing with the whole mask requires all of its bits; a renderer that has just some of
        // them is still drawn.
        if (skipShadowsOnly && (renderer.settings.rendererFlags & kRendererShadowsOnlyBits) == kRendererShadowsOnlyBits)
            continue;
        // Needs the matrix that the Make functions store, so a pass must be made before it is
        // filled. One depth serves all slots of the renderer.
        const float depth = ViewDepthOf(pass.worldToCamera, renderer);
        for (std::uint32_t slot = 0; slot < renderer.materialCount; ++slot)
            addSlot(pass, replacement, i, slot, depth);
    }
}

DepthPass* MakeDepthPass(const VisibleRendererSpan& visible, std::uint32_t passFlags, const ShaderPassState& context)
{
    auto* pass = OMBRA_NEW(DepthPass, kMemTempJobAlloc)(visible);
    // The view matrix is captured now, since the draw parts set it on their own device before
    // drawing.
    pass->worldToCamera = GetGfxDevice().GetViewMatrix();
    // Without quality settings the projection stays at its default of 0.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        pass->shadowProjection = quality->GetCurrent().shadowProjection;
    // Three things must agree: the build allows batching, the caller has not set the flag bit, and
    // the context is not rendering in parallel.
    pass->dynamicBatching =
        BuildAllowsDynamicBatching() && (passFlags & kDepthPassNoDynamicBatching) == 0 && !context.parallelRendering;
    pass->instancing = true;
    return pass;
}

ReplacementPass* MakeReplacementPass(const VisibleRendererSpan& visible, const ShaderPassState& context)
{
    auto* pass = OMBRA_NEW(ReplacementPass, kMemTempJobAlloc)(visible);
    pass->worldToCamera = GetGfxDevice().GetViewMatrix();
    // Takes no pass flags, so a caller cannot switch batching off for a replacement pass.
    pass->dynamicBatching = BuildAllowsDynamicBatching() && !context.parallelRendering;
    return pass;
}
}  // namespace

// --- Running a pass ------------------------------------------------------------------------------------

namespace
{
void SortDepthEntriesJob(void* userData)
{
    auto& pass = *static_cast<DepthPass*>(userData);
    SortWithEngineSort(pass.entries.begin(), pass.entries.end(), &DepthEntryLess);
}

void SortReplacementEntriesJob(void* userData)
{
    auto& pass = *static_cast<ReplacementPass*>(userData);
    SortWithEngineSort(pass.entries.begin(), pass.entries.end(), &ReplacementEntryLess);
}

// Sorts the entries on a job and has the device run the parts; drops the
// caller's reference of the pass.
template <class Pass>
void RunPass(Pass& pass, JobFunc sortJob, GfxDeviceAsyncCommand::Func drawJob, ShaderPassState& passContext)
{
    // From here until the fence is done the entries belong to the sort job. Only their number may
    // be read, which sorting leaves unchanged.
    ScheduleJob(pass.sortFence, sortJob, &pass);
    GfxDevice& device = GetGfxDevice();
    const int entryCount = int(pass.entries.size());
    const DepthPassSplit split = SplitDepthPassEntries(entryCount, device.GetDrawJobCount(entryCount));
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    scratches.reserve(std::size_t(split.partCount));
    for (int p = 0; p < split.partCount; ++p)
    {
        auto* scratch = OMBRA_NEW(DepthOrReplacementPassScratch, kMemTempJobAlloc)(passContext);
        // The ranges follow each other without gaps. With 700 entries in 3 parts they start at 0,
        // 233 and 466, and the last one takes 700 - 466 = 234 entries.
        scratch->firstEntry = std::uint32_t(p * split.entriesPerPart);
        scratch->entryCount =
            std::uint32_t(p == split.partCount - 1 ? entryCount - p * split.entriesPerPart : split.entriesPerPart);
        scratches.push_back(scratch);
    }
    // The draw functions do not wait for the sort themselves, so its fence is handed over together
    // with the parts.
    device.ExecuteScratchArray(split.partCount, drawJob, scratches.data(), &pass, pass.sortFence);
    // Drops the references from creation; a scratch lives on only while another holder still has
    // one.
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        ReleaseSharedObject(scratch, kMemTempJobAlloc);
    // Must come last, because this may destroy the pass. Neither this function nor its callers
    // touch the pass afterwards.
    device.ReleaseAsyncArg(&pass);
}

void RunDepthPass(DepthPass& pass, ShaderPassState& passContext)
{
    // A filled pass can still be empty, for example when every item is transparent. The reference
    // is released here all the same, otherwise the pass and the scene it holds would leak.
    if (pass.entries.empty())
    {
        GetGfxDevice().ReleaseAsyncArg(&pass);
        return;
    }
    RunPass(pass, &SortDepthEntriesJob, &DepthDrawJob, passContext);
}

void RunReplacementPass(ReplacementPass& pass, ShaderPassState& passContext)
{
    if (pass.entries.empty())
    {
        GetGfxDevice().ReleaseAsyncArg(&pass);
        return;
    }
    RunPass(pass, &SortReplacementEntriesJob, &ReplacementDrawJob, passContext);
}
}  // namespace

void RenderDepthPassForList(const dynamic_array<DrawItem>& items, const VisibleRendererSpan& visible,
                            const ReplacementRecord& replacement, std::uint32_t passFlags, ShaderPassState& passContext)
{
    // Tested before the pass is made, so nothing is allocated and no scene reference is taken for
    // an empty list.
    if (items.empty())
        return;
    DepthPass* pass = MakeDepthPass(visible, passFlags, passContext);
    FillFromItems(*pass, items, replacement, &AddDepthSlot);
    RunDepthPass(*pass, passContext);
}

void RenderDepthPassForAll(const VisibleRendererSpan& visible, const ReplacementRecord& replacement,
                           std::uint32_t passFlags, ShaderPassState& passContext)
{
    if (visible.count == 0)
        return;
    DepthPass* pass = MakeDepthPass(visible, passFlags, passContext);
    // Renderers that only cast shadows are left out, because they must not leave depth for an
    // object that is not seen.
    FillFromAll(*pass, replacement, true, &AddDepthSlot);
    RunDepthPass(*pass, passContext);
}

void RenderReplacementPassForList(const dynamic_array<DrawItem>& items, const VisibleRendererSpan& visible,
                                  const ReplacementRecord& replacement, ShaderPassState& passContext)
{
    if (items.empty() || replacement.shader == nullptr)
        return;
    ReplacementPass* pass = MakeReplacementPass(visible, passContext);
    FillFromItems(*pass, items, replacement, &AddReplacementSlot);
    RunReplacementPass(*pass, passContext);
}

void RenderReplacementPassForAll(const VisibleRendererSpan& visible, Shader* shader, const char* tagName,
                                 ShaderPassState& passContext)
{
    if (visible.count == 0 || shader == nullptr)
        return;
    // A null or empty tag name becomes id 0, which SubShaderFor passes on as a search without a
    // tag value.
    const ReplacementRecord replacement{shader, tagName != nullptr && *tagName != 0 ? ShaderTag::GetID(tagName) : 0};
    ReplacementPass* pass = MakeReplacementPass(visible, passContext);
    // No shadows-only filter here: every renderer that has materials is offered to
    // AddReplacementSlot.
    FillFromAll(*pass, replacement, false, &AddReplacementSlot);
    RunReplacementPass(*pass, passContext);
}

// --- The draw parts ------------------------------------------------------------------------------------

namespace
{
constexpr int kDirectionalLight = 1;
constexpr int kHardShadows = 1;

// The built-in "ombra_LightShadowBias": casters into a depth texture draw
// without a shadow bias.
void ClearLightShadowBias(GfxDevice& device)
{
    // The lookup runs once, on the first call, and its result is kept, including -1 when the name
    // is not found. In that case the function does nothing.
    static const int s_Index = [] {
        int index = -1;
        FindBuiltinVector("ombra_LightShadowBias", &index);
        return index;
    }();
    if (s_Index >= 0)
        device.GetBuiltinParamValues().GetVector(s_Index) = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

// Draws one range of the sorted entries. Neighbours with the same draw state are gathered into one
// batch, which is flushed when the state changes or the batcher refuses the next renderer. The
// sort order thus decides how many batches arise.
void DepthDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* passArg)
{
    auto& scratch = static_cast<DepthOrReplacementPassScratch&>(*scratchArg);
    const auto& pass = static_cast<const DepthPass&>(*passArg);
    GfxDevice& device = *scratch.device;
    ShaderPassState& passContext = scratch.passContext;
    const VisibleRenderer* renderers = pass.visible.renderers;

    ObjectBatcher batcher(device, renderers, pass.dynamicBatching, pass.instancing);
    LODFadeState lodFade(batcher);
    device.SetViewMatrix(pass.worldToCamera);
    // Both this and the shadow keywords are set before the first shader pass is applied, so that
    // the caster passes run as for a directional light with hard shadows, but with a zero bias.
    ClearLightShadowBias(device);
    SetShadowKeywords(passContext.keywords, kDirectionalLight, kHardShadows, pass.shadowProjection, false, true);

    DrawStateKey current;
    // Until the first drawn entry there is no state to compare with, so this flag forces that
    // entry to apply its pass.
    bool haveKey = false;
    for (std::uint32_t j = scratch.firstEntry; j < scratch.firstEntry + scratch.entryCount; ++j)
    {
        const DepthEntry& entry = pass.entries[j];
        const VisibleRenderer& renderer = renderers[entry.rendererIndex];
        SharedMaterialData& material = *renderer.materials[entry.materialSlot].sharedMaterialData;
        // The same choice as in AddDepthSlot. It has to match, since the stored sub-shader index
        // is only meaningful for that shader.
        const Shader* source = entry.shaderSource != nullptr ? entry.shaderSource : material.m_ResolvedShader;
        int passIndex = 0;
        ShaderLab::Pass* casterPass = source->GetShadowCasterPass(entry.subShaderIndex, passIndex);
        if (casterPass == nullptr)
            continue;
        const bool mirrored = (renderer.transformType & 4) != 0;
        const int fadeMode = LODFadeMode(renderer.lodFade);
        DrawStateKey key;
        key.material = &material;
        key.pass = casterPass;
        // Packs what else splits a batch: sub-shader in bits 0-7, mirroring in bit 15, fade mode
        // plus one from bit 16. Sub-shader 1, mirrored, with fade mode 0 gives 0x18001.
        key.drawKey = (std::uint32_t(entry.subShaderIndex) & 0xFFu) | (mirrored ? 1u << 15 : 0u) |
                      (std::uint32_t(fadeMode + 1) << 16);
        lodFade.Apply(renderer.lodFade);
        // The tests run in order: the batcher is only asked when the state is equal, and a nonzero
        // answer from it starts a new batch.
        if (!haveKey || CompareDrawStateNoStencil(key, current) != 0 ||
            CanJoinCurrentBatch(batcher, renderer, renderer.batchingFlags) != 0)
        {
            // The gathered objects must go out under the state they were added with, so the flush
            // precedes every change of keywords, mirroring or pass.
            batcher.Flush();
            current = key;
            haveKey = true;
            SetLODFadeKeywords(passContext, fadeMode);
            ObjectBatcher::SetMirrored(device, mirrored);
            batcher.ApplyShaderPass(passContext, material, entry.shaderSource, *casterPass, passIndex,
                                    renderer.batchingFlags, false);
        }
        // Runs for joined entries and for those that just opened a batch alike; drawing happens at
        // a later flush or at the end.
        batcher.Add(entry.rendererIndex, GetSlotSubMesh(renderer, std::uint32_t(entry.materialSlot)));
    }
    batcher.End();
    // The batcher may have used instancing for its last batch, so the keyword is cleared once
    // nothing is left to draw.
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// Draws its range entry by entry, with all passes of the chosen sub-shader for one object before
// the next object starts. No draw state is compared between entries, as each draw is given its
// full state.
void ReplacementDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* passArg)
{
    auto& scratch = static_cast<DepthOrReplacementPassScratch&>(*scratchArg);
    const auto& pass = static_cast<const ReplacementPass&>(*passArg);
    GfxDevice& device = *scratch.device;
    ShaderPassState& passContext = scratch.passContext;
    const VisibleRenderer* renderers = pass.visible.renderers;

    ObjectBatcher batcher(device, renderers, pass.dynamicBatching, true);
    LODFadeState lodFade(batcher);
    device.SetViewMatrix(pass.worldToCamera);
    for (std::uint32_t j = scratch.firstEntry; j < scratch.firstEntry + scratch.entryCount; ++j)
    {
        const ReplacementEntry& entry = pass.entries[j];
        const VisibleRenderer& renderer = renderers[entry.rendererIndex];
        const ShaderLab::RuntimeShader* shader = RuntimeOf(entry.replacementShader);
        // The lower bound needs no test, because ResolveSlot drops negative sub-shader indices
        // before an entry is made.
        if (shader == nullptr || entry.subShaderIndex >= shader->GetSubShaderCount())
            continue;
        SharedMaterialData& material = *renderer.materials[entry.materialSlot].sharedMaterialData;
        lodFade.Apply(entry.lodFade);
        SetLODFadeKeywords(passContext, LODFadeMode(entry.lodFade));
        ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
        const ShaderLab::SubShader& subShader = shader->GetSubShader(entry.subShaderIndex);
        const std::uint32_t subMesh = GetSlotSubMesh(renderer, std::uint32_t(entry.materialSlot));
        for (int p = 0; p < subShader.GetPassCount(); ++p)
            batcher.DrawImmediate(passContext, material, entry.replacementShader, *subShader.GetPass(p), p,
                                  entry.rendererIndex, subMesh);
    }
    batcher.End();
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// --- The depth textures of the deferred paths ----------------------------------------------------------

namespace
{
constexpr int kSetupAfterPass = 4;
constexpr int kSetupAfterPassNewMatrices = 36;

// A camera without a target texture renders to the back buffer, so the depth comes from there.
RenderSurfaceBase* CameraDepthSurface(const Camera& camera)
{
    if (const RenderTexture* target = camera.GetCurrentTargetTexture())
        return target->GetDepthSurface();
    return GetGfxDevice().GetBackBufferDepthSurface().object;
}

// Binds the texture's colour together with the camera's depth surface instead of the texture's
// own, so the pass works against the depth buffer the camera uses.
void ActivateWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    RenderSurfaceBase* color = texture.GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, CameraDepthSurface(camera), &texture, 0, -1, 0, 0);
}

// A pass leaves its own target bound and has set the device's view matrix, so the camera is set up
// once more before rendering goes on.
void SetupCameraAgain(Camera& camera, ShaderPassState& passContext, bool matrixFlag)
{
    camera.SetupRender(passContext, matrixFlag ? kSetupAfterPass : kSetupAfterPassNewMatrices);
}
}  // namespace

void UpdateCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture,
                               RenderTexture* depthNormalsTexture, const dynamic_array<DrawItem>& items,
                               bool depthWasCopied, bool skipDepth, bool matrixFlag, ShaderPassState& passContext)
{
    // The depth texture is required for both halves: without it the depth-normals texture is not
    // drawn either, even if one was passed in.
    if (depthTexture == nullptr || items.empty() || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    const VisibleRendererSpan visible = GetVisibleRenderers(context);
    // Skipping the depth half does not end the function; the depth-normals half below has its own
    // conditions.
    if (!skipDepth && GetGraphicsCaps().hasNativeDepthTexture &&
        (camera.GetDepthTextureMode() & kCameraDepthTexture) != 0)
    {
        // With a copied depth the texture is bound by itself. Otherwise its colour surface is
        // paired with the camera's depth surface.
        if (depthWasCopied)
            RenderTexture::SetActive(depthTexture);
        else
            ActivateWithCameraDepth(*depthTexture, camera);
        // The empty record lets each material draw with its own shader, and flags of 0 leave
        // dynamic batching to the build and the context.
        RenderDepthPassForList(items, visible, ReplacementRecord{}, 0, passContext);
        SetupCameraAgain(camera, passContext, matrixFlag);
    }

    if (depthNormalsTexture == nullptr || (camera.GetDepthTextureMode() & kCameraDepthNormalsTexture) == 0)
        return;
    Shader* shader = GetBuiltinShaderSettingsShader(kBuiltinShaderDepthNormals);
    // Leaves before any target is bound, so no new camera set-up is needed on this path.
    if (shader == nullptr)
        return;
    ActivateWithCameraDepth(*depthNormalsTexture, camera);
    RenderReplacementPassForList(items, visible, ReplacementRecord{shader, ShaderTag::GetID("RenderType")},
                                 passContext);
    SetupCameraAgain(camera, passContext, matrixFlag);
}
