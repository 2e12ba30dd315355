// Headless runs of the application: the life cycle a script drives, the
// frame limit, touches reaching views, and resizes turning the interface.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Platform/Host/Application.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/TerminationSignals.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"

using namespace host;
using namespace host_test;

namespace application_tests
{
// A view that writes every touch delivery as "phase finger@x,y[/all]".
class TouchRecordingView : public View
{
public:
    using View::View;
    // All four handlers funnel into Record, so the entries of deliveries keep the order of the
    // calls across phases.
    void TouchesBegan(const TouchSet& touches, const Event& event) override { Record("began", touches, event); }
    void TouchesMoved(const TouchSet& touches, const Event& event) override { Record("moved", touches, event); }
    void TouchesEnded(const TouchSet& touches, const Event& event) override { Record("ended", touches, event); }
    void TouchesCancelled(const TouchSet& touches, const Event& event) override { Record("cancelled", touches, event); }
    std::vector<std::string> deliveries;
    // Holds a reference to each touch delivered here. The index is the finger number in the log,
    // and the references keep the touches readable after the run.
    std::vector<TouchRef> seen;

private:
    // Writes one line per delivery, not per touch: two fingers that move together give "moved
    // 0@110,210 1@310,410 /2".
    void Record(const char* phase, const TouchSet& touches, const Event& event)
    {
        std::string line = phase;
        for (const TouchRef& touch : touches)
        {
            // A touch met for the first time takes the next index, so the number tells the order
            // in which touches first reached this view, whatever number the script gave them.
            if (std::find(seen.begin(), seen.end(), touch) == seen.end())
                seen.push_back(touch);
            const Point p = touch->LocationInView(this);
            // Coordinates are cut to whole numbers, so scripts should use whole points if the log
            // is to show them exactly.
            line += " " + std::to_string(std::find(seen.begin(), seen.end(), touch) - seen.begin()) + "@" +
                    std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        }
        // Counts the touches of the whole event, also those not in this delivery. "began 1@300,400
        // /2" means one new finger while another is still down.
        line += " /" + std::to_string(event.AllTouches().size());
        deliveries.push_back(line);
    }
};

// A controller that records its turns and supports a chosen set.
class TurningController : public ViewController
{
public:
    explicit TurningController(uint32_t supported) : m_Supported(supported) {}
    uint32_t SupportedInterfaceOrientations() override { return m_Supported; }
    // At this point GetInterfaceOrientation still gives the old value, which the tests rely on: a
    // turn from 3 to 1 logs "will 1 from 3".
    void WillRotateToInterfaceOrientation(int to, double) override
    {
        turns.push_back("will " + std::to_string(to) + " from " + std::to_string(GetInterfaceOrientation()));
    }
    // By now both the orientation and the view's bounds are the new ones. The same turn logs "did
    // from 3 now 1 768x1024", so a layout that came after this call would show up as the old size.
    void DidRotateFromInterfaceOrientation(int from) override
    {
        const Size size = GetView()->GetBounds().size;
        turns.push_back("did from " + std::to_string(from) + " now " + std::to_string(GetInterfaceOrientation()) + " " +
                        std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }
    std::vector<std::string> turns;

private:
    // The mask is fixed at construction. A test that needs another one replaces the delegate's
    // controller before the run starts.
    uint32_t m_Supported;
};

// A delegate with a window and a display link counting frames.
class WindowDelegate : public RecordingDelegate
{
public:
    // Builds the interface before it calls the base class. The onLaunch hooks of the tests use
    // view, so it must exist by the time the base class records the launch.
    bool DidFinishLaunching(const Value& options) override
    {
        window = std::make_shared<Window>(Screen::Main()->GetBounds());
        window->SetRootViewController(controller);
        // The view covers the window from its origin, so a script's touch at 100,200 is logged as
        // 100,200 without any offset.
        view = std::make_shared<TouchRecordingView>(window->GetBounds());
        view->SetMultipleTouchEnabled(true);
        controller->GetView()->AddSubview(view);
        window->MakeKeyAndVisible();
        // The callback captures this, so the link must not fire once the delegate is gone;
        // WillTerminate invalidates it.
        link = DisplayLink::Create([this](DisplayLink&) { ++frames; });
        // interval is read here once, so a test has to set it before the run.
        link->SetFrameInterval(interval);
        link->AddToRunLoop();
        return RecordingDelegate::DidFinishLaunching(options);
    }
    // The base class goes first so that an onTerminate hook still finds the window and its views
    // in place. Then the link is stopped and the window let go. controller, view and frames stay
    // with the delegate, which lets tests read them after the run.
    void WillTerminate() override
    {
        RecordingDelegate::WillTerminate();
        link->Invalidate();
        window.reset();
    }

