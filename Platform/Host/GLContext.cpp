#include "Platform/Host/GLContext.h"

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Backend/EglSurfaceless.h"

namespace host
{
namespace
{
thread_local GLContext* t_Current = nullptr;
Backend* g_ActiveBackend = nullptr;
}  // namespace

Backend* GetActiveBackend()
{
    return g_ActiveBackend;
}

void SetActiveBackend(Backend* backend)
{
    g_ActiveBackend = backend;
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
    std::unique_ptr<GLContextImpl> impl = g_ActiveBackend != nullptr ? g_ActiveBackend->CreateContext(apiLevel)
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
    if (g_ActiveBackend != nullptr)
        g_ActiveBackend->ClearCurrentContext();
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
    return g_ActiveBackend != nullptr ? g_ActiveBackend->Present() : true;
}

void* GLContext::GetProcAddress(const char* name)
{
    return g_ActiveBackend != nullptr ? g_ActiveBackend->GetProcAddress(name) : EglSurfaceless::GetProcAddress(name);
}

}  // namespace host
