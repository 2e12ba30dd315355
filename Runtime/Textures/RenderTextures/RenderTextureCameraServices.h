#pragma once
// The seam through which render textures reach the cameras above them: the
// camera being rendered (for the stereo viewport rules of activation and the
// automatic size of temporary textures), the screen size, and the clean-up
// when a texture's surfaces or the texture itself go away.
//
// Contract: the camera subsystem installs its implementation on the main
// thread at start-up; while none is installed there is no current camera,
// the screen is the device's back buffer and nobody needs telling.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class RenderTexture;

// What activation and the pool read of the current camera.
struct CurrentCameraInfo
{
    RectInt pixelRect;  // the camera's pixel rectangle on its target
    bool stereo = false;
    float eyeViewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // normalised x, y, width, height
    float stereoRenderScale = 1.0f;
};

class RenderTextureCameraServices
{
public:
    virtual ~RenderTextureCameraServices() = default;
    // False when no camera is being rendered.
    virtual bool GetCurrentCamera(CurrentCameraInfo& info) = 0;
    // The screen size in pixels; false when the screen is not known.
    virtual bool GetScreenSize(int& width, int& height) = 0;
    // Every camera forgets a surface of `owner` that is being destroyed.
    virtual void ForgetRenderSurface(RenderSurfaceBase* surface, RenderTexture* owner) = 0;
    // Every camera (and the current stereo target) forgets a texture that is
    // being cleaned up.
    virtual void ForgetTargetTexture(RenderTexture* texture) = 0;
};

extern InstalledSlot<RenderTextureCameraServices> g_RenderTextureCameraServices;
