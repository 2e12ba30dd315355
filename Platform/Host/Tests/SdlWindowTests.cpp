// The SDL back end in a real window (run under Xvfb by the Host.SdlWindow
// test; skipped without a display): a window with an OpenGL ES 3 context
// through EGL, cleared and presented at every display-link callback.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdlib>

#include "Platform/Host/Application.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"

using namespace host;

namespace sdl_window_tests
{
class PresentingDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const Value&) override
    {
        headless = Application::Shared().IsHeadless();
        window = std::make_shared<Window>(Screen::Main()->GetBounds());
        window->MakeKeyAndVisible();
        context = GLContext::Create(3);
        if (context == nullptr || !context->MakeCurrent())
            return false;
        version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        link = DisplayLink::Create([this](DisplayLink&) {
            glClearColor(0.0f, 0.0f, frames % 2 ? 1.0f : 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            presented += GLContext::PresentWindow() ? 1 : 0;
            ++frames;
        });
        link->AddToRunLoop();
        return true;
    }
    void WillTerminate() override
    {
        link->Invalidate();
        context.reset();
        window.reset();
    }

    bool headless = true;
    std::string version;
    int frames = 0;
    int presented = 0;
    std::shared_ptr<Window> window;
    std::unique_ptr<GLContext> context;
    std::shared_ptr<DisplayLink> link;
};
}  // namespace sdl_window_tests
using namespace sdl_window_tests;

TEST(HostSdlWindow, OpensAWindowWithAnOpenGLESContextAndPresentsSixtyFrames)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display (the Host.SdlWindow test runs this under xvfb-run)";
    PresentingDelegate delegate;
    const char* argv[] = {"host-test", "--frames", "60"};
    EXPECT_EQ(ApplicationMain(3, argv, delegate), 0);
    EXPECT_FALSE(delegate.headless) << "the SDL back end ran";
    EXPECT_EQ(delegate.version.rfind("OpenGL ES 3", 0), 0u) << delegate.version;
    EXPECT_EQ(delegate.frames, 60);
    EXPECT_EQ(delegate.presented, 60);
}
