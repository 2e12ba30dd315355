/*
 * Answers what render-texture code asks about cameras, through one static object published in
 * g_RenderTextureCameraServices. Queries read the camera registry or the screen, and the forget
 * calls make the cameras and the current stack let go of a surface or texture.
 * InstallCameraServices publishes the object only if the place is free, and RemoveCameraServices
 * withdraws it only if it is still the one there.
 */
#include "Runtime/Cameras/CameraServices.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraImageFilters.h"
#include "Runtime/Cameras/CameraModule.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"

namespace
{
class CameraServices final : public RenderTextureCameraServices
{
public:
    bool GetCurrentCamera(CurrentCameraInfo& info) override
    {
        CameraRegistry* registry = GetCameraRegistry();
        Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
        // Without a registry or a current camera, info stays as the caller passed it.
        if (camera == nullptr)
            return false;
        info = CurrentCameraInfo();
        info.pixelRect = camera->GetPixelRect();
        info.stereo = camera->IsStereoEnabled();
        return true;
    }
    bool GetScreenSize(int& width, int& height) override
    {
        GetCameraScreenSize(width, height);
        return true;
    }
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
        // The stack's target info holds its own pointer to the texture, apart from the cameras'
        // pointers, so it has to be cleared as well.
        if (stack != nullptr && stack->GetTargetInfo().targetTexture == texture)
            stack->ClearTargetTexture();
    }
};

CameraServices s_CameraServices;
bool s_Installed = false;
}  // namespace

void GetCameraScreenSize(int& width, int& height)
{
    if (const ScreenManagerIPhone* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
        return;
    }
    // Reached only when there is no screen manager; g_PlayerPlatformHooks must be set by then.
    g_PlayerPlatformHooks->GetScreenSize(width, height);
}

void InstallCameraServices()
{
    InstallScriptImageFilterHooks();
    if (g_RenderTextureCameraServices.IsInstalled())
        return;
    g_RenderTextureCameraServices.Set(&s_CameraServices);
    s_Installed = true;
}

void RemoveCameraServices()
{
    RemoveScriptImageFilterHooks();
    // Another service may have been set since the installation, and it must stay in place.
    if (s_Installed && g_RenderTextureCameraServices.GetInstalled() == &s_CameraServices)
        g_RenderTextureCameraServices.Set(nullptr);
    s_Installed = false;
}
