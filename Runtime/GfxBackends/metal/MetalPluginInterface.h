#pragma once
// The Metal interface of native rendering plug-ins: a table of nine functions
// under a fixed 128-bit interface id, through which a plug-in reaches the
// engine's Metal device, the command buffer and render encoder in use, and
// the textures behind render buffers. Objects handed out are not owned by the
// plug-in; a command buffer or encoder is valid only until the device ends the
// pass or commits the frame.
//
// Contract: the getters read the real device's state without locks; call them
// on the thread that owns the real device (where plug-in render events run).
// The table is registered in the engine's plug-in interface registry
// (GetPluginInterface / GetPluginInterfaces) by a static initialiser when the
// start-up registry runs.

#include <cstdint>

#include "Runtime/CoreServices/Modules/PluginInterfaces.h"

struct RenderSurfaceBase;
struct RenderSurfaceMetal;

inline constexpr PluginInterfaceGUID kMetalPluginInterfaceId{0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};

struct MetalPluginInterface
{
    // The framework's class look-up (the Metal framework bundle of this platform).
    const void* (*GetMetalBundle)();
    void* (*GetMetalDevice)();
    void* (*GetCurrentCommandBuffer)();
    void* (*GetCurrentRenderEncoder)();
    void (*EndCurrentRenderPass)();
    RenderSurfaceMetal* (*GetRenderSurfaceOfBuffer)(RenderSurfaceBase* buffer);
    void* (*GetSurfaceTexture)(RenderSurfaceMetal* surface);
    void* (*GetSurfaceResolveTexture)(RenderSurfaceMetal* surface);
    void* (*GetSurfaceStencilTexture)(RenderSurfaceMetal* surface);
};

// The table (filled once, never changed); its address is what a plug-in
// asking the registry for kMetalPluginInterfaceId gets.
const MetalPluginInterface& GetMetalPluginInterface();
