// The SDL back end: the main screen is one resizable window with an OpenGL
// ES context through EGL; mouse and finger events become touches; focus,
// minimising, resizing and closing become the application's life cycle;
// refreshes follow a real 60 Hz clock. The window's own keys (Keyboard.h)
// toggle fullscreen or close it; other keys go to the key observer. With a
// host script (HeadlessScript.h) the window plays it as the headless back
// end does: its events at their refreshes, on a virtual clock that moves
// one 60th of a second per refresh (paced to real time only when the
// options ask for it), so that a scripted run in a window is the run it is
// without one; the window's own input still comes in between.

#include <cmath>
#include <cstdlib>
#include <string>

#include "Platform/Host/Application.h"
#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Backend/ScriptPlayer.h"
#include "Platform/Host/Backend/SdlInput.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Log.h"
#include "Platform/System/SdlLibrary.h"

namespace host
{
namespace
{
constexpr double kRefreshSeconds = 1.0 / 60.0;
constexpr int64_t kMouseFinger = -1;
// False once the window is gone: contexts that outlive it only forget.
bool s_WindowAlive = false;
// SDL's functions, loaded by the back end's start (nothing calls them before).
const SdlLibrary* s_Sdl = nullptr;

class SdlContext final : public GLContextImpl
{
public:
    SdlContext(SDL_Window* window, SDL_GLContext context, bool first)
        : m_Window(window), m_Context(context), m_First(first)
    {
    }
    ~SdlContext() override
    {
        if (!s_WindowAlive)
            return;
        if (s_Sdl->SDL_GL_GetCurrentContext() == m_Context)
            s_Sdl->SDL_GL_MakeCurrent(m_Window, nullptr);
        // The first context lives with the window: later ones share with it.
        if (!m_First)
            s_Sdl->SDL_GL_DeleteContext(m_Context);
    }
    bool MakeCurrent() override { return s_WindowAlive && s_Sdl->SDL_GL_MakeCurrent(m_Window, m_Context) == 0; }

private:
    SDL_Window* m_Window;
    SDL_GLContext m_Context;
    bool m_First;
};

// The display the environment names (Wayland's first), as a person reads it.
std::string NamedDisplay()
{
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return value;
    return std::string();
}

// SDL's video drivers for the displays the environment names. Left to
// itself, SDL goes on to a driver that shows nothing (its offscreen one)
// when the named display cannot be opened, and the run would go on in an
// invisible window nobody can close. Empty when SDL_VIDEODRIVER chooses (the
// user's own choice, or the tests' offscreen driver).
std::string NamedDisplayDrivers()
{
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0';
    };
    if (named("SDL_VIDEODRIVER"))
        return std::string();
    std::string drivers;
    if (named("WAYLAND_DISPLAY"))
        drivers = "wayland";
    if (named("DISPLAY"))
        drivers += drivers.empty() ? "x11" : ",x11";
    return drivers;
}

class SdlBackend final : public Backend
{
public:
    const char* GetName() const override { return "sdl"; }
    bool HasWindow() const override { return true; }

