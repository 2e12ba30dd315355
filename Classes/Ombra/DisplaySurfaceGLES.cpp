#include "Classes/Ombra/DisplaySurfaceGLES.h"

#include <algorithm>

#include "Classes/Engine/MainDisplaySurfaces.h"
#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
GfxDeviceGLES* DeviceGLES()
{
    return dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice());
}

// The device's GL entry points (the shell makes its GL objects through
// them); the routines use them only while an OpenGL ES device exists.
const GraphicsApiGLES::EntryPoints& GL()
{
    return DeviceGLES()->GetApi().gl;
}

bool IsMainScreen(const OmbraDisplaySurfaceBase& surface)
{
    return surface.screen == host::Screen::Main();
}

// The surface's context is current while a routine runs; the previous one
// (the engine's) is current again afterwards.
class SurfaceContextScope
{
public:
    explicit SurfaceContextScope(OmbraDisplaySurfaceBase& surface) : m_Scope(surface.context.get()) {}
    // GL calls reach a context, through the device's entry points.
    bool IsUsable() const { return host::GLContext::GetCurrent() != nullptr && DeviceGLES() != nullptr; }

private:
    host::GLContextScope m_Scope;
};

bool IsES3()
{
    const host::GLContext* current = host::GLContext::GetCurrent();
    return current != nullptr && current->GetApiLevel() >= 3;
}

// The framebuffer target for drawing (OpenGL ES 2 has only the one).
GLenum DrawTarget()
{
    return IsES3() ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// Every framebuffer bind goes through the back end's binding cache (also
// those of other screens' contexts, which the back end binds directly), so
// the device never draws into a framebuffer it believes unbound.
void BindFramebuffer(GLenum target, uint32_t framebuffer)
{
    OmbraGLESBindFramebuffer(int(target), framebuffer, nullptr);
}

// index 0 drawing, 1 reading.
void BindFramebufferAt(int index, uint32_t framebuffer)
{
    BindFramebuffer(index == 0 ? DrawTarget() : GL_READ_FRAMEBUFFER, framebuffer);
}

void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        GL().glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        GL().glDeleteRenderbuffers(1, &name);
    name = 0;
}

