#pragma once
// The seam through which the OpenGL ES back end reaches the application
// shell's GL context and surfaces. The shell (above the back end) installs
// its implementation before it creates the device; without one the back end
// cannot start and device creation fails with a report.
//
// Contract (all calls on the thread that owns the device, which the shell
// made current for it):
// - CreateContext makes the shell's context for OpenGL ES `apiVersion` (2 or
//   3) and makes it current on the calling thread; false when it cannot.
// - GetBackBuffer names the framebuffer the engine draws a frame into (0 for
//   a window's default framebuffer, otherwise a framebuffer object of the
//   current context, e.g. the headless RGBA8 + depth24/stencil8 target) with
//   its size and whether it has depth and stencil.
// - PresentFrame shows the frame drawn into the back buffer.
// - MakeMainContextCurrent / ClearCurrentContext move the context to and
//   away from the calling thread; ReleaseContext ends the device's use of it.
// - GetCurrentNativeContext identifies the calling thread's current context
//   (the key of the back end's per-context records).
// - GetBackBufferSurfaces, when it answers true, hands over the shell's own
//   colour and depth render surfaces of the device (wrappers of its GL
//   objects, with a framebuffer registered for the pair) as the back buffer;
//   GetBackBuffer is asked only when it answers false. The device asks
//   whenever its master context becomes active (the shell makes it so after
//   changing the pair).
// - IsContextValid answers whether the context can be used and sets
//   `recreated` when it was made anew (its objects are gone).

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

struct RenderSurfaceBase;

struct GLESBackBufferInfo
{
    std::uint32_t framebuffer = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool hasDepth = true;
    bool hasStencil = true;
};

class GLESShellHooks
{
public:
    virtual ~GLESShellHooks() = default;
    virtual bool CreateContext(int apiVersion) = 0;
    virtual void MakeMainContextCurrent() = 0;
    virtual void ClearCurrentContext() = 0;
    virtual void ReleaseContext() = 0;
    virtual GLESBackBufferInfo GetBackBuffer() = 0;
    virtual void PresentFrame() = 0;
    virtual bool GetBackBufferSurfaces(RenderSurfaceBase*& color, RenderSurfaceBase*& depth) { return false; }
    // The calling thread's current native context, or null when none (the
    // default asks EGL).
    virtual void* GetCurrentNativeContext();
    virtual bool IsContextValid(bool& recreated)
    {
        recreated = false;
        return true;
    }
};

extern InstalledSlot<GLESShellHooks> g_GLESShellHooks;

// Installs the OpenGL ES back end into the device-creation hook (renderers
// 8, 11 and 17) and removes it again. Called by the program that links the
// back end (the shell) before it creates the device, on the main thread.
void InstallGfxDeviceGLES();
void RemoveGfxDeviceGLES();
