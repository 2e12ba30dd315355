/*
 * Launch builds the engine, window, view and main display in dependency order, and the first
 * activation queues the graphics start on the main run loop. Later callbacks steer by shared shell
 * flags: engineReady tells whether the engine is running, didResignActive tells queued work
 * whether the application is still inactive, and wasPausedWhenResigning carries the pause state
 * from a resignation to the next activation. A frame drawn along the way can end the engine, so
 * engineReady is read again after it. The free functions at the end look the controller up through
 * the shared application on each call.
 */
#include "Classes/OmbraAppController.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Classes/Engine/MainDisplaySurfaces.h"
#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/SendMessageQueue.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/Keyboard.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/OmbraView.h"
#include "Classes/Sensors.h"
#include "Classes/ShellFlags.h"
#include "Classes/ShellLog.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/OnlineServices/Transport/TransportManager.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ScriptingBindings/Notifications/NotificationStore.h"

namespace
{
// The life-cycle lines go to standard output at once (a start failure ends
// the process right after).
void PrintLine(const char* line)
{
    PrintShellLine(line);
}

double ReadHostClock()
{
    return host::RunLoop::Main().Now();
}
}  // namespace

OmbraAppController::OmbraAppController() = default;
OmbraAppController::~OmbraAppController()
{
    // Dropping the shared pointer alone would not stop a link that something else still holds, so
    // it is invalidated explicitly.
    if (m_DisplayLink != nullptr)
        m_DisplayLink->Invalidate();
}

OmbraAppController* GetAppController()
{
    // The cast gives null both when no delegate is set and when the delegate is of another type,
    // so callers must check the result.
    return dynamic_cast<OmbraAppController*>(host::Application::Shared().GetDelegate());
}

// --- launch and life cycle ---------------------------------------------------------------------------

bool OmbraAppController::DidFinishLaunching(const host::Value& options)
{
    StartupTimingMark("host application start (options, back end)");
    PrintLine("-> applicationDidFinishLaunching()");
    // Cleared per launch, so a controller that is launched again can make its own request.
    m_LastFrameScreenshotRequested = false;
    // The option holds the address of a notification, not a copy. It goes straight to the engine's
    // store here, without the kOmbraDidReceiveLocalNotification post that
    // DidReceiveLocalNotification makes.
    if (const host::Value* launch = options.Find(host::kApplicationLaunchOptionsLocalNotificationKey))
        if (const auto* notification = static_cast<const host::LocalNotification*>(launch->AsPointer()))
            OmbraDidReceiveLocalNotification(*notification);
    host::Device& device = host::Device::Current();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();

    // Headless or scripted, the engine's frame clock is the host's: virtual
    // refreshes of 1/60 s (real time only when the run is paced to it), so a
    // scripted run plays the same frames on every run, however fast the
    // machine is, with a window or without.
    if (host::Application::Shared().HasVirtualClock())
        TimeManager::SetClockSource(&ReadHostClock);
    OmbraStartEngineNoGraphics(host::Bundle::Main().GetPath().c_str());
    StartupTimingMark("shell engine start (screen settings)");
    SelectRenderingAPI();
    StartupTimingMark("rendering API selection (first EGL context: display and driver load)");
    // The view class is told the API after SelectRenderingAPI has chosen it and before
    // CreateOmbraView makes the view below.
    OmbraRenderingView::InitializeForAPI(GetRenderingAPI());

    m_Window = std::make_shared<host::Window>(host::Screen::Main()->GetBounds());
    m_OmbraView = CreateOmbraView();
    OmbraSetTouchRootView(m_OmbraView);
    DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance().GetMainDisplay();
    m_MainDisplay->CreateWithWindowAndView(m_Window, m_OmbraView);
    CreateUI();
    PreStartOmbra();
    KeyboardDelegate::Initialize();
    StartupTimingMark("window, view, main display and UI");
    return true;
}

void OmbraAppController::DidBecomeActive()
{
    PrintLine("-> applicationDidBecomeActive()");
    RemoveSnapshotView();
    ShellFlags& flags = GetShellFlags();
    if (flags.engineReady)
    {
        // Undoes just the pause made by WillResignActive. A game that was playing has
        // wasPausedWhenResigning false and is paused now, so it resumes; a game that had paused
        // itself has the flag true and stays paused.
        if (OmbraIsPaused() && !flags.wasPausedWhenResigning)
        {
            // Queued while still paused, so the message is already waiting when frames run again.
            OmbraQueueResumeMessage();
            OmbraPause(0);
        }
        OmbraSetFocus(true);
    }
    else if (!m_StartScheduled)
    {
        // Set before queuing, so a second activation that arrives before StartOmbra has run does
        // not queue it twice. It is not cleared here afterwards, so an activation after a
        // shutdown, when engineReady is false again, does not restart the engine.
        m_StartScheduled = true;
        host::RunLoop::Main().PerformAfterDelay(0.0, [this] { StartOmbra(); });
    }
    flags.didResignActive = false;
}