    int interval = 1;
    int frames = 0;
    // Made together with the delegate, so a test may swap it at any time before launch, when it
    // becomes the window's root.
    std::shared_ptr<TurningController> controller = std::make_shared<TurningController>(kOrientationMaskAll);
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchRecordingView> view;
    std::shared_ptr<DisplayLink> link;
};
}  // namespace application_tests
using namespace application_tests;

TEST(HostApplication, AScriptDrivesTheLifeCycleInOrder)
{
    RecordingDelegate delegate;
    // The application's notifications follow the delegate's calls.
    std::vector<std::string> notifications;
    NotificationCenter& center = NotificationCenter::Default();
    // The observer writes into a local vector by reference, so it has to be removed before the
    // test returns. Naming the application as sender limits it to the application's own
    // notifications.
    const auto token = center.AddObserver("", &Application::Shared(), [&](const Notification& notification) {
        notifications.push_back(notification.name);
    });
    // Each script line is a refresh number and a command, and one command can cause several calls.
    // "4 background" on an active application gives "resign" and "background", and "5 foreground"
    // gives "foreground" and "active". "8 quit" comes when the application is already in the
    // background, so it adds "terminate" alone.
    const int status = RunHeadless(delegate, {},
                                   "2 resign\n3 activate\n4 background\n5 foreground\n6 memory-warning\n"
                                   "7 background\n8 quit\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"launch", "active", "resign", "active", "resign", "background", "foreground",
                                        "active", "memory", "resign", "background", "terminate"}));
    // The delegate lives on this test's stack, so the shared application must not keep a pointer
    // to it after the run.
    EXPECT_EQ(Application::Shared().GetDelegate(), nullptr);
    center.RemoveObserver(token);
    // Eleven names against twelve delegate calls: the memory warning is the call without a
    // counterpart in this list.
    EXPECT_EQ(notifications, (std::vector<std::string>{
                                 kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                                 kApplicationWillResignActiveNotification, kApplicationDidBecomeActiveNotification,
                                 kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                                 kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification,
                                 kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                                 kApplicationWillTerminateNotification}));
}

// The end of the run is told apart from a loss of focus: a delegate that
// writes the last frame (--screenshot) asks IsEnding in its resignation.
TEST(HostApplication, TheEndOfTheRunIsToldFromALossOfFocus)
{
    // Replaces the recording of two calls with one that also shows the state of IsEnding.
    // "background" still comes from the base class and so carries no mark.
    struct EndingDelegate : RecordingDelegate
    {
        void WillResignActive() override
        {
            calls.push_back(Application::Shared().IsEnding() ? "resign (ending)" : "resign");
            // Written again at each resignation, so after the run it holds what the last one saw.
            // It is a string of its own and does not depend on the application's later state.
            screenshot = Application::Shared().GetScreenshotPath();
        }
        void WillTerminate() override
        {
            calls.push_back(Application::Shared().IsEnding() ? "terminate (ending)" : "?");
        }
        std::string screenshot;
    };
    EndingDelegate delegate;
    // The resignation at refresh 2 is the script's own and is followed by an activation, so
    // IsEnding must be false there. The one caused by quit at refresh 5 must already see true,
    // although it is the first of the three closing calls.
    EXPECT_EQ(RunHeadless(delegate, {"--screenshot", "shots/last.png"}, "2 resign\n3 activate\n5 quit\n"), 0);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active", "resign", "active", "resign (ending)",
                                                        "background", "terminate (ending)"}));
    EXPECT_EQ(delegate.screenshot, "shots/last.png");

    // The next run starts afresh: not ending, no screenshot.
    EndingDelegate plain;
    // Nothing here creates a display link, so the limit of 2 frames is not what stops the run. It
    // ends after the stretch of refreshes without frames, and that end has to count as ending as
    // well.
    EXPECT_EQ(RunHeadless(plain, {"--frames", "2"}), 0);
    EXPECT_EQ(plain.calls,
              (std::vector<std::string>{"launch", "active", "resign (ending)", "background", "terminate (ending)"}));
    EXPECT_EQ(plain.screenshot, "");
}

