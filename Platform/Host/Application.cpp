/*
 * Runs a program from its command line to its last life-cycle notice, on a windowed backend or,
 * failing that, a headless one. ApplicationMain parses the options, starts the backend, hooks the
 * loop into the main run loop and takes it all down after Run. A refresh collects input, delivers
 * touches, drains tasks, lays out the windows and then fires the display links. The backend
 * reports events through EventSink, and the loop turns them into delegate calls, notifications and
 * touch batches. The shared Application holds the state that both the loop and the program read.
 */
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/NotificationCenter.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/Date.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/Host/Log.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/TerminationSignals.h"
#include "Platform/Host/TextInput.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"
#include "Platform/System/ProgramOptions.h"

// Index:
//   options            Options::Parse
//   Application        the shared state and its rotation
//   ApplicationLoop    the run loop: life cycle, touches, resizes, display links
//   ApplicationMain

namespace host
{

// --- options ---------------------------------------------------------------------------------

namespace
{
// Seconds of real time a headless refresh waits for background work (a
// movie loading) before its virtual clock moves on anyway.
constexpr double kBackgroundWorkLimit = 10.0;

bool ParseScreen(const char* text, Size& size, double& scale)
{
    // The scale stays 1 when the text has none.
    double width = 0, height = 0, factor = 1.0;
    char tail = 0;
    // The count of fields read tells the forms apart: "1024x768" gives 2, "1024x768@2" gives 3,
    // and "1024x768@2x" gives 4 because a character follows the scale, so it is refused.
    const int read = std::sscanf(text, "%lfx%lf@%lf%c", &width, &height, &factor, &tail);
    if (read != 2 && read != 3)
        return false;
    // Written as a negated range so that a NaN, which fails every comparison, is refused too. Size
    // and scale are assigned only after this test, so a refused text leaves them as they were.
    if (!(width >= 1 && height >= 1 && width <= 16384 && height <= 16384 && factor > 0 && factor <= 8))
        return false;
    size = {width, height};
    scale = factor;
    return true;
}
}  // namespace

// The callbacks keep a reference to options and write into it while the command line is parsed, so
// options must live at least as long as commandLine is used.
void Options::AddTo(ProgramOptions& commandLine, Options& options)
{
    CLI::App& app = commandLine.App();
    app.add_flag("--headless", options.headless, "Run without a window even where a display is there");
    app.add_option_function<std::string>(
           "--frames",
           [&options](const std::string& text) {
               // The whole argument, in range: a count too large for the frame
               // counter is refused, not clamped.
               int64_t frames = -1;
               const char* end = text.data() + text.size();
               const auto [last, status] = std::from_chars(text.data(), end, frames);
               // "12x" stops before the end, an empty text or one too large for 64 bits sets the
               // status, and "-3" parses but is negative; each is refused. 0 is a valid limit.
               if (status != std::errc() || last != end || frames < 0)
                   throw CLI::ValidationError("--frames needs a whole number of frames (0 or more)");
               options.frameLimit = frames;
           },
           "End after exactly N frames (display-link callbacks)")
        ->type_name("N");
    app.add_option("--script", options.scriptPath, "A script of timed input (headless or in the window)")
        ->type_name("FILE");
    app.add_flag("--realtime", options.realtime,
                 "Headless: keep the virtual clock to real time, also with --frames (for a real-time sound output)");
    app.add_option_function<std::string>(
           "--screen",
           [&options](const std::string& text) {
               if (!ParseScreen(text.c_str(), options.screenSize, options.screenScale))
                   throw CLI::ValidationError("--screen needs <width>x<height>[@<scale>], for example 1024x768@2");
           },
           "The window's size in points, and its scale")
        ->type_name("WxH[@S]");
    app.add_flag_callback(
        "--no-vsync", [&options] { options.vsync = false; }, "Present without waiting for the display's refresh");
    app.add_option("--screenshot", options.screenshotPath, "Write the last frame as a PNG file at the end of the run")
        ->type_name("FILE");
}

bool Options::Parse(int argc, const char* const* argv, Options& options, std::string& error)
{
    // An empty or null argument list still gets a program name.
    ProgramOptions commandLine(argc > 0 && argv[0] != nullptr ? argv[0] : "host", "");
    commandLine.AcceptEngineSwitches();
    AddTo(commandLine, options);
    if (!commandLine.TryParse(argc, argv, error))
        return false;
    return true;
}

// --- Application -----------------------------------------------------------------------------

Application& Application::Shared()
{
    // Made on first use and shared by all runs in the process, which is why ApplicationMain resets
    // it.
    static Application application;
    return application;
}

void Application::AddWindow(Window* window)
{
    // Adding a window twice keeps its first place. The list holds plain pointers and owns nothing,
    // so a window must be removed before it is destroyed.
    for (Window* known : m_Windows)
        if (known == window)
            return;
    m_Windows.push_back(window);
}

void Application::RemoveWindow(Window* window)
{
    std::erase(m_Windows, window);
    // When the key window goes, the most recently added of the remaining windows takes over, or
    // none.
    if (m_KeyWindow == window)
        m_KeyWindow = m_Windows.empty() ? nullptr : m_Windows.back();
}

Window* Application::GetMainScreenWindow() const
{
    // A key window on the main screen wins even when it is not visible. Otherwise the search runs
    // from the newest window back and takes the first visible one.
    if (m_KeyWindow != nullptr && m_KeyWindow->GetScreen() == Screen::Main())
        return m_KeyWindow;
    for (auto window = m_Windows.rbegin(); window != m_Windows.rend(); ++window)
        if ((*window)->GetScreen() == Screen::Main() && (*window)->IsVisible())
            return *window;
    return nullptr;
}

void Application::Reset()
{
    // The windows are not touched here and carry over into the next run. ApplicationMain must call
    // this before its setters, since the delegate and the screenshot path are cleared.
    m_Delegate = nullptr;
    m_State = ApplicationState::Inactive;
    m_IgnoringInteraction = false;
    m_StatusBarOrientation = kOrientationPortrait;
    m_IdleTimerDisabled = false;
    m_StatusBarHidden = true;
    m_TerminateRequested.store(false);
    m_FrameCount = 0;
    m_RotationAttempts = 0;
    m_LastFetchResult = -1;
    m_Ending = false;
    m_ScreenshotPath.clear();
}

void Application::SetIdleTimerDisabled(bool disabled)
{
    m_IdleTimerDisabled = disabled;
    if (Backend* backend = GetActiveBackend())
        backend->SetScreenSaverInhibited(disabled);
}

void Application::SetWindowMode(int width, int height, bool fullScreen)
{
    Backend* backend = GetActiveBackend();
    if (backend == nullptr)
        return;
    const Screen* screen = Screen::Main();
    // The caller gives pixels and the backend takes points: 2048x1536 at scale 2 becomes 1024x768.
    // A missing screen or a scale that is not positive counts as 1, which also avoids a division
    // by zero.
    const double scale = screen != nullptr && screen->GetScale() > 0.0 ? screen->GetScale() : 1.0;
    backend->SetWindowMode(Size{double(width) / scale, double(height) / scale}, fullScreen);
}

namespace
{
bool ScreenIsPortrait()
{
    const Size size = Screen::Main()->GetBounds().size;
    return size.height > size.width;
}

// The interface orientation the key window's root controller would take for
// the device orientation, or 0 when it keeps the current one.
int AutorotationTarget()
{
    Application& application = Application::Shared();
    Window* window = application.GetMainScreenWindow();
    ViewController* controller = window != nullptr ? window->GetRootViewController() : nullptr;
    const int device = Device::Current().GetOrientation();
    // Only the four interface orientations can be followed; a device value outside them leaves the
    // interface as it is.
    if (controller == nullptr || device < kOrientationPortrait || device > kOrientationLandscapeLeft ||
        !controller->ShouldAutorotate())
        return 0;
    uint32_t allowed = controller->SupportedInterfaceOrientations();
    // Both the root controller and the delegate must allow an orientation. If their masks share
    // nothing, neither candidate passes and the interface stays.
    if (ApplicationDelegate* delegate = application.GetDelegate())
        allowed &= delegate->SupportedInterfaceOrientationsForWindow(window);
    // The second candidate is the opposite way up of the same shape: 1 and 2 swap through 3 -
    // device, 3 and 4 through 7 - device. With the device at 3 and only 4 allowed, the result is
    // 4.
    const int candidates[2] = {device, IsPortrait(device) ? 3 - device : 7 - device};
    // The first allowed candidate decides. If it is already the current orientation the answer is
    // 0, and the opposite one is not tried, so the interface does not flip back and forth.
    for (int candidate : candidates)
        if (allowed & OrientationMask(candidate))
            return candidate == application.GetStatusBarOrientation() ? 0 : candidate;
    return 0;
}

void LayoutWindows()
{
    // A copy, because a layout that adds or removes a window would invalidate an iteration over
    // the application's own list.
    const std::vector<Window*> windows = Application::Shared().GetWindows();
    for (Window* window : windows)
        window->LayoutIfNeeded();
}

void FitWindowsToScreen()
{
    for (Window* window : Application::Shared().GetWindows())
        if (window->GetScreen() == Screen::Main())
            window->SetFrame(Screen::Main()->GetBounds());
}

// Turns the interface: the root controller hears of it first, then the
// orientation and the windows change, then the turn completes.
void Rotate(int to)
{
    Application& application = Application::Shared();
    const int from = application.GetStatusBarOrientation();
    // Lives until the end of the turn; the controller is handed it before anything changes, and
    // Complete is called on it once the windows have their new layout.
    TransitionCoordinator coordinator(RotationBetweenOrientations(from, to), from, to);
    Window* window = application.GetMainScreenWindow();
    if (ViewController* controller = window != nullptr ? window->GetRootViewController() : nullptr)
        controller->ViewWillTransitionToSize(Screen::Main()->GetBounds().size, coordinator);
    // The "Only" setter, since SetStatusBarOrientation would also set the device orientation and
    // might reshape the window in the middle of the turn.
    application.SetStatusBarOrientationOnly(to);
    FitWindowsToScreen();
    LayoutWindows();
    coordinator.Complete();
}
}  // namespace

void Application::SetStatusBarOrientation(int orientation)
{
    m_StatusBarOrientation = orientation;
    // Any other value is stored but moves neither the device nor the window.
    if (!IsPortrait(orientation) && !IsLandscape(orientation))
        return;
    // The device turns with the interface, so the window's new shape is no
    // rotation of its own.
    Device::Current().SetOrientation(IsPortrait(orientation) ? kOrientationPortrait : kOrientationLandscapeRight);
    // The window is reshaped only when its shape disagrees: asking for landscape on a 1024x768
    // screen changes nothing, asking for portrait does. A square screen counts as landscape.
    if (ScreenIsPortrait() != IsPortrait(orientation))
        if (Backend* backend = GetActiveBackend())
            backend->ShapeWindow(IsPortrait(orientation));
}

void Application::AttemptRotationToDeviceOrientation()
{
    // Counts attempts, including those that find nothing to turn.
    ++m_RotationAttempts;
    if (const int target = AutorotationTarget())
        Rotate(target);
}

// --- ApplicationLoop ---------------------------------------------------------------------------

namespace
{
// Lives on ApplicationMain's stack for one run. It refers to the backend and the delegate, which
// must outlive it, and keeps its own copy of the options. Touches go from OnTouch into m_Pending,
// and FlushTouches hands them to the views.
class ApplicationLoop final : public EventSink
{
public:
    ApplicationLoop(Backend& backend, ApplicationDelegate& delegate, const Options& options)
        : m_Backend(backend), m_Delegate(delegate), m_Options(options)
    {
    }

