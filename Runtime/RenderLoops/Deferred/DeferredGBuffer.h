#pragma once
// The deferred shading path's geometry pass: the G-buffer targets taken from
// the camera stack's slots, cleared and bound with the camera target's depth
// and stencil, and every object that stays deferred drawn with its shader's
// "DEFERRED" passes, writing the stencil bits of DeferredShading.h.
//
// Targets (each the camera target's size, no depth of its own, point
// filtered, named "Deferred GBuffer"): 0 albedo and occlusion (slot 10), 1
// specular and smoothness (slot 11), 2 normals (slot 12, 10-10-10-2 where the
// GPU renders it), 3 emission and then all lighting (slot 13; for a
// high-dynamic-range camera the camera target itself), 4 the shadow mask
// (slot 16, cleared white; only with shadow-mask mode 1).
//
// Contract:
// - RenderGBuffer runs on the main thread, after the classification job was
//   scheduled: it sets up and clears the targets, then hands the device one
//   scratch per range of objects; the device waits for the classification
//   fence and runs the parts one after another on the calling thread.
// - A part reads the loop and the renderers only and writes its own
//   batcher, pass context copy and the device's built-in block; per-object
//   values (lightmap scale and offset, LOD fade, spherical harmonics, probe
//   occlusion, proxy volume, reflection probes) are pushed only on change.

#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderNode.h"

class DeferredRenderLoop;
class DeferredRenderLoopScratch;
class GfxDevice;
class LightProbeState;
class ObjectBatcher;
class RenderTexture;
struct DeferredCameraTarget;
struct LightingEnvironment;

inline constexpr int kMaxGBufferTargets = 5;

// The G-buffer stencil state: every face Always, pass Replace, fail and
// depth-fail Keep, read mask 0xFF, write mask 0xEF.
GfxStencilState MakeGBufferStencilState();
// An object's stencil reference: the geometry bit, 0x40 when `unlit`
// (neither lightmaps nor light probes), 0x20 when beyond the shadow
// distance, and its layer's stencil bit (mask).
std::uint32_t MakeGBufferStencilRef(bool unlit, bool withinShadowDistance, std::uint32_t layerStencilMask);

// Sets up the targets (see above) and records the parts; `targets` receives
// the five (null where absent). Returns the target count, 5 or 4.
int RenderGBuffer(DeferredRenderLoop& loop, const DeferredCameraTarget& cameraTarget,
                  RenderTexture* targets[kMaxGBufferTargets], bool hdr, JobFence& classificationFence,
                  const DeferredRenderLoopScratch& classification);

// One part: the objects at positions [begin, end) of the loop's order.
void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* loop);

// The renderer's light-probe coefficients when it uses probes (zero when it
// has none), else the ambient probe of the environment.
void SetObjectSphericalHarmonics(LightProbeState& state, const LightingEnvironment& environment,
                                 const VisibleRenderer& renderer, bool usesProbes);

// "ombra_ProbesOcclusion": the probe occlusion at the renderer when `wanted`
// and the environment has occlusion data, else (1, 1, 1, 1); written (the
// batch drawn first) only when it moved by more than 1e-10 in squared length
// from `last`, which then takes it.
void SetObjectProbeOcclusion(ObjectBatcher& batcher, Vector4f& last, const LightingEnvironment& environment,
                             const VisibleRenderer& renderer, bool wanted);
