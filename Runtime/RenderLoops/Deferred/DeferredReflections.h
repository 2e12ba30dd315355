#pragma once
// The deferred shading path's reflections: a reflection target filled
// first with the scene's default reflection over every drawn pixel, then
// with every reflection probe of the frame as a box (grown by its blend
// distance) blended over it, less important and larger probes first; then
// added into the lighting target. The deferred-reflections material (the
// graphics settings' built-in shader 1) draws a probe with pass 0 and copies
// with pass 1.
//
// Contract:
// - Main thread, between the G-buffer and the lights, with the camera's
//   depth texture and G-buffer published. The reflection target is the
//   camera stack's slot 14 ("Deferred Reflections"), sharing the camera
//   target's depth and stencil.
// - The probes are those of the frame's culling data (the camera's visible
//   list); the probe cube is the built-in mesh "Cube.fbx".
// - Without a default reflection of its own (only the built-in fallback)
//   the default pass is skipped; the probes are still drawn.

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"

class DeferredRenderLoop;
class Material;
class RenderTexture;
struct DeferredCameraTarget;
struct ReflectionProbeData;

// One probe to draw: its culling record and box (centre and half size); a
// null record stands for a missing probe.
struct DeferredReflectionProbe
{
    const ReflectionProbeData* data = nullptr;
    AABB box;
};

// True when `a` is drawn before `b`: lower importance first (a missing probe
// counts 1), then the larger box (by the squared length of its half size; a
// missing probe counts 0), so that smaller and more important probes blend
// over the others.
bool CompareReflectionProbes(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b);

// How a probe's box (grown by its blend distance) is drawn from a camera at
// `eye` looking along -`back` with clip planes `nearPlus` (the near plane a
// little further) and `farClip`: cut by both planes, as a quad over the
// screen; cut by the near plane only, its back faces with depth test Greater;
// cut by the far plane only, its front faces; otherwise its stencil marked,
// then its front faces on the marked pixels.
enum DeferredProbeVolume
{
    kProbeVolumeMarked = 0,
    kProbeVolumeFrontFaces = 1,
    kProbeVolumeBackFaces = 2,
    kProbeVolumeQuad = 3,
};
DeferredProbeVolume ClassifyProbeVolume(const AABB& box, float blendDistance, const Vector3f& eye, const Vector3f& back,
                                        float nearPlus, float farClip);

// The reflection target's colour format: the tier's high-dynamic-range
// format (RG11B10Float when the tier asks for it and the GPU renders it,
// else RGBAHalf where the GPU renders it) for a high-dynamic-range camera
// outside OpenGL ES 2, otherwise RGB10A2 where it renders, else Default.
int ChooseReflectionTargetFormat(bool hdr);

// Fills the reflection target (see above) and answers it (null when it
// cannot be made).
RenderTexture* RenderDeferredReflections(DeferredRenderLoop& loop, const DeferredCameraTarget& cameraTarget,
                                         Material& material, bool hdr);
// Adds the reflection target into the lighting target with pass 1 (only
// when the material's shader has a second pass).
void CopyReflectionsToLightTarget(DeferredRenderLoop& loop, RenderTexture* reflectionTarget, RenderTexture* lightTarget,
                                  const DeferredCameraTarget& cameraTarget, Material& material, bool hdr);
