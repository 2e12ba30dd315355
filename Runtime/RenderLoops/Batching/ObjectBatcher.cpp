/*
 * Turns a stream of renderers into device draws: a pass is applied, renderers with equal
 * signatures gather into a batch, and a flush hands that batch to the kind's draw callback. The
 * state trackers further down share the batcher's property sheet and the device's built-in block;
 * on a change they normally flush first, then write the new values, which the next Add submits
 * before it queues its renderer. The order is therefore apply the pass, let the trackers run for a
 * renderer, then Add it. Work still pending is drawn on the next pass, on a flush or in the
 * destructor.
 */
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// A starting capacity, not a limit: a batch may grow past it.
constexpr std::size_t kBatchReserve = 128;
constexpr int kLODFadeKeywordPercentage = 23;
constexpr int kLODFadeKeywordCrossfade = 24;

const PerObjectPropertyIds& Ids()
{
    return g_RenderLoopPropertyIds.perObject;
}

// A null shader, or one without a ShaderLab form, counts as allowing batching. The mask keeps the
// mode within the two bits it occupies in the pass flags.
int BatchingModeOf(const Shader* shader)
{
    const ShaderLab::RuntimeShader* form = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    return form != nullptr ? form->m_DisableBatching & 3 : kShaderBatchingAllowed;
}
}  // namespace

// --- The batcher ----------------------------------------------------------------------------------

ObjectBatcher::ObjectBatcher(GfxDevice& device, const VisibleRenderer* renderers, bool allowBatching,
                             bool allowInstancing)
    : m_Device(&device), m_BuiltinValues(&device.GetBuiltinParamValues()), m_Sheet(m_BuiltinValues),
      m_Batch(kMemTempAlloc), m_AllowBatching(allowBatching),
      m_AllowInstancing(allowInstancing && IsInstancingSupported()), m_Renderers(renderers)
{
    // The initializer list passes m_BuiltinValues to m_Sheet, which works because the header
    // declares the pointer before the sheet; keep that member order.
    m_Batch.reserve(kBatchReserve);
}

// The last batch may be drawn here, so the device and the renderer array must outlive the batcher.
ObjectBatcher::~ObjectBatcher()
{
    Flush();
}

// Shared by ApplyShaderPass and DrawImmediate. It leaves the instancing state matching the applied
// pass: programs and layout set for an instanced pass, both reset otherwise.
int ObjectBatcher::ApplyPass(ShaderPassState& passContext, const SharedMaterialData& material, Shader* shader,
                             ShaderLab::Pass& pass, int passIndex)
{
    // The material's keywords count for this pass only.
    const ShaderKeywordSet saved = passContext.keywords;
    passContext.keywords |= material.m_KeywordSet;
    ShaderLab::SubProgram* programs[6] = {};
    const int result = pass.ApplyPass(material.m_StateKey, &material.m_Properties, passContext, shader, passIndex,
                                      programs, grabTextures);
    // Restoring before the test below means that the caller's instancing keyword decides, not one
    // that came in with the material.
    passContext.keywords = saved;
    if (result == -1 || !passContext.keywords.IsEnabled(kKeywordInstancingOn))
    {
        ResetInstancing();
        return result;
    }
    instancingActive = true;
    // The layout depends on the programs, so comparing the pointers is enough to reuse it when
    // materials sharing the same programs follow each other.
    if (std::memcmp(instancingPrograms, programs, sizeof(programs)) != 0)
    {
        std::memcpy(instancingPrograms, programs, sizeof(programs));
        // A stage without a program stays null in the array given to the layout builder.
        const GpuProgramParameters* stages[kShaderStageCount] = {};
        for (int stage = 0; stage < kShaderStageCount; ++stage)
            if (programs[stage] != nullptr)
                stages[stage] = &programs[stage]->GetParameters();
        BuildInstancingLayout(instancingLayout, stages);
    }
    // Set even when the layout is reused, because two materials can share programs and still have
    // different property sheets.
    instancingLayout.m_FallbackSheet = &material.m_Properties;
    return result;
}

// The program list is cleared together with the layout. If the old pointers stayed, the next
// instanced pass with the same programs would compare equal and keep the emptied layout.
void ObjectBatcher::ResetInstancing()
{
    instancingActive = false;
    std::memset(instancingPrograms, 0, sizeof(instancingPrograms));
    ResetInstancingLayout(instancingLayout);
}

