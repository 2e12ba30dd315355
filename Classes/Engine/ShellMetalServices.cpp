/*
 * Connects the Metal back end to the shell's displays through one static hooks object. Surface
 * queries walk from the app controller to the main display and answer null when a link is absent
 * or the surface is not Metal. Installation sets the hooks before the back end, and removal takes
 * the back end out first. A flag makes a repeated install or remove do nothing.
 */
#include "Classes/Engine/ShellMetalServices.h"

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/MetalSurfaces.h"
#include "Classes/OmbraAppController.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxBackends/metal/Textures/RenderSurfaceMetal.h"

namespace
{
// The api check comes before the callers' static_cast to RenderSurfaceMetal, which would be wrong
// for another API's buffers.
OmbraDisplaySurfaceBase* MainMetalSurface()
{
    OmbraAppController* controller = GetAppController();
    DisplayConnection* display = controller != nullptr ? controller->GetMainDisplay() : nullptr;
    OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
    return surface != nullptr && surface->api == apiMetal ? surface : nullptr;
}

// The device draws each frame into the main display's engine surfaces; at
// the end of the frame the displays present on the frame's command buffer
// and let their drawables go.
class ShellMetalHooks final : public MetalShellHooks
{
public:
    void InitRendering() override { OmbraInitMainScreenRendering(); }
    metal::MTLDevice* GetDevice() override { return OmbraGetMetalDevice(); }
    metal::MTLCommandQueue* GetCommandQueue() override { return OmbraGetMetalCommandQueue(); }
    RenderSurfaceMetal* GetMainDisplayColorSurface() override
    {
        OmbraDisplaySurfaceBase* surface = MainMetalSurface();
        return surface != nullptr ? static_cast<RenderSurfaceMetal*>(surface->engineColorBuffer) : nullptr;
    }
    RenderSurfaceMetal* GetMainDisplayDepthSurface() override
    {
        OmbraDisplaySurfaceBase* surface = MainMetalSurface();
        return surface != nullptr ? static_cast<RenderSurfaceMetal*>(surface->engineDepthBuffer) : nullptr;
    }
    void StartFrameRendering() override { OmbraStartFrameRendering(); }
    void EndFrameRendering(metal::MTLCommandBuffer* commandBuffer) override
    {
        // Set before OmbraPresent, since the displays present on this buffer, and cleared last so
        // that it does not stay set past the frame.
        SetFrameCommandBufferMTL(commandBuffer);
        OmbraPresent(nullptr);
        OmbraEndFrameRendering();
        SetFrameCommandBufferMTL(nullptr);
    }
};

ShellMetalHooks s_MetalHooks;
bool s_Installed = false;
}  // namespace

void InstallShellMetal()
{
    if (s_Installed)
        return;
    g_MetalShellHooks.Set(&s_MetalHooks);
    InstallGfxDeviceMetal();
    s_Installed = true;
}

void RemoveShellMetal()
{
    if (!s_Installed)
        return;
    RemoveGfxDeviceMetal();
    // The hooks are cleared only while they are still this object, so a set installed by someone
    // else meanwhile stays.
    if (g_MetalShellHooks.GetInstalled() == &s_MetalHooks)
        g_MetalShellHooks.Set(nullptr);
    s_Installed = false;
}
