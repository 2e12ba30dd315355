#pragma once
// OpenGL ES contexts through EGL on Mesa without any display or surface
// (EGL_PLATFORM_SURFACELESS_MESA). Internal to Platform/Host: the headless
// back end's contexts, and the contexts of code that asks for one while no
// application runs (tools, tests).
//
// The EGL display is opened on first use and kept for the process (Mesa's
// drivers are not unloaded: tearing them down and up again costs more than
// it saves and leaves sanitizer noise). Every context shares its objects
// with the first one made.

#include <memory>
#include <mutex>

#include "Platform/Host/Backend/Backend.h"

namespace host
{

class EglSurfaceless
{
public:
    static EglSurfaceless& Shared();
    // Null (with one log line per process) when EGL offers no such context.
    std::unique_ptr<GLContextImpl> CreateContext(int apiLevel);
    void ClearCurrent();
    static void* GetProcAddress(const char* name);

private:
    bool OpenDisplay();

    std::mutex m_Mutex;
    void* m_Display = nullptr;
    void* m_FirstContext = nullptr;
    bool m_Tried = false;
    bool m_Reported = false;
};

}  // namespace host