namespace application_tests
{
// A plain signal handler gets no context pointer, so the count has to be global.
int g_SignalsSeenAfterTheRun = 0;
void CountSignal(int)
{
    ++g_SignalsSeenAfterTheRun;
}
}  // namespace application_tests

// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the run like the platform's quit:
// the whole life cycle down to WillTerminate, exit code 0. The handlers that
// were there before are back once the run is over.
TEST(HostApplication, TerminationSignalsEndTheRunThroughTheLifeCycle)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    {
        // Zeroed, the structure has no flags set, so sa_handler is the member that applies.
        // previous keeps the disposition from before the test.
        struct sigaction counting = {}, previous = {};
        counting.sa_handler = &CountSignal;
        // Installed before the run, so the run has a known handler to put back. Without it, the
        // raise after the run could take the signal's default action and end the test process.
        sigaction(signal, &counting, &previous);
        RecordingDelegate delegate;
        // The signal arrives from inside the loop, half a virtual second after launch, and not
        // during the launch call itself.
        delegate.onLaunch = [signal] { RunLoop::Main().PerformAfterDelay(0.5, [signal] { raise(signal); }); };
        // Stays negative if the terminate hook does not run, which then fails the lower bound
        // below.
        double endedAt = -1;
        delegate.onTerminate = [&] { endedAt = RunLoop::Main().Now(); };
        // A run the signal did not end stops after ten virtual seconds without frames.
        EXPECT_EQ(RunHeadless(delegate, {"--frames", "600"}), 0) << signal;
        EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active", "resign", "background", "terminate"}))
            << signal;
        EXPECT_GE(endedAt, 0.5) << signal;
        // The upper bound separates an end by the signal, shortly after 0.5, from the fallback at
        // ten virtual seconds.
        EXPECT_LT(endedAt, 1.0) << signal;
        // Reset so that the count covers just the raise that follows. raise returns after the
        // handler has run, so the count can be checked at once.
        g_SignalsSeenAfterTheRun = 0;
        raise(signal);
        EXPECT_EQ(g_SignalsSeenAfterTheRun, 1) << signal;
        // Puts back the disposition from before the test, so that later tests and the runner do
        // not inherit the counting handler.
        sigaction(signal, &previous, nullptr);
    }
}

// A step that never comes back to the loop (a load that does not end) would
// keep a signal's request waiting: the process ends on its own after the
// grace period, with 128 + the signal. A second signal during the end is
// absorbed: the end runs to its last call.
TEST(HostApplicationDeathTest, SignalsEndEvenAStuckStepButNeverCutTheEndShort)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // death statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationSignals::SetGracePeriod(0.2);
            RecordingDelegate delegate;
            delegate.onLaunch = [] {
                raise(SIGTERM);
                // Far longer than the grace period of 0.2 seconds. If nothing ended the process,
                // the run would come back and the child would exit with 3, which does not match
                // the expected 128 + 15 = 143.
                sleep(30);
            };
            RunHeadless(delegate, {"--frames", "10"});
            std::exit(3);
        },
        testing::ExitedWithCode(128 + SIGTERM), "did not begin to end within 0.2 seconds of signal 15");
    EXPECT_EXIT(
        {
            TerminationSignals::SetGracePeriod(0.2);
            RecordingDelegate delegate;
            delegate.onTerminate = [] {
                // Both signals arrive when the end has already begun. Neither may restart it, nor
                // let the grace period cut it off during the sleep.
                raise(SIGTERM);
                raise(SIGINT);
                usleep(500000);  // longer than the grace period
                // EXPECT_EXIT matches its pattern against the child's stderr, so this text proves
                // that the callback got past the sleep. Exit code 7 adds that the run itself
                // returned 0; another status would give 8.
                std::fprintf(stderr, "the end ran to its last call\n");
            };
            const int status = RunHeadless(delegate, {"--frames", "3"});
            std::exit(status == 0 ? 7 : 8);
        },
        testing::ExitedWithCode(7), "the end ran to its last call");
}

