#pragma once
// Per-object forward light selection: from the visible lights that touch an
// object, sorted by importance, the object's forward light block: the main
// light of the base pass, the lights with a pass of their own, the four
// vertex lights and what is folded into the object's ambient spherical
// harmonics, with cross-fades at the two boundaries so that a light moving
// from one class to the next does not pop.
//
// Contract:
// - Blocks are appended to one byte buffer per frame (ForwardLightBlocks);
//   the caller keeps a block's offset. The buffer's scratch arrays are
//   reused, so after the first frames no object allocates.
// - A block points at visible-light records: it is valid while the visible
//   light list it was built from lives and the buffer is not cleared (a later
//   append may move the bytes: take blocks by offset).
// - Any thread may build blocks into a buffer of its own.

#include <cstdint>
#include <type_traits>

#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"

struct RenderNode;

// One entry of an object's light list: the visible light and its importance
// for the object, most important first.
struct ForwardLightCandidate
{
    std::uint32_t visibleLightIndex = 0;
    float importance = 0.0f;
};

// The render-mode bias of per-object light scores.
float RenderModeImportanceBias(int renderMode);

enum ForwardLightFlags : std::uint32_t
{
    kForwardNoVertexOrAmbientLights = 1u << 0,  // lights beyond the per-pixel ones are dropped
    kForwardVertexLit = 1u << 1,                // all lights, at most 8, become vertex lights
    kForwardProbeLighting = 1u << 2,            // ambient from probes, weights from baked occlusion
    kForwardNoPerPixelLights = 1u << 3,         // no per-pixel lights besides the main light
    kForwardOnlyMainLight = 1u << 4,            // the main light and nothing else, no fades
};

struct ForwardLightSettings
{
    std::uint32_t flags = 0;
    int perPixelLimit = 4;  // the quality level's pixel light count
    SphericalHarmonicsL2 ambient;
    // The probe path's occlusion: the table of the proxy volumes (nine floats
    // per volume: four channel numbers, then their four occlusion values),
    // and the probe occlusion of a channel at an object (null: none, 0).
    const float* proxyVolumeOcclusion = nullptr;
    int proxyVolumeCount = 0;
    float (*probeOcclusion)(const RenderNode& node, int channel, const void* userData) = nullptr;
    const void* probeOcclusionData = nullptr;
};

// The block header; the light pointers (per-pixel first, then vertex) and
// then one weight per light follow it in the buffer.
struct ForwardLightBlock
{
    // Blocks are copied into the buffer as bytes.
    static_assert(std::is_trivially_copyable_v<SphericalHarmonicsL2>);

    SphericalHarmonicsL2 ambientSH;
    const VisibleLight* mainLight = nullptr;
    float mainLightWeight = 1.0f;
    int perPixelCount = 0;
    int vertexCount = 0;
    float pixelVertexFade = 1.0f;
    float vertexAmbientFade = 1.0f;

    int GetLightCount() const { return perPixelCount + vertexCount; }
    const VisibleLight* const* GetLights() const { return reinterpret_cast<const VisibleLight* const*>(this + 1); }
    const VisibleLight* const* GetVertexLights() const { return GetLights() + perPixelCount; }
    const float* GetWeights() const { return reinterpret_cast<const float*>(GetLights() + GetLightCount()); }
    const float* GetVertexWeights() const { return GetWeights() + perPixelCount; }
    VisibleLight const** GetLights() { return reinterpret_cast<VisibleLight const**>(this + 1); }
    float* GetWeights() { return reinterpret_cast<float*>(GetLights() + GetLightCount()); }
};

// The frame's block bytes, and the scratch the builder reuses.
class ForwardLightBlocks
{
public:
    explicit ForwardLightBlocks(MemoryLabel label = kMemTempJobAlloc);

    void Clear() { m_Bytes.clear(); }
    const ForwardLightBlock& Get(std::size_t offset) const
    {
        return *reinterpret_cast<const ForwardLightBlock*>(m_Bytes.data() + offset);
    }
    ForwardLightBlock& Get(std::size_t offset)
    {
        return *reinterpret_cast<ForwardLightBlock*>(m_Bytes.data() + offset);
    }

    // Appends a copy of the header with room for its lights and weights
    // behind it; the block's offset.
    std::size_t Append(const ForwardLightBlock& header);

    dynamic_array<ForwardLightCandidate> candidates;
    dynamic_array<const VisibleLight*> pixelLights;
    dynamic_array<const VisibleLight*> vertexLights;

private:
    dynamic_array<std::uint8_t, 16> m_Bytes;
};

// Whether two objects light alike, so the second may share the first's
// draw state: the same main light, per-pixel and vertex lights in the same
// order, and weights and fades within 1e-6. The ambient SH is not compared
// (it is the object's probe value, applied on its own).
bool LightSetupEquals(const ForwardLightBlock& a, const ForwardLightBlock& b);

// Appends the object's block; returns its offset. `excludeOffScreen` drops
// the lights listed only because they lie near the view (not in vertex-lit
// passes).
std::size_t BuildForwardLightBlock(ForwardLightBlocks& blocks, const ForwardLightCandidate* lights, int count,
                                   const VisibleLightList& visibleLights, const RenderNode& node, bool excludeOffScreen,
                                   const ForwardLightSettings& settings, float occlusionBias);

// Folds one light into the SH of an object with the given bounds: directional
// lights from their direction, others attenuated by their distance to the
// object (never nearer than its extents).
void AddLightToAmbientSH(const AABB& bounds, const VisibleLight& light, SphericalHarmonicsL2& sh, float weight);

// The probe path's weights of the main light and the block's lights, from
// each light's baked occlusion channel.
void ApplyBakedOcclusionWeights(ForwardLightBlock& block, const RenderNode& node, const ForwardLightSettings& settings,
                                int lightCount, float occlusionBias);
