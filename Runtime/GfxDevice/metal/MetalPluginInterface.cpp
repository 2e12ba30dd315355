/*
 * Hands native plug-ins a constant table of plain functions through which they reach the Metal
 * device, the frame's command buffer and encoder, and the textures behind render surfaces. The
 * functions that touch the frame look the device up again on each call and hold no state, so a
 * table fetched early follows later device changes. A plug-in gets a surface from its buffer
 * first, then passes that surface to the texture getters.
 */
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"

namespace
{
// The renderer check guards the downcast; under another renderer, or with no device, callers get
// null and answer null or do nothing.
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
    // Asks the shell's hooks, so the answer does not depend on the active renderer.
    return gMetalShellHooks->GetDevice();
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

// secondTexture has two meanings, told apart by colorSurface: the resolve texture of a colour
// surface, the stencil texture of a depth surface.
void* GetSurfaceResolveTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr && surface->colorSurface != 0 ? surface->secondTexture : nullptr;
}

void* GetSurfaceStencilTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr && surface->colorSurface == 0 ? surface->secondTexture : nullptr;
}

// Entries are matched to the interface's fields by position, so the order here must follow the
// declaration.
const MetalPluginInterface g_Interface = {
    &GetMetalBundle,          &GetMetalDevice,           &GetCurrentCommandBuffer,
    &GetCurrentRenderEncoder, &EndCurrentRenderPass,     &GetRenderSurfaceOfBuffer,
    &GetSurfaceTexture,       &GetSurfaceResolveTexture, &GetSurfaceStencilTexture,
};
}  // namespace

const MetalPluginInterface& GetMetalPluginInterface()
{
    return g_Interface;
}

const void* GetMetalPluginInterfaceFor(MetalPluginInterfaceId id)
{
    // Both halves of the id must match; any other id gets null.
    return id.high == kMetalPluginInterfaceId.high && id.low == kMetalPluginInterfaceId.low ? &g_Interface : nullptr;
}
