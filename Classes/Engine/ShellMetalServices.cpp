#include "Classes/Engine/ShellMetalServices.h"

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/MetalSurfaces.h"
#include "Classes/OmbraAppController.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Runtime/GfxDevice/metal/Textures/RenderSurfaceMetal.h"

namespace
{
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
        SetFrameCommandBufferMTL(commandBuffer);
        OmbraPresent(nullptr);
        OmbraEndFrameRendering();
        SetFrameCommandBufferMTL(nullptr);
    }
};

ShellMetalHooks g_MetalHooks;
bool g_Installed = false;
}  // namespace

void InstallShellMetal()
{
    if (g_Installed)
        return;
    gMetalShellHooks.Set(&g_MetalHooks);
    InstallGfxDeviceMetal();
    g_Installed = true;
}

void RemoveShellMetal()
{
    if (!g_Installed)
        return;
    RemoveGfxDeviceMetal();
    if (gMetalShellHooks.GetInstalled() == &g_MetalHooks)
        gMetalShellHooks.Set(nullptr);
    g_Installed = false;
}