TEST(HostApplication, AScriptConnectsAndDisconnectsScreens)
{
    RecordingDelegate delegate;
    std::vector<std::string> seen;
    NotificationCenter& center = NotificationCenter::Default();
    // The sender is the screen itself. It is already in the list of screens when the notification
    // arrives, so the first connect reports 2, the main screen included.
    const auto connected = center.AddObserver(kScreenDidConnectNotification, nullptr, [&](const Notification& n) {
        // The mode size is in pixels: the script's 640 points at scale 2 give 1280, while 800
        // without a scale stays 800.
        const Size size = static_cast<const Screen*>(n.sender)->GetModeSize();
        seen.push_back("connect " + std::to_string(int(size.width)) + " of " +
                       std::to_string(Screen::GetScreens().size()));
    });
    const auto disconnected = center.AddObserver(kScreenDidDisconnectNotification, nullptr, [&](const Notification& n) {
        // The screen can still be asked for its mode while its disconnect is being announced.
        const Size size = static_cast<const Screen*>(n.sender)->GetModeSize();
        seen.push_back("disconnect " + std::to_string(int(size.width)));
    });
    // The second screen goes at its disconnect, the third at the end of the run.
    EXPECT_EQ(RunHeadless(delegate, {},
                          "2 screen-connect 640 360 2\n3 screen-connect 800 600\n"
                          "4 screen-disconnect\n5 quit\n"),
              0);
    // Removed after the run and not earlier, because the last disconnect is announced while the
    // run ends. Both observers write into the local vector seen.
    center.RemoveObserver(connected);
    center.RemoveObserver(disconnected);
    // The disconnect command takes the screen connected last, 800 wide. The one 1280 wide stays
    // until the end of the run.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"connect 1280 of 2", "connect 800 of 3", "disconnect 800", "disconnect 1280"}));
    // Screens outlive a single run in the shared list, so one left behind would change the counts
    // in later tests.
    EXPECT_EQ(Screen::GetScreens().size(), 1u);
}

TEST(HostApplication, TheFrameLimitCountsDisplayLinkCallbacks)
{
    struct Case
    {
        int interval;
        int64_t limit;
        double virtualSeconds;  // when the run ended
    };
    // At 60 refreshes per second, 30 callbacks at interval 1 take 30 / 60 = 0.5 seconds. 150
    // callbacks at interval 2 need 300 refreshes, 5.0 seconds. A limit of 0 ends the run at time 0
    // without a callback.
    for (const Case& c : {Case{1, 30, 0.5}, Case{2, 150, 5.0}, Case{3, 0, 0.0}})
    {
        WindowDelegate delegate;
        delegate.interval = c.interval;
        double endedAt = -1;
        delegate.onTerminate = [&] { endedAt = RunLoop::Main().Now(); };
        EXPECT_EQ(RunHeadless(delegate, {"--frames", std::to_string(c.limit)}), 0);
        EXPECT_EQ(delegate.frames, c.limit) << "interval " << c.interval;
        EXPECT_NEAR(endedAt, c.virtualSeconds, 1e-9);
        // Holds for the limit of 0 too: a run without frames still closes its life cycle.
        EXPECT_EQ(delegate.calls.back(), "terminate");
    }
}