int ObjectBatcher::ApplyShaderPass(ShaderPassState& passContext, const SharedMaterialData& material, Shader* shader,
                                   ShaderLab::Pass& pass, int passIndex, std::uint32_t instancingRequest,
                                   bool suppressBatching)
{
    // A pending batch was gathered under the pass that is applied now.
    Flush();
    if (shader == nullptr)
        shader = material.m_ResolvedShader;
    // Instancing needs all three: the loop and device allow it, the material opts in, and the pass
    // has an instancing variant. Otherwise the request falls back to the non-instanced branch.
    const bool instanced =
        m_AllowInstancing && material.HasFlag(kSharedMaterialEnableInstancingVariants) && pass.m_HasInstancingVariant;
    if ((instancingRequest & kInstancingRequestInstancing) != 0 && instanced)
    {
        // The two instancing keywords exclude each other, so one is switched off whenever the
        // other is switched on. They are set before ApplyPass, which uses the context's keywords
        // to apply the pass.
        passContext.keywords.Enable(kKeywordInstancingOn);
        passContext.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    else
    {
        passContext.keywords.Disable(kKeywordInstancingOn);
        passContext.keywords.Set(kKeywordProceduralInstancingOn,
                                 (instancingRequest & kInstancingRequestProcedural) != 0);
    }
    m_PassResult = ApplyPass(passContext, material, shader, pass, passIndex);
    appliedPass = &pass;

    // The -1 test has to be there: in two's complement -1 has bit 0 set and would pass for
    // batchable.
    const bool batchable = m_PassResult != -1 && (m_PassResult & 1) != 0;
    // Example: a batchable pass, not suppressed, whose shader disables batching while LOD fading
    // (mode 2) gives 1 | 0 | 2 << 2 = 9.
    passFlags =
        std::uint8_t((batchable ? kBatcherPassBatchable : 0) | (suppressBatching ? kBatcherBatchingSuppressed : 0) |
                     (BatchingModeOf(shader) << kBatcherBatchingModeShift));
    // The request sits one bit higher here than in the caller's flags. A procedural request (4)
    // becomes 4 >> 1 = 2, then 2 << 2 = 8, which is why DrawBatch tests the request bit shifted
    // left by one.
    instancingFlags = std::uint8_t((instancingActive ? kBatcherInstanced : 0) |
                                   (((instancingRequest >> 1) & 3u) << kBatcherInstancingRequestShift));
    return m_PassResult;
}

void ObjectBatcher::SubmitSheet()
{
    // The dirty mark forces a hand-over even when the sheet is empty.
    if (!m_Sheet.HasEntries() && !m_SheetDirty)
        return;
    m_Sheet.Finalize();
    m_Device->SetShaderPropertiesCopied(m_Sheet);
    // Emptied at once so that one renderer's values are not submitted again with the next.
    m_Sheet.Clear();
    m_SheetDirty = false;
}

// Concerns non-instanced drawing only; Add does not ask while instancing is active. The pass, the
// renderer and the shader's batching mode must all agree.
bool ObjectBatcher::JoinsBatch(const VisibleRenderer& renderer) const
{
    if ((passFlags & kBatcherPassBatchable) == 0 || (renderer.batchingFlags & kRendererCanJoinBatch) == 0)
        return false;
    const int mode = (passFlags >> kBatcherBatchingModeShift) & 3;
    if (mode == kShaderBatchingDisabled)
        return false;
    // A fade of exactly 0 means not fading, so under this mode a renderer at 0 may join while one
    // at 0.5 or -0.5 is drawn alone.
    return !(mode == kShaderBatchingDisabledWhileLODFading && renderer.lodFade != 0.0f);
}

void ObjectBatcher::Add(std::uint32_t rendererIndex, std::uint32_t subMesh)
{
    if (m_PassResult == -1)
    {
        // The values were gathered for a renderer that is being dropped; left in the sheet, they
        // would be submitted with a later one.
        m_SheetDirty = false;
        m_Sheet.Clear();
        return;
    }
    // A tracker that filled the sheet has already flushed, so its values cannot reach items queued
    // earlier. They must be on the device before this renderer is drawn or starts a batch.
    SubmitSheet();
    const VisibleRenderer& renderer = m_Renderers[rendererIndex];
    const Signature signature{renderer.draw, renderer.drawBatch, renderer.batchingFlags, renderer.batchGroup};
    // A batch is drawn by one callback, so its items must agree on callbacks, flags and group. The
    // first renderer normally differs from the empty signature, and the flush then finds nothing
    // to draw.
    if (!(signature == m_Signature))
    {
        Flush();
        m_Signature = signature;
    }
    const RenderNodeBatchItem item{rendererIndex, std::int32_t(subMesh)};
    if (!instancingActive && !JoinsBatch(renderer))
    {
        // Items queued earlier go first, which keeps the draw order the caller asked for.
        Flush();
        batchValue = renderer.batchValue;
        DrawBatch(&item, 1);
        return;
    }
    // The first item speaks for the batch: its batch value and property block are recorded here
    // and not updated by items that follow.
    if (m_Batch.empty())
    {
        batchValue = renderer.batchValue;
        if (instancingActive)
        {
            propertyBlockID = renderer.propertyBlockID;
            const ShaderPropertySheet* block = renderer.settings.propertySheet;
            // Block ID 0 fits without looking at the sheet. A block that does not fit the
            // per-instance layout is set on the device instead, for the batch as a whole.
            const bool fits = propertyBlockID == 0 || PropertyBlockFits(block);
            // The old bit is masked out first, since the flags live as long as the pass and may
            // still hold the answer for the previous batch.
            instancingFlags =
                std::uint8_t((instancingFlags & ~kBatcherPropertyBlockFits) | (fits ? kBatcherPropertyBlockFits : 0));
            if (!fits && block != nullptr)
                m_Device->SetShaderPropertiesShared(*block);
        }
    }
    m_Batch.push_back(item);
}

bool ObjectBatcher::PropertyBlockFits(const ShaderPropertySheet* block) const
{
    return block == nullptr || IsSheetInstancingCompatible(instancingLayout, *block);
}

// Needs at least one item, as the first one supplies the callbacks. A null callback draws nothing.
void ObjectBatcher::DrawBatch(const RenderNodeBatchItem* items, std::uint32_t count)
{
    const VisibleRenderer& first = m_Renderers[items[0].node];
    RenderNodeDrawArgs args;
    args.channels = std::uint32_t(m_PassResult);
    args.dynamicBatching = m_AllowBatching && (passFlags & kBatcherBatchingSuppressed) == 0;
    args.procedural = (instancingFlags & (kInstancingRequestProcedural << 1)) != 0;
    args.instancing = instancingActive ? &instancingLayout : nullptr;
    // Only this path sets the world matrix here. An instanced batch of one still takes the batch
    // callback, which receives the instancing layout through the arguments.
    if (count == 1 && !instancingActive)
    {
        m_Device->SetWorldMatrixAndType(first.worldMatrix, first.transformType);
        if (first.draw != nullptr)
            first.draw(m_Renderers, items[0].node, items[0].subMesh, args);
        return;
    }
    if (first.drawBatch != nullptr)
        first.drawBatch(m_Renderers, items, count, args);
}

// The sheet is left alone: entries waiting in it belong to the renderer about to be added, not to
// the batch drawn here.
void ObjectBatcher::Flush()
{
    if (m_Batch.empty())
        return;
    DrawBatch(m_Batch.data(), std::uint32_t(m_Batch.size()));
    m_Batch.clear();
}

// Bypasses the queue, so the earlier batch is drawn first and the sheet is submitted between
// applying the pass and drawing. Unlike Add, it submits the sheet even when the pass result is -1.
int ObjectBatcher::DrawImmediate(ShaderPassState& passContext, const SharedMaterialData& material, Shader* shader,
                                 ShaderLab::Pass& pass, int passIndex, std::uint32_t rendererIndex,
                                 std::uint32_t subMesh)
{
    Flush();
    if (shader == nullptr)
        shader = material.m_ResolvedShader;
    passContext.keywords.Disable(kKeywordInstancingOn);
    m_PassResult = ApplyPass(passContext, material, shader, pass, passIndex);
    appliedPass = &pass;
    ResetInstancing();
    SubmitSheet();
    if (m_PassResult == -1)
        return -1;
    const RenderNodeBatchItem item{rendererIndex, std::int32_t(subMesh)};
    DrawBatch(&item, 1);
    return m_PassResult;
}

// Writes the block directly and changes w alone. Being static, it has no batcher to flush, so a
// batch gathered under the other sign must be drawn by the caller beforehand.
void ObjectBatcher::SetMirrored(GfxDevice& device, bool mirrored)
{
    Vector4f& params = device.GetBuiltinParamValues().GetVector(BuiltinIndexOf(Ids().worldTransformParams));
    params.w = mirrored ? -1.0f : 1.0f;
}

// --- Light probes ----------------------------------------------------------------------------------

namespace
{
// Into the device's block, and through the sheet when `throughSheet`.
void WriteSHVectors(ObjectBatcher& batcher, const float* coefficients, bool throughSheet)
{
    SphericalHarmonicsL2 sh;
    std::memcpy(sh.sh, coefficients, sizeof(sh.sh));
    Vector4f vectors[SphericalHarmonicsL2::kShaderConstantCount];
    sh.GetShaderConstants(vectors);
    const PerObjectPropertyIds& ids = Ids();
    // The order must match the order in which GetShaderConstants fills the vectors, because the
    // loop pairs them by index.
    const FastPropertyName* names[] = {&ids.shAr, &ids.shAg, &ids.shAb, &ids.shBr, &ids.shBg, &ids.shBb, &ids.shC};
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
    {
        if (throughSheet)
            batcher.GetSheet().SetVectorValue(names[i]->index, vectors[i]);
        else
            batcher.GetBuiltinValues().GetVector(BuiltinIndexOf(*names[i])) = vectors[i];
    }
}
}  // namespace

// Writes the zeros that m_Value starts with, so that the cached value and the block agree from the
// start and a first Apply of zeros can be skipped.
LightProbeState::LightProbeState(ObjectBatcher& batcher) : m_Batcher(batcher)
{
    WriteSHVectors(m_Batcher, m_Value, false);
}

void LightProbeState::Apply(const float* coefficients)
{
    // A bitwise comparison: 0.0 against -0.0 counts as a change and costs only an extra flush.
    if (std::memcmp(coefficients, m_Value, sizeof(m_Value)) == 0)
        return;
    m_Batcher.Flush();
    std::memcpy(m_Value, coefficients, sizeof(m_Value));
    m_Batcher.GetSheet().ReserveProperties(SphericalHarmonicsL2::kShaderConstantCount);
    WriteSHVectors(m_Batcher, m_Value, true);
}

// --- Reflection probes -----------------------------------------------------------------------------

ReflectionProbeRecord MakeReflectionProbeRecord(const ReflectionProbeBlend& blend)
{
    ReflectionProbeRecord record;
    const ReflectionProbeBlendSlot& a = blend.slots[0];
    const ReflectionProbeBlendSlot& b = blend.slots[1];
    record.box0 = AABB(a.boxCenter, a.boxExtent);
    record.texture0 = a.textureID;
    record.hdr0 = a.hdrDecode;
    // The fourth component carries the slot's box-projection value beside the probe position.
    record.position0 = Vector4f(a.probePosition, a.boxProjection);
    record.box1 = AABB(b.boxCenter, b.boxExtent);
    record.texture1 = b.textureID;
    record.hdr1 = b.hdrDecode;
    record.position1 = Vector4f(b.probePosition, b.boxProjection);
    record.blend = blend.weight;
    return record;
}

// Brings the block in line with m_Last, so Apply can compare against it from the first call. No
// sheet entries are made.
ReflectionProbeState::ReflectionProbeState(ObjectBatcher& batcher) : m_Batcher(batcher)
{
    Write(m_Last, false);
}

// Compares whole records by their bytes, so a change in any field, the blend weight included,
// breaks the batch.
void ReflectionProbeState::Apply(const ReflectionProbeRecord& record)
{
    if (std::memcmp(&record, &m_Last, sizeof(record)) == 0)
        return;
    m_Batcher.Flush();
    m_Last = record;
    Write(record, true);
}

void ReflectionProbeState::Write(const ReflectionProbeRecord& record, bool throughSheet)
{
    const PerObjectPropertyIds& ids = Ids();
    DynamicPropertySheet& sheet = m_Batcher.GetSheet();
    BuiltinShaderParamValues& block = m_Batcher.GetBuiltinValues();
    // Both helpers choose the same route: the sheet for a change between draws, the block alone
    // for the initial state.
    const auto vector = [&](const FastPropertyName& name, const Vector4f& value) {
        if (throughSheet)
            sheet.SetVectorValue(name.index, value);
        else
            block.GetVector(BuiltinIndexOf(name)) = value;
    };
    const auto texture = [&](const FastPropertyName& name, std::int32_t textureID) {
        if (throughSheet)
            sheet.SetBuiltinTexture(name.index, textureID, 4);
        else
            block.textures[BuiltinIndexOf(name)].textureID = textureID;
    };
    texture(ids.specCube0, record.texture0);
    texture(ids.specCube1, record.texture1);
    const Vector3f min0 = record.box0.GetMin();
    const Vector3f max0 = record.box0.GetMax();
    const Vector3f min1 = record.box1.GetMin();
    const Vector3f max1 = record.box1.GetMax();
    vector(ids.specCube0HDR, record.hdr0);
    // The blend weight travels in the w of the first probe's box minimum; the other three box
    // corners carry 1 there.
    vector(ids.specCube0BoxMin, Vector4f(min0.x, min0.y, min0.z, record.blend));
    vector(ids.specCube0BoxMax, Vector4f(max0.x, max0.y, max0.z, 1.0f));
    vector(ids.specCube0ProbePosition, record.position0);
    vector(ids.specCube1HDR, record.hdr1);
    vector(ids.specCube1BoxMin, Vector4f(min1.x, min1.y, min1.z, 1.0f));
    vector(ids.specCube1BoxMax, Vector4f(max1.x, max1.y, max1.z, 1.0f));
    vector(ids.specCube1ProbePosition, record.position1);
}

// --- Probe volumes -----------------------------------------------------------------------------------

ProbeVolumeState::ProbeVolumeState(ObjectBatcher& batcher) : m_Batcher(batcher) {}

// With these values Write sends a minimum of minus infinity, but used is false, so the inverse
// size becomes 1 and the parameters become (0, 1, 1, 0).
ProbeVolumeRecord ProbeVolumeState::GetDefaultRecord()
{
    ProbeVolumeRecord record;
    record.volumeTexture = std::int32_t(GetDefaultTextureID(3));
    record.parameter = 1.0f;
    const float infinity = std::numeric_limits<float>::infinity();
    record.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(infinity, infinity, infinity));
    record.worldToVolume = Matrix4x4f::identity;
    record.flag = true;
    record.used = false;
    return record;
}

