#pragma once
// The seam through which the Metal back end reaches the application shell's
// Metal device, main display and drawables. The shell (above the back end)
// installs its implementation before it creates the device; without one
// there is no Metal device and device creation gets null.
// MetalLayerDisplay (MetalLayerDisplay.h) is a complete implementation over
// a CAMetalLayer that a shell can install as it is.
//
// Contract (all calls on the thread that owns the device, except where said):
// - InitRendering lets the main display set itself up; the factory calls it
//   once, before it asks for the device.
// - GetDevice is the Metal device the shell made when it chose Metal (not
//   owned by the caller), or null when Metal is unavailable.
// - GetCommandQueue is the main display's command queue; every command buffer
//   of the device comes from it.
// - GetMainDisplayColorSurface / GetMainDisplayDepthSurface are the main
//   display's render surfaces (records of the device's own kind, owned by the
//   shell), or null when it has none. Their main textures are the current
//   drawable's texture and the display's depth texture.
// - StartFrameRendering acquires the frame's drawable (once per frame).
// - EndFrameRendering presents the drawable on the device's current command
//   buffer (before the device commits it).
// - OnPresent hands the frame's statistics to the shell at every present.
// - IsSystemVersionAtLeast answers the system version comparisons of the
//   capability detection ("8.0", "8.1", "9.0", "10.0").

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

namespace metal
{
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
}  // namespace metal

struct RenderSurfaceMetal;

// What the device hands the shell at present.
struct MetalFramePresentInfo
{
    GfxDrawStats drawStats;
    int frameIndex = 0;  // the device's frame number of the presented frame
};

class MetalShellHooks
{
public:
    virtual ~MetalShellHooks() = default;
    virtual void InitRendering() = 0;
    virtual metal::MTLDevice* GetDevice() = 0;
    virtual metal::MTLCommandQueue* GetCommandQueue() = 0;
    virtual RenderSurfaceMetal* GetMainDisplayColorSurface() = 0;
    virtual RenderSurfaceMetal* GetMainDisplayDepthSurface() = 0;
    virtual void StartFrameRendering() = 0;
    virtual void EndFrameRendering(metal::MTLCommandBuffer* commandBuffer) = 0;
    virtual void OnPresent(const MetalFramePresentInfo& info) {}
    virtual bool IsSystemVersionAtLeast(const char* version) { return true; }
};

extern InstalledSlot<MetalShellHooks> g_MetalShellHooks;

// Installs the Metal back end into the device-creation hook (renderer 16)
// and removes it again. Called by the program that links the back end (the
// shell) before it creates the device, on the main thread.
void InstallGfxDeviceMetal();
void RemoveGfxDeviceMetal();