// A headless run at another refresh rate: the virtual clock advances one
// period per refresh, and paced, each refresh waits for its real time (the
// wait can only make the run longer, never shorter).
TEST(HostApplication, APacedHeadlessRunKeepsItsRefreshRate)
{
    WindowDelegate delegate;
    double endedAt = -1;
    delegate.onTerminate = [&] { endedAt = RunLoop::Main().Now(); };
    // Fills the options directly instead of going through RunHeadless and its arguments.
    host::Options options;
    options.headless = true;
    options.frameLimit = 5;
    options.paceToRealTime = true;
    options.refreshRate = 10.0;
    // A steady clock, so a change of the system time during the run cannot distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host::ApplicationMain(options, delegate), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(delegate.frames, 5);
    // Five refreshes of 1 / 10 second each make 0.5 virtual seconds.
    EXPECT_NEAR(endedAt, 0.5, 1e-9);
    // The bound is four periods of real time, one less than the virtual time. There is no upper
    // bound, since a busy machine may take longer.
    EXPECT_GE(seconds, 0.4);
}

TEST(HostApplication, AHeadlessRunWithoutFramesEndsAfterTenVirtualSeconds)
{
    // Must exist before the run starts in order to catch what the run logs.
    HostLogCapture log;
    RecordingDelegate delegate;
    double endedAt = -1;
    delegate.onTerminate = [&] { endedAt = RunLoop::Main().Now(); };
    EXPECT_EQ(RunHeadless(delegate, {"--frames", "5"}), 0);
    // 600 refreshes at 60 per second are 10 seconds. The limit of 5 frames plays no part, because
    // no display link ever counts towards it.
    EXPECT_NEAR(endedAt, 10.0, 1e-9);
    EXPECT_TRUE(log.Contains("no display link fired for 600 refreshes"));
}

TEST(HostApplication, TouchesReachTheirViewWithStationaryOthersInTheEvent)
{
    WindowDelegate delegate;
    // The two moves share refresh 4 and arrive as one delivery with both touches. The other
    // commands each have a refresh of their own.
    RunHeadless(delegate, {"--frames", "10"},
                "2 touch 0 began 100 200\n"
                "3 touch 1 began 300 400\n"
                "4 touch 0 moved 110 210\n"
                "4 touch 1 moved 310 410\n"
                "5 touch 0 ended 110 210\n"
                "6 touch 1 cancelled 310 410\n");
    // The number after the slash follows the fingers that are down: the end of finger 0 still
    // counts finger 1, and the cancel that comes next counts one.
    EXPECT_EQ(delegate.view->deliveries,
              (std::vector<std::string>{"began 0@100,200 /1", "began 1@300,400 /2", "moved 0@110,210 1@310,410 /2",
                                        "ended 0@110,210 /2", "cancelled 1@310,410 /1"}));
    ASSERT_EQ(delegate.view->seen.size(), 2u);
    EXPECT_EQ(delegate.view->seen[0]->GetPhase(), TouchPhase::Ended);
    // The finger ended where it last moved to, so the previous position is already the 110 of the
    // move and not the 100 where it began.
    EXPECT_EQ(delegate.view->seen[0]->PreviousLocationInView(nullptr).x, 110);
    // Refresh 5 at 60 per second. The touch keeps the time of its own end, although the run goes
    // on to refresh 10.
    EXPECT_EQ(delegate.view->seen[0]->GetTimestamp(), 5.0 / 60.0);
}

TEST(HostApplication, AViewWithoutMultipleTouchGetsOnlyItsFirstTouch)
{
    WindowDelegate delegate;
    // Undoes the setting made at launch. This works because WindowDelegate calls the hook's base
    // class after it has set up the view.
    delegate.onLaunch = [&] { delegate.view->SetMultipleTouchEnabled(false); };
    // Finger 1 begins while finger 0 is down and lifts first, so neither its begin nor its end may
    // appear. The count stays at /1, which shows that the event leaves out the ignored touch as
    // well.
    RunHeadless(delegate, {"--frames", "5"},
                "1 touch 0 began 10 10\n1 touch 1 began 20 20\n2 touch 1 ended 20 20\n2 touch 0 ended 10 10\n");
    EXPECT_EQ(delegate.view->deliveries, (std::vector<std::string>{"began 0@10,10 /1", "ended 0@10,10 /1"}));
}