void ProbeVolumeState::Apply(int index, const ProbeVolumeRecord* records, int count)
{
    // An index the list has no record for selects the default record.
    if (index < 0 || index >= count || records == nullptr)
        index = -1;
    // Only the index is compared, never the record's contents, so a tracker must stay with one
    // list whose records do not change. With three records, index 7 followed by -5 writes the
    // default once, since both became -1 above.
    if (index == m_LastIndex)
        return;
    m_Batcher.Flush();
    m_LastIndex = index;
    Write(index < 0 ? GetDefaultRecord() : records[index]);
}

void ProbeVolumeState::Write(const ProbeVolumeRecord& record)
{
    const PerObjectPropertyIds& ids = Ids();
    DynamicPropertySheet& sheet = m_Batcher.GetSheet();
    const Vector3f& extent = record.bounds.m_Extent;
    // The extent is half the size: centre 10 and extent 2 give a minimum of 8.
    const Vector3f min = record.bounds.m_Center - extent;
    sheet.SetVectorValue(ids.probeVolumeMin.index, Vector4f(min.x, min.y, min.z, 0.0f));
    const float lengthSquared = extent.x * extent.x + extent.y * extent.y + extent.z * extent.z;
    // Half over the extent is one over the full size: extent 2 means size 4 and gives 0.25. An
    // unused volume or one shrunk to a point gets 1 instead, which avoids dividing by zero
    // extents.
    const Vector4f sizeInv = record.used && lengthSquared > 1e-10f
                                 ? Vector4f(0.5f / extent.x, 0.5f / extent.y, 0.5f / extent.z, 0.0f)
                                 : Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    sheet.SetVectorValue(ids.probeVolumeSizeInv.index, sizeInv);
    sheet.SetVectorValue(ids.probeVolumeParams.index,
                         Vector4f(record.used ? 1.0f : 0.0f, record.flag ? 1.0f : 0.0f, record.parameter, 0.0f));
    sheet.SetMatrixValue(ids.probeVolumeWorldToObject.index, record.worldToVolume);
    sheet.SetBuiltinTexture(ids.probeVolumeSH.index, record.volumeTexture, 3);
}