    bool Start(const Options& options, std::string& error) override
    {
        s_Sdl = LoadSdlLibrary(error);
        if (s_Sdl == nullptr)
            return false;
        // The host handles SIGINT and SIGTERM itself; EGL even on X11.
        s_Sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        s_Sdl->SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        s_Sdl->SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        s_Sdl->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        const std::string drivers = NamedDisplayDrivers();
        if (!drivers.empty())
            s_Sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if (s_Sdl->SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        {
            error = drivers.empty() ? std::string("the window could not be opened (") + s_Sdl->SDL_GetError() + ")"
                                    : "cannot open display '" + NamedDisplay() + "'";
            return false;
        }
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The engine draws its depth-tested, stencilled frames straight into
        // the window's framebuffer.
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        // SDL keeps the screen saver away from the start; the application's
        // idle timer decides instead.
        SetScreenSaverInhibited(Application::Shared().IsIdleTimerDisabled());
        m_PointScale = DisplayPointScale();
        // The game's name as the bundle gives it.
        std::string title = "Ombra";
        for (const char* key : {"CFBundleName", "CFBundleDisplayName"})
            if (const Value* name = Bundle::Main().GetInfo(key); name && !name->AsText().empty())
                title = name->AsText();
        m_Window = s_Sdl->SDL_CreateWindow(
            title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(options.screenSize.width * m_PointScale),
            int(options.screenSize.height * m_PointScale),
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (m_Window == nullptr)
        {
            error = std::string("the window could not be opened (") + s_Sdl->SDL_GetError() + ")";
            s_Sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        s_WindowAlive = true;
        m_Vsync = options.vsync;
        SetIcon(options.iconPath);
        StartSdlInput(*s_Sdl);
        m_Start = s_Sdl->SDL_GetPerformanceCounter();
        ReadSize();
        m_Paced = options.paceToRealTime;
        if (!options.scriptPath.empty() && !m_Script.Load(options.scriptPath, error))
        {
            Stop();
            return false;
        }
        return true;
    }

    void Stop() override
    {
        m_Script.Stop();
        StopSdlInput();
        s_WindowAlive = false;
        if (m_FirstContext != nullptr)
            s_Sdl->SDL_GL_DeleteContext(m_FirstContext);
        m_FirstContext = nullptr;
        if (m_Window != nullptr)
            s_Sdl->SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        s_Sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    Size GetScreenSize() const override { return m_Size; }
    double GetScreenScale() const override { return m_Scale; }

    double Now() const override { return m_Script.IsLoaded() ? double(m_Refresh) * kRefreshSeconds : RealNow(); }
    bool HasVirtualClock() const override { return m_Script.IsLoaded(); }

    void WaitForRefresh(EventSink& sink) override
    {
        if (!m_Script.IsLoaded() || m_Paced)
            WaitForRealRefresh(sink);
        if (m_Script.IsLoaded())
        {
            ++m_Refresh;
            PumpInput(sink);
            m_Script.DeliverDue(m_Refresh, sink,
                                [this](Size points, double, EventSink&) { SetWindowMode(points, false); });
        }
        PumpInput(sink);
    }

    void PumpInput(EventSink& sink) override
    {
        SDL_Event event;
        while (s_Sdl->SDL_PollEvent(&event))
            Handle(event, sink);
        sink.OnEndOfInputBatch();
    }

    void ShowWindow() override { s_Sdl->SDL_ShowWindow(m_Window); }
    void SetTextInputActive(bool active) override { SetSdlTextInput(active); }

    void ShapeWindow(bool portrait) override
    {
        int width = 0, height = 0;  // window units: the swap keeps them
        s_Sdl->SDL_GetWindowSize(m_Window, &width, &height);
        if ((height > width) != portrait)
            s_Sdl->SDL_SetWindowSize(m_Window, height, width);
    }

    void SetScreenSaverInhibited(bool inhibited) override
    {
        if (inhibited)
            s_Sdl->SDL_DisableScreenSaver();
        else
            s_Sdl->SDL_EnableScreenSaver();
    }

    void SetWindowMode(Size points, bool fullScreen) override
    {
        const bool isFullScreen = (s_Sdl->SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (fullScreen != isFullScreen &&
            s_Sdl->SDL_SetWindowFullscreen(m_Window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            Log("host: fullscreen could not be %s: %s", fullScreen ? "entered" : "left", s_Sdl->SDL_GetError());
        if (!fullScreen && points.width > 0.0 && points.height > 0.0)
            s_Sdl->SDL_SetWindowSize(m_Window, int(points.width), int(points.height));
    }

    std::unique_ptr<GLContextImpl> CreateContext(int apiLevel) override
    {
        s_Sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, apiLevel);
        // Every context shares with the first one: it is current while the
        // next is made.
        if (m_FirstContext != nullptr)
            s_Sdl->SDL_GL_MakeCurrent(m_Window, m_FirstContext);
        SDL_GLContext context = s_Sdl->SDL_GL_CreateContext(m_Window);
        if (context == nullptr)
        {
            Log("host: no OpenGL ES %d context for the window: %s", apiLevel, s_Sdl->SDL_GetError());
            return nullptr;
        }
        if (m_FirstContext == nullptr)
        {
            m_FirstContext = context;
            // Presenting waits for the display's refresh unless the options
            // turned it off (an adaptive interval first where the driver has one).
            if (!m_Vsync)
                s_Sdl->SDL_GL_SetSwapInterval(0);
            else if (s_Sdl->SDL_GL_SetSwapInterval(-1) != 0)
                s_Sdl->SDL_GL_SetSwapInterval(1);
        }
        return std::make_unique<SdlContext>(m_Window, context, context == m_FirstContext);
    }
    void ClearCurrentContext() override { s_Sdl->SDL_GL_MakeCurrent(m_Window, nullptr); }

    bool Present() override
    {
        s_Sdl->SDL_GL_SwapWindow(m_Window);
        return true;
    }
    void* GetProcAddress(const char* name) override { return s_Sdl->SDL_GL_GetProcAddress(name); }

private:
    double RealNow() const
    {
        return double(s_Sdl->SDL_GetPerformanceCounter() - m_Start) / double(s_Sdl->SDL_GetPerformanceFrequency());
    }

    // Waits for the real clock's next refresh, handling the window's events
    // meanwhile.
    void WaitForRealRefresh(EventSink& sink)
    {
        double due = m_LastRefresh + kRefreshSeconds;
        // After a long frame the clock does not try to catch up.
        if (RealNow() > due + kRefreshSeconds)
            due = RealNow();
        for (double now = RealNow(); now < due; now = RealNow())
        {
            SDL_Event event;
            const int waitMs = std::max(1, int(std::ceil((due - now) * 1000.0)));
            if (s_Sdl->SDL_WaitEventTimeout(&event, waitMs))
                Handle(event, sink);
            PumpInput(sink);
        }
        m_LastRefresh = due;
    }

    void SetIcon(const std::string& path)
    {
        if (path.empty())
            return;
        SDL_Surface* icon = s_Sdl->SDL_LoadBMP_RW(s_Sdl->SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (icon == nullptr)
        {
            Log("host: no window icon (%s: %s)", path.c_str(), s_Sdl->SDL_GetError());
            return;
        }
        s_Sdl->SDL_SetWindowIcon(m_Window, icon);
        s_Sdl->SDL_FreeSurface(icon);
    }

    void ToggleFullscreen()
    {
        const bool fullscreen = (s_Sdl->SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (s_Sdl->SDL_SetWindowFullscreen(m_Window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            Log("host: fullscreen could not be %s: %s", fullscreen ? "left" : "entered", s_Sdl->SDL_GetError());
    }

    static KeyEvent KeyFromSdl(const SDL_KeyboardEvent& key)
    {
        KeyEvent event;
        event.down = key.type == SDL_KEYDOWN;
        event.repeat = key.repeat != 0;
        const Uint16 mod = key.keysym.mod;
        event.modifiers = ((mod & KMOD_SHIFT) ? kKeyModifierShift : 0u) |
                          ((mod & KMOD_CTRL) ? kKeyModifierControl : 0u) | ((mod & KMOD_ALT) ? kKeyModifierAlt : 0u) |
                          ((mod & KMOD_GUI) ? kKeyModifierSuper : 0u);
        const SDL_Keycode code = key.keysym.sym;
        switch (code)
        {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: event.key = kKeyReturn; break;
        case SDLK_F11: event.key = kKeyF11; break;
        case SDLK_LEFT: event.key = kKeyLeft; break;
        case SDLK_RIGHT: event.key = kKeyRight; break;
        case SDLK_UP: event.key = kKeyUp; break;
        case SDLK_DOWN: event.key = kKeyDown; break;
        case SDLK_LSHIFT: event.key = kKeyLeftShift; break;
        case SDLK_RSHIFT: event.key = kKeyRightShift; break;
        default: event.key = code > 0 && code < 0x110000 ? int32_t(code) : kKeyOther; break;
        }
        return event;
    }

    void HandleKey(const SDL_KeyboardEvent& key, EventSink& sink)
    {
        const KeyEvent event = KeyFromSdl(key);
        switch (WindowActionForKey(event))
        {
        case WindowKeyAction::ToggleFullscreen: ToggleFullscreen(); break;
        case WindowKeyAction::Quit: sink.OnQuit(); break;
        case WindowKeyAction::None: sink.OnKey(event); break;
        }
    }

    // Window units per point. Where SDL scales the drawable itself (Wayland,
    // a HiDPI-aware driver) a point is a window unit and the drawable is
    // larger; on X11 the window is in pixels, and a display that reports a
    // high density (144 dots per inch or more) gets points of 1.5, 2, ...
    // pixels, rounded to halves.
    double DisplayPointScale() const
    {
        float diagonal = 0, horizontal = 0, vertical = 0;
        if (s_Sdl->SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0 || horizontal < 144.0f)
            return 1.0;
        return std::min(4.0, std::round(double(horizontal) / 96.0 * 2.0) / 2.0);
    }

    void ReadSize()
    {
        int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
        s_Sdl->SDL_GetWindowSize(m_Window, &width, &height);
        s_Sdl->SDL_GL_GetDrawableSize(m_Window, &pixelsWide, &pixelsHigh);
        // SDL's own scaling, when the drawable is larger than the window.
        const bool sdlScales = width > 0 && pixelsWide > width;
        const double unitsPerPoint = sdlScales ? 1.0 : m_PointScale;
        m_UnitsPerPoint = unitsPerPoint;
        m_Size = {std::max(1.0, double(width) / unitsPerPoint), std::max(1.0, double(height) / unitsPerPoint)};
        m_Scale = width > 0 && pixelsWide > 0 ? double(pixelsWide) / double(width) * unitsPerPoint : 1.0;
    }

    Point MousePoint(int x, int y) const { return {double(x) / m_UnitsPerPoint, double(y) / m_UnitsPerPoint}; }

    Point WindowPoint(float normalisedX, float normalisedY) const
    {
        return {double(normalisedX) * m_Size.width, double(normalisedY) * m_Size.height};
    }

    void Touch(EventSink& sink, int64_t id, TouchPhase phase, Point location, float pressure)
    {
        RawTouch touch;
        touch.id = id;
        touch.phase = phase;
        touch.location = location;
        touch.force = pressure > 0.0f ? pressure : 1.0f;
        sink.OnTouch(touch);
    }

    void Handle(const SDL_Event& event, EventSink& sink)
    {
        if (HandleSdlInputEvent(event))
            return;
        switch (event.type)
        {
        case SDL_QUIT: sink.OnQuit(); break;
        case SDL_APP_LOWMEMORY: sink.OnMemoryWarning(); break;
        case SDL_WINDOWEVENT: HandleWindow(event.window, sink); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key, sink); break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            {
                m_MouseDown = true;
                Touch(sink, kMouseFinger, TouchPhase::Began, MousePoint(event.button.x, event.button.y), 1.0f);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_MouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
                Touch(sink, kMouseFinger, TouchPhase::Moved, MousePoint(event.motion.x, event.motion.y), 1.0f);
            break;
        case SDL_MOUSEBUTTONUP:
            if (m_MouseDown && event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            {
                m_MouseDown = false;
                Touch(sink, kMouseFinger, TouchPhase::Ended, MousePoint(event.button.x, event.button.y), 1.0f);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                  : TouchPhase::Moved;
            // Finger ids are unique per touch device; mouse ids are negative.
            const int64_t id =
                int64_t(event.tfinger.fingerId & 0x7FFFFFFFFFFF) + (int64_t(event.tfinger.touchId) << 48);
            Touch(sink, id < 0 ? -id : id, phase, WindowPoint(event.tfinger.x, event.tfinger.y),
                  event.tfinger.pressure);
            break;
        }
        default: break;
        }
    }

    void HandleWindow(const SDL_WindowEvent& event, EventSink& sink)
    {
        switch (event.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED: sink.OnFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (m_MouseDown)
            {
                m_MouseDown = false;
                Touch(sink, kMouseFinger, TouchPhase::Cancelled, {}, 1.0f);
            }
            sink.OnFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            m_Minimised = true;
            sink.OnMinimised(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (m_Minimised)
                sink.OnMinimised(false);
            m_Minimised = false;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            ReadSize();
            sink.OnResize(m_Size, m_Scale);
            break;
        case SDL_WINDOWEVENT_CLOSE: sink.OnQuit(); break;
        default: break;
        }
    }

    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_FirstContext = nullptr;
    Uint64 m_Start = 0;
    double m_LastRefresh = 0.0;
    // The host script (none: a real clock) and its refresh count.
    ScriptPlayer m_Script;
    int64_t m_Refresh = 0;
    bool m_Paced = false;
    Size m_Size;
    double m_Scale = 1.0;
    bool m_MouseDown = false;
    bool m_Minimised = false;
    bool m_Vsync = true;
    double m_PointScale = 1.0;
    double m_UnitsPerPoint = 1.0;
};

// An X or Wayland display is named, or SDL is told which video driver to use
// (SDL's "offscreen" driver needs no display at all).
bool DisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0') ||
           (driver != nullptr && *driver != '\0');
}
}  // namespace

std::unique_ptr<Backend> MakeSdlBackend()
{
    if (!DisplayAvailable())
        return nullptr;
    return std::make_unique<SdlBackend>();
}

}  // namespace host
