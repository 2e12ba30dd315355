/*
 * Draws the shadow casters of one split, sorted so that as few state changes as possible fall
 * between them. Each submesh of a group visible in the split gets a 64-bit key, with the two-sided
 * bit and the shader on top and the static batch and finer order below. The sorted entries then go
 * through one ObjectBatcher, which is flushed before a change of bias, keywords, cull mode or
 * pass. The device's view, projection and shadow bias are put back at the end, and the forced cull
 * mode is cleared.
 */
#include "Runtime/RenderLoops/Shadows/ShadowCasterDrawing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

namespace
{
constexpr std::uint64_t kShaderIDMask = (1u << 23) - 1;
constexpr int kTopBitsShift = 40;  // the two-sided bit and the shader

// Break reasons of the caster draws besides the batcher's own.
constexpr int kBreakNewState = 1;
constexpr int kBreakTwoSided = 10;
constexpr int kBreakShader = 11;

// Forced cull modes: none (the pass's own), off.
constexpr int kForceCullNone = -1;
constexpr int kForceCullOff = 0;

int LightShadowBiasIndex()
{
    // The lookup by name runs on the first call only; later calls return the kept index.
    static const int s_Index = [] {
        int index = 0;
        FindBuiltinVector("ombra_LightShadowBias", &index);
        return index;
    }();
    return s_Index;
}

// Line renderers' normals are not their surfaces' (the strips turn to face
// the camera), so normal bias would push them off the line: their casters
// draw with the normal-bias component cleared.
bool DrawsWithoutNormalBias(const VisibleRenderer& node)
{
    return int(node.settings.rendererFlags & kRendererKindMask) == kLineRendererKind;
}

int LODFadeSign(float fade)
{
    // Only the direction of the fade matters to the keywords, so -0.3 gives -1 and 0.6 gives 1.
    // Casters with different amounts but the same sign need no new state.
    return fade < 0.0f ? -1 : (fade > 0.0f ? 1 : 0);
}

std::uint32_t ShaderSortID(const Shader* shader)
{
    // Keeps the low 23 bits, which also turns a negative instance ID into a valid field: -2
    // becomes 8388606. A null shader sorts as 0.
    return shader != nullptr ? std::uint32_t(shader->GetInstanceID()) & std::uint32_t(kShaderIDMask) : 0u;
}
}  // namespace

bool IsTwoSidedCaster(const VisibleRenderer& node)
{
    return ((node.settings.rendererFlags >> kCastShadowsShift) & 3u) == std::uint32_t(kShadowCastingTwoSided);
}

std::uint64_t ShadowCasterNodeKey(const VisibleRenderer& node, int subMesh, const Matrix4x4f& worldToClip)
{
    // The shader's bits stay clear here; AddShadowCasterSortKeys fills them in.
    std::uint64_t key = IsTwoSidedCaster(node) ? std::uint64_t(1) << kShadowKeyTwoSidedShift : 0;
    // Masking to 16 bits keeps a negative index out of the fields above: -1 becomes 0xFFFF and
    // sorts after the smaller indices.
    key |= std::uint64_t(std::uint32_t(node.staticBatchIndex) & 0xFFFFu) << kShadowKeyStaticBatchShift;
    // These nodes are ordered by their first submesh alone, so `subMesh` and the depth play no
    // part in their key.
    if (node.settings.subMeshCount != 0)
        return key | node.settings.firstSubMesh;
    const Vector3f centre = node.worldAABB.m_Center;
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(centre.x, centre.y, centre.z, 1.0f));
    // A w of zero counts as depth 0. NaN has to be caught before the clamp, which would let it
    // through to an integer conversion that is undefined for it.
    float depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
    depth = std::isnan(depth) ? 0.0f : std::clamp(depth, 0.0f, 1.0f);
    key |= std::uint64_t(std::uint32_t(subMesh) & 0xFFu) << kShadowKeySubMeshShift;
    // Depth fills the lowest bits, so it only orders entries that agree in everything above: 0.5
    // becomes half of kShadowKeyDepthMax, and smaller depths draw first.
    return key | std::uint32_t(depth * float(kShadowKeyDepthMax));
}

void AddShadowCasterSortKeys(const ShadowCasterGroup& group, std::uint32_t groupIndex,
                             const ShadowCasterSubMesh* subMeshes, const VisibleRenderer* nodes,
                             const Matrix4x4f& worldToClip, dynamic_array<ShadowCasterSortEntry>& entries)
{
    const VisibleRenderer& node = nodes[group.nodeIndex];
    for (int s = group.firstSubMesh; s < group.endSubMesh; ++s)
    {
        const ShadowCasterSubMesh& entry = subMeshes[s];
        ShadowCasterSortEntry sorted;
        sorted.key = ShadowCasterNodeKey(node, entry.subMeshIndex, worldToClip) |
                     std::uint64_t(ShaderSortID(entry.shader)) << kShadowKeyShaderShift;
        sorted.groupIndex = groupIndex;
        // This is the position in the `subMeshes` array, not the mesh's own submesh index, which
        // the draw reads from the entry found there.
        sorted.subMeshIndex = std::uint32_t(s);
        entries.push_back(sorted);
    }
}

