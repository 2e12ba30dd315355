#pragma once
// GLContext: an OpenGL ES context of the host, made through EGL (the SDL
// back end asks SDL for an EGL context on its window; the headless back end
// makes a surfaceless one on Mesa). All contexts of the process share their
// objects with the first one made.
//
// Contract:
// - Create(level) asks for OpenGL ES `level` (2 or 3); null when the
//   platform cannot make one (no EGL, no such level).
// - MakeCurrent binds the context to the calling thread (with the main
//   window as its surface where there is one); one context is current per
//   thread. Destroying the current context clears it.
// - PresentWindow shows what was drawn into the main window's default
//   framebuffer (a buffer swap); headless there is no window and nothing
//   to show (true).
// - GetProcAddress resolves an entry point for the current API.
// - GetWindowFramebuffer names the framebuffer of the current context that
//   stands for the main window, width x height pixels: 0 (the window's own)
//   where a window shows the frames; headless, where contexts have no
//   surface, a framebuffer object (RGBA8 colour, depth24/stencil8) made on
//   first use and made anew when the size changes; 0 when no context is
//   current or the object cannot be made. ReleaseWindowFramebuffer deletes
//   that object (its context must be current).
// - GLContextScope makes a context current for a scope and the one that was
//   current before (or none) current again at its end; a null context, or
//   the one already current, changes nothing.

#include <cstdint>
#include <memory>

namespace host
{

class GLContextImpl;

class GLContext
{
public:
    static std::unique_ptr<GLContext> Create(int apiLevel);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    int GetApiLevel() const { return m_ApiLevel; }
    bool MakeCurrent();
    static void ClearCurrent();
    static GLContext* GetCurrent();

    static bool PresentWindow();
    static void* GetProcAddress(const char* name);

    static std::uint32_t GetWindowFramebuffer(int width, int height);
    static void ReleaseWindowFramebuffer();

    GLContext(std::unique_ptr<GLContextImpl> impl, int apiLevel);

private:
    std::unique_ptr<GLContextImpl> m_Impl;
    int m_ApiLevel;
};

class GLContextScope
{
public:
    explicit GLContextScope(GLContext* context) : m_Previous(GLContext::GetCurrent())
    {
        if (context != nullptr && context != m_Previous)
            m_Switched = context->MakeCurrent();
    }
    ~GLContextScope()
    {
        if (!m_Switched)
            return;
        if (m_Previous != nullptr)
            m_Previous->MakeCurrent();
        else
            GLContext::ClearCurrent();
    }
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

private:
    GLContext* m_Previous;
    bool m_Switched = false;
};

}  // namespace host
