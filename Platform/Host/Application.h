#pragma once
// Application: the host application's life cycle and its delegate, and
// ApplicationMain, the run loop that drives them.
//
// Life cycle, as the delegate sees it:
//   launch:     WillFinishLaunching, DidFinishLaunching, then DidBecomeActive
//   focus lost: WillResignActive (inactive)      focus back: DidBecomeActive
//   minimised:  (WillResignActive,) DidEnterBackground
//   restored:   WillEnterForeground, then DidBecomeActive
//   low memory: DidReceiveMemoryWarning
//   end (window closed, SIGINT/SIGTERM/SIGHUP/SIGQUIT -- see
//   TerminationSignals.h --, the frame limit, Terminate()):
//               (WillResignActive,) (DidEnterBackground,) WillTerminate
// Between these, each pass of the loop waits for the next display refresh,
// delivers input (the headless script's notifications too), runs the due
// run-loop tasks, delivers the scheduled local notifications that came due
// (LocalNotification.h; not while in the background), lays out the windows
// and fires the display links.
//
// Back ends (Options): the SDL window when a display is there (DISPLAY or
// WAYLAND_DISPLAY set and SDL starts), otherwise, or with --headless, the
// headless back end: a virtual screen, a virtual clock (60 Hz unless the
// options say otherwise) that runs as fast as the work allows or paced to
// real time, and a script of timed input. A display that is named but cannot
// be opened is said in one line ("cannot open display ':99': running
// headless") and the run goes on headless.
//
// Contract: main thread only (Terminate may be called from any thread).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Host/Foundation/Error.h"
#include "Platform/Host/Foundation/Value.h"
#include "Platform/Host/Geometry.h"

class ProgramOptions;

namespace host
{

class Window;
struct LocalNotification;

// What a delegate answers after handling a remote notification that may
// have fetched content.
enum class BackgroundFetchResult : int
{
    NewData = 0,
    NoData = 1,
    Failed = 2,
};
using FetchCompletion = std::function<void(BackgroundFetchResult)>;

// Posted (sender: the application) right after the delegate's call of the
// same name.
inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "HostApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "HostApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "HostApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "HostApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "HostApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "HostApplicationWillTerminateNotification";

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching(const Value& options) { return true; }
    virtual bool DidFinishLaunching(const Value& options) = 0;
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    // Notifications. Their arguments live for the call only.
    virtual void DidReceiveLocalNotification(const LocalNotification& notification) {}
    virtual void DidReceiveRemoteNotification(const Value& userInfo) {}
    // The form the host calls: the delegate answers through the completion.
    // The default hands the payload to the plain form and answers NoData.
    virtual void DidReceiveRemoteNotificationWithCompletion(const Value& userInfo, const FetchCompletion& completion)
    {
        DidReceiveRemoteNotification(userInfo);
        completion(BackgroundFetchResult::NoData);
    }
    virtual void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) {}
    virtual void DidFailToRegisterForRemoteNotifications(const Error& error) {}
    // The orientations any window of the application may take.
    virtual uint32_t SupportedInterfaceOrientationsForWindow(Window* window) { return kOrientationMaskAll; }
    // The host script asks for the frame drawn at this refresh as a PNG file
    // (HeadlessScript.h's screenshot); the host draws nothing itself.
    virtual void DidRequestScreenshot(const std::string& path) {}
};

enum class ApplicationState
{
    Active,
    Inactive,
    Background,
};

// How the host runs, from the command line:
//   --headless            no window even when a display is there
//   --frames N            end after exactly N display-link callbacks
//   --script FILE         timed input, headless or in the window (see HeadlessScript.h)
//   --screen WxH[@S]      the window's (or virtual screen's) size in points, and scale
//   --no-vsync            the window presents without waiting for the display
//   --screenshot FILE     the delegate writes the last frame it draws before the
//                         end as a PNG file (the host only keeps the path:
//                         Application::GetScreenshotPath, IsEnding)
struct Options
{
    bool headless = false;
    int64_t frameLimit = -1;  // -1: no limit
    std::string scriptPath;
    Size screenSize{1024.0, 768.0};
    double screenScale = 1.0;
    bool vsync = true;
    std::string screenshotPath;  // empty: no screenshot at the end
    // The window's icon: a BMP file (empty or unreadable: SDL's default).
    std::string iconPath;
    // Headless only: each virtual refresh waits for its real time, so a run
    // that nobody ends does not spin a core. The player sets it when no
    // frame limit is given; otherwise the virtual clock runs as fast as the
    // work allows (tests, CI).
    bool paceToRealTime = false;
    // Headless only: --realtime, pacing asked for on the command line, also
    // with a frame count (a run whose sound goes to a real-time output). The
    // player turns it into paceToRealTime.
    bool realtime = false;
    // Headless only: the virtual display's refreshes per second (its clock
    // advances by one period per refresh). A paced run that nothing watches
    // may refresh far less often than 60 times a second: every refresh
    // draws a frame in software.
    double refreshRate = 60.0;

    // Adds the host's options to a program's command line, bound to `options`.
    static void AddTo(ProgramOptions& commandLine, Options& options);
    // The host's options alone (tests, and programs without options of their
    // own); engine switches pass. False with the reason on any other argument
    // or a malformed value.
    static bool Parse(int argc, const char* const* argv, Options& options, std::string& error);
};