    int Run();
    // The flush makes the pumped touches reach their views before this returns, instead of at the
    // next refresh.
    void PumpInput()
    {
        m_Backend.PumpInput(*this);
        FlushTouches();
    }

    // EventSink
    void OnTouch(const RawTouch& touch) override;
    void OnEndOfInputBatch() override { FlushTouches(); }
    void OnFocus(bool focused) override;
    void OnMinimised(bool minimised) override;
    void OnResize(Size points, double scale) override;
    void OnMemoryWarning() override { m_Delegate.DidReceiveMemoryWarning(); }
    void OnScreenshot(const std::string& path) override { m_Delegate.DidRequestScreenshot(path); }
    void OnQuit() override { Application::Shared().Terminate(); }
    void OnLocalNotification(const LocalNotification& notification) override
    {
        m_Delegate.DidReceiveLocalNotification(notification);
    }
    // The completion captures nothing of the loop, so the delegate may keep it and call it later.
    void OnRemoteNotification(const Value& payload) override
    {
        m_Delegate.DidReceiveRemoteNotificationWithCompletion(
            payload, [](BackgroundFetchResult result) { Application::Shared().SetLastBackgroundFetchResult(result); });
    }
    void OnDeviceToken(const std::vector<uint8_t>& token) override
    {
        m_Delegate.DidRegisterForRemoteNotifications(token);
    }
    void OnRegistrationFailure(const Error& error) override
    {
        m_Delegate.DidFailToRegisterForRemoteNotifications(error);
    }

private:
    // One finger on the screen, from its down event to its end or cancel. A finger without a view
    // is recorded as well, so that its later events are recognised and its end still counts for
    // taps.
    struct ActiveTouch
    {
        TouchRef touch;
        std::shared_ptr<View> view;  // null: the touch is not delivered
    };
    // One call to a view: touches of the same phase that arrived in a row. The shared pointer
    // keeps the view alive until the call is made.
    struct Pending
    {
        TouchPhase phase;
        std::shared_ptr<View> view;
        TouchSet touches;
    };

