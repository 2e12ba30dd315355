#pragma once
// OmbraAppController: the application delegate of the shell. It starts the
// engine without graphics at launch, starts graphics and the game on the
// first activation, and turns every life-cycle callback of the platform into
// calls of the engine entry points (Engine/OmbraEngineEntry.h) in a fixed
// order. Its parts:
//   OmbraAppController.cpp            launch and life cycle
//   OmbraAppControllerRendering.cpp   rendering API, display link and frame,
//                                     the engine's rendering callbacks
//   UI/OmbraAppControllerViewHandling.cpp  root view, view controllers per
//                                     orientation, splash, game UI
//
// Life cycle: launched (engine without graphics, window and UI made, splash
// shown) → the first activation schedules StartOmbra → started (engineReady,
// display link running) → inactive (didResignActive; the player paused
// unless the background setting says otherwise; a snapshot over the game) ↔
// active → terminated (OmbraShutdown) or quit (OmbraRequestQuit).
// StartOmbra runs once per process. After OmbraShutdown (a quit handler may
// keep the application running) engineReady is cleared: ticks, life-cycle
// callbacks and memory warnings no longer reach the engine.
//
// Contract: main thread only. Work that must happen after the current
// callback (StartOmbra, the snapshot) is queued on the main run loop.
// Subclasses may override the hooks marked "hook".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/Value.h"

namespace host
{
class DisplayLink;
class GLContext;
class View;
class ViewController;
class Window;
}  // namespace host

class DisplayConnection;
class OmbraView;
class RenderPluginDelegate;
struct OmbraFrameStats;

// Rendering API numbers between the shell and the engine.
enum RenderingAPI : int
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// Notifications the controller posts (sender: the controller).
inline constexpr const char* kOmbraDidReceiveLocalNotification = "kOmbraDidReceiveLocalNotification";
inline constexpr const char* kOmbraDidReceiveRemoteNotification = "kOmbraDidReceiveRemoteNotification";
inline constexpr const char* kOmbraDidRegisterForRemoteNotificationsWithDeviceToken =
    "kOmbraDidRegisterForRemoteNotificationsWithDeviceToken";
inline constexpr const char* kOmbraDidFailToRegisterForRemoteNotificationsWithError =
    "kOmbraDidFailToRegisterForRemoteNotificationsWithError";
inline constexpr const char* kOmbraOnOpenURL = "kOmbraOnOpenURL";

class OmbraAppController : public host::ApplicationDelegate
{
public:
    OmbraAppController();
    ~OmbraAppController() override;

    // --- the platform's delegate calls --------------------------------------------------------
    bool WillFinishLaunching(const host::Value& options) override { return true; }
    bool DidFinishLaunching(const host::Value& options) override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void DidRequestScreenshot(const std::string& path) override;
    void WillTerminate() override;
    uint32_t SupportedInterfaceOrientationsForWindow(host::Window* window) override { return 30; }
    // Notifications: each posts its kOmbraDid... notification (the local
    // notification and the error as Value::Pointer for the call's length,
    // the payload as it came, the token as data), then hands the value to
    // the engine's notification store. The form with a completion answers
    // NoData (1) after that.
    void DidReceiveLocalNotification(const host::LocalNotification& notification) override;
    void DidReceiveRemoteNotification(const host::Value& userInfo) override;
    void DidReceiveRemoteNotificationWithCompletion(const host::Value& userInfo,
                                                    const host::FetchCompletion& completion) override;
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(const host::Error& error) override;
    // Posts kOmbraOnOpenURL with "url" and, when given, "sourceApplication"
    // and "annotation"; the engine is not told. Answers true.
    bool OpenURL(const std::string& url, const std::string* sourceApplication, const host::Value* annotation);

    // Starts graphics and the game (once; from the first activation).
    virtual void StartOmbra();
    // hook: runs after the UI is made at launch.
    virtual void PreStartOmbra() {}
    // Removes the snapshot shown while inactive (queued on the main run loop).
    void RemoveSnapshotView();

    // --- properties ---------------------------------------------------------------------------------
    bool IsPaused() const;
    void SetPaused(bool paused);
    int GetRenderingAPI() const;
    host::Window* GetWindow() const { return m_Window.get(); }
    OmbraView* GetOmbraView() const { return m_OmbraView.get(); }
    std::shared_ptr<OmbraView> GetOmbraViewShared() const { return m_OmbraView; }
    host::View* GetRootView() const { return m_RootView.get(); }
    host::ViewController* GetRootViewController() const { return m_RootController.get(); }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    int GetInterfaceOrientation() const { return m_CurOrientation; }
    RenderPluginDelegate* GetRenderDelegate() const { return m_RenderDelegate; }
    void SetRenderDelegate(RenderPluginDelegate* renderDelegate) { m_RenderDelegate = renderDelegate; }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    host::View* GetSnapshotView() const { return m_SnapshotView.get(); }
    // At the end of the run (host::Application::IsEnding) with a --screenshot
    // file: asks once that the next presented frame be written there.
    void RequestLastFrameScreenshot();
    // After the run: true without a --screenshot file, else whether this run
    // wrote it (the engine shut down, so its writer has finished).
    bool HasWrittenRequestedScreenshot() const;

