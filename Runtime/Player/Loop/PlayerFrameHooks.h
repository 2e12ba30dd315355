#pragma once
// The services the player's frame steps and PlayerRenderFrame reach in
// libraries that lie above the player. The player owns these two narrow
// interfaces; the higher libraries install their implementations:
// - PlayerPlatformHooks (g_PlayerPlatformHooks): the application shell's
//   platform services (screen manager, displays, downloads, game services).
// - PlayerRenderingHooks (g_PlayerRenderingHooks): the rendering libraries
//   (cameras, renderer scene, render textures, reflection probes, shaders,
//   procedural materials).
//
// Contract:
// - Main thread only; called from inside PlayerLoop.
// - While nothing is installed the null objects answer: one active display
//   (0) without stereo, a 0 × 0 screen (the mouse is never inside it), no
//   pending resolution change, and every piece of work is absent (nothing
//   happens; a new target frame rate goes nowhere).

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class PlayerPlatformHooks
{
public:
    virtual ~PlayerPlatformHooks() = default;

    virtual void GetScreenSize(int& width, int& height)
    {
        width = 0;
        height = 0;
    }
    virtual void SetMouseInsideScreen(bool inside) {}
    // The target frame rate scripts set (Application.targetFrameRate), for
    // the application delegate's frame-rate change.
    virtual void TargetFrameRateChanged(int rate) {}
    // Applies a pending resolution request; true when one was applied.
    virtual bool ApplyPendingResolution() { return false; }

    virtual int GetDisplayCount() { return 1; }
    virtual bool IsDisplayActive(int display) { return display == 0; }
    // The rendering size of a display that has a native screen; false for
    // an index outside the list (a camera then targets the main screen).
    virtual bool GetDisplayRenderingSize(int display, int& width, int& height) { return false; }
    // Makes the display current on the screen manager.
    virtual void SetCurrentDisplay(int display) {}
    // The rendering size (or the screen's own size) of the display whose
    // native handle the shell handed to managed code; null is the main
    // display. False, sizes untouched, for a handle the shell does not list.
    virtual bool GetDisplayExtents(const void* handle, bool rendering, int& width, int& height) { return false; }
    virtual bool IsStereoEnabled() { return false; }

    // Releases the streamed asset-bundle loads of finished downloads.
    virtual void ReleaseFinishedDownloadStreams() {}
    // Delivers at most one queued game-service callback.
    virtual void DeliverGameServiceCallback() {}
};
extern InstalledSlot<PlayerPlatformHooks> g_PlayerPlatformHooks;

class PlayerRenderingHooks
{
public:
    virtual ~PlayerRenderingHooks() = default;

    // --- loop steps -------------------------------------------------------------------------
    // Before the time update: when a camera asks for motion vectors, advance
    // the motion-vector frame and let every camera keep its previous matrices.
    virtual void StorePreviousCameraMatrices() {}
    virtual void ApplyRendererSceneChanges() {}
    // Temporary render textures unused for more than 15 frames.
    virtual void PurgeTemporaryRenderTextures() {}
    virtual void ProcessProceduralMaterials() {}
    virtual void UpdateCustomRenderTextures() {}
    virtual void UpdateReflectionProbes() {}
    // Every camera's per-frame bookkeeping without drawing.
    virtual void CamerasEndOfFrameWithoutRendering() {}
    virtual void RendererSceneEndOfFrame() {}
    virtual void ProcessShadersQueuedForRelease() {}

    // --- PlayerRenderFrame ------------------------------------------------------------------
    virtual void PrepareCameras() {}
    // Every camera that targets the display.
    virtual void RenderCamerasForDisplay(int display) {}
    // Overlays drawn over the cameras (the splash screen while it shows).
    virtual void DrawOverlays() {}

    // --- the screen ------------------------------------------------------------------------
    // The screen's size changed: every on-screen camera whose aspect follows
    // its viewport recomputes it, so the next frame is not stretched.
    virtual void ScreenSizeChanged() {}

    // --- super-sampled screen capture (CaptureScreenNow) -----------------------------------
    // Before the passes of a capture at `factor` (2-16): remember what the
    // passes change (cameras' viewports and projections, texture mip biases,
    // anisotropic limits) and sharpen texture sampling for the larger image.
    virtual void BeginSuperSampledCapture(int factor) {}
    // Before each pass: every camera's projection shifted by the pass's
    // sub-pixel offset (column and row offsets 0 to factor - 1).
    virtual void OffsetCamerasForCapturePass(int column, int row, int factor) {}
    // After the passes: everything BeginSuperSampledCapture remembered is put back.
    virtual void EndSuperSampledCapture() {}
};
extern InstalledSlot<PlayerRenderingHooks> g_PlayerRenderingHooks;