void DrawShadowCasterGroups(GfxDevice& device, int split, const Matrix4x4f& worldToClip, ShaderPassState& passContext,
                            const ShadowCasterGroup* groups, std::uint32_t groupCount,
                            const ShadowCasterSubMesh* subMeshes, std::uint32_t subMeshCount,
                            const VisibleRenderer* nodes, bool allowDynamicBatching, const std::uint32_t* visibility)
{
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    // `split` must lie in 0 to 31. Split 2 gives the mask 4, so a group with the bits 0101 is
    // drawn and one with 0011 is not.
    const std::uint32_t mask = 1u << split;
    dynamic_array<ShadowCasterSortEntry> entries(kMemTempAlloc);
    entries.reserve(subMeshCount);
    for (std::uint32_t g = 0; g < groupCount; ++g)
    {
        // When given, `visibility` holds one word per group and replaces the group's own cascade
        // mask entirely.
        const std::uint32_t bits = visibility != nullptr ? visibility[g] : std::uint32_t(groups[g].cascadeMask);
        if ((bits & mask) != 0)
            AddShadowCasterSortKeys(groups[g], g, subMeshes, nodes, worldToClip, entries);
    }
    std::sort(entries.begin(), entries.end(),
              [](const ShadowCasterSortEntry& a, const ShadowCasterSortEntry& b) { return a.key < b.key; });

    if (!entries.empty())
    {
        ObjectBatcher batcher(device, nodes, allowDynamicBatching, false);
        LODFadeState lodFade(batcher);
        // A reference to the device's live value: writing to it changes what later draws use, so
        // queued draws must be flushed before each write.
        Vector4f& bias = device.GetBuiltinParamValues().GetVector(LightShadowBiasIndex());
        const Vector4f fullBias = bias;
        const Vector4f noNormalBias(fullBias.x, fullBias.y, 0.0f, fullBias.w);

        // A shifted key has at most 24 bits, so it can never equal this value and the first entry
        // always sets up its state.
        std::uint64_t previousTop = ~std::uint64_t(0);
        int previousFade = 2;  // no entry yet
        const SharedMaterialData* appliedMaterial = nullptr;
        const Shader* appliedShader = nullptr;
        int forcedCull = kForceCullNone;
        for (const ShadowCasterSortEntry& entry : entries)
        {
            const ShadowCasterGroup& group = groups[entry.groupIndex];
            const ShadowCasterSubMesh& caster = subMeshes[entry.subMeshIndex];
            const VisibleRenderer& node = nodes[group.nodeIndex];

            const Vector4f& wanted = DrawsWithoutNormalBias(node) ? noNormalBias : fullBias;
            if (bias != wanted)
            {
                batcher.Flush();
                bias = wanted;
            }
            lodFade.Apply(node.lodFade);
            const int fade = LODFadeSign(node.lodFade);

            // Bit 23 of this value is the two-sided bit and the 23 bits below it are the shader.
            const std::uint64_t top = entry.key >> kTopBitsShift;
            int reason = 0;
            // An unchanged top and fade sign leave the decision to the batcher, where 0 means the
            // node may join the current batch.
            if (top != previousTop)
                reason = (top >> 23) != (previousTop >> 23) ? kBreakTwoSided : kBreakShader;
            else if (fade == previousFade)
                reason = CanJoinCurrentBatch(batcher, node, node.batchingFlags);
            else
                reason = kBreakNewState;
            // The key does not contain the material, so a change of material has to be detected
            // here; a reason already found is kept.
            if (caster.material != appliedMaterial)
                reason = reason != 0 ? reason : kBreakNewState;

            if (reason != 0)
            {
                // The draws queued so far belong to the old state and must go out before the
                // keywords, cull mode or pass change.
                batcher.Flush();
                SetLODFadeKeywords(passContext, fade);
                const int cull = IsTwoSidedCaster(node) ? kForceCullOff : kForceCullNone;
                // The cull mode follows from the two-sided bit, and a change in that bit always
                // changes the top bits, so it cannot be missed while a batch continues.
                if (cull != forcedCull)
                {
                    device.SetForceCullMode(cull);
                    forcedCull = cull;
                }
                // A new material re-applies the pass too: its properties are
                // what the caster pass reads (alpha-tested casters).
                if (caster.shader != appliedShader || caster.material != appliedMaterial)
                {
                    int passIndex = 0;
                    ShaderLab::Pass* pass = caster.shader != nullptr
                                                ? caster.shader->GetShadowCasterPass(caster.subShaderIndex, passIndex)
                                                : nullptr;
                    if (pass != nullptr && caster.material != nullptr)
                        batcher.ApplyShaderPass(passContext, *caster.material, caster.shader, *pass, passIndex,
                                                node.batchingFlags, false);
                    appliedShader = caster.shader;
                    appliedMaterial = caster.material;
                }
            }
            previousTop = top;
            previousFade = fade;
            // Added last, once the state this caster needs is in place.
            batcher.Add(group.nodeIndex, caster.subMeshIndex);
        }
        // The remaining draws go out before the bias is restored; the other way round, a final
        // batch of lines would be drawn with the normal bias.
        batcher.End();
        bias = fullBias;
    }

    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetForceCullMode(kForceCullNone);
}
