#include "Platform/Host/GLContext.h"

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Backend/EglSurfaceless.h"
#include "Platform/Host/Log.h"

#include <GLES3/gl3.h>

namespace host
{
namespace
{
thread_local GLContext* t_Current = nullptr;
Backend* s_ActiveBackend = nullptr;

// The headless stand-in for the window's framebuffer.
struct OffscreenTarget
{
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depthStencil = 0;
    int width = 0;
    int height = 0;
};
OffscreenTarget s_Offscreen;

void DeleteOffscreenTarget()
{
    if (s_Offscreen.framebuffer != 0)
        glDeleteFramebuffers(1, &s_Offscreen.framebuffer);
    const GLuint renderbuffers[] = {s_Offscreen.color, s_Offscreen.depthStencil};
    for (GLuint renderbuffer : renderbuffers)
        if (renderbuffer != 0)
            glDeleteRenderbuffers(1, &renderbuffer);
    s_Offscreen = OffscreenTarget();
}

bool MakeOffscreenTarget(int width, int height)
{
    GLint previousRenderbuffer = 0, previousFramebuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGenRenderbuffers(1, &s_Offscreen.color);
    glBindRenderbuffer(GL_RENDERBUFFER, s_Offscreen.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &s_Offscreen.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, s_Offscreen.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &s_Offscreen.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, s_Offscreen.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s_Offscreen.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s_Offscreen.depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s_Offscreen.depthStencil);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    s_Offscreen.width = width;
    s_Offscreen.height = height;
    if (!complete)
        DeleteOffscreenTarget();
    return complete;
}
}  // namespace

Backend* GetActiveBackend()
{
    return s_ActiveBackend;
}

void SetActiveBackend(Backend* backend)
{
    s_ActiveBackend = backend;
}

GLContext::GLContext(std::unique_ptr<GLContextImpl> impl, int apiLevel) : m_Impl(std::move(impl)), m_ApiLevel(apiLevel)
{
}

GLContext::~GLContext()
{
    if (t_Current == this)
        t_Current = nullptr;
}

std::unique_ptr<GLContext> GLContext::Create(int apiLevel)
{
    if (apiLevel != 2 && apiLevel != 3)
        return nullptr;
    // While no application runs (tools, tests) contexts are made without a display.
    GLContext* const previous = t_Current;
    std::unique_ptr<GLContextImpl> impl = s_ActiveBackend != nullptr ? s_ActiveBackend->CreateContext(apiLevel)
                                                                     : EglSurfaceless::Shared().CreateContext(apiLevel);
    // Making a context can make it current (SDL does): what was current
    // before stays current.
    if (previous != nullptr)
        previous->MakeCurrent();
    else
        GLContext::ClearCurrent();
    if (impl == nullptr)
        return nullptr;
    return std::make_unique<GLContext>(std::move(impl), apiLevel);
}

bool GLContext::MakeCurrent()
{
    if (!m_Impl->MakeCurrent())
        return false;
    t_Current = this;
    return true;
}

void GLContext::ClearCurrent()
{
    if (s_ActiveBackend != nullptr)
        s_ActiveBackend->ClearCurrentContext();
    else
        EglSurfaceless::Shared().ClearCurrent();
    t_Current = nullptr;
}

GLContext* GLContext::GetCurrent()
{
    return t_Current;
}

bool GLContext::PresentWindow()
{
    return s_ActiveBackend != nullptr ? s_ActiveBackend->Present() : true;
}

void* GLContext::GetProcAddress(const char* name)
{
    return s_ActiveBackend != nullptr ? s_ActiveBackend->GetProcAddress(name) : EglSurfaceless::GetProcAddress(name);
}

std::uint32_t GLContext::GetWindowFramebuffer(int width, int height)
{
    if (s_ActiveBackend != nullptr && s_ActiveBackend->HasWindow())
        return 0;
    if (t_Current == nullptr || width <= 0 || height <= 0)
        return 0;
    if (s_Offscreen.framebuffer != 0 && s_Offscreen.width == width && s_Offscreen.height == height)
        return s_Offscreen.framebuffer;
    DeleteOffscreenTarget();
    if (!MakeOffscreenTarget(width, height))
    {
        Log("host: no %dx%d offscreen framebuffer for the headless window", width, height);
        return 0;
    }
    return s_Offscreen.framebuffer;
}

void GLContext::ReleaseWindowFramebuffer()
{
    if (t_Current != nullptr)
        DeleteOffscreenTarget();
    else
        s_Offscreen = OffscreenTarget();
}

}  // namespace host
