#pragma once
// CameraRenderLoop: the render loops' per-camera object and the single entry
// through which a camera draws its culled scene, RunCameraRenderLoop. It
// builds the render's context and draw lists and runs the passes of the
// camera's rendering path in a fixed order: opaque geometry (forward or
// deferred), skybox, motion vectors, the after-opaque image effects,
// transparent geometry, depth-texture updates.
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

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"

class Camera;
class ShadowMapCache;
struct CullResults;

// Rendering paths.
enum RenderingPathKind : int
{
    kRenderPathLegacyVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathLegacyDeferredLighting = 2,
    kRenderPathDeferredShading = 3,
};

// Camera events of the command buffers and render callbacks the loops run.
enum CameraEvent : int
{
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
};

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

// Runs the passes of the rendering path (3 deferred shading, 2 legacy
// deferred lighting, anything else forward) over the context's visible
// renderers. The context must have been begun.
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

// Sets the device view matrix to the camera's and its projection to the
// computed one when `computed` is set, else to the camera's stored one.
void ApplyCameraViewAndProjection(Camera& camera, bool computed);