class Application
{
public:
    static Application& Shared();

    ApplicationDelegate* GetDelegate() const { return m_Delegate; }
    ApplicationState GetState() const { return m_State; }
    bool IsHeadless() const { return m_Headless; }
    // Whether the run's clock is virtual: one refresh period per refresh
    // whatever the real time (headless, or a scripted run in the window).
    bool HasVirtualClock() const { return m_VirtualClock; }
    bool IsIgnoringInteractionEvents() const { return m_IgnoringInteraction; }
    void SetIgnoringInteractionEvents(bool on) { m_IgnoringInteraction = on; }

    // The interface orientation. Setting one that the window's shape
    // contradicts turns the window (its width and height swap).
    int GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    void SetStatusBarOrientation(int orientation);

    // The status bar: hidden while the game runs full screen; an in-app page
    // shows it (the host draws none; the flag is kept for the shell).
    bool IsStatusBarHidden() const { return m_StatusBarHidden; }
    void SetStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }

    // The idle timer: while it is disabled, the window keeps the display's
    // screen saver away (the SDL back end); otherwise the screen saver may
    // come as the desktop decides.
    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled);

    // A screen mode the game asked for, in pixels: the window resized to it
    // or full screen on its desktop (the SDL back end), the virtual screen
    // resized at once (headless). The new size arrives as a resize of the
    // main screen; nothing happens outside a run.
    void SetWindowMode(int width, int height, bool fullScreen);

    // Whether views animate their changes (kept; the host does not animate).
    static void SetAnimationsEnabled(bool on) { s_AnimationsEnabled = on; }
    static bool AreAnimationsEnabled() { return s_AnimationsEnabled; }

    Window* GetKeyWindow() const { return m_KeyWindow; }
    // The window that receives the main screen's touches and turns with the
    // interface: the key window when it is on the main screen, else the
    // last visible window there (a window on another screen may be key).
    Window* GetMainScreenWindow() const;
    const std::vector<Window*>& GetWindows() const { return m_Windows; }

    // Turns the interface towards the device orientation when the root
    // controller of the key window allows it (nothing without one, as when
    // headless). Every call is counted, whether it turned anything or not.
    void AttemptRotationToDeviceOrientation();
    int GetRotationAttemptCount() const { return m_RotationAttempts; }

    // Ends the run loop after its current pass (any thread).
    void Terminate() { m_TerminateRequested.store(true); }
    // Display-link callbacks so far.
    int64_t GetFrameCount() const { return m_FrameCount; }
    // True from the start of the end of the run (the calls of its
    // WillResignActive, DidEnterBackground and WillTerminate see it), so a
    // delegate tells the last resignation from a loss of focus.
    bool IsEnding() const { return m_Ending; }
    // The --screenshot file of the run (empty without one).
    const std::string& GetScreenshotPath() const { return m_ScreenshotPath; }
    // What the delegate last answered for a remote notification; -1 before
    // it answered any in this run.
    int GetLastBackgroundFetchResult() const { return m_LastFetchResult; }
    void SetLastBackgroundFetchResult(BackgroundFetchResult result) { m_LastFetchResult = int(result); }

    // --- the application loop and the window classes --------------------------------
    void SetDelegate(ApplicationDelegate* delegate) { m_Delegate = delegate; }
    void SetState(ApplicationState state) { m_State = state; }
    void SetHeadless(bool headless) { m_Headless = headless; }
    void SetVirtualClock(bool virtualClock) { m_VirtualClock = virtualClock; }
    void AddWindow(Window* window);
    void RemoveWindow(Window* window);
    void MakeKey(Window* window) { m_KeyWindow = window; }
    // Records the interface orientation without turning anything.
    void SetStatusBarOrientationOnly(int orientation) { m_StatusBarOrientation = orientation; }
    bool IsTerminateRequested() const { return m_TerminateRequested.load(); }
    void CountFrame() { ++m_FrameCount; }
    void SetEnding(bool ending) { m_Ending = ending; }
    void SetScreenshotPath(const std::string& path) { m_ScreenshotPath = path; }
    void Reset();

private:
    ApplicationDelegate* m_Delegate = nullptr;
    ApplicationState m_State = ApplicationState::Inactive;
    bool m_Headless = true;
    bool m_VirtualClock = true;
    bool m_IgnoringInteraction = false;
    int m_StatusBarOrientation = kOrientationPortrait;
    bool m_IdleTimerDisabled = false;
    bool m_StatusBarHidden = true;
    static inline bool s_AnimationsEnabled = true;
    Window* m_KeyWindow = nullptr;
    std::vector<Window*> m_Windows;
    std::atomic<bool> m_TerminateRequested{false};
    int64_t m_FrameCount = 0;
    int m_RotationAttempts = 0;
    int m_LastFetchResult = -1;
    bool m_Ending = false;
    std::string m_ScreenshotPath;
};

// Runs the application with `delegate` until it ends; returns the process's
// exit code (0, 1 when the back end could not start; the argument form also
// 2 when the arguments are not the host's).
int ApplicationMain(const Options& options, ApplicationDelegate& delegate);
int ApplicationMain(int argc, const char* const* argv, ApplicationDelegate& delegate);

}  // namespace host