TEST(HostApplication, AResizeThatTurnsTheWindowTurnsAnInterfaceThatAllowsIt)
{
    struct Case
    {
        const char* name;
        uint32_t supported;
        std::vector<std::string> turns;
        int orientation;
    };
    // The screen starts at 1024x768 in orientation 3, and the resize gives it an upright shape.
    // With all orientations allowed the interface goes to 1. With 3 and 4 it has no upright choice
    // and stays at 3 without callbacks. With 2 and 3 it takes 2, the upright one in its mask.
    const Case cases[] = {
        {"all orientations", kOrientationMaskAll, {"will 1 from 3", "did from 3 now 1 768x1024"}, kOrientationPortrait},
        {"landscape only", OrientationMask(3) | OrientationMask(4), {}, kOrientationLandscapeRight},
        {"upside down only",
         OrientationMask(2) | OrientationMask(3),
         {"will 2 from 3", "did from 3 now 2 768x1024"},
         kOrientationPortraitUpsideDown},
    };
    for (const Case& c : cases)
    {
        WindowDelegate delegate;
        delegate.controller = std::make_shared<TurningController>(c.supported);
        int orientation = -1;
        Size viewSize;
        // Read at termination, while the window still exists: WindowDelegate releases it right
        // after this hook.
        delegate.onTerminate = [&] {
            orientation = Application::Shared().GetStatusBarOrientation();
            viewSize = delegate.controller->GetView()->GetBounds().size;
        };
        RunHeadless(delegate, {"--frames", "4"}, "2 resize 768 1024\n");
        EXPECT_EQ(delegate.controller->turns, c.turns) << c.name;
        EXPECT_EQ(orientation, c.orientation) << c.name;
        EXPECT_EQ(viewSize, (Size{768, 1024})) << c.name << ": the window fills the screen either way";
        // The orientation of the device is separate from that of the interface: it reads portrait
        // even in the case where the interface stays in landscape.
        EXPECT_EQ(Device::Current().GetOrientation(), kOrientationPortrait) << c.name;
    }
}

TEST(HostApplication, SettingTheInterfaceOrientationTurnsTheWindowWithoutARotation)
{
    WindowDelegate delegate;
    Size screen;
    delegate.onLaunch = [&] {
        // Queued on the loop, so the change comes after the launch call has returned and the
        // window is up.
        RunLoop::Main().DispatchAsync([] { Application::Shared().SetStatusBarOrientation(kOrientationPortrait); });
    };
    delegate.onTerminate = [&] { screen = Screen::Main()->GetBounds().size; };
    RunHeadless(delegate, {"--frames", "3"});
    EXPECT_EQ(screen, (Size{768, 1024}));
    // The controller supports all orientations, so the empty list is due to the way the turn was
    // made and not to its mask.
    EXPECT_TRUE(delegate.controller->turns.empty());
}

// A screen mode the game asks for: headless, the virtual screen takes the
// size (pixels over the screen's scale) as a resize; a size of nothing, or
// the size it has, changes nothing.
TEST(HostApplication, AWindowModeResizesTheHeadlessScreenAtOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        int width, height;
        Size expected;
    };
    // The request is in pixels and the expected size in points: 1200x900 at scale 2 gives 600x450.
    // At scale 1 both are equal, and 0x0 leaves the starting 1024x768.
    const Case cases[] = {
        {"a new size", {"--frames", "3"}, 800, 600, Size{800, 600}},
        {"full screen is a size too", {"--frames", "3"}, 640, 480, Size{640, 480}},
        {"pixels at scale 2", {"--frames", "3", "--screen", "1024x768@2"}, 1200, 900, Size{600, 450}},
        {"no size", {"--frames", "3"}, 0, 0, Size{1024, 768}},
    };
    for (const Case& c : cases)
    {
        WindowDelegate delegate;
        Size screen;
        // Taken from the case's name, so renaming a case or adding one with "full" in its name
        // changes what is requested.
        const bool fullScreen = std::string(c.name).find("full") != std::string::npos;
        delegate.onLaunch = [&] {
            // The captures by reference hold because the run starts and ends within this pass of
            // the loop.
            RunLoop::Main().DispatchAsync([&] { Application::Shared().SetWindowMode(c.width, c.height, fullScreen); });
        };
        delegate.onTerminate = [&] { screen = Screen::Main()->GetBounds().size; };
        RunHeadless(delegate, c.options);
        EXPECT_EQ(screen, c.expected) << c.name;
    }
}
