#pragma once
// CameraRenderLoop: the render loops' per-camera object and the single entry
// through which a camera draws its culled scene, RunCameraRenderLoop. It
// builds the render's context and draw lists and runs the passes in a fixed
// order: opaque geometry (rendering path 3 deferred shading, 2 the legacy
// light pre-pass, each followed by the forward loop over what it left over;
// any other path forward), skybox, motion vectors (when the camera asks for
// them), the after-opaque image effects, transparent geometry, and the
// deferred paths' depth textures for the transparent objects.
//
// Contract:
// - Main thread. One CameraRenderLoop per camera, made zeroed with the camera
//   and destroyed with it (through the cameras' RenderLoopHooks).
// - A render is BeginCameraRenderLoop, RunCameraRenderLoop,
//   RenderCameraImageEffects(false) and EndCameraRenderLoop; the installed
//   hooks (RenderLoopsHooks.h) run them in that order for the camera.
// - The device's render-state flag is read at the start of
//   RunCameraRenderLoop and written back on every exit, also when a pass
//   throws.
// - Draw parts run one after another on the calling thread: every part
//   writes the device's one block of built-in values.

#include "Runtime/RenderLoops/Common/RenderLoopContext.h"

class Camera;
class ShadowMapCache;
struct CullResults;
struct DeferredPathOutput;

class CameraRenderLoop
{
public:
    explicit CameraRenderLoop(Camera& camera) : m_Camera(&camera) {}
    ~CameraRenderLoop();
    CameraRenderLoop(const CameraRenderLoop&) = delete;
    CameraRenderLoop& operator=(const CameraRenderLoop&) = delete;

    Camera& GetCamera() const { return *m_Camera; }
    // The render in progress, null between renders.
    RenderLoopContext* GetContext() const { return m_Context; }

private:
    friend RenderLoopContext* BeginCameraRenderLoop(Camera&, SharedRendererScene&, CameraRenderLoop&);
    friend void EndCameraRenderLoop(CameraRenderLoop&);

    Camera* m_Camera = nullptr;
    RenderLoopContext* m_Context = nullptr;
};

// Runs the passes over the context's visible renderers (see above); the
// context must have been begun.
void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results, ShadowMapCache* shadowMaps,
                         bool skipCallbackNodes);

// Fills the context's camera values and sort mode and axis: the graphics
// settings' when the camera uses the default sorting, else its own; mode 0
// becomes orthographic for an orthographic camera and perspective otherwise.
void SetupTransparencySorting(CameraRenderLoop& loop, bool skipCallbackNodes, bool replacementActive);

// The camera's command buffers of event 12 (after opaque) or 18 (final),
// its after-opaque or final image effects, the effects' result as its
// current target, and the buffers of event 13 or 19.
void RenderCameraImageEffects(CameraRenderLoop& loop, bool afterOpaque);

// The forward loop over what a deferred path left over (no dynamic
// batching, no clear; fog off for path 3), then the deferred path's
// depth-normals texture updated for those objects.
void RenderForwardLeftovers(int renderingPath, RenderLoopContext& context, CullResults& results,
                            const DeferredPathOutput& deferred, const dynamic_array<DrawItem>& leftovers);

// Sets the device view matrix to the camera's and its projection to the
// computed one when `computed` is set, else to the camera's stored one.
void ApplyCameraViewAndProjection(Camera& camera, bool computed);