    // --- rendering (OmbraAppControllerRendering.cpp) -----------------------------------------------
    void SelectRenderingAPI();
    void CreateDisplayLink();
    void DestroyDisplayLink();
    host::DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    // One display-link tick: pause the link, repaint and pump touches unless
    // inactive, resume.
    void RepaintDisplayLink();
    // Orientation request, surface check, then (unless paused) one frame.
    void Repaint();
    void ProcessTouchEvents();
    void CallbackGfxInited();
    void CallbackPresent(const OmbraFrameStats* stats);
    void CallbackFramerateChange(int framesPerSecond);
    // hook: install a render delegate before it is first used.
    virtual void ShouldAttachRenderDelegate() {}

    // --- view handling (UI/OmbraAppControllerViewHandling.cpp) --------------------------------------
    // hook: the root view.
    virtual std::shared_ptr<OmbraView> CreateOmbraView();
    virtual std::shared_ptr<host::ViewController> CreateAutorotatingOmbraViewController();
    virtual std::shared_ptr<host::ViewController> CreateOmbraViewControllerForOrientation(int orientation);
    std::shared_ptr<host::ViewController> CreateRootViewControllerForOrientation(int orientation);
    std::shared_ptr<host::ViewController> CreateRootViewController();
    host::ViewController* TopMostController() const;
    // hook: the root controller was made; the base puts the root view in it.
    virtual void WillStartWithViewController(host::ViewController* controller);
    // hook: before the root controller changes.
    virtual void WillTransitionToViewController(host::ViewController* to, host::ViewController* from) {}
    void TransitionToViewController(const std::shared_ptr<host::ViewController>& controller);
    void UpdateAppOrientation(int orientation);
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    void OrientInterface(int orientation);
    void OrientOmbra(int orientation) { OrientInterface(orientation); }
    void CheckOrientationRequest();
    std::shared_ptr<host::View> CreateSnapshotView();
    void CreateUI();
    void ShowGameUI();

    // The controller slot of an orientation: 0 the auto-rotating one, 1-4
    // the fixed ones (null until first made).
    host::ViewController* GetViewControllerForOrientation(int slot) const;

private:
    std::shared_ptr<OmbraView> m_OmbraView;
    std::shared_ptr<host::DisplayLink> m_DisplayLink;
    std::shared_ptr<host::Window> m_Window;
    std::shared_ptr<host::View> m_RootView;
    std::shared_ptr<host::ViewController> m_RootController;
    std::shared_ptr<host::View> m_SnapshotView;
    DisplayConnection* m_MainDisplay = nullptr;
    std::shared_ptr<host::ViewController> m_ViewControllerForOrientation[5];
    int64_t m_CurOrientation = 0;
    RenderPluginDelegate* m_RenderDelegate = nullptr;
    std::function<void()> m_QuitHandler;
    bool m_StartScheduled = false;
    bool m_LastFrameScreenshotRequested = false;
};

// The shared application's delegate, or null when another delegate runs.
OmbraAppController* GetAppController();

// --- plain entries for the engine and native plug-ins -----------------------------------------------
host::ViewController* OmbraGetRootViewController();
OmbraView* OmbraGetMainView();
int OmbraGetContentOrientation();
void OmbraDestroyDisplayLink();
// After OmbraShutdown when scripts asked to quit: no further frame runs or
// presents (didResignActive), then the quit handler, or exit code 0.
void OmbraRequestQuit();
void OmbraPostAppNotification(const char* name, host::Value userInfo);
// One frame: the input step, then the engine's frame, with the main
// display's context current for the duration.
void OmbraRepaint();
// The context made while the rendering API was chosen (null for none).
host::GLContext* OmbraGetSelectionEAGLContext();
// Whether the touch pump runs after each frame (full rate, several processors).
bool OmbraIsProcessingTouchesInRunLoop();
// Forgets the chosen rendering API (tests that launch the shell again).
void ResetRenderingSelection();
// Sets the chosen rendering API without choosing (tests of the code that
// branches on it).
void SetSelectedRenderingAPIForTests(int api);
// The values the "-gfx-api" switch accepts, in the order of the usage text.
std::vector<std::string> GetCommandLineRenderingApiNames();
