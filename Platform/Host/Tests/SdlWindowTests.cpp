// The SDL back end in a real window (run under Xvfb by the Host.SdlWindow
// test; skipped without a display): a window with an OpenGL ES 3 context
// through EGL, cleared and presented at every display-link callback; and
// what the X server does to the window (focus moved away and back, the
// window unmapped and mapped, the window manager's close request) reaching
// the delegate as the application's life cycle.

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include <GLES3/gl3.h>
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/View.h"

using namespace host;

namespace sdl_window_tests
{
// Only on the test's own X server (the ctest entry starts one and says so):
// on a desktop's display another client's focus and windows get in the way.
bool OnOwnDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* own = std::getenv("OMBRA_TEST_OWN_DISPLAY");
    return display != nullptr && *display != '\0' && own != nullptr && std::string(own) == "1";
}

// Whether SDL lets the screen saver come, from the SDL library the back end
// loaded; -1 when it is not loaded.
int ScreenSaverAllowed()
{
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl == nullptr)
        return -1;
    using IsEnabled = int (*)();
    const auto isEnabled = reinterpret_cast<IsEnabled>(dlsym(sdl, "SDL_IsScreenSaverEnabled"));
    const int allowed = isEnabled != nullptr ? isEnabled() : -1;
    dlclose(sdl);
    return allowed;
}

class PresentingDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const Value&) override
    {
        headless = Application::Shared().IsHeadless();
        // The idle timer decides whether the screen saver may come.
        screenSaver.push_back(ScreenSaverAllowed());
        Application::Shared().SetIdleTimerDisabled(true);
        screenSaver.push_back(ScreenSaverAllowed());
        Application::Shared().SetIdleTimerDisabled(false);
        screenSaver.push_back(ScreenSaverAllowed());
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
    std::vector<int> screenSaver;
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
    if (!OnOwnDisplay())
        GTEST_SKIP() << "no X display (the Host.SdlWindow test runs this under xvfb-run)";
    PresentingDelegate delegate;
    const char* argv[] = {"host-test", "--frames", "60"};
    EXPECT_EQ(ApplicationMain(3, argv, delegate), 0);
    EXPECT_FALSE(delegate.headless) << "the SDL back end ran";
    EXPECT_EQ(delegate.version.rfind("OpenGL ES 3", 0), 0u) << delegate.version;
    EXPECT_EQ(delegate.frames, 60);
    EXPECT_EQ(delegate.presented, 60);
    EXPECT_EQ(delegate.screenSaver, (std::vector<int>{1, 0, 1})) << "allowed, kept away while disabled, allowed";
}

namespace sdl_window_tests
{
// A window that records what a host script does to it: the display link's
// times, the frames at which the screenshots were asked for, the focus.
// Its second frame takes 50 ms.
class ScriptedWindowDelegate : public ApplicationDelegate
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
        link = DisplayLink::Create([this](DisplayLink& fired) {
            times.push_back(fired.GetTimestamp());
            if (times.size() == 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            glClear(GL_COLOR_BUFFER_BIT);
            GLContext::PresentWindow();
        });
        link->AddToRunLoop();
        return true;
    }
    void WillResignActive() override { resignedAtFrame = int(times.size()); }
    void DidRequestScreenshot(const std::string& path) override { screenshots.emplace_back(path, int(times.size())); }
    void WillTerminate() override
    {
        link->Invalidate();
        context.reset();
        window.reset();
    }

    bool headless = true;
    std::vector<double> times;
    std::vector<std::pair<std::string, int>> screenshots;
    int resignedAtFrame = -1;
    std::shared_ptr<Window> window;
    std::unique_ptr<GLContext> context;
    std::shared_ptr<DisplayLink> link;
};

// The few Xlib calls the test makes, from the X library SDL itself loads
// (declared here: Xlib's header would clash with the host's names in the
// batched test sources).
using XWindow = unsigned long;
using XAtom = unsigned long;
struct XDisplay;
// XClientMessageEvent, padded to the size of XEvent.
union XClientEvent {
    struct
    {
        int type;
        unsigned long serial;
        int sendEvent;
        XDisplay* display;
        XWindow window;
        XAtom messageType;
        int format;
        long data[5];
    } message;
    long pad[24];
};
constexpr int kClientMessage = 33;
constexpr int kRevertToParent = 2;