void OmbraAppController::StartOmbra()
{
    if (GetShellFlags().engineReady)
    {
        AssertMsg(false, "[OmbraAppController startOmbra:] called after Ombra has been initialized");
        return;
    }
    OmbraStartGraphics(false);
    DisplayManager::Instance().UpdateDisplayListInOmbra();
    OmbraLoadFirstScene();
    ShowGameUI();
    // A quit asked for in the first frame (a script's Awake or Start) has shut
    // the engine down already.
    if (!GetShellFlags().engineReady)
        return;
    // Reached with the engine still ready, so a quit in the first frame leaves no display link
    // ticking for an engine that has shut down.
    CreateDisplayLink();
    OmbraSetFocus(true);
    StartupTimingMark("game UI, display link, focus");
}

void OmbraAppController::WillResignActive()
{
    PrintLine("-> applicationWillResignActive()");
    ShellFlags& flags = GetShellFlags();
    if (flags.engineReady)
    {
        OmbraSetFocus(false);
        // Sampled after the focus loss and before OmbraPause(1) below: a pause made by the game
        // during the focus call counts as its own, while the one made here does not. Sampled
        // later, it would read true each time and the game would not resume.
        flags.wasPausedWhenResigning = OmbraIsPaused();
        const int behaviour = OmbraGetBackgroundBehavior();
        // With another behaviour value, or when the game is already paused, there is no pause
        // message, no extra frame and no snapshot.
        if (!OmbraIsPaused() && (behaviour == 0 || behaviour == 1))
        {
            OmbraQueuePauseMessage();
            // The run ends: the last frame is this one (--screenshot).
            RequestLastFrameScreenshot();
            // This frame lets the engine handle the queued pause message and gives the requested
            // screenshot a frame to be taken from. It has to come before OmbraPause(1), because
            // Repaint draws no frame while paused.
            Repaint();
            // That frame may have ended the engine (a quit asked for in it).
            if (!flags.engineReady)
            {
                flags.didResignActive = true;
                return;
            }
            OmbraPause(1);
            host::RunLoop::Main().DispatchAsync([this] {
                // The application may be active again by the time this runs. Then didResignActive
                // is false and no snapshot is put over the running game.
                if (!GetShellFlags().didResignActive)
                    return;
                m_SnapshotView = CreateSnapshotView();
                if (m_SnapshotView != nullptr && m_RootView != nullptr)
                    m_RootView->AddSubview(m_SnapshotView);
            });
        }
    }
    // Set after the last frame above, since frames are not presented once it holds.
    flags.didResignActive = true;
}

void OmbraAppController::RequestLastFrameScreenshot()
{
    const host::Application& application = host::Application::Shared();
    // Both WillResignActive and WillTerminate come here at the end of a run. Without the flag the
    // second call would delete the picture that the first one's frame had written.
    if (m_LastFrameScreenshotRequested || !application.IsEnding() || application.GetScreenshotPath().empty())
        return;
    m_LastFrameScreenshotRequested = true;
    // A file left there by an earlier run must not pass for this run's
    // picture (HasWrittenRequestedScreenshot looks for the file).
    std::remove(application.GetScreenshotPath().c_str());
    // The result is not checked here: the old file is gone, so a failed write shows up in
    // HasWrittenRequestedScreenshot as a missing file.
    OmbraRequestScreenshotFile(application.GetScreenshotPath().c_str());
}

void OmbraAppController::DidRequestScreenshot(const std::string& path)
{
    // A script's relative file is read against the folder the player runs
    // in, as --screenshot's is; the frame being drawn is written.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(path, error);
    // A path that cannot be resolved and a request the engine refuses end in the same message,
    // which quotes the path as the script gave it.
    if (error || !OmbraRequestScreenshotFile(file.string().c_str()))
        ErrorString(("The screenshot " + path + " cannot be taken").c_str());
}

bool OmbraAppController::HasWrittenRequestedScreenshot() const
{
    const std::string& path = host::Application::Shared().GetScreenshotPath();
    if (path.empty())
        return true;
    std::error_code error;
    // The flag is needed as well as the file, so a file from an earlier run does not count when
    // this run made no request. Passing the error code makes a failed lookup answer false instead
    // of throwing.
    return m_LastFrameScreenshotRequested && std::filesystem::is_regular_file(path, error);
}

void OmbraAppController::DidEnterBackground()
{
    PrintLine("-> applicationDidEnterBackground()");
    // The engine's suspend callbacks hear the suspension and the resumption.
    InvokeApplicationSuspend(true);
}

void OmbraAppController::WillEnterForeground()
{
    PrintLine("-> applicationWillEnterForeground()");
    InvokeApplicationSuspend(false);
    if (GetShellFlags().engineReady && m_OmbraView != nullptr)
        m_OmbraView->RecreateGLESSurfaceIfNeeded();
}

void OmbraAppController::DidReceiveMemoryWarning()
{
    PrintLine("WARNING -> applicationDidReceiveMemoryWarning()");
    // After the engine's shutdown (a quit handler kept the application
    // running) there is nothing to warn.
    if (OmbraIsShutDown())
        return;
    // The test above is for shutdown, not engineReady, so a warning between launch and StartOmbra
    // is still passed on.
    OmbraSendMessage("Vorlix", "OnMemoryWarning", "");
    OmbraHandleLowMemory();
}