// --- Lightmaps ------------------------------------------------------------------------------------------

bool IsLightmappedRenderer(const VisibleRenderer& renderer)
{
    return renderer.settings.lightmapIndex < 0xFFFE || renderer.settings.lightmapIndexDynamic < 0xFFFE;
}

namespace
{
// Static batches bake the scale and offset into their combined mesh.
bool UsesLightmapScaleOffset(const VisibleRenderer& renderer)
{
    return IsLightmappedRenderer(renderer) && renderer.settings.subMeshCount == 0;
}
}  // namespace

// Consecutive renderers without values of their own can share a batch, because the identity is
// written once and then remembered until a lightmapped renderer replaces it.
void LightmapScaleOffsetState::Apply(const VisibleRenderer& renderer)
{
    const PerObjectPropertyIds& ids = Ids();
    DynamicPropertySheet& sheet = m_Batcher.GetSheet();
    if (!UsesLightmapScaleOffset(renderer))
    {
        if (m_DefaultsWritten)
            return;
        m_Batcher.Flush();
        const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
        sheet.SetVectorValue(ids.lightmapST.index, identity);
        sheet.SetVectorValue(ids.dynamicLightmapST.index, identity);
        m_DefaultsWritten = true;
        return;
    }
    // Every lightmapped renderer has values of its own: it never shares a batch.
    m_Batcher.Flush();
    sheet.SetVectorValue(ids.lightmapST.index, renderer.settings.lightmapST);
    sheet.SetVectorValue(ids.dynamicLightmapST.index, renderer.settings.lightmapSTDynamic);
    m_DefaultsWritten = false;
}

