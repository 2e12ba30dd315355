/*
 * Makes OpenGL ES contexts that are current without a surface, all from one EGL display opened on
 * demand. CreateContext and ClearCurrent hold the same mutex, while OpenDisplay takes no lock and
 * relies on its caller holding it. The first context made stays in m_FirstContext as the share
 * parent of later ones, so its wrapper never destroys it.
 */
#include "Platform/Host/Backend/EglSurfaceless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Platform/Host/Log.h"

namespace host
{
namespace
{
class SurfacelessContext final : public GLContextImpl
{
public:
    SurfacelessContext(EGLDisplay display, EGLContext context, bool shared)
        : m_Display(display), m_Context(context), m_Shared(shared)
    {
    }
    ~SurfacelessContext() override
    {
        // EGL puts off destroying a context while it is current, so it is released first. The
        // check covers the calling thread alone.
        if (eglGetCurrentContext() == m_Context)
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // The first context of the process stays: later contexts share with it.
        if (!m_Shared)
            eglDestroyContext(m_Display, m_Context);
    }
    bool MakeCurrent() override { return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context); }

private:
    EGLDisplay m_Display;
    EGLContext m_Context;
    bool m_Shared;
};
}  // namespace

EglSurfaceless& EglSurfaceless::Shared()
{
    static EglSurfaceless instance;
    return instance;
}

bool EglSurfaceless::OpenDisplay()
{
    // A failed attempt is remembered too: m_Display is set only after eglInitialize succeeds, so
    // later calls return false without trying again.
    if (m_Tried)
        return m_Display != nullptr;
    m_Tried = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return false;
    m_Display = display;
    return true;
}

std::unique_ptr<GLContextImpl> EglSurfaceless::CreateContext(int apiLevel)
{
    std::lock_guard lock(m_Mutex);
    EGLContext context = EGL_NO_CONTEXT;
    if (OpenDisplay() && eglBindAPI(EGL_OPENGL_ES_API))
    {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, apiLevel, EGL_NONE};
        EGLContext share = m_FirstContext != nullptr ? m_FirstContext : EGL_NO_CONTEXT;
        // No surface will ever have to match this context, so it is made without a config.
        context = eglCreateContext(m_Display, EGL_NO_CONFIG_KHR, share, attributes);
    }
    if (context == EGL_NO_CONTEXT)
    {
        if (!m_Reported)
            Log("host: no OpenGL ES %d context without a display (EGL error 0x%x)", apiLevel, eglGetError());
        m_Reported = true;
        return nullptr;
    }
    // The first success counts, not the first request: if level 3 fails and level 2 then succeeds,
    // the level 2 context becomes the share parent.
    const bool first = m_FirstContext == nullptr;
    if (first)
        m_FirstContext = context;
    return std::make_unique<SurfacelessContext>(m_Display, context, first);
}

void EglSurfaceless::ClearCurrent()
{
    std::lock_guard lock(m_Mutex);
    if (m_Display != nullptr)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void* EglSurfaceless::GetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace host