void OmbraAppController::WillTerminate()
{
    PrintLine("-> applicationWillTerminate()");
    // No frame was drawn at the end (the engine was paused): the last one
    // is still in the back buffer.
    if (GetShellFlags().engineReady)
    {
        RequestLastFrameScreenshot();
        // If WillResignActive already drew the last frame, the request above returned early and
        // usually nothing is pending. Otherwise the capture has to happen now, before
        // OmbraShutdown.
        if (OmbraIsScreenshotPending())
            OmbraCaptureScreenshot();
    }
    OmbraShutdown();
    StopMotionSensors();
}

void OmbraAppController::RemoveSnapshotView()
{
    // Queued, so it runs after a snapshot step that an earlier WillResignActive may have left
    // waiting; removing at once could miss that view.
    host::RunLoop::Main().DispatchAsync([this] {
        if (m_SnapshotView != nullptr)
            m_SnapshotView->RemoveFromSuperview();
        m_SnapshotView = nullptr;
    });
}

// --- notifications --------------------------------------------------------------------------------

void OmbraAppController::DidReceiveLocalNotification(const host::LocalNotification& notification)
{
    OmbraPostAppNotification(kOmbraDidReceiveLocalNotification,
                             host::Value::Pointer(const_cast<host::LocalNotification*>(&notification)));
    OmbraDidReceiveLocalNotification(notification);
}

void OmbraAppController::DidReceiveRemoteNotification(const host::Value& userInfo)
{
    OmbraPostAppNotification(kOmbraDidReceiveRemoteNotification, userInfo);
    OmbraDidReceiveRemoteNotification(userInfo);
}

void OmbraAppController::DidReceiveRemoteNotificationWithCompletion(const host::Value& userInfo,
                                                                    const host::FetchCompletion& completion)
{
    DidReceiveRemoteNotification(userInfo);
    // Calling an empty std::function would throw, so the completion is optional. The answer is
    // fixed and does not depend on what observers did with the payload.
    if (completion)
        completion(host::BackgroundFetchResult::NoData);
}

void OmbraAppController::DidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken)
{
    OmbraPostAppNotification(kOmbraDidRegisterForRemoteNotificationsWithDeviceToken, host::Value::Data(deviceToken));
    OmbraDidRegisterForRemoteNotifications(deviceToken);
}

void OmbraAppController::DidFailToRegisterForRemoteNotifications(const host::Error& error)
{
    OmbraPostAppNotification(kOmbraDidFailToRegisterForRemoteNotificationsWithError,
                             host::Value::Pointer(const_cast<host::Error*>(&error)));
    OmbraDidFailToRegisterForRemoteNotifications(error);
}

bool OmbraAppController::OpenURL(const std::string& url, const std::string* sourceApplication,
                                 const host::Value* annotation)
{
    host::Value info = host::Value::Dictionary();
    info.Set("url", host::Value::Text(url));
    // Absent values leave their keys out of the dictionary; an annotation that is given but null
    // counts as absent.
    if (sourceApplication != nullptr)
        info.Set("sourceApplication", host::Value::Text(*sourceApplication));
    if (annotation != nullptr && !annotation->IsNull())
        info.Set("annotation", *annotation);
    OmbraPostAppNotification(kOmbraOnOpenURL, std::move(info));
    return true;
}

bool OmbraAppController::IsPaused() const
{
    return OmbraIsPaused();
}

void OmbraAppController::SetPaused(bool paused)
{
    // Changes the state directly, without the pause or resume message that the life-cycle
    // callbacks queue.
    OmbraPause(paused ? 1 : 0);
}

// --- plain entries ------------------------------------------------------------------------------------

host::ViewController* OmbraGetRootViewController()
{
    OmbraAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetRootViewController() : nullptr;
}

OmbraView* OmbraGetMainView()
{
    OmbraAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetOmbraView() : nullptr;
}

int OmbraGetContentOrientation()
{
    OmbraView* view = OmbraGetMainView();
    // The 0 also stands for having no controller or no view yet.
    return view != nullptr ? view->GetContentOrientation() : 0;
}

void OmbraDestroyDisplayLink()
{
    if (OmbraAppController* controller = GetAppController())
        controller->DestroyDisplayLink();
}

void OmbraRequestQuit()
{
    GetShellFlags().didResignActive = true;
    OmbraAppController* controller = GetAppController();
    // With a handler this function returns to its caller, which must be ready to go on after the
    // engine's shutdown; without one it does not return.
    if (controller != nullptr && controller->GetQuitHandler())
    {
        controller->GetQuitHandler()();
        return;
    }
    std::fflush(stdout);
    // std::exit destroys static objects but does not unwind the stack, so destructors of the
    // callers' local objects do not run.
    std::exit(0);
}

void OmbraPostAppNotification(const char* name, host::Value userInfo)
{
    // The value is taken by value and moved on, so DidReceiveRemoteNotification can still hand its
    // own payload to the store after posting.
    host::NotificationCenter::Default().Post(name, GetAppController(), std::move(userInfo));
}
