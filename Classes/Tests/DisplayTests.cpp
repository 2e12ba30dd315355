// Displays and render plug-in delegates: which buffers a surface change
// rebuilds, resolution requests applied after the present, secondary screens
// that connect and disconnect, the sample count and colour space the game's
// settings give, cameras sent back from a display's surfaces, the array delegate's
// fan-out and life-cycle registration, and a delegate in a running shell.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/ShellFlags.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"
#include "Runtime/Cameras/Tests/CameraFixture.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

using namespace shell_test;

namespace display_tests
{
// Records which buffers the display manager asks for.
class RecordingRoutines final : public DisplaySurfaceRoutines
{
public:
    // The flag answers for a buffer that is never made: CreateSystemBuffer sets it and
    // DestroySystemBuffer clears it, so the display manager gets an answer that agrees with its
    // own earlier calls.
    bool HasSystemBuffer(const OmbraDisplaySurfaceBase&) override { return system; }
    void CreateSystemBuffer(OmbraDisplaySurfaceBase&) override
    {
        system = true;
        // Each name is appended with a trailing space, so one string holds both the calls and
        // their order, and the expected strings in the tests end in a space too.
        calls += "system ";
    }
    void DestroySystemBuffer(OmbraDisplaySurfaceBase&) override { system = false; }
    void CreateTargetBuffers(OmbraDisplaySurfaceBase& surface) override
    {
        calls += "target ";
        // The width is copied while the buffer is being made, because the surface can be resized
        // again before a test looks. The cast to int lets tests compare with plain literals.
        targetWidths.push_back(int(surface.targetWidth));
    }
    // Destroy calls leave no trace in `calls`. The expected strings list creations and presents,
    // so logging a destroy here would change what the rebuild tests compare.
    void DestroyTargetBuffers(OmbraDisplaySurfaceBase&) override {}
    void CreateDepthBuffer(OmbraDisplaySurfaceBase&) override { calls += "depth "; }
    void DestroyDepthBuffer(OmbraDisplaySurfaceBase&) override {}
    void CreateEngineSurfaces(OmbraDisplaySurfaceBase&) override { calls += "wrappers "; }
    void DestroyEngineSurfaces(OmbraDisplaySurfaceBase&) override {}
    void PreparePresent(OmbraDisplaySurfaceBase&) override { calls += "prepare "; }
    void Present(OmbraDisplaySurfaceBase&) override { calls += "present "; }

    bool system = false;
    std::string calls;
    std::vector<int> targetWidths;
};

// A display of a 400 x 300 pt view at scale 2 whose surface uses `routines`.
class DisplayFixture : public testing::Test
{
protected:
    // The recorder is registered under apiOpenGLES3 and the surface is then given the same API, so
    // the two must be changed together: a surface with another API would not be served by
    // `routines`.
    void SetUp() override
    {
        ResetShellFlags();
        // The routines registered before are kept for TearDown, since the table is shared by the
        // whole process and `routines` lives no longer than this fixture.
        m_Previous = SetDisplaySurfaceRoutines(apiOpenGLES3, &routines);
        view = std::make_shared<host::View>(host::Rect{{0, 0}, {400, 300}});
        view->SetContentScaleFactor(2);
        display = std::make_unique<DisplayConnection>(host::Screen::Main());
        display->CreateWithWindowAndView(std::make_shared<host::Window>(host::Rect{{0, 0}, {400, 300}}), view);
        display->InitRendering();
        display->GetSurface()->api = apiOpenGLES3;
    }
    void TearDown() override
    {
        // The display goes first, while the recorder is still registered for its surface. The old
        // routines are put back next, before the fixture's members are destroyed, so the table
        // never points at a dead recorder.
        display.reset();
        SetDisplaySurfaceRoutines(apiOpenGLES3, m_Previous);
        ResetShellFlags();
    }
    // The screen's scale applies to the view's bounds (points to pixels).
    static double Scale() { return ScreenScaleFactor(host::Screen::Main()); }

