#pragma once
// The OpenGL ES display surfaces: under OpenGL ES 2 and 3 every display
// surface is backed by GL objects the shell makes in the display's context —
// the screen's colour buffer and its framebuffer, a target texture when the
// rendering size differs from the screen's, a multisampled colour buffer, a
// depth (and stencil) renderbuffer — and the engine's render-surface wrappers
// of them (Classes/Engine/MainDisplaySurfaces.h). Before each present the
// multisampled buffer is resolved, a requested screenshot taken, the target
// blitted onto the screen and the contents the next frame does not need
// discarded.
//
// Where the screen's colour buffer comes from: with a window, the window's
// own framebuffer (0) is the screen's buffer; headless, an RGBA8
// renderbuffer of the screen's size in a framebuffer of its own stands for
// it.
//
// Contract:
// - Main thread; every routine makes the surface's context current for its
//   duration and restores the previous one.
// - Before a routine deletes a GL object, the engine's wrappers of the
//   surface are destroyed (and the device leaves the pair it had as back
//   buffer), so the device never holds a name that is gone.
// - The engine draws into the multisampled framebuffer when it exists, else
//   the target framebuffer, else the screen's framebuffer.
// - Install with SetDisplaySurfaceRoutines for APIs 2 and 3 (the shell does
//   when it installs the OpenGL ES back end). Without an OpenGL ES device the
//   routines make no GL objects and behave like the built-in ones.

#include <cstdint>

#include "Classes/Ombra/CVTextureCache.h"
#include "Classes/Ombra/DisplayManager.h"

struct OmbraDisplaySurfaceGLES final : DisplaySurfaceNative
{
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    // The screen's buffer is the window's framebuffer: the window's own (0),
    // or headless the host's offscreen framebuffer standing for the window
    // (not ours to delete).
    bool systemIsWindow = false;
    bool hasSystemBuffer = false;
    uint32_t targetFramebuffer = 0;
    uint32_t targetTexture = 0;
    // With useVideoTextureCache the target texture is the cache's render
    // target over a pixel buffer, which a read-back fills at the end of
    // every frame (after the multisampled buffer resolved into the target).
    CVTextureCacheRef videoTextureCache = nullptr;
    CVTextureRef videoTexture = nullptr;
    CVPixelBufferRef videoPixelBuffer = nullptr;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaRenderbuffer = 0;
    RenderSurfaceBase* resolvedTargetBuffer = nullptr;
    uint32_t depthRenderbuffer = 0;
    // GL_RGBA8.
    uint32_t colorFormat = 0x8058;
    // GL_DEPTH24_STENCIL8 where depth and stencil pack, else GL_DEPTH_COMPONENT24.
    uint32_t depthFormat = 0x88F0;
    // The samples the storage got (the request clamped to what the context does).
    int32_t allocatedSamples = 0;
};

// The surface's GL objects (made on first use).
OmbraDisplaySurfaceGLES& GetDisplaySurfaceGLES(OmbraDisplaySurfaceBase& surface);
// The routines for APIs 2 and 3.
DisplaySurfaceRoutines& GetDisplaySurfaceRoutinesGLES();
