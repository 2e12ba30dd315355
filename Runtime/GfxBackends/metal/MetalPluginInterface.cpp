/*
 * Fills a table of plain function pointers over the engine's Metal objects and registers its
 * address for plug-ins. Functions that need the back end's own state look up the real device on
 * every call, so they follow a device change and give null, or do nothing, when no Metal device is
 * there. The surface getters only read fields of the record they are given, normally one obtained
 * from GetRenderSurfaceOfBuffer.
 */
#include "Runtime/GfxBackends/metal/MetalPluginInterface.h"

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalObject.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// The renderer has to be compared before the static_cast, because the real device may belong to
// another back end.
GfxDeviceMetal* RealMetalDevice()
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device)
                                                                           : nullptr;
}

const void* GetMetalBundle()
{
    return reinterpret_cast<const void*>(&metal::ClassNamed);
}

void* GetMetalDevice()
{
    // Asks the shell hooks, not the real device, so the hooks must be installed but no engine
    // device need exist yet.
    return g_MetalShellHooks->GetDevice();
}

void* GetCurrentCommandBuffer()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? device->GetCurrentCommandBuffer() : nullptr;
}

void* GetCurrentRenderEncoder()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? device->GetCommandState().GetRenderEncoder() : nullptr;
}

void EndCurrentRenderPass()
{
    if (GfxDeviceMetal* device = RealMetalDevice())
        device->EndMetalRenderPass();
}

RenderSurfaceMetal* GetRenderSurfaceOfBuffer(RenderSurfaceBase* buffer)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || buffer == nullptr)
        return nullptr;
    return static_cast<RenderSurfaceMetal*>(device->GetRealRenderSurface(buffer));
}

void* GetSurfaceTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr ? surface->texture : nullptr;
}

void* GetSurfaceResolveTexture(RenderSurfaceMetal* surface)
{
    // secondTexture holds the resolve texture in a colour record and the stencil texture in a
    // depth record. colorSurface tells them apart, so at most one of this getter and the next
    // returns a texture for a given surface.
    return surface != nullptr && surface->colorSurface != 0 ? surface->secondTexture : nullptr;
}

void* GetSurfaceStencilTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr && surface->colorSurface == 0 ? surface->secondTexture : nullptr;
}

// All pointers are null until the registration function has run.
MetalPluginInterface s_Interface = {};

// Fills the table and registers its address when the start-up registry runs.
void RegisterMetalPluginInterface(void*)
{
    // The initialiser is positional and several entries share a signature, so a wrong order would
    // still compile; keep it equal to the field order of the struct.
    s_Interface = MetalPluginInterface{
        &GetMetalBundle,          &GetMetalDevice,           &GetCurrentCommandBuffer,
        &GetCurrentRenderEncoder, &EndCurrentRenderPass,     &GetRenderSurfaceOfBuffer,
        &GetSurfaceTexture,       &GetSurfaceResolveTexture, &GetSurfaceStencilTexture,
    };
    RegisterPluginInterface(kMetalPluginInterfaceId, &s_Interface);
}

StaticInitCleanupRegistration s_MetalPluginInterfaceRegistration(&RegisterMetalPluginInterface, nullptr, 0);
}  // namespace

const MetalPluginInterface& GetMetalPluginInterface()
{
    return s_Interface;
}