    void Launch();
    void DeliverDueLocalNotifications();
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void End();
    void DrainAndLayout();
    void Deliver(Pending& batch);
    void FlushTouches();
    int TapCountFor(Point location, double now);

    Backend& m_Backend;
    ApplicationDelegate& m_Delegate;
    Options m_Options;
    std::map<int64_t, ActiveTouch> m_Touches;
    std::vector<Pending> m_Pending;
    // For tap counting: where and when the last touch ended, and its count.
    Point m_LastTapLocation;
    // Negative until a first touch has ended, so the very first touch cannot count as a repeat.
    double m_LastTapTime = -1.0;
    int m_LastTapCount = 0;
};

// The clock and the pump are plain functions and can capture nothing, so the pump finds the loop
// here. It is set only while ApplicationMain runs a loop.
ApplicationLoop* s_Loop = nullptr;
double LoopClock()
{
    Backend* backend = GetActiveBackend();
    return backend != nullptr ? backend->Now() : 0.0;
}
void LoopInputPump()
{
    if (s_Loop != nullptr)
        s_Loop->PumpInput();
}

namespace
{
void PostLifeCycle(const char* name)
{
    NotificationCenter::Default().Post(name, &Application::Shared());
}
}  // namespace

void ApplicationLoop::Launch()
{
    Application& application = Application::Shared();
    const Size size = m_Backend.GetScreenSize();
    // The screen, the device and the interface orientation are set before the delegate is called,
    // because it may build its windows from them while launching.
    Screen::Main()->SetSize(size, m_Backend.GetScreenScale());
    const bool portrait = size.height > size.width;
    Device::Current().SetOrientation(portrait ? kOrientationPortrait : kOrientationLandscapeRight);
    application.SetStatusBarOrientationOnly(portrait ? kOrientationPortrait : kOrientationLandscapeRight);

    // Notifications that came due while the application was not running: the
    // newest is the one it is opened from.
    const std::vector<LocalNotification> missed = LocalNotificationSchedule::Shared().TakeDue(CurrentDate());
    // The dictionary carries a bare pointer into missed, which dies when Launch returns. A
    // delegate that needs the notification later must copy it during these two calls.
    Value options = Value::Dictionary();
    if (!missed.empty())
        options.Set(kApplicationLaunchOptionsLocalNotificationKey,
                    Value::Pointer(const_cast<LocalNotification*>(&missed.back())));
    m_Delegate.WillFinishLaunching(options);
    m_Delegate.DidFinishLaunching(options);
    PostLifeCycle(kApplicationDidFinishLaunchingNotification);
    m_Backend.ShowWindow();
    // Tasks queued while launching run, and the windows are laid out, before the delegate hears
    // that the application is active.
    DrainAndLayout();
    BecomeActive();
    DrainAndLayout();
}

void ApplicationLoop::DeliverDueLocalNotifications()
{
    // Returning before TakeDue leaves due notifications in the schedule; they are delivered at a
    // refresh after the application has come back to the foreground.
    if (Application::Shared().GetState() == ApplicationState::Background)
        return;
    for (const LocalNotification& notification : LocalNotificationSchedule::Shared().TakeDue(CurrentDate()))
        m_Delegate.DidReceiveLocalNotification(notification);
}

void ApplicationLoop::BecomeActive()
{
    Application& application = Application::Shared();
    if (application.GetState() == ApplicationState::Active)
        return;
    // The state changes before the delegate and the observers are told, so both read the new one.
    // The check above makes repeated calls harmless: one change gives one notice.
    application.SetState(ApplicationState::Active);
    m_Delegate.DidBecomeActive();
    PostLifeCycle(kApplicationDidBecomeActiveNotification);
}

void ApplicationLoop::ResignActive()
{
    Application& application = Application::Shared();
    if (application.GetState() != ApplicationState::Active)
        return;
    application.SetState(ApplicationState::Inactive);
    m_Delegate.WillResignActive();
    PostLifeCycle(kApplicationWillResignActiveNotification);
}

void ApplicationLoop::EnterBackground()
{
    // The background is entered by way of the inactive state, so an active application hears
    // WillResignActive first and DidEnterBackground second.
    ResignActive();
    Application& application = Application::Shared();
    if (application.GetState() == ApplicationState::Background)
        return;
    application.SetState(ApplicationState::Background);
    m_Delegate.DidEnterBackground();
    PostLifeCycle(kApplicationDidEnterBackgroundNotification);
}

void ApplicationLoop::End()
{
    TerminationSignals::EndingBegan();
    Application::Shared().SetEnding(true);
    // Does nothing when the application is already in the background, for example minimised; the
    // delegate then gets only WillTerminate.
    EnterBackground();
    m_Delegate.WillTerminate();
    PostLifeCycle(kApplicationWillTerminateNotification);
}

void ApplicationLoop::OnFocus(bool focused)
{
    const ApplicationState state = Application::Shared().GetState();
    // Focus gained in the background is ignored here; the way back from there is
    // OnMinimised(false), which sends the foreground notices first.
    if (focused && state == ApplicationState::Inactive)
        BecomeActive();
    else if (!focused)
        ResignActive();
}

void ApplicationLoop::OnMinimised(bool minimised)
{
    Application& application = Application::Shared();
    if (minimised)
    {
        EnterBackground();
        return;
    }
    if (application.GetState() != ApplicationState::Background)
        return;
    // The delegate and the observers hear of the return while the state still reads Background;
    // activation follows.
    m_Delegate.WillEnterForeground();
    PostLifeCycle(kApplicationWillEnterForegroundNotification);
    application.SetState(ApplicationState::Inactive);
    BecomeActive();
}

void ApplicationLoop::OnResize(Size points, double scale)
{
    // The screen comes first, since the rotation and the window fitting below read its bounds.
    // Going from 1024x768 to 768x1024 sets the device to portrait; if the root controller allows
    // that, Rotate turns and fits the windows, otherwise they are only fitted. A square size keeps
    // the device orientation.
    Screen::Main()->SetSize(points, scale);
    if (points.height != points.width)
        Device::Current().SetOrientation(points.height > points.width ? kOrientationPortrait
                                                                      : kOrientationLandscapeRight);
    if (const int target = AutorotationTarget())
        Rotate(target);
    else
    {
        FitWindowsToScreen();
        LayoutWindows();
    }
    // A shown keyboard follows the screen.
    TextInputView::ScreenResized();
}

int ApplicationLoop::TapCountFor(Point location, double now)
{
    const double dx = location.x - m_LastTapLocation.x, dy = location.y - m_LastTapLocation.y;
    // A repeat must begin within 0.35 s of the last touch's end and within 10 points of it (100 is
    // the square). After an end at 1.00 s at (100, 100) with count 1, a touch at 1.30 s at (106,
    // 108) is 36 + 64 = 100 away and gets 2; at 1.40 s it gets 1.
    const bool again = m_LastTapTime >= 0 && now - m_LastTapTime <= 0.35 && dx * dx + dy * dy <= 100.0;
    return again ? m_LastTapCount + 1 : 1;
}

void ApplicationLoop::OnTouch(const RawTouch& raw)
{
    if (Application::Shared().IsIgnoringInteractionEvents())
        return;
    const double now = m_Backend.Now();
    Touch::State state;
    state.phase = raw.phase;
    state.type = raw.type;
    state.timestamp = now;
    state.force = raw.force;
    state.maximumPossibleForce = raw.maximumPossibleForce;
    state.windowLocation = raw.location;

    if (raw.phase == TouchPhase::Began)
    {
        if (m_Touches.count(raw.id) != 0)
            return;  // a device that repeats its down event
        ActiveTouch active{std::make_shared<Touch>(), nullptr};
        Window* window = Application::Shared().GetMainScreenWindow();
        View* hit = window != nullptr && window->IsVisible() ? window->HitTest(raw.location) : nullptr;
        // A view that does not take multiple touches keeps the finger it has; a second finger on
        // it is recorded but not delivered to anyone.
        if (hit != nullptr && !hit->IsMultipleTouchEnabled())
            for (const auto& [id, other] : m_Touches)
                if (other.view.get() == hit)
                    hit = nullptr;
        if (hit != nullptr)
        {
            // The view must be owned by a shared pointer. From here on the touch belongs to this
            // view, even when the finger moves off it.
            active.view = hit->shared_from_this();
            active.touch->SetView(active.view, window);
        }
        state.tapCount = TapCountFor(raw.location, now);
        active.touch->Update(state);
        m_Touches[raw.id] = active;
        if (active.view != nullptr)
            m_Pending.push_back({raw.phase, active.view, {active.touch}});
        return;
    }

    auto found = m_Touches.find(raw.id);
    // A move or an end without a known start is dropped, for example when the finger went down
    // while interaction was being ignored.
    if (found == m_Touches.end())
        return;
    ActiveTouch& active = found->second;
    // The tap count is settled when the finger goes down and stays the same until it lifts.
    state.tapCount = active.touch->GetTapCount();
    active.touch->Update(state);
    // Only a real end is remembered for tap counting; a cancelled touch leaves the previous record
    // in place.
    if (raw.phase == TouchPhase::Ended)
    {
        m_LastTapLocation = raw.location;
        m_LastTapTime = now;
        m_LastTapCount = state.tapCount;
    }
    if (active.view != nullptr)
    {
        // Only the newest batch can grow, which keeps the order of events. Two fingers moving in
        // one view give a single TouchesMoved with both; if one then lifts, that starts a new
        // batch. Down events are never joined.
        if (!m_Pending.empty() && m_Pending.back().phase == raw.phase && m_Pending.back().view == active.view)
            m_Pending.back().touches.push_back(active.touch);
        else
            m_Pending.push_back({raw.phase, active.view, {active.touch}});
    }
    if (raw.phase == TouchPhase::Ended || raw.phase == TouchPhase::Cancelled)
        m_Touches.erase(found);
}

void ApplicationLoop::Deliver(Pending& batch)
{
    // Every delivered touch still on the screen, plus the ones this batch ends.
    TouchSet all;
    for (const auto& [id, active] : m_Touches)
        if (active.view != nullptr)
            all.push_back(active.touch);
    // A finger that has lifted is already out of m_Touches, although its earlier batches may still
    // be waiting, so the batch's own touches are added where they are missing.
    for (const TouchRef& touch : batch.touches)
        if (std::find(all.begin(), all.end(), touch) == all.end())
            all.push_back(touch);
    for (const TouchRef& touch : all)
        if (std::find(batch.touches.begin(), batch.touches.end(), touch) == batch.touches.end() &&
            touch->GetPhase() != TouchPhase::Ended && touch->GetPhase() != TouchPhase::Cancelled)
            touch->SetPhase(TouchPhase::Stationary);
    // Batches share the touch objects, which already hold their latest phase. When a finger goes
    // down and up before one flush, its phase is Ended by now and has to be put back to Began for
    // the first call.
    for (const TouchRef& touch : batch.touches)
        touch->SetPhase(batch.phase);
    const Event event(std::move(all), m_Backend.Now());
    View& view = *batch.view;
    switch (batch.phase)
    {
    case TouchPhase::Began: view.TouchesBegan(batch.touches, event); break;
    case TouchPhase::Moved: view.TouchesMoved(batch.touches, event); break;
    case TouchPhase::Ended: view.TouchesEnded(batch.touches, event); break;
    default: view.TouchesCancelled(batch.touches, event); break;
    }
}

void ApplicationLoop::FlushTouches()
{
    // The list is taken over before any view is called: a handler may cause more input to be
    // pumped, which would add to m_Pending or flush it during the iteration. The clear gives the
    // moved-from vector a definite empty state.
    std::vector<Pending> batches = std::move(m_Pending);
    m_Pending.clear();
    for (Pending& batch : batches)
        Deliver(batch);
}

void ApplicationLoop::DrainAndLayout()
{
    // Tasks run first, so that what they change in the views is laid out in the same step.
    RunLoop::Main().RunDueTasks();
    LayoutWindows();
}

int ApplicationLoop::Run()
{
    Application& application = Application::Shared();
    Launch();
    int64_t refreshesWithoutFrame = 0;
    bool waitedOut = false;
    const auto framesDone = [&] {
        // A negative limit means none. With a limit of 0 the loop body is never entered, yet
        // Launch and End still run.
        return m_Options.frameLimit >= 0 && application.GetFrameCount() >= m_Options.frameLimit;
    };
    while (!application.IsTerminateRequested() && !framesDone())
    {
        // On the virtual clock, background work ends before time moves on
        // (work that does not end is waited for once, not at every refresh).
        if (m_Backend.HasVirtualClock() && !m_Options.paceToRealTime)
        {
            // With work that takes 25 s, the first refresh waits 10 s and logs; the following ones
            // only look (0 s) until the work is done, after which the full wait applies again.
            if (RunLoop::Main().WaitForBackgroundWork(waitedOut ? 0.0 : kBackgroundWorkLimit))
                waitedOut = false;
            else if (!waitedOut)
            {
                Log("host: background work still runs after %g s; the clock moves on", kBackgroundWorkLimit);
                waitedOut = true;
            }
        }
        m_Backend.WaitForRefresh(*this);
        // Delivers what the wait has left pending, before the tasks and the display links of this
        // refresh see the views.
        FlushTouches();
        DrainAndLayout();
        DeliverDueLocalNotifications();
        // A quit that arrived with the input or from a task ends the run without another frame.
        if (application.IsTerminateRequested())
            break;
        const int fired = RefreshDisplayLinks(m_Backend.Now());
        // Frames are display-link callbacks, not refreshes: two links firing in one refresh count
        // as two.
        for (int i = 0; i < fired; ++i)
            application.CountFrame();
        // A second drain, so that work queued by the display links finishes within the refresh
        // that caused it.
        DrainAndLayout();
        refreshesWithoutFrame = fired > 0 ? 0 : refreshesWithoutFrame + 1;
        // A headless run with a frame limit must end even when nothing draws:
        // ten virtual seconds without a display-link callback end it.
        if (application.IsHeadless() && m_Options.frameLimit >= 0 && refreshesWithoutFrame >= 600)
        {
            Log("host: no display link fired for 600 refreshes; ending the headless run");
            break;
        }
    }
    // Every way out of the loop passes here, so the delegate gets its closing notices in each
    // case.
    End();
    return 0;
}
}  // namespace

// --- ApplicationMain ---------------------------------------------------------------------------

int ApplicationMain(int argc, const char* const* argv, ApplicationDelegate& delegate)
{
    Options options;
    std::string error;
    if (!Options::Parse(argc, argv, options, error))
    {
        Log("%s", error.c_str());
        return kUsageExitCode;
    }
    return ApplicationMain(options, delegate);
}

int ApplicationMain(const Options& options, ApplicationDelegate& delegate)
{
    std::string error;
    std::unique_ptr<Backend> backend;
    // A windowed backend that is absent or does not start is replaced by the headless one; only a
    // failing headless start ends the program with 1.
    if (!options.headless)
    {
        backend = MakeSdlBackend();
        if (backend == nullptr)
            LogInfo("no display: running headless");
    }
    if (backend != nullptr && !backend->Start(options, error))
    {
        Log("%s: running headless", error.c_str());
        backend.reset();
    }
    if (backend == nullptr)
    {
        backend = MakeHeadlessBackend();
        if (!backend->Start(options, error))
        {
            Log("host: %s", error.c_str());
            return 1;
        }
    }

    Application& application = Application::Shared();
    application.Reset();
    application.SetDelegate(&delegate);
    // Taken from the backend that really started, not from the options, because the fallback above
    // may have gone headless unasked.
    application.SetHeadless(std::strcmp(backend->GetName(), "headless") == 0);
    application.SetVirtualClock(backend->HasVirtualClock());
    application.SetScreenshotPath(options.screenshotPath);
    // Must precede the run: LoopClock reads the time from the active backend and gives 0 without
    // one.
    SetActiveBackend(backend.get());
    ApplicationLoop loop(*backend, delegate, options);
    s_Loop = &loop;
    RunLoop& runLoop = RunLoop::Main();
    runLoop.SetClock(&LoopClock);
    runLoop.SetInputPump(&LoopInputPump);
    BeginRunDates();
    // Until everything below is done: a signal during the end is absorbed.
    TerminationSignals signals;

    const int status = loop.Run();

    // Display links and queued tasks may refer to the loop's or the program's objects, so they are
    // dropped first, while the backend still runs.
    InvalidateAllDisplayLinks();
    runLoop.DiscardTasks();
    EndRunDates();
    // The run loop outlives this run. Its hooks are taken out before the loop pointer is cleared
    // and the backend stops, so that it does not call into either afterwards.
    runLoop.SetInputPump(nullptr);
    runLoop.SetClock(nullptr);
    s_Loop = nullptr;
    backend->Stop();
    // Cleared before the backend is destroyed on return, so that GetActiveBackend is not left with
    // a dangling pointer.
    SetActiveBackend(nullptr);
    application.SetDelegate(nullptr);
    return status;
}

}  // namespace host