class XClient
{
public:
    XClient()
    {
        m_Library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (m_Library == nullptr)
            return;
        Load(m_Open, "XOpenDisplay");
        Load(m_Close, "XCloseDisplay");
        Load(m_Root, "XDefaultRootWindow");
        Load(m_QueryTree, "XQueryTree");
        Load(m_FetchName, "XFetchName");
        Load(m_Free, "XFree");
        Load(m_CreateSimpleWindow, "XCreateSimpleWindow");
        Load(m_MapWindow, "XMapWindow");
        Load(m_UnmapWindow, "XUnmapWindow");
        Load(m_SetInputFocus, "XSetInputFocus");
        Load(m_InternAtom, "XInternAtom");
        Load(m_SendEvent, "XSendEvent");
        Load(m_Sync, "XSync");
        Load(m_SetErrorHandler, "XSetErrorHandler");
        if (m_Open == nullptr || m_Sync == nullptr || m_SetErrorHandler == nullptr)
            return;
        m_Display = m_Open(nullptr);
        // A request the server refuses fails the step, never the test process.
        m_SetErrorHandler([](XDisplay*, void*) { return 0; });
    }
    ~XClient()
    {
        if (m_Display != nullptr)
            m_Close(m_Display);
        if (m_Library != nullptr)
            dlclose(m_Library);
    }
    bool IsOpen() const { return m_Display != nullptr; }

    // The first named top-level window: the application's (nothing else runs
    // on the test's X server).
    XWindow FindNamedWindow() const
    {
        XWindow root = m_Root(m_Display), parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (m_QueryTree(m_Display, root, &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            if (m_FetchName(m_Display, children[i], &name) != 0 && name != nullptr)
            {
                found = children[i];
                m_Free(name);
            }
        }
        if (children != nullptr)
            m_Free(children);
        return found;
    }
    // The focus goes to a window of the test's own.
    void FocusElsewhere()
    {
        if (m_Other == 0)
        {
            m_Other = m_CreateSimpleWindow(m_Display, m_Root(m_Display), 0, 0, 8, 8, 0, 0, 0);
            m_MapWindow(m_Display, m_Other);
            m_Sync(m_Display, 0);
        }
        Focus(m_Other);
    }
    void Focus(XWindow window)
    {
        m_SetInputFocus(m_Display, window, kRevertToParent, 0);
        m_Sync(m_Display, 0);
    }
    void Unmap(XWindow window)
    {
        m_UnmapWindow(m_Display, window);
        m_Sync(m_Display, 0);
    }
    void Map(XWindow window)
    {
        m_MapWindow(m_Display, window);
        m_Sync(m_Display, 0);
    }
    // What a window manager sends when the user closes the window.
    void RequestClose(XWindow window)
    {
        XClientEvent event = {};
        event.message.type = kClientMessage;
        event.message.window = window;
        event.message.messageType = m_InternAtom(m_Display, "WM_PROTOCOLS", 0);
        event.message.format = 32;
        event.message.data[0] = long(m_InternAtom(m_Display, "WM_DELETE_WINDOW", 0));
        m_SendEvent(m_Display, window, 0, 0, &event);
        m_Sync(m_Display, 0);
    }

private:
    template <class Function>
    void Load(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(m_Library, name));
    }

    void* m_Library = nullptr;
    XDisplay* m_Display = nullptr;
    XWindow m_Other = 0;
    XDisplay* (*m_Open)(const char*) = nullptr;
    int (*m_Close)(XDisplay*) = nullptr;
    XWindow (*m_Root)(XDisplay*) = nullptr;
    int (*m_QueryTree)(XDisplay*, XWindow, XWindow*, XWindow*, XWindow**, unsigned*) = nullptr;
    int (*m_FetchName)(XDisplay*, XWindow, char**) = nullptr;
    int (*m_Free)(void*) = nullptr;
    XWindow (*m_CreateSimpleWindow)(XDisplay*, XWindow, int, int, unsigned, unsigned, unsigned, unsigned long,
                                    unsigned long) = nullptr;
    int (*m_MapWindow)(XDisplay*, XWindow) = nullptr;
    int (*m_UnmapWindow)(XDisplay*, XWindow) = nullptr;
    int (*m_SetInputFocus)(XDisplay*, XWindow, int, unsigned long) = nullptr;
    XAtom (*m_InternAtom)(XDisplay*, const char*, int) = nullptr;
    int (*m_SendEvent)(XDisplay*, XWindow, int, long, XClientEvent*) = nullptr;
    int (*m_Sync)(XDisplay*, int) = nullptr;
    using ErrorHandler = int (*)(XDisplay*, void*);
    ErrorHandler (*m_SetErrorHandler)(ErrorHandler) = nullptr;
};

