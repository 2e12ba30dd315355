/*
 * Provides tests with a real GLES context that needs no window: the shell opens Mesa's surfaceless
 * EGL display, creates a context on request and offers an off-screen framebuffer as the back
 * buffer. The fixture builds the shell first, because creating the device asks it for a context,
 * and destroys the two in the opposite order. The shell sits in a global hook slot for its whole
 * life and then puts the former hooks back. Where no such display exists, the tests are skipped.
 */
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
// The extension header needs the core declarations above it.
#include <GLES2/gl2ext.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"

namespace headless_gles
{
namespace
{
EGLDisplay OpenSurfacelessDisplay()
{
    // Client extensions are queried without a display. An EGL that does not support such queries
    // returns null here, which counts as unavailable.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr || std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr)
        return EGL_NO_DISPLAY;
    // An extension function, so its address has to be fetched at run time and may be null.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}
#if defined(OMBRA_GLES_DEBUG_CALLBACK)
// With OMBRA_GLES_DEBUG_CALLBACK, every GL error the driver reports fails the
// test that caused it (GL_KHR_debug, synchronous output).
void GL_APIENTRY OnGLDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                  const GLchar* message, const void* userParam)
{
    // Other message types, such as performance hints, are ignored. The length is clamped first,
    // because a negative one would become a huge size_t.
    if (type == GL_DEBUG_TYPE_ERROR_KHR)
        ADD_FAILURE() << "GL error reported by the driver: " << std::string(message, std::size_t(std::max(length, 0)));
}

#endif

void InstallDebugCallback()
{
#if defined(OMBRA_GLES_DEBUG_CALLBACK)
    // Needs a current context, so this runs only after eglMakeCurrent. Without the extension the
    // tests still run, but driver errors are not turned into failures.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || std::strstr(extensions, "GL_KHR_debug") == nullptr)
        return;
    auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKKHRPROC>(eglGetProcAddress("glDebugMessageCallbackKHR"));
    if (callback == nullptr)
        return;
    glEnable(GL_DEBUG_OUTPUT_KHR);
    // Makes the callback run inside the offending GL call and on its thread, so the failure lands
    // in the test that is running.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
    callback(&OnGLDebugMessage, nullptr);
#endif
}
}  // namespace

HeadlessShell::HeadlessShell(int width, int height) : m_Width(width), m_Height(height)
{
    EGLDisplay display = OpenSurfacelessDisplay();
    // m_Display is set only if the display opens and the ES API can be bound; CreateContext fails
    // without it.
    if (display != EGL_NO_DISPLAY && eglBindAPI(EGL_OPENGL_ES_API))
        m_Display = display;
    // Installed even without a display, so the destructor can restore the former hooks in every
    // case.
    m_Previous = g_GLESShellHooks.Set(this);
}

HeadlessShell::~HeadlessShell()
{
    // Does nothing if the context has already been released.
    ReleaseContext();
    g_GLESShellHooks.Set(m_Previous);
}

// May be called repeatedly: an existing context is made current again and the framebuffer is built
// just once. A later call with another version updates m_RequestedApi but keeps the old context.
bool HeadlessShell::CreateContext(int apiVersion)
{
    m_RequestedApi = apiVersion;
    if (m_Display == nullptr)
        return false;
    if (m_Context == nullptr)
    {
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Without a matching config, creation goes on with a null one, which works only where EGL
        // supports contexts without a config; otherwise eglCreateContext fails and so does this
        // method.
        if (!eglChooseConfig(m_Display, configAttributes, &config, 1, &count) || count == 0)
            config = nullptr;
#if defined(OMBRA_GLES_DEBUG_CALLBACK)
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, apiVersion == 2 ? 2 : 3,
                                            EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE, EGL_NONE};
#else
        // 2 asks for an ES 2 context, and every other value for ES 3.
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, apiVersion == 2 ? 2 : 3, EGL_NONE};
#endif
        EGLContext context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT)
            return false;
        // Stored before it is made current, so ReleaseContext can still destroy it if that step
        // fails.
        m_Context = context;
        if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
            return false;
        InstallDebugCallback();
    }
    // This is the step that reactivates a context kept from an earlier call. No surface is
    // attached, so drawing needs the framebuffer built below.
    if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
        return false;
    if (m_Framebuffer == 0)
    {
        GLint previousRenderbuffer = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
        glGenRenderbuffers(1, &m_Color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_Width, m_Height);
        glGenRenderbuffers(1, &m_DepthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
        // One packed buffer serves as both depth and stencil, so it is attached twice below.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_Width, m_Height);
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
        // Framebuffer 0 is left bound; users get the real target's name from GetBackBuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

void HeadlessShell::MakeMainContextCurrent()
{
    if (m_Context != nullptr)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
}

void HeadlessShell::ClearCurrentContext()
{
    if (m_Display != nullptr)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The owning context must be current, since the names mean nothing in another one.
void HeadlessShell::DestroyTarget()
{
    if (m_Framebuffer != 0)
        glDeleteFramebuffers(1, &m_Framebuffer);
    if (m_Color != 0)
        glDeleteRenderbuffers(1, &m_Color);
    if (m_DepthStencil != 0)
        glDeleteRenderbuffers(1, &m_DepthStencil);
    // Zeroed names make a second call harmless and let CreateContext build a new target in the
    // next context.
    m_Framebuffer = m_Color = m_DepthStencil = 0;
}

void HeadlessShell::ReleaseContext()
{
    if (m_Context == nullptr)
        return;
    MakeMainContextCurrent();
    DestroyTarget();
    // EGL only marks a context for deletion while it is current, so it is unbound before being
    // destroyed.
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_Display, m_Context);
    m_Context = nullptr;
}

GLESBackBufferInfo HeadlessShell::GetBackBuffer()
{
    GLESBackBufferInfo info;
    info.framebuffer = m_Framebuffer;
    info.width = m_Width;
    info.height = m_Height;
    return info;
}

void HeadlessShell::PresentFrame()
{
    // There is no surface to swap, so a present is only counted.
    ++m_Presents;
}

void HeadlessDeviceTest::SetUp()
{
    // Has to be set before the shell opens its display. The final 0 lets a value already in the
    // environment win.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    shell = std::make_unique<HeadlessShell>(m_Width, m_Height);
    // Skipping here leaves SetUp early, but TearDown still runs, with no device and no texture
    // map; hence its HasTextureIdMap check.
    if (!shell->IsAvailable())
        GTEST_SKIP() << "no surfaceless EGL on this machine";
    ResetGraphicsCaps();
    CreateTextureIdMap();
    device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
    ASSERT_NE(device, nullptr);
}

void HeadlessDeviceTest::TearDown()
{
    // The device goes before the shell, which owns the context and the hooks it was created with.
    device.reset();
    shell.reset();
    if (HasTextureIdMap())
        DestroyTextureIdMap();
    ResetGraphicsCaps();
}

// Runs a whole frame of its own, so it must not be called between BeginFrame and EndFrame. A width
// or height of zero or less means the back buffer's size.
void HeadlessDeviceTest::DrawOffscreen(const ColorRGBAf& background, const std::function<void()>& draw, Image& result,
                                       int width, int height, int depthFormat, TextureID depthTexture)
{
    width = width > 0 ? width : m_Width;
    height = height > 0 ? height : m_Height;
    constexpr TextureID kOffscreenTexture = 990;
    RenderSurfaceHandle color = device->CreateRenderColorSurface(kOffscreenTexture, width, height, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(depthTexture, width, height, 1, 1, 2, depthFormat, 0);
    // The depth format comes from the caller, so a surface that could not be made shows up here
    // and not just as wrong pixels.
    EXPECT_EQ(depth.object->flags & (int(kSurfaceCreateFailed) | int(kSurfaceFlagNoGpuObject)), 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device->BeginFrame();
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt{0, 0, width, height});
    device->Clear(1 | 2, background, 1.0f, 0);
    draw();
    result.ReformatImage(width, height, kTexFormatRGBA32);
    // Has to happen while the off-screen surfaces are still the render targets, since the read
    // takes the current one.
    EXPECT_TRUE(device->ReadbackImage(0, 0, width, height, &result));
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = device->GetBackBufferColorSurface().object;
    backBuffer.depth = device->GetBackBufferDepthSurface().object;
    backBuffer.colorCount = 1;
    // Puts the back buffer in place first, so the two surfaces are no longer render targets when
    // they are destroyed.
    device->SetRenderTargets(backBuffer);
    device->EndFrame();
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}
}  // namespace headless_gles