// Multisampled storage (OpenGL ES 3: the core call; OpenGL ES 2: the Apple
// extension the device resolved into the same slot, used only when
// discarding is there too).
void MultisampleStorage(int samples, uint32_t format, int width, int height)
{
    if (GL().glRenderbufferStorageMultisample != nullptr && (IsES3() || IsDiscardSupportedGLES()))
        GL().glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        GL().glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

// Tells GL that the attachments' contents are not needed any more.
void Discard(GLenum target, uint32_t framebuffer, bool color, bool depthStencil)
{
    GLenum attachments[3];
    int count = 0;
    if (color)
        attachments[count++] = framebuffer == 0 ? GL_COLOR : GL_COLOR_ATTACHMENT0;
    if (depthStencil)
    {
        attachments[count++] = framebuffer == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[count++] = framebuffer == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count == 0)
        return;
    // OpenGL ES 2 discards through the extension the device resolved into
    // the same slot; it takes the whole framebuffer as target.
    if (GL().glInvalidateFramebuffer != nullptr)
        GL().glInvalidateFramebuffer(IsES3() ? target : GL_FRAMEBUFFER, count, attachments);
}

class GLESSurfaceRoutines final : public DisplaySurfaceRoutines
{
public:
    bool HasSystemBuffer(const OmbraDisplaySurfaceBase& surface) override
    {
        const auto* gl = dynamic_cast<const OmbraDisplaySurfaceGLES*>(surface.native.get());
        return gl != nullptr ? gl->hasSystemBuffer : surface.hasSystemBuffer;
    }

    void CreateSystemBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        DestroySystemBuffer(surface);
        OmbraDisplaySurfaceGLES& gl = GetDisplaySurfaceGLES(surface);
        SurfaceContextScope context(surface);
        gl.colorFormat = GL_RGBA8;
        gl.hasSystemBuffer = true;
        surface.hasSystemBuffer = true;
        if (DeviceGLES() == nullptr || !context.IsUsable())
            return;
        if (IsMainScreen(surface) && UseWindowFramebuffer(surface, gl))
            return;
        // On screens without a window a renderbuffer of the screen's size
        // stands for the window's storage.
        GL().glGenRenderbuffers(1, &gl.systemColorRenderbuffer);
        GL().glBindRenderbuffer(GL_RENDERBUFFER, gl.systemColorRenderbuffer);
        GL().glRenderbufferStorage(GL_RENDERBUFFER, gl.colorFormat, GLsizei(surface.systemWidth),
                                   GLsizei(surface.systemHeight));
        GL().glGenFramebuffers(1, &gl.systemFramebuffer);
        BindFramebuffer(DrawTarget(), gl.systemFramebuffer);
        GL().glFramebufferRenderbuffer(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.systemColorRenderbuffer);
    }

    void DestroySystemBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        surface.hasSystemBuffer = false;
        auto* gl = dynamic_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
        if (gl == nullptr)
            return;
        ReleaseWrappers(surface);
        SurfaceContextScope context(surface);
        gl->hasSystemBuffer = false;
        const bool window = gl->systemIsWindow;
        gl->systemIsWindow = false;
        // The window's framebuffer (and the host's one standing for it) is
        // not ours: it is forgotten, not deleted; its depth is its own.
        if (window || !context.IsUsable())
        {
            gl->systemColorRenderbuffer = gl->systemFramebuffer = 0;
            return;
        }
        GL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        BindFramebuffer(DrawTarget(), 0);
        DeleteRenderbuffer(gl->systemColorRenderbuffer);
        // Without a target or multisampled framebuffer the depth buffer was
        // the screen framebuffer's.
        if (gl->targetFramebuffer == 0 && gl->msaaFramebuffer == 0)
            DeleteRenderbuffer(gl->depthRenderbuffer);
        DeleteFramebuffer(gl->systemFramebuffer);
    }

    void CreateTargetBuffers(OmbraDisplaySurfaceBase& surface) override
    {
        DestroyTargetBuffers(surface);
        OmbraDisplaySurfaceGLES& gl = GetDisplaySurfaceGLES(surface);
        SurfaceContextScope context(surface);
        if (DeviceGLES() == nullptr || !context.IsUsable())
            return;
        const GLsizei width = GLsizei(surface.targetWidth), height = GLsizei(surface.targetHeight);
        // With the video texture cache the target is the cache's render
        // target; without a cache (none can be made) an ordinary texture.
        if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight ||
            surface.useVideoTextureCache != 0)
        {
            GLint previousTexture = 0;
            GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
            if (surface.useVideoTextureCache != 0)
                MakeVideoTarget(surface, gl);
            if (gl.videoTexture == nullptr)
                GL().glGenTextures(1, &gl.targetTexture);
            GL().glBindTexture(GL_TEXTURE_2D, gl.targetTexture);
            GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (gl.videoTexture == nullptr)
                GL().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            GL().glGenFramebuffers(1, &gl.targetFramebuffer);
            BindFramebuffer(DrawTarget(), gl.targetFramebuffer);
            GL().glFramebufferTexture2D(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.targetTexture, 0);
            GL().glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
        }
        gl.allocatedSamples = AllocatedSamples(surface);
        if (gl.allocatedSamples > 1)
        {
            GL().glGenRenderbuffers(1, &gl.msaaRenderbuffer);
            GL().glGenFramebuffers(1, &gl.msaaFramebuffer);
            GL().glBindRenderbuffer(GL_RENDERBUFFER, gl.msaaRenderbuffer);
            BindFramebuffer(DrawTarget(), gl.msaaFramebuffer);
            MultisampleStorage(gl.allocatedSamples, gl.colorFormat, width, height);
            GL().glFramebufferRenderbuffer(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.msaaRenderbuffer);
        }
    }

    void DestroyTargetBuffers(OmbraDisplaySurfaceBase& surface) override
    {
        auto* gl = dynamic_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
        if (gl == nullptr)
            return;
        ReleaseWrappers(surface);
        SurfaceContextScope context(surface);
        if (context.IsUsable())
        {
            // The cache's texture is the cache's to delete.
            if (gl->targetTexture != 0 && gl->videoTexture == nullptr)
                GL().glDeleteTextures(1, &gl->targetTexture);
            BindFramebuffer(GL_FRAMEBUFFER, 0);
            DeleteFramebuffer(gl->targetFramebuffer);
            DeleteRenderbuffer(gl->msaaRenderbuffer);
            DeleteFramebuffer(gl->msaaFramebuffer);
        }
        gl->targetTexture = gl->targetFramebuffer = gl->msaaRenderbuffer = gl->msaaFramebuffer = 0;
        gl->allocatedSamples = 0;
        CFRelease(gl->videoTexture);
        CFRelease(gl->videoPixelBuffer);
        CFRelease(gl->videoTextureCache);
        gl->videoTexture = nullptr;
        gl->videoPixelBuffer = nullptr;
        gl->videoTextureCache = nullptr;
    }

    void CreateDepthBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        DestroyDepthBuffer(surface);
        OmbraDisplaySurfaceGLES& gl = GetDisplaySurfaceGLES(surface);
        if (surface.noDepthStencil != 0)
            return;
        SurfaceContextScope context(surface);
        const uint32_t drawnInto = DrawnIntoFramebuffer(gl);
        // The window's framebuffer brings its own depth buffer.
        if (DeviceGLES() == nullptr || !context.IsUsable() || (gl.systemIsWindow && drawnInto == gl.systemFramebuffer))
            return;
        const bool packed = IsPackedDepthStencilSupportedGLES();
        gl.depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
        GL().glGenRenderbuffers(1, &gl.depthRenderbuffer);
        GL().glBindRenderbuffer(GL_RENDERBUFFER, gl.depthRenderbuffer);
        const GLsizei width = GLsizei(surface.targetWidth), height = GLsizei(surface.targetHeight);
        if (gl.allocatedSamples > 1)
            MultisampleStorage(gl.allocatedSamples, gl.depthFormat, width, height);
        else
            GL().glRenderbufferStorage(GL_RENDERBUFFER, gl.depthFormat, width, height);
        BindFramebuffer(DrawTarget(), drawnInto);
        GL().glFramebufferRenderbuffer(DrawTarget(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gl.depthRenderbuffer);
        if (packed)
            GL().glFramebufferRenderbuffer(DrawTarget(), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gl.depthRenderbuffer);
    }

    void DestroyDepthBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        auto* gl = dynamic_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
        if (gl == nullptr)
            return;
        ReleaseWrappers(surface);
        SurfaceContextScope context(surface);
        if (context.IsUsable())
            DeleteRenderbuffer(gl->depthRenderbuffer);
        gl->depthRenderbuffer = 0;
    }

    void CreateEngineSurfaces(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceGLES& gl = GetDisplaySurfaceGLES(surface);
        SurfaceContextScope context(surface);
        if (DeviceGLES() == nullptr || !context.IsUsable() || !gl.hasSystemBuffer)
            return;
        OmbraSurfaceDesc target;
        target.width = int32_t(surface.targetWidth);
        target.height = int32_t(surface.targetHeight);
        target.samples = std::max(1, gl.allocatedSamples);
        OmbraSurfaceDesc screen;
        screen.width = int32_t(surface.systemWidth);
        screen.height = int32_t(surface.systemHeight);

        const uint32_t drawnTexture = gl.msaaRenderbuffer == 0 ? gl.targetTexture : 0;
        const uint32_t drawnRenderbuffer = gl.msaaRenderbuffer != 0 ? gl.msaaRenderbuffer : gl.systemColorRenderbuffer;
        surface.engineColorBuffer = OmbraCreateColorSurfaceGLES(surface.engineColorBuffer, true, drawnTexture,
                                                                drawnRenderbuffer, gl.colorFormat, target);
        // Drawn straight into the window's framebuffer, the engine's depth is
        // the window's own depth and stencil: a surface with storage, so the
        // device clears and tests it (a placeholder would have it skipped).
        const bool windowDepth = gl.depthRenderbuffer == 0 && surface.noDepthStencil == 0 && gl.systemIsWindow &&
                                 DrawnIntoFramebuffer(gl) == gl.systemFramebuffer;
        if (gl.depthRenderbuffer != 0)
            surface.engineDepthBuffer = OmbraCreateColorSurfaceGLES(surface.engineDepthBuffer, false, 0,
                                                                    gl.depthRenderbuffer, gl.depthFormat, target);
        else if (windowDepth)
            surface.engineDepthBuffer = OmbraCreateColorSurfaceGLES(
                surface.engineDepthBuffer, false, 0, WindowDepthRenderbuffer(gl), GL_DEPTH24_STENCIL8, target);
        else
            surface.engineDepthBuffer = OmbraCreateDummySurface(surface.engineDepthBuffer, false, target);
        // Framebuffers belong to one context: only the engine's own (the main
        // display's) are made known to the device's framebuffer cache.
        const bool engineContext = IsMainScreen(surface);
        if (engineContext)
            OmbraRegisterFramebufferGLES(surface.engineColorBuffer, surface.engineDepthBuffer,
                                         DrawnIntoFramebuffer(gl));

        OmbraDestroyRenderSurface(surface.systemColorBuffer);
        OmbraDestroyRenderSurface(surface.systemDepthBuffer);
        OmbraDestroyRenderSurface(gl.resolvedTargetBuffer);
        surface.systemColorBuffer = surface.systemDepthBuffer = gl.resolvedTargetBuffer = nullptr;
        if (gl.msaaFramebuffer != 0 || gl.targetFramebuffer != 0)
        {
            surface.systemColorBuffer =
                OmbraCreateColorSurfaceGLES(nullptr, true, 0, gl.systemColorRenderbuffer, gl.colorFormat, screen);
            surface.systemDepthBuffer = OmbraCreateDummySurface(nullptr, false, screen);
            if (engineContext)
                OmbraRegisterFramebufferGLES(surface.systemColorBuffer, surface.systemDepthBuffer,
                                             gl.systemFramebuffer);
            if (gl.msaaFramebuffer != 0 && gl.targetFramebuffer != 0)
            {
                OmbraSurfaceDesc single = target;
                single.samples = 1;
                gl.resolvedTargetBuffer =
                    OmbraCreateColorSurfaceGLES(nullptr, true, gl.targetTexture, 0, gl.colorFormat, single);
            }
        }
    }

    void DestroyEngineSurfaces(OmbraDisplaySurfaceBase& surface) override { ReleaseWrappers(surface); }

    void PreparePresent(OmbraDisplaySurfaceBase& surface) override
    {
        auto* gl = dynamic_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
        GfxDeviceGLES* device = DeviceGLES();
        SurfaceContextScope context(surface);
        if (gl != nullptr && device != nullptr && context.IsUsable() && surface.engineColorBuffer != nullptr)
            ResolveAndBlit(surface, *gl);
        OmbraAppController* controller = GetAppController();
        if (RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr)
            delegate->OnFrameResolved();
        if (gl != nullptr && device != nullptr && context.IsUsable() && surface.engineColorBuffer != nullptr)
            DiscardAfterPresent(surface, *gl);
    }

    void Present(OmbraDisplaySurfaceBase& surface) override
    {
        // Only the main screen has a window to show; headless the frame
        // stays in its buffers.
        if (IsMainScreen(surface) && surface.context != nullptr && surface.context->MakeCurrent())
            host::GLContext::PresentWindow();
    }

