#pragma once
// The small routines several render loops share: the lighting-environment
// snapshot of a render, the draw-state comparison that decides whether
// consecutive objects can share a batch, the batcher's join test and the
// property setter that tags colours. The engine's sort is in EngineSort.h,
// the per-object property sheet in DynamicPropertySheet.h.
//
// Every routine touches only its arguments: the sort and the snapshot run in
// one job per list, the comparisons and the join test in the draw part that
// owns the batcher.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

class Camera;
class GfxDevice;
class LightProbes;
class ObjectBatcher;
class RenderSettings;
struct Rectf;

// --- The lighting environment ----------------------------------------------------------------------

// The lighting a render starts with: the ambient probe of the render
// settings, the lightmap mode and the scene's light probes (null unless
// there is at least one probe).
struct LightingEnvironment
{
    float ambientSH[27] = {};
    int lightmapMode = 0;
    const LightProbes* lightProbes = nullptr;
    bool hasLightProbes = false;
    bool hasProbeOcclusion = false;  // only together with hasLightProbes
};

// `renderSettings` and `probes` may be null (no ambient, no probes).
void SnapshotLightingEnvironment(LightingEnvironment& environment, const LightProbes* probes, int lightmapMode,
                                 const RenderSettings* renderSettings);

// --- Draw-state comparison ------------------------------------------------------------------------

// What must be equal for two consecutive objects to share a batch.
struct DrawStateKey
{
    const void* material = nullptr;
    const void* pass = nullptr;
    std::uint32_t drawKey = 0;
    std::int32_t stencilRef = 0;
};

// 0 when `current` can join the batch `last` opened, else non-zero.
int CompareDrawState(const DrawStateKey& current, const DrawStateKey& last);
// The same without the stencil reference.
int CompareDrawStateNoStencil(const DrawStateKey& current, const DrawStateKey& last);

// --- The batcher's join test ----------------------------------------------------------------------

// 0 when `node` can join the batcher's current batch, else the reason
// (BatchBreakReason of ObjectBatcher.h); records the node's property-block
// id and whether its block fits the instancing layout.
int CanJoinCurrentBatch(ObjectBatcher& batcher, const VisibleRenderer& node, std::uint32_t batchFlags);

// Whether a material's disabled light modes (light-mode tag ids) hold the
// pass's light mode.
bool IsLightModeDisabled(const dynamic_array<std::int32_t>& disabledPassTags, int lightMode);

// --- Properties ----------------------------------------------------------------------------------------

// Sets a four-float property; flag bit 0 marks it as a colour (stored in the
// active colour space), bit 1 appends without looking for the name first.
inline void SetVectorPropertyMaybeColor(ShaderPropertySheet& sheet, std::int32_t nameID, const Vector4f& value,
                                        std::uint32_t flags)
{
    sheet.SetVector(nameID, value, flags);
}

// --- Viewport quads ------------------------------------------------------------------------------------

// One immediate quad, for the channels the applied pass reads, over a
// rectangle of viewport positions (x, y, 0 each corner: for the full-screen
// orthographic projection), each vertex's normal
// the world-space point of its viewport position at `depth` from the camera
// (what screen-space passes reconstruct positions from). Main thread.
void DrawViewportQuad(GfxDevice& device, const Camera& camera, int channels, const Rectf& rect, float depth);