    // Declared before `display`, and members are destroyed in reverse order, so the recorder
    // outlives the display in any case.
    RecordingRoutines routines;
    std::shared_ptr<host::View> view;
    std::unique_ptr<DisplayConnection> display;

private:
    DisplaySurfaceRoutines* m_Previous = nullptr;
};

// Records every call a delegate receives.
class RecordingDelegate : public RenderPluginDelegate
{
public:
    // The log is held by reference and may be shared by several delegates, which makes the order
    // of calls between them visible. It must outlive the delegate, and the name tells the entries
    // apart.
    explicit RecordingDelegate(std::vector<std::string>& log, std::string name, unsigned events)
        : m_Log(log), m_Name(std::move(name)), m_Events(events)
    {
    }
    // The mask is handed back as given. It decides which notifications the base class registers
    // for, so 0 gives a delegate that observes nothing.
    unsigned GetLifeCycleEvents() const override { return m_Events; }
    void MainDisplayInited(OmbraDisplaySurfaceBase* surface) override
    {
        // The base call must stay: it stores the surface that GetMainDisplaySurface returns and
        // registers the life-cycle observers, and the tests check both.
        RenderPluginDelegate::MainDisplayInited(surface);
        Log("inited");
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        Log("before");
        // A negative value leaves the request as the caller filled it, so 0 can still be asked for
        // explicitly. The change is made in the caller's own parameters, before the surface is
        // built from them.
        if (samplesToAsk >= 0)
            params->sampleCount = samplesToAsk;
    }
    void OnAfterMainDisplaySurfaceRecreate() override
    {
        Log("after");
        // Without a main surface samplesApplied keeps -1, which a test can tell from an applied
        // count of 0.
        if (GetMainDisplaySurface() != nullptr)
            samplesApplied = GetMainDisplaySurface()->sampleCount;
        // The flags are global and may be reset later, so the value that held when the surface was
        // built is copied here for a test to use after the shell has returned.
        msaaSupported = GetShellFlags().msaaSupported;
    }
    // Frames are counted and not logged, so that the log stays short and the places of its other
    // entries do not depend on how many frames ran.
    void OnFrameResolved() override { ++framesResolved; }
    void DidFinishLaunching(const host::Notification&) override { Log("launch"); }
    void DidBecomeActive(const host::Notification&) override { Log("active"); }
    void WillResignActive(const host::Notification&) override { Log("resign"); }
    void DidEnterBackground(const host::Notification&) override { Log("background"); }
    void WillEnterForeground(const host::Notification&) override { Log("foreground"); }
    void WillTerminate(const host::Notification&) override { Log("terminate"); }