// Records the life cycle; each step acts on the window once the delegate has
// heard the previous step's effect (never after a fixed time).
class LifeCycleDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const Value&) override
    {
        headless = Application::Shared().IsHeadless();
        return true;
    }
    void DidBecomeActive() override { Record("active"); }
    void WillResignActive() override { Record("resign"); }
    void DidEnterBackground() override { Record("background"); }
    void WillEnterForeground() override { Record("foreground"); }
    void WillTerminate() override { Record("terminate"); }

    bool headless = true;
    std::vector<std::string> calls;
    // Step n runs after the call that completes `after[n]` calls in all.
    std::vector<std::pair<size_t, std::function<void()>>> steps;

private:
    void Record(const char* call)
    {
        calls.push_back(call);
        for (auto& [after, step] : steps)
            if (after == calls.size() && step)
                RunLoop::Main().DispatchAsync(std::exchange(step, nullptr));
    }
};
}  // namespace sdl_window_tests

// The window plays a host script as the headless back end does: its events
// at their refreshes, on a clock that moves a 60th of a second a refresh
// however long a frame takes, so a scripted run in a window is the run it is
// without one.
TEST(HostSdlWindow, AScriptPlaysOnAVirtualClockAndAsksForItsScreenshots)
{
    if (!OnOwnDisplay())
        GTEST_SKIP() << "no X display (the Host.SdlWindow test runs this under xvfb-run)";
    host_test::TemporaryFolder folder;
    const std::string script = folder.Write("script.txt", "4 screenshot shots/four.png\n"
                                                          "6 resign\n"
                                                          "6 screenshot six.png\n"
                                                          "9 quit\n");
    ScriptedWindowDelegate delegate;
    const char* argv[] = {"host-test", "--frames", "100", "--script", script.c_str()};
    EXPECT_EQ(ApplicationMain(5, argv, delegate), 0);
    EXPECT_FALSE(delegate.headless) << "the SDL back end ran";
    ASSERT_GE(delegate.times.size(), 7u) << "the quit at refresh 9 ends the run";
    EXPECT_LE(delegate.times.size(), 9u);
    for (size_t i = 1; i < delegate.times.size(); ++i)
        EXPECT_NEAR(delegate.times[i] - delegate.times[i - 1], 1.0 / 60.0, 1e-9) << "frame " << i;
    // Each screenshot is asked for before the frame of its refresh draws.
    using Shot = std::pair<std::string, int>;
    EXPECT_EQ(delegate.screenshots, (std::vector<Shot>{{"shots/four.png", 3}, {"six.png", 5}}));
    EXPECT_EQ(delegate.resignedAtFrame, 5);
}

TEST(HostSdlWindow, FocusMinimisingAndClosingTheWindowBecomeTheLifeCycle)
{
    if (!OnOwnDisplay())
        GTEST_SKIP() << "no X display (the Host.SdlWindow test runs this under xvfb-run)";
    XClient x;
    ASSERT_TRUE(x.IsOpen());
    LifeCycleDelegate delegate;
    XWindow window = 0;
    delegate.steps = {
        {1,
         [&] {
             window = x.FindNamedWindow();
             x.FocusElsewhere();
         }},
        {2, [&] { x.Focus(window); }},
        {3, [&] { x.Unmap(window); }},
        {5, [&] { x.Map(window); }},
        {7, [&] { x.RequestClose(window); }},
    };
    // The frame limit only ends a run whose steps stalled (50 seconds).
    const char* argv[] = {"host-test", "--frames", "3000"};
    EXPECT_EQ(ApplicationMain(3, argv, delegate), 0);
    EXPECT_FALSE(delegate.headless) << "the SDL back end ran";
    EXPECT_NE(window, XWindow(0));
    EXPECT_LT(Application::Shared().GetFrameCount(), 3000) << "the close request ended the run";
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"active", "resign", "active", "resign", "background",
                                                        "foreground", "active", "resign", "background", "terminate"}));
}