private:
    // The cache's render target of the surface's size as the target texture.
    static void MakeVideoTarget(OmbraDisplaySurfaceBase& surface, OmbraDisplaySurfaceGLES& gl)
    {
        gl.videoTextureCache = MakeCVTextureCache();
        if (gl.videoTextureCache == nullptr)
            return;
        gl.videoTexture = MakeRenderTargetFromCVTextureCache(gl.videoTextureCache, surface.targetWidth,
                                                             surface.targetHeight, &gl.videoPixelBuffer);
        if (gl.videoTexture == nullptr)
        {
            CFRelease(gl.videoPixelBuffer);
            CFRelease(gl.videoTextureCache);
            gl.videoPixelBuffer = nullptr;
            gl.videoTextureCache = nullptr;
            return;
        }
        gl.targetTexture = GetGLTextureFromCVTextureCache(gl.videoTexture);
    }

    static uint32_t DrawnIntoFramebuffer(const OmbraDisplaySurfaceGLES& gl)
    {
        return gl.msaaFramebuffer != 0     ? gl.msaaFramebuffer
               : gl.targetFramebuffer != 0 ? gl.targetFramebuffer
                                           : gl.systemFramebuffer;
    }

    // The samples to allocate: none without multisampling, else the request
    // within what the context can make.
    static int AllocatedSamples(const OmbraDisplaySurfaceBase& surface)
    {
        if (!GetShellFlags().msaaSupported || surface.sampleCount <= 1)
            return 0;
        GLint maximum = 0;
        GL().glGetIntegerv(IsES3() ? GL_MAX_SAMPLES : GL_MAX_SAMPLES_APPLE, &maximum);
        const int samples = std::min(int(surface.sampleCount), int(maximum));
        return samples > 1 ? samples : 0;
    }

    // The device leaves the surface's pair (when it is its back buffer),
    // then the wrappers go, before any GL object they name.
    static void ReleaseWrappers(OmbraDisplaySurfaceBase& surface)
    {
        auto* gl = dynamic_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
        RenderSurfaceBase** wrappers[] = {&surface.engineColorBuffer, &surface.engineDepthBuffer,
                                          &surface.systemColorBuffer, &surface.systemDepthBuffer,
                                          gl != nullptr ? &gl->resolvedTargetBuffer : nullptr};
        bool any = false;
        for (RenderSurfaceBase** wrapper : wrappers)
            any |= wrapper != nullptr && *wrapper != nullptr;
        if (!any)
            return;
        if (IsMainScreen(surface))
            OmbraSetBackBufferSurfaces(nullptr, nullptr);
        for (RenderSurfaceBase** wrapper : wrappers)
            if (wrapper != nullptr)
            {
                OmbraDestroyRenderSurface(*wrapper);
                *wrapper = nullptr;
            }
    }

    // The depth and stencil renderbuffer of the window's framebuffer: the
    // host's offscreen one headless, none to name for the window's own (0).
    static uint32_t WindowDepthRenderbuffer(const OmbraDisplaySurfaceGLES& gl)
    {
        if (gl.systemFramebuffer == 0)
            return 0;
        GLint depth = 0;
        BindFramebuffer(DrawTarget(), gl.systemFramebuffer);
        GL().glGetFramebufferAttachmentParameteriv(DrawTarget(), GL_DEPTH_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depth);
        return uint32_t(depth);
    }

    // The main screen's buffer is the window's framebuffer: the window's own
    // (0), or headless the host's offscreen framebuffer that stands for the
    // window (colour, depth and stencil of the screen's size), so that no
    // second set of screen-sized buffers is made. False when the host has
    // none.
    static bool UseWindowFramebuffer(const OmbraDisplaySurfaceBase& surface, OmbraDisplaySurfaceGLES& gl)
    {
        if (!host::Application::Shared().IsHeadless())
        {
            gl.systemIsWindow = true;
            return true;
        }
        const uint32_t framebuffer =
            host::GLContext::GetWindowFramebuffer(int(surface.systemWidth), int(surface.systemHeight));
        if (framebuffer == 0)
            return false;
        GLint color = 0;
        BindFramebuffer(DrawTarget(), framebuffer);
        GL().glGetFramebufferAttachmentParameteriv(DrawTarget(), GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &color);
        gl.systemIsWindow = true;
        gl.systemFramebuffer = framebuffer;
        gl.systemColorRenderbuffer = uint32_t(color);
        return true;
    }

    static void ResolveAndBlit(OmbraDisplaySurfaceBase& surface, OmbraDisplaySurfaceGLES& gl)
    {
        const bool engineContext = IsMainScreen(surface);
        const GLint width = GLint(surface.targetWidth), height = GLint(surface.targetHeight);

        // 1. The multisampled buffer resolves into the target, else the screen.
        if (gl.msaaFramebuffer != 0)
        {
            const uint32_t destination = gl.targetFramebuffer != 0 ? gl.targetFramebuffer : gl.systemFramebuffer;
            BindFramebufferAt(1, gl.msaaFramebuffer);
            BindFramebufferAt(0, destination);
            Discard(GL_READ_FRAMEBUFFER, gl.msaaFramebuffer, false, true);
            if (IsES3() && GL().glBlitFramebuffer != nullptr)
                GL().glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            else if (GL().glResolveMultisampleFramebufferAPPLE != nullptr)
                GL().glResolveMultisampleFramebufferAPPLE();
        }

        // The frame reaches the video target's pixel buffer.
        if (gl.videoTexture != nullptr && gl.targetFramebuffer != 0)
            ReadBackCVTextureCacheTexture(gl.videoTexture, gl.targetFramebuffer);

        // 2. A requested screenshot, from the resolved frame.
        if (surface.screenshotSource != 0 && engineContext && OmbraIsScreenshotPending())
        {
            if (gl.resolvedTargetBuffer != nullptr)
                OmbraCaptureScreenshot(gl.resolvedTargetBuffer, surface.systemDepthBuffer);
            else if (gl.msaaFramebuffer != 0 && gl.targetFramebuffer == 0)
                OmbraCaptureScreenshot(surface.systemColorBuffer, surface.systemDepthBuffer);
            else
                OmbraCaptureScreenshot(surface.engineColorBuffer, surface.engineDepthBuffer);
        }

        // 4. The target is drawn onto the screen, scaled, with the engine's
        // context (its blit program and framebuffer cache).
        if (gl.targetTexture != 0 && engineContext)
        {
            AssertMsg(surface.systemColorBuffer != nullptr && surface.systemDepthBuffer != nullptr,
                      "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            if (surface.systemColorBuffer != nullptr && surface.systemDepthBuffer != nullptr)
            {
                OmbraBlitToBackBuffer(gl.resolvedTargetBuffer != nullptr ? gl.resolvedTargetBuffer
                                                                         : surface.engineColorBuffer,
                                      surface.systemColorBuffer, surface.systemDepthBuffer);
                // The next frame starts on the back buffer again.
                OmbraSetRenderTargetSurfaces(surface.engineColorBuffer, surface.engineDepthBuffer);
            }
        }
    }

    // 5. What the next frame does not need: the multisampled contents, the
    // target's, and the screen's depth and stencil.
    static void DiscardAfterPresent(OmbraDisplaySurfaceBase& surface, OmbraDisplaySurfaceGLES& gl)
    {
        if (!IsDiscardSupportedGLES())
            return;
        if (gl.msaaFramebuffer != 0)
        {
            BindFramebufferAt(1, gl.msaaFramebuffer);
            Discard(GL_READ_FRAMEBUFFER, gl.msaaFramebuffer, true, true);
        }
        if (gl.targetFramebuffer != 0)
        {
            BindFramebufferAt(0, gl.targetFramebuffer);
            Discard(GL_DRAW_FRAMEBUFFER, gl.targetFramebuffer, true, true);
        }
        BindFramebufferAt(0, gl.systemFramebuffer);
        Discard(GL_DRAW_FRAMEBUFFER, gl.systemFramebuffer, false, true);
    }
};

GLESSurfaceRoutines s_GLESRoutines;
}  // namespace

OmbraDisplaySurfaceGLES& GetDisplaySurfaceGLES(OmbraDisplaySurfaceBase& surface)
{
    auto* gl = dynamic_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
    if (gl == nullptr)
    {
        surface.native = std::make_unique<OmbraDisplaySurfaceGLES>();
        gl = static_cast<OmbraDisplaySurfaceGLES*>(surface.native.get());
    }
    return *gl;
}

DisplaySurfaceRoutines& GetDisplaySurfaceRoutinesGLES()
{
    return s_GLESRoutines;
}