    int samplesToAsk = -1;
    int samplesApplied = -1;
    bool msaaSupported = false;
    int framesResolved = 0;

private:
    void Log(const std::string& what) { m_Log.push_back(m_Name + " " + what); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
    unsigned m_Events;
};

// Six flags, which is why a delegate with this mask adds six observers in the counts below.
constexpr unsigned kAllLifeCycleEvents = kLifeCycleDidFinishLaunching | kLifeCycleDidBecomeActive |
                                         kLifeCycleWillResignActive | kLifeCycleDidEnterBackground |
                                         kLifeCycleWillEnterForeground | kLifeCycleWillTerminate;

void PostLifeCycle(const char* name)
{
    // The shared application is passed as the sender. Tests read the log straight after this call,
    // so they rely on the observers having run by the time Post returns.
    host::NotificationCenter::Default().Post(name, &host::Application::Shared());
}
}  // namespace display_tests
using namespace display_tests;

TEST_F(DisplayFixture, ASurfaceChangeRebuildsOnlyTheBuffersItNeeds)
{
    // `msaa` is the shell flag in force during the case, and `rebuilt` is the exact creation
    // sequence expected from the change to `params`.
    struct Case
    {
        const char* what;
        RenderingSurfaceParams params;
        bool msaa;
        const char* rebuilt;
    };
    RenderingSurfaceParams half;
    half.targetWidth = 200;
    half.targetHeight = 150;
    RenderingSurfaceParams noDepth;
    noDepth.noDepthStencil = 1;
    RenderingSurfaceParams cache;
    cache.useVideoTextureCache = 1;
    RenderingSurfaceParams samples;
    samples.sampleCount = 4;
    // The table shows how the buffers depend on each other. A new size or sample count rebuilds
    // colour and depth together, the texture cache touches only the colour target, and dropping
    // depth touches only the depth buffer. The wrappers follow whenever either of them is rebuilt.
    const Case cases[] = {
        {"the same settings", {}, false, ""},
        {"a smaller target", half, false, "target depth wrappers "},
        {"no depth and stencil", noDepth, false, "depth wrappers "},
        {"the video texture cache", cache, false, "target wrappers "},
        {"samples without multisampling", samples, false, ""},
        {"samples with multisampling", samples, true, "target depth wrappers "},
    };
    for (const Case& c : cases)
    {
        // Set before both calls below, so the flag is the same for the starting surface and for
        // the change being measured.
        GetShellFlags().msaaSupported = c.msaa;
        // Returns the surface to the default settings, so that each case is one step from the same
        // state and not from the previous case. The log is cleared afterwards because this step
        // may rebuild buffers itself.
        display->RecreateSurface({});
        routines.calls.clear();
        display->RecreateSurface(c.params);
        EXPECT_EQ(routines.calls, c.rebuilt) << c.what;
    }
    // The last case ended with four samples and the flag on. Asking for the same four with the
    // flag off has to end at 0.
    GetShellFlags().msaaSupported = false;
    display->RecreateSurface(samples);
    EXPECT_EQ(display->GetSurface()->sampleCount, 0) << "without multisampling no samples are kept";

    // A new screen size rebuilds everything; the first surface too.
    routines.calls.clear();
    // Swapping the sides changes both width and height, as a turn of the device does. The default
    // parameters name no target size, so the target follows the screen: its height becomes 400 pt
    // times the scale.
    view->SetBounds({{0, 0}, {300, 400}});
    display->RecreateSurface({});
    EXPECT_EQ(routines.calls, "system target depth wrappers ");
    EXPECT_EQ(display->GetSurface()->systemWidth, uint32_t(300 * Scale()));
    EXPECT_EQ(display->GetSurface()->targetHeight, uint32_t(400 * Scale()));
}

TEST_F(DisplayFixture, ARequestedResolutionIsAppliedOnceAfterThePresent)
{
    // Builds the first surface, so that what is logged after the clear comes from the requests and
    // presents alone.
    display->RecreateSurface({});
    routines.calls.clear();
    display->RequestRenderingResolution({320, 240});
    // The second request replaces the first before either is applied. The single rebuild after the
    // present is 200 wide, and 320 never reaches the routines.
    display->RequestRenderingResolution({200, 150});
    EXPECT_EQ(routines.calls, "") << "nothing changes in the middle of a frame";
    display->Present();
    // The rebuild comes after the present, so the finished frame is shown from the buffers it was
    // drawn into. There is no "system" entry because the screen's size did not change.
    EXPECT_EQ(routines.calls, "prepare present target depth wrappers ");
    EXPECT_EQ(routines.targetWidths.back(), 200);
    EXPECT_EQ(display->GetSurface()->targetHeight, 150u);
    // The requested size can still be read after it has been applied; what is used up is the
    // pending change, as the second present shows.
    EXPECT_EQ(display->GetRequestedRenderingSize().width, 200);

    routines.calls.clear();
    display->Present();
    EXPECT_EQ(routines.calls, "prepare present ") << "a request is applied once";

    // (0, 0) and negative sizes ask for the screen's size.
    for (const host::Size size : {host::Size{0, 0}, host::Size{-5, -1}})
    {
        // Moves the target away from the screen's size first. Without this step the target would
        // already have the expected size and the checks would pass even if the request were
        // ignored.
        display->RequestRenderingResolution({200, 150});
        display->Present();
        display->RequestRenderingResolution(size);
        display->Present();
        EXPECT_EQ(display->GetSurface()->targetWidth, uint32_t(400 * Scale()));
        EXPECT_EQ(display->GetSurface()->targetHeight, uint32_t(300 * Scale()));
    }
}

TEST(DisplayManager, ASecondScreenGetsItsViewOnFirstUseAndLeavesANullEntry)
{
    ResetShellFlags();
    // The table and the manager outlive a test. Both are cleared so that the main screen is the
    // one entry when the count is checked.
    ResetDisplayTable();
    DisplayManager::Destroy();
    DisplayManager::Initialize();
    DisplayManager& manager = DisplayManager::Instance();
    manager.UpdateDisplayListInOmbra();
    ASSERT_EQ(OmbraGetDisplayTableCount(), 1);

    // Connecting is enough: the test does not call UpdateDisplayListInOmbra again, yet the manager
    // and the engine's table both show the second screen. The size is in points, so at scale 2 it
    // is 1280 x 720 pixels.
    host::Screen* second = host::Screen::Connect({640, 360}, 2);
    ASSERT_TRUE(manager.IsDisplayAvailable(second));
    EXPECT_EQ(manager.GetDisplayCount(), 2);
    ASSERT_EQ(OmbraGetDisplayTableCount(), 2);
    DisplayConnection* display = manager.GetDisplay(second);
    EXPECT_EQ(display->GetView(), nullptr) << "views are made on first use";

    int32_t width = 0, height = 0;
    // This query is the first use. It makes the window and the view on the second screen and then
    // reports 640 * 2 by 360 * 2 pixels.
    OmbraGetDisplayRenderingSize(second, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    ASSERT_NE(display->GetView(), nullptr);
    ASSERT_NE(display->GetWindow(), nullptr);
    EXPECT_EQ(display->GetWindow()->GetScreen(), second);
    EXPECT_EQ(display->GetView()->GetSuperview(), display->GetWindow());
    EXPECT_EQ(display->GetSurface()->sampleCount, 0);
    OmbraGetDisplaySystemSize(second, &width, &height);
    EXPECT_EQ(width, 1280);
    // The main screen's window still receives its touches and turns.
    EXPECT_NE(host::Application::Shared().GetMainScreenWindow(), display->GetWindow());

    EXPECT_TRUE(host::Screen::Disconnect(second));
    EXPECT_FALSE(manager.IsDisplayAvailable(second));
    // The count stays at 2 although one screen is left, so an index held by a caller keeps its
    // meaning while a screen is away.
    EXPECT_EQ(OmbraGetDisplayTableCount(), 2);
    EXPECT_EQ(OmbraGetDisplay(1), nullptr) << "the entry of a screen that went away is null";
    host::Screen* third = host::Screen::Connect({800, 600}, 1);
    ASSERT_NE(OmbraGetDisplay(1), nullptr);
    EXPECT_EQ(OmbraGetDisplay(1)->screen, third) << "the next screen takes the free entry";
    EXPECT_TRUE(host::Screen::Disconnect(third));
    EXPECT_FALSE(host::Screen::Disconnect(host::Screen::Main())) << "the main screen stays";

    // Drops the manager and the table's entries, so that later tests do not start with the screens
    // used here.
    DisplayManager::Destroy();
    ResetDisplayTable();
}

TEST(DisplaySettings, TheSampleCountIsClampedToWhatTheDeviceDoes)
{
    // No quality settings are registered by this test, so the count passed in is what gets
    // clamped: 8 comes down to 4 and -1 comes up to 0.
    const std::pair<int, int> cases[] = {{8, 4}, {4, 4}, {2, 2}, {0, 0}, {-1, 0}};
    for (const auto& [asked, expected] : cases)
        EXPECT_EQ(OmbraGetMsaaSampleCount(asked), expected) << asked;
}

namespace display_tests
{
// Cameras, and the quality and player settings as loaded managers.
class DisplaySettingsOfTheGame : public camera_fixture::CameraFixture
{
protected:
    void SetUp() override
    {
        // The camera fixture is set up before any object is produced, and TearDown runs in the
        // opposite order.
        CameraFixture::SetUp();
        quality = Produce<QualitySettings>();
        quality->Reset();
        // The entry points read the settings through the manager table, so producing the object is
        // not enough: it has to be registered under its index.
        SetGameManager(ManagerIndex::QualitySettings, quality);
        player = Produce<PlayerSettings>();
        SetGameManager(ManagerIndex::PlayerSettings, player);
    }
    void TearDown() override
    {
        // The table entries are cleared before the base fixture is torn down, so nothing can reach
        // this fixture's settings through them afterwards.
        SetGameManager(ManagerIndex::QualitySettings, nullptr);
        SetGameManager(ManagerIndex::PlayerSettings, nullptr);
        CameraFixture::TearDown();
    }
    template <class T>
    static T* Produce()
    {
        // The static cast holds because the type passed to Produce is that of T itself.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
    static void Target(Camera& camera, RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        // One colour buffer with a null owner: the surfaces are bare and belong to no render
        // texture. They are passed by address and must outlive their use by the camera.
        const RenderSurfaceHandle colors[1] = {RenderSurfaceHandle(color)};
        RenderTexture* const owners[1] = {nullptr};
        camera.SetTargetBuffers(1, colors, RenderSurfaceHandle(depth), owners, nullptr);
    }

    QualitySettings* quality = nullptr;
    PlayerSettings* player = nullptr;
};
}  // namespace display_tests

TEST_F(DisplaySettingsOfTheGame, TheSampleCountAndColourSpaceComeFromTheSettings)
{
    const std::pair<int, int> samples[] = {{0, 0}, {2, 2}, {4, 4}, {8, 4}};
    for (const auto& [stored, expected] : samples)
    {
        // The argument in the check below stays 2 while the stored value changes. A stored 0 gives
        // 0 and a stored 8 gives 4, so the settings win over the argument and are clamped as well.
        quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].antiAliasing = stored;
        EXPECT_EQ(OmbraGetMsaaSampleCount(2), expected) << "the current level's samples, not the default";
    }
    EXPECT_FALSE(OmbraIsLinearColorSpace());
    // Written straight into the registered object. The next call already sees it, so the colour
    // space is not cached at the first query.
    player->m_ActiveColorSpace = kLinearColorSpace;
    EXPECT_TRUE(OmbraIsLinearColorSpace());
}

TEST_F(DisplaySettingsOfTheGame, CamerasRenderingIntoADisplaysSurfacesGoBackToTheBackBuffer)
{
    // The four cameras cover a match on colour alone, a match on depth alone, no match, and a
    // camera that was on the back buffer from the start.
    RenderSurfaceBase color, depth, otherColor, otherDepth;
    Camera& intoColor = MakeCamera("Into colour");
    Target(intoColor, &color, &otherDepth);
    Camera& intoDepth = MakeCamera("Into depth");
    Target(intoDepth, &otherColor, &depth);
    Camera& elsewhere = MakeCamera("Elsewhere");
    Target(elsewhere, &otherColor, &otherDepth);
    Camera& screen = MakeCamera("Screen");

    OmbraDetachCamerasFromSurfaces(&color, &depth);
    // One matching surface is enough to reset both: intoColor also loses otherDepth, and intoDepth
    // also loses otherColor. A null object in the handle is what the back buffer looks like here.
    for (Camera* camera : {&intoColor, &intoDepth, &screen})
    {
        EXPECT_EQ(camera->GetTargetColorBuffer(0).object, nullptr) << camera->GetName();
        EXPECT_EQ(camera->GetTargetDepthBuffer().object, nullptr) << camera->GetName();
    }
    EXPECT_EQ(elsewhere.GetTargetColorBuffer(0).object, &otherColor) << "a camera on other surfaces keeps them";
    EXPECT_EQ(elsewhere.GetTargetDepthBuffer().object, &otherDepth);
}

TEST(RenderPluginDelegates, TheArrayForwardsToTheDelegatesThatHandleTheCall)
{
    std::vector<std::string> log;
    auto all = std::make_shared<RecordingDelegate>(log, "all", kAllLifeCycleEvents);
    auto none = std::make_shared<RecordingDelegate>(log, "none", 0);
    RenderPluginArrayDelegate array;
    // Calls are forwarded in the order of this list, which the expected log depends on.
    array.SetDelegateArray({all, none});
    OmbraDisplaySurfaceBase surface;

    // The notification centre is shared by the process, so the counts are taken relative to what
    // was registered before.
    const size_t observersBefore = host::NotificationCenter::Default().GetObserverCount();
    array.MainDisplayInited(&surface);
    EXPECT_EQ(array.GetMainDisplaySurface(), &surface);
    EXPECT_EQ(all->GetMainDisplaySurface(), &surface);
    // The array observes five events (never the launch); "all" observes six.
    EXPECT_EQ(host::NotificationCenter::Default().GetObserverCount(), observersBefore + 5 + 6);

    RenderingSurfaceParams params;
    array.OnBeforeMainDisplaySurfaceRecreate(&params);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    // "all" logs this twice, by its own observer and by the array's. "none" has an empty mask, so
    // it neither observes the event nor gets it forwarded.
    PostLifeCycle(host::kApplicationWillResignActiveNotification);
    EXPECT_EQ(log, (std::vector<std::string>{"all inited", "none inited", "all before", "none before", "all after",
                                             "none after", "all resign", "all resign"}))
        << "'all' hears the notification itself and through the array; 'none' only what it must";
    EXPECT_EQ(all->framesResolved, 1);

    log.clear();
    PostLifeCycle(host::kApplicationDidFinishLaunchingNotification);
    EXPECT_EQ(log, (std::vector<std::string>{"all launch"})) << "the array does not forward the launch";

    // Registering again replaces the registration; a destroyed listener stops.
    array.MainDisplayInited(&surface);
    EXPECT_EQ(host::NotificationCenter::Default().GetObserverCount(), observersBefore + 5 + 6);
    // This releases the test's own reference, but the array still holds one. The delegate is
    // destroyed when the new list replaces the old, and its six observers go with it.
    all.reset();
    array.SetDelegateArray({none});
    EXPECT_EQ(host::NotificationCenter::Default().GetObserverCount(), observersBefore + 5);
}

TEST(RenderPluginDelegates, AnEmptyArrayObservesFiveEventsAndForwardsNothing)
{
    const size_t observersBefore = host::NotificationCenter::Default().GetObserverCount();
    {
        RenderPluginArrayDelegate array;
        // A null surface and an empty list are both accepted, and the array still registers its
        // own five observers.
        array.MainDisplayInited(nullptr);
        EXPECT_EQ(host::NotificationCenter::Default().GetObserverCount(), observersBefore + 5);
        PostLifeCycle(host::kApplicationDidEnterBackgroundNotification);
        array.OnFrameResolved();
    }
    // The array went out of scope at the closing brace, and its destructor has removed the
    // observers it added.
    EXPECT_EQ(host::NotificationCenter::Default().GetObserverCount(), observersBefore);
}

namespace display_tests
{
class DelegateController : public OmbraAppController
{
public:
    // The controller is given a raw pointer, so the shared pointer below must keep the delegate
    // alive for the whole run.
    void ShouldAttachRenderDelegate() override { SetRenderDelegate(delegate.get()); }
    std::shared_ptr<RecordingDelegate> delegate;
};
}  // namespace display_tests

TEST(RenderPluginDelegates, ARunningShellCallsTheDelegateAndAppliesItsSampleCount)
{
    ShellBundle bundle;
    // Declared before the controller, and so destroyed after it and the delegate that writes into
    // the log.
    std::vector<std::string> log;
    DelegateController controller;
    controller.delegate = std::make_shared<RecordingDelegate>(log, "d", kAllLifeCycleEvents);
    // Has to be set before the shell runs, because the delegate is asked for its sample count
    // while the first surface is being made.
    controller.delegate->samplesToAsk = 4;
    // Keeps the shell's output out of the test's own; the captured text is thrown away.
    testing::internal::CaptureStdout();
    const int status = RunShell(controller, bundle.Path(), {"--frames", "30"}, "10 resign\n12 activate\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(controller.delegate->samplesApplied, controller.delegate->msaaSupported ? 4 : 0)
        << "the delegate's sample count is applied where the context multisamples";
    // Stops the test here if start-up logged too little, since the indexing and the copy from
    // begin() + 3 below would otherwise run past the end.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "d inited");
    EXPECT_EQ(log[1], "d before");
    EXPECT_EQ(log[2], "d after");
    // Registered when graphics start: no launch, then the life cycle.
    const std::vector<std::string> lifeCycle(log.begin() + 3, log.end());
    EXPECT_EQ(std::count(lifeCycle.begin(), lifeCycle.end(), "d launch"), 0);
    EXPECT_NE(std::find(lifeCycle.begin(), lifeCycle.end(), "d resign"), lifeCycle.end());
    // Nothing may be logged after the termination, so it has to be the last entry and not merely
    // present.
    EXPECT_EQ(lifeCycle.back(), "d terminate");
    EXPECT_GT(controller.delegate->framesResolved, 0);
}
