/*
 * Answers what render textures and grab passes need to know about the cameras, and makes cameras
 * and the current stack drop a target texture that is going away. Two stateless service objects
 * look up the registry on each call, so they also work while there is none. InstallCameraServices
 * puts them into global slots that are still empty, and RemoveCameraServices takes out only what
 * was put in here. Screen size comes from the screen manager, with the device's back buffer as a
 * fallback for cameras.
 */
#include "Runtime/Cameras/Camera/CameraServices.h"

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"

namespace
{
// Both sizes must be positive to count. The outputs are written even on false: 0 by 0 without a
// manager, or for example 1920 by 0 as reported.
bool GetScreenManagerSize(int& width, int& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
    return width > 0 && height > 0;
}

class CameraServices final : public RenderTextureCameraServices
{
public:
    bool GetCurrentCamera(CurrentCameraInfo& info) override
    {
        CameraRegistry* registry = GetCameraRegistry();
        Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return false;
        // Starts from defaults, so no field keeps an old value of the caller's; on false `info` is
        // left untouched.
        info = CurrentCameraInfo();
        info.pixelRect = camera->GetPixelRect();
        info.stereo = camera->IsStereoEnabled();
        return true;
    }
    // Unknown without a screen manager: the render textures then take the
    // device's back buffer.
    bool GetScreenSize(int& width, int& height) override { return GetScreenManagerSize(width, height); }
    void ForgetRenderSurface(RenderSurfaceBase* surface, RenderTexture* owner) override
    {
        CheckReleasedTargetBuffer(surface, owner);
    }
    void ForgetTargetTexture(RenderTexture* texture) override
    {
        CheckReleasedTargetTexture(texture);
        for (Camera* camera : GetCameraList())
            camera->ForgetTargetTexture(texture);
        CameraRegistry* registry = GetCameraRegistry();
        CameraStackState* stack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;
        // Only the current stack is looked at, and only if it targets this very texture.
        if (stack != nullptr && stack->GetTargetInfo().targetTexture == texture)
            stack->ClearTargetTexture();
    }
};

// What grab passes read of the cameras.
class GrabCameraServices final : public GrabPassCameraServices
{
public:
    Camera* GetCurrentCamera() override
    {
        CameraRegistry* registry = GetCameraRegistry();
        return registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    }
    void GetGrabCameraInfo(Camera& camera, GrabCameraInfo& info) override
    {
        info = GrabCameraInfo();
        info.screenPixelRect = camera.GetPixelRect();
        info.renderPixelRect = RoundRectToPixels(camera.GetRenderRect());
        info.temporaryFormat = ChooseTemporaryTargetFormat(camera.GetHDR(), false, 0);
        // Without a VR device no camera renders both eyes in one pass.
        info.singlePassStereo = false;
    }
};

CameraServices s_CameraServices;
GrabCameraServices s_GrabCameraServices;
bool s_Installed = false;
bool s_GrabInstalled = false;
}  // namespace

// When the manager's size is unusable, both values are overwritten from the back buffer, never
// mixed. With neither source the result is 0 by 0, which callers must expect.
void GetCameraScreenSize(int& width, int& height)
{
    if (GetScreenManagerSize(width, height))
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    const RenderSurfaceBase* backBuffer = device != nullptr ? device->GetBackBufferColorSurface().object : nullptr;
    width = backBuffer != nullptr ? backBuffer->width : 0;
    height = backBuffer != nullptr ? backBuffer->height : 0;
}

// A slot that is already filled keeps its service, so a repeated call changes neither slot. The
// grab slot is handled first because the other one may end the function early.
void InstallCameraServices()
{
    InstallScriptImageFilterHooks();
    if (!g_GrabPassCameraServices.IsInstalled())
    {
        g_GrabPassCameraServices.Set(&s_GrabCameraServices);
        s_GrabInstalled = true;
    }
    if (g_RenderTextureCameraServices.IsInstalled())
        return;
    g_RenderTextureCameraServices.Set(&s_CameraServices);
    s_Installed = true;
}

void RemoveCameraServices()
{
    RemoveScriptImageFilterHooks();
    // The slot is emptied only if it was filled here and still holds this object; a service set by
    // other code since then stays. The flag is cleared in both cases, ready for a new install.
    if (s_GrabInstalled && g_GrabPassCameraServices.GetInstalled() == &s_GrabCameraServices)
        g_GrabPassCameraServices.Set(nullptr);
    s_GrabInstalled = false;
    if (s_Installed && g_RenderTextureCameraServices.GetInstalled() == &s_CameraServices)
        g_RenderTextureCameraServices.Set(nullptr);
    s_Installed = false;
}
