#pragma once
// The glue between the display surfaces the shell builds and the engine's
// render surfaces, in both directions:
// - the shell's GL objects wrapped as render surfaces of the OpenGL ES device
//   (OmbraCreateColorSurfaceGLES, OmbraCreateDummySurface,
//   OmbraDestroyRenderSurface) and its framebuffers made known to the
//   device's framebuffer cache (OmbraRegisterFramebufferGLES);
// - a colour and depth pair made the device's back buffer
//   (OmbraSetBackBufferSurfaces, in ShellEngineServices.h) or its current
//   target (OmbraSetRenderTargetSurfaces);
// - the blit of a lower-resolution or resolved rendering onto a display's
//   own colour buffer (OmbraBlitToBackBuffer, with the device's blit
//   program);
// - the screenshot a script requested, taken from the frame before it is
//   presented (OmbraIsScreenshotPending, OmbraCaptureScreenshot), and the
//   one the player's command line asks for (OmbraRequestScreenshotFile).
//
// Contract:
// - Main thread, with the display's GL context current; the OpenGL ES device
//   runs on the calling thread (it never runs behind the threaded client).
// - Wrappers over the shell's GL objects never own them: destroying a
//   wrapper (or re-describing it in place) leaves the texture, renderbuffer
//   and registered framebuffer to the shell, which must destroy the wrapper
//   before it deletes what the wrapper names.
// - Without an OpenGL ES device (the null device serves) the wrappers are
//   plain records of the device and registering does nothing.

#include <cstdint>

struct RenderSurfaceBase;

// The size and samples of a surface the shell hands over; flags are the
// device's surface flags.
struct OmbraSurfaceDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t flags = 0;
};

// Wraps a GL texture (texture name) or renderbuffer (renderbuffer name) of
// `internalFormat` (0x8058 RGBA8, 0x88F0 DEPTH24_STENCIL8, 0x81A6
// DEPTH_COMPONENT24) as a two-dimensional render surface of the described
// size. A given surface is re-described in place (keeping its engine texture
// id); null makes a new one. Null when there is no device.
RenderSurfaceBase* OmbraCreateColorSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture,
                                               uint32_t renderbuffer, uint32_t internalFormat,
                                               const OmbraSurfaceDesc& desc);
// A surface without GPU storage (a display without depth buffer or without
// a separate target): dimension 2, the colour flag, the described size,
// flags, one sample and the no-GPU-object flag.
RenderSurfaceBase* OmbraCreateDummySurface(RenderSurfaceBase* surface, bool isColor, const OmbraSurfaceDesc& desc);
// Releases the surface's GPU side on the device and frees it (null: nothing).
void OmbraDestroyRenderSurface(RenderSurfaceBase* surface);
// The GL framebuffer of the current context that holds the pair: the
// device binds it whenever the pair is the target.
void OmbraRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);

// One colour target and the depth target as the device's current target.
void OmbraSetRenderTargetSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws `source` over the whole of `color` (scaled, linear filtering) with
// the device's blit program; `depth` completes the target.
void OmbraBlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);

// Requests a screenshot of the next presented frame into `path` (any file
// the user names: its folder and its plain name; a bare name is in the
// working folder), replacing a pending request. False (reported) for a path
// that names no file.
bool OmbraRequestScreenshotFile(const char* path);
// Whether a script requested a screenshot that no frame has taken yet.
bool OmbraIsScreenshotPending();
// Performs the pending capture (CaptureScreenNow) from `color` (with
// `depth`, the pair the frame was drawn into or resolved to; null: the
// device's back buffer) at that surface's size, then binds the frame's
// target again. The PNG is written by the capture's writer thread. Failures
// are reported; the request is gone either way.
void OmbraCaptureScreenshot(RenderSurfaceBase* color = nullptr, RenderSurfaceBase* depth = nullptr);
