#pragma once
// Display surfaces under Metal. Every display surface is backed by a Metal
// layer and textures: the layer's drawable of the current frame, a target
// colour texture when the rendering size differs from the screen, a
// multisampled colour texture, depth and stencil textures, and the engine's
// render-surface records over them. The screen's buffer is a new drawable
// every frame, so there is a start-of-frame step (take the drawable, point
// the records at it) and an end-of-frame step (let it go).
//
// Contract:
// - The shell chooses Metal when OmbraLoadMetal gives a device. The Metal
//   objects of a display surface live in its `native` record
//   (OmbraDisplaySurfaceMTL, made on first use by GetDisplaySurfaceMTL) with
//   that device and a command queue of its own.
// - InstallMetalSurfaceRoutines makes these the display-surface routines of
//   the Metal API (DisplayManager.h); the display manager decides when which
//   buffers are rebuilt.
// - The engine records (engineColorBuffer, ...) are RenderSurfaceMetal
//   records owned by the surface; the Metal device reads the main display's
//   through MetalShellHooks.
// - Main thread (or the device's thread while the main thread waits for it).

#include <memory>

#include "Classes/Ombra/DisplayManager.h"
#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalTypes.h"

namespace metal
{
class CAMetalLayer;
class CAMetalDrawable;
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
}  // namespace metal

struct OmbraDisplaySurfaceMTL : DisplaySurfaceNative
{
    OmbraDisplaySurfaceMTL();
    ~OmbraDisplaySurfaceMTL() override;

    metal::Ref<metal::CAMetalLayer> layer;
    metal::Ref<metal::MTLDevice> device;
    metal::Ref<metal::MTLCommandQueue> commandQueue;
    // The drawable of the current frame and its texture; null between frames.
    metal::Ref<metal::CAMetalDrawable> drawable;
    metal::Ref<metal::MTLTexture> systemColorTexture;
    metal::Ref<metal::MTLTexture> targetColorTexture;    // "targetColorRT"
    metal::Ref<metal::MTLTexture> targetAAColorTexture;  // "targetAAColorRT"
    metal::Ref<metal::MTLTexture> depthTexture;          // Depth32Float
    metal::Ref<metal::MTLTexture> stencilTexture;        // Stencil8
    // The layer's pixel format: BGRA8Unorm_sRGB with srgb, else BGRA8Unorm.
    metal::MTLPixelFormat colorFormat = metal::MTLPixelFormat::BGRA8Unorm;
};

// Asks the system for its Metal device (kept for the process, until
// OmbraReleaseMetalDevice); false when there is none.
bool OmbraLoadMetal();
metal::MTLDevice* OmbraGetMetalDevice();
void OmbraReleaseMetalDevice();
// The main display's command queue (null without a Metal main display).
metal::MTLCommandQueue* OmbraGetMetalCommandQueue();

// The surface's Metal objects, made on first use (the device and a new
// command queue).
OmbraDisplaySurfaceMTL& GetDisplaySurfaceMTL(OmbraDisplaySurfaceBase& surface);
// When graphics start under Metal: multisampling on, the texture usage probe.
void InitRenderingMTL();
// Whether texture descriptors take usage flags (probed by InitRenderingMTL;
// tests may force it).
bool IsTextureUsageSupportedMTL();
void SetTextureUsageSupportedMTL(bool supported);
// The device's answer when it has one; otherwise true for 1 and 4 samples.
bool SupportsSampleCount(const metal::MTLDevice& device, int count);

void InstallMetalSurfaceRoutines();
void RemoveMetalSurfaceRoutines();

// The command buffer the frame's drawables are presented on: set by the
// Metal device's end of frame while the displays present.
void SetFrameCommandBufferMTL(metal::MTLCommandBuffer* commandBuffer);
// That command buffer while the displays present (null otherwise): what a
// render delegate's OnFrameResolved sees of the frame's GPU work.
metal::MTLCommandBuffer* GetFrameCommandBufferMTL();