// Puts scale on the diagonal and offset in the fourth column, so (u, v, 0, 1) maps to (u * x + z,
// v * y + w). With (0.5, 0.25, 0.1, 0.2), the point (1, 1) lands on (0.6, 0.45).
void SetLightmapMatrix(BuiltinShaderParamValues& values, const VisibleRenderer& renderer)
{
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (UsesLightmapScaleOffset(renderer))
        scaleOffset = renderer.settings.lightmapST;
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = scaleOffset.x;
    matrix.Get(1, 1) = scaleOffset.y;
    matrix.Get(0, 3) = scaleOffset.z;
    matrix.Get(1, 3) = scaleOffset.w;
    values.GetMatrix(BuiltinIndexOf(Ids().lightmapMatrix)) = matrix;
}

// --- LOD fade ------------------------------------------------------------------------------------------

namespace
{
int SignClass(float value)
{
    return value < 0.0f ? -1 : (value > 0.0f ? 1 : 0);
}

Vector4f LODFadeValue(float fade)
{
    const float a = std::fabs(fade);
    const float q = std::min(std::trunc(16.0f * a), 15.0f) * 0.0625f;
    return Vector4f(a, q, 0.0f, 0.0f);
}
}  // namespace

// Matches the initial m_Last of 0, so a first renderer that is not fading causes no write.
LODFadeState::LODFadeState(ObjectBatcher& batcher) : m_Batcher(batcher)
{
    m_Batcher.GetBuiltinValues().GetVector(BuiltinIndexOf(Ids().lodFade)) = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

void LODFadeState::Apply(float fade, bool perInstance)
{
    const int index = BuiltinIndexOf(Ids().lodFade);
    if (perInstance)
    {
        // No flush here: items of such a pass carry their own fade, so a different value need not
        // break the batch.
        m_Batcher.GetBuiltinValues().GetVector(index) = LODFadeValue(fade);
        m_Last = fade;
        return;
    }
    const int sign = SignClass(fade);
    bool same = false;
    // A change of sign always counts as a change. Negative fades are compared almost exactly,
    // positive ones by sixteenths: 0.30 and 0.31 both floor to 4 and share a batch, while 0.32
    // floors to 5 and breaks it. Within a step the device keeps the x written earlier.
    if (sign == SignClass(m_Last))
    {
        if (sign < 0)
            same = std::fabs(fade - m_Last) <= 1e-6f;
        else if (sign == 0)
            same = true;
        else
            same = std::floor(16.0f * fade) == std::floor(16.0f * m_Last);
    }
    m_Last = fade;
    if (same)
        return;
    m_Batcher.Flush();
    m_Batcher.GetSheet().SetVectorValue(Ids().lodFade.index, LODFadeValue(fade));
}

// At most one of the two is on afterwards. Call it before the pass is applied, since the keywords
// take effect through the context handed to ApplyPass.
void SetLODFadeKeywords(ShaderPassState& passContext, int mode)
{
    passContext.keywords.Set(kLODFadeKeywordPercentage, mode == -1);
    passContext.keywords.Set(kLODFadeKeywordCrossfade, mode == 1);
}
