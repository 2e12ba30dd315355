// The shell launched headless in this process over data written by the
// engine's writer: the life-cycle trace, one frame per display-link tick at
// the target rate, pause, the single scheduling of StartOmbra, the quit
// request, and the start failures with their exact texts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/ShellFlags.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/OnlineServices/WebRequest/AssetBundleStreamFeed.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"
#include "Runtime/RenderLoops/CullingGroups/CullingGroup.h"
#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

using namespace shell_test;

namespace shell_launch_tests
{
// A controller that counts its starts and lets a test act after launch and
// after the start.
class TestController : public OmbraAppController
{
public:
    bool DidFinishLaunching(const host::Value& options) override
    {
        const bool launched = OmbraAppController::DidFinishLaunching(options);
        if (afterLaunch)
            afterLaunch();
        return launched;
    }
    void StartOmbra() override
    {
        ++starts;
        OmbraAppController::StartOmbra();
        framesAtStart = OmbraGetFramesRun();
        if (afterStart)
            afterStart();
    }
    // The end of a run resigns first, which runs one more frame (the one in
    // which scripts hear of the pause): count the ticks' frames before it.
    void WillResignActive() override
    {
        framesAtEnd = OmbraGetFramesRun();
        if (InputManager* input = GetInputManagerPtr(); input != nullptr && quitWhenResigning)
            input->SetShouldQuit(true);
        OmbraAppController::WillResignActive();
    }

    int starts = 0;
    // The frame that delivers the pause message asks to quit.
    bool quitWhenResigning = false;
    int64_t framesAtStart = 0;
    int64_t framesAtEnd = 0;
    std::function<void()> afterLaunch;
    std::function<void()> afterStart;
};

// The lines of standard output that the life cycle prints.
std::vector<std::string> LifeCycleLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("-> ", 0) == 0 || line.rfind("WARNING -> ", 0) == 0)
            lines.push_back(line);
    return lines;
}

int g_LowMemoryCalls = 0;
void CountLowMemory()
{
    ++g_LowMemoryCalls;
}

void After(double seconds, std::function<void()> work)
{
    host::RunLoop::Main().PerformAfterDelay(seconds, std::move(work));
}
}  // namespace shell_launch_tests
using namespace shell_launch_tests;

TEST(ShellLaunch, AHeadlessRunPrintsTheLifeCycleFromLaunchToTermination)
{
    ShellBundle bundle;
    TestController controller;
    testing::internal::CaptureStdout();
    const int status = RunShell(controller, bundle.Path(), {"--frames", "20"},
                                "10 resign\n12 activate\n14 background\n16 foreground\n18 memory-warning\n");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The launch line comes first, on the same stream, with the marker's address.
    std::vector<std::string> lines = LifeCycleLines(output);
    ASSERT_FALSE(lines.empty()) << output;
    EXPECT_EQ(lines.front().rfind("-> registered managed modules 0x", 0), 0u) << lines.front();
    lines.erase(lines.begin());
    EXPECT_EQ(lines, (std::vector<std::string>{"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                                               "-> applicationWillResignActive()", "-> applicationDidBecomeActive()",
                                               "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                                               "-> applicationWillEnterForeground()", "-> applicationDidBecomeActive()",
                                               "WARNING -> applicationDidReceiveMemoryWarning()",
                                               "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                                               "-> applicationWillTerminate()"}))
        << output;
    // The memory warning's message waits for the next frame, and finds no
    // game object of that name in this data.
    EXPECT_NE(output.find("SendMessage: object Vorlix not found!"), std::string::npos) << output;
    EXPECT_EQ(controller.starts, 1);
    EXPECT_TRUE(OmbraIsShutDown());
}

// The running engine has its renderer scene, whose deferred changes and
// end-of-frame notifications the player loop drives through the cameras'
// rendering hooks; the renderers reach it through the cameras' renderer
// hooks and it reaches them through the cameras' scene client. The cameras
// reach the render loops (their render loop, the per-renderer light lists,
// culling groups, the GUI layer and GUI textures) through the loops' hooks;
// managed disposal reaches the loops' culling-group registry through its peers.
TEST(ShellLaunch, TheRunningEngineHasTheRendererSceneInItsPlayerLoop)
{
    ShellBundle bundle;
    TestController controller;
    bool sceneExists = false;
    bool hooksInstalled = false;
    bool rendererHooksInstalled = false;
    bool sceneClientInstalled = false;
    bool renderLoopsInstalled = false;
    bool cullingGroupsReady = false;
    controller.afterStart = [&] {
        renderLoopsInstalled = g_RenderLoopHooks.GetInstalled() == &GetRenderLoopsHooks();
        cullingGroupsReady = GetCullingGroupRegistry() != nullptr && g_CullingGroupPeers.IsInstalled();
        sceneExists = GetRendererScenePtr() != nullptr;
        hooksInstalled = g_PlayerRenderingHooks.GetInstalled() == &GetCamerasPlayerRenderingHooks();
        rendererHooksInstalled = g_RendererHooks.GetInstalled() == &GetCamerasRendererHooks();
        sceneClientInstalled = g_RendererSceneClient.GetInstalled() == &GetCamerasRendererSceneClient();
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "3 quit\n"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sceneExists);
    EXPECT_TRUE(hooksInstalled);
    EXPECT_TRUE(rendererHooksInstalled);
    EXPECT_TRUE(sceneClientInstalled);
    EXPECT_TRUE(renderLoopsInstalled);
    EXPECT_TRUE(cullingGroupsReady);
}

TEST(ShellLaunch, ThreeHundredTicksAtTargetThirtyRunOneHundredFiftyFrames)
{
    ShellBundle bundle;
    TestController controller;
    controller.afterLaunch = [] { SetTargetFrameRate(30); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "301 quit\n"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(controller.framesAtEnd - controller.framesAtStart, 150);
    SetTargetFrameRate(0);
}

// A script that changes Application.targetFrameRate while the player runs
// changes the display link's rate (the managed setter stores the rate, the
// player hands it to the shell); the loop also tells the screen manager
// where the pointer is.
TEST(ShellLaunch, ATargetFrameRateSetWhileRunningChangesTheFrameRate)
{
    ShellBundle bundle;
    TestController controller;
    bool mouseInside = false;
    controller.afterStart = [&] {
        After(1.0, [] { SetTargetFrameRate(60); });
        After(1.5, [&] { mouseInside = GetScreenManager().IsPointerInWindow(); });
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "181 quit\n"), 0);
    testing::internal::GetCapturedStdout();
    // 60 ticks at the default 30 frames per second, then 120 at 60.
    EXPECT_EQ(controller.framesAtEnd - controller.framesAtStart, 150);
    EXPECT_TRUE(mouseInside) << "the pointer rests at (0, 0), inside the screen";
    SetTargetFrameRate(0);
}

TEST(ShellLaunch, APausedPlayerRunsNoFramesWhileTicksGoOn)
{
    ShellBundle bundle;
    TestController controller;
    bool pausedSeen = false;
    controller.afterStart = [&] {
        After(1.0, [&] {
            GetAppController()->SetPaused(true);
            pausedSeen = GetAppController()->IsPaused();
        });
        After(2.0, [] { GetAppController()->SetPaused(false); });
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "181 quit\n"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(pausedSeen);
    // 90 ticks, of which the 30 from 1 s to 2 s ran no frame.
    EXPECT_EQ(controller.framesAtEnd - controller.framesAtStart, 60);
}

// Resigning active takes the focus and, for background behaviours 0 and 1,
// pauses the player; becoming active again gives the focus back and resumes
// only a player that was running when the application resigned.
TEST(ShellLaunch, ActivationPausesResumesAndFocusesAsTheBackgroundBehaviourSays)
{
    struct State
    {
        bool paused;
        bool focused;
        bool operator==(const State&) const = default;
    };
    struct Case
    {
        const char* name;
        int backgroundBehaviour;
        bool pausedBeforeResigning;
        State inactive;
        State activeAgain;
    };
    const Case cases[] = {
        {"behaviour 0 pauses", 0, false, {true, false}, {false, true}},
        {"behaviour 1 pauses", 1, false, {true, false}, {false, true}},
        {"behaviour 2 keeps running", 2, false, {false, false}, {false, true}},
        {"already paused stays paused", 0, true, {true, false}, {true, true}},
    };
    for (const Case& c : cases)
    {
        ShellBundle bundle;
        TestController controller;
        std::vector<State> seen;
        const auto look = [&seen] { seen.push_back({OmbraIsPaused(), GetPlayerFocus()}); };
        controller.afterStart = [&] {
            GetPlayerSettingsPtr()->iosAppInBackgroundBehavior = c.backgroundBehaviour;
            if (c.pausedBeforeResigning)
                GetAppController()->SetPaused(true);
            look();
            After(0.75, look);  // inactive since refresh 40
            After(1.0, look);   // active again since refresh 50
        };
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "40 resign\n50 activate\n70 quit\n"), 0)
            << c.name;
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(seen.size(), 3u) << c.name;
        EXPECT_EQ(seen[0], (State{c.pausedBeforeResigning, true})) << c.name;
        EXPECT_EQ(seen[1], c.inactive) << c.name;
        EXPECT_EQ(seen[2], c.activeAgain) << c.name;
    }
}

TEST(ShellLaunch, ASecondActivationBeforeTheStartDoesNotScheduleItAgain)
{
    ShellBundle bundle;
    TestController controller;
    controller.afterLaunch = [&] { controller.DidBecomeActive(); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), {"--frames", "2"}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(controller.starts, 1);
}

TEST(ShellLaunch, AQuitRequestStopsFramesBeforeTheQuitHandlerRuns)
{
    ShellBundle bundle;
    TestController controller;
    bool resignedBeforeHandler = false;
    int handlerCalls = 0;
    controller.SetQuitHandler([&] {
        ++handlerCalls;
        resignedBeforeHandler = GetShellFlags().didResignActive;
        host::Application::Shared().Terminate();
    });
    controller.afterStart = [] { After(0.5, [] { GetInputManagerPtr()->SetShouldQuit(true); }); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), {"--frames", "600"}), 0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_TRUE(resignedBeforeHandler);
    EXPECT_TRUE(OmbraIsShutDown());
    EXPECT_EQ(LifeCycleLines(output).back(), "-> applicationWillTerminate()");
}

// A serialized file opened through the asset catalog ("res:") stays open in
// the persistent manager until the engine's clean-up closes it: the shutdown
// keeps the handler until then (it was removed first, and the close ran on
// the freed handler).
TEST(ShellLaunch, TheShutdownClosesFilesOfTheAssetCatalogBeforeRemovingIt)
{
    ShellBundle bundle;
    std::filesystem::create_directories(bundle.Path() + "/AssetCatalog");
    std::filesystem::copy_file(bundle.Path() + "/Data/globalgamemanagers.assets",
                               bundle.Path() + "/AssetCatalog/cat.assets");
    TestController controller;
    bool opened = false;
    controller.afterStart = [&] {
        opened = GetPersistentManager()->FindSerializedFile(core::string("res:cat.assets")) != nullptr;
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), {"--frames", "3"}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(OmbraIsShutDown());
}

// The managed display list follows the screens: the start lists the main
// screen, a screen that connects is appended and one that goes away leaves a
// null entry; managed code hears of each change in the next frame.
TEST(ShellLaunch, ManagedCodeHearsOfTheDisplaysAsTheyChange)
{
    using OmbraEngine::Display;
    ShellBundle bundle;
    TestController controller;
    struct Seen
    {
        std::vector<const void*> displays;
        std::vector<int> systemWidths;
        int updates = 0;
        int formerSecondWidth = -1;
    };
    static int updates = 0;
    updates = 0;
    std::vector<Seen> seen;
    // The second screen's Display, kept by "a script" after the screen went.
    quarn::Handle<Display> secondDisplay;
    const auto look = [&seen, &secondDisplay] {
        Seen now;
        for (int i = 0; i < Display::get_displays()->Length(); ++i)
        {
            now.displays.push_back(Display::get_displays()[i]->nativeDisplay);
            now.systemWidths.push_back(Display::get_displays()[i]->get_systemWidth());
        }
        if (Display::get_displays()->Length() > 1 && Display::get_displays()[1]->nativeDisplay != nullptr)
            secondDisplay = quarn::Ref<Display>(Display::get_displays()[1]);
        if (secondDisplay)
            now.formerSecondWidth = secondDisplay->get_systemWidth();
        now.updates = updates;
        seen.push_back(now);
    };
    controller.afterStart = [&] {
        Display::onDisplaysUpdated = quarn::MakeDelegate<void()>([] { ++updates; });
        look();
        After(0.55, look);  // the screen connected at refresh 30
        After(0.75, look);  // and gone at refresh 40
    };
    testing::internal::CaptureStdout();
    const host::Screen* second = nullptr;
    const auto secondScreen = host::NotificationCenter::Default().AddObserver(
        host::kScreenDidConnectNotification, nullptr,
        [&](const auto& notification) { second = static_cast<const host::Screen*>(notification.sender); });
    const int status = RunShell(controller, bundle.Path(), kUntilTheScriptQuits,
                                "30 screen-connect 640 480\n40 screen-disconnect\n50 quit\n");
    host::NotificationCenter::Default().RemoveObserver(secondScreen);
    testing::internal::GetCapturedStdout();
    Display::onDisplaysUpdated = nullptr;
    EXPECT_EQ(status, 0);
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_NE(second, nullptr);
    const void* mainScreen = host::Screen::Main();
    EXPECT_EQ(seen[0].displays, std::vector<const void*>{mainScreen});
    EXPECT_EQ(seen[0].updates, 0);
    EXPECT_EQ(seen[1].displays, (std::vector<const void*>{mainScreen, second}));
    EXPECT_EQ(seen[1].updates, 1);
    EXPECT_EQ(seen[2].displays, (std::vector<const void*>{mainScreen, nullptr}));
    EXPECT_EQ(seen[2].updates, 2);

    // Sizes come from the shell for the screens it lists; the handle of a
    // screen that went away reads 0 and is never followed.
    ASSERT_EQ(seen[1].systemWidths.size(), 2u);
    EXPECT_GT(seen[0].systemWidths[0], 0);
    EXPECT_EQ(seen[1].systemWidths[1], 640);
    EXPECT_EQ(seen[1].formerSecondWidth, 640);
    EXPECT_EQ(seen[2].formerSecondWidth, 0);
}

// The shell installs the sweep of the downloads' stream feeds as the player
// loop's platform step: a finished feed leaves the feed list within a frame,
// without anyone waiting for it.
TEST(ShellLaunch, TheFramesRetireFinishedDownloadStreams)
{
    ShellBundle bundle;
    TestController controller;
    int listedWhenFinished = -1;
    int listedAFrameLater = -1;
    controller.afterStart = [&] {
        AssetBundleStreamFeed* feed = AssetBundleStreamFeed::Create("download", "download", Hash128(), 0, false);
        feed->Feed(nullptr, 0, true);  // no archive came: the feed ends failed
        feed->Release();
        listedWhenFinished = GetListedStreamFeedCount();
        After(0.1, [&] { listedAFrameLater = GetListedStreamFeedCount(); });
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "20 quit\n"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(listedWhenFinished, 1);
    EXPECT_EQ(listedAFrameLater, 0);
}

// The engine's start installs the platform's download object and the
// shell's connection: a WWW made while the engine runs downloads from the
// loopback server; the connection is removed with the engine.
TEST(ShellLaunch, TheRunningEngineDownloadsThroughTheShellsConnection)
{
    loopback_http::ClearProxyEnvironment();
    loopback_http::Server server;
    server.Route("/hello", [](const loopback_http::Request&) {
        return loopback_http::TextResponse(200, "OK", "hello from the server");
    });
    ShellBundle bundle;
    TestController controller;
    bool platformObject = false;
    std::string data;
    controller.afterStart = [&] {
        WWW* www = WWW::Create(server.Url("/hello").c_str(), nullptr, -1, WWWHeaders());
        platformObject = dynamic_cast<iPhoneWWW*>(www) != nullptr;
        www->BlockUntilDone();
        data.assign(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
        www->Release();
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "5 quit\n"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(platformObject);
    EXPECT_EQ(data, "hello from the server");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_NE(server.Requests()[0].Header("X-Ombra-Version"), nullptr);
    EXPECT_FALSE(g_WWWConnectionEntries.IsInstalled());
    EXPECT_FALSE(g_WWWConstructorSlot.IsInstalled());
}

// A quit handler that keeps the application running: whatever the platform
// delivers afterwards (a resize, a memory warning, losing and regaining the
// focus, the background and back) runs no frame and never reaches the
// engine that is gone.
TEST(ShellLaunch, AfterAQuitHandlerTheApplicationRunsOnWithoutTheEngine)
{
    ShellBundle bundle;
    TestController controller;
    int64_t framesAtQuit = -1;
    g_LowMemoryCalls = 0;
    controller.SetQuitHandler([&] {
        framesAtQuit = OmbraGetFramesRun();
        GetGlobalCallbacks().lowMemory.Register(&CountLowMemory);
    });
    controller.afterStart = [] { After(0.5, [] { GetInputManagerPtr()->SetShouldQuit(true); }); };
    testing::internal::CaptureStdout();
    const int status =
        RunShell(controller, bundle.Path(), kUntilTheScriptQuits,
                 "60 resize 800 600\n62 memory-warning\n64 resign\n66 activate\n68 background\n"
                 "70 foreground\n72 resize 1024 768\n74 screen-connect 640 480\n76 screen-disconnect\n90 quit\n");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    ASSERT_GE(framesAtQuit, 0) << output;
    EXPECT_EQ(OmbraGetFramesRun(), framesAtQuit) << output;
    EXPECT_TRUE(OmbraIsShutDown());
    GetGlobalCallbacks().lowMemory.Unregister(&CountLowMemory);
    EXPECT_EQ(g_LowMemoryCalls, 0);
    EXPECT_EQ(LifeCycleLines(output).back(), "-> applicationWillTerminate()") << output;
}

// A quit asked for in a frame that the shell runs inside a callback (the
// game UI's first frame: a script's Awake or Start; the frame before the
// pause when resigning) ends the engine there; the rest of the callback and
// everything after it leave the engine alone.
TEST(ShellLaunch, AQuitInAFrameInsideACallbackEndsTheEngineThere)
{
    struct Case
    {
        const char* name;
        bool inTheFirstFrame;
    };
    for (const Case& c : {Case{"first frame", true}, Case{"resign", false}})
    {
        ShellBundle bundle;
        TestController controller;
        int handlerCalls = 0;
        int64_t framesAtQuit = -1;
        controller.SetQuitHandler([&] {
            ++handlerCalls;
            framesAtQuit = OmbraGetFramesRun();
        });
        if (c.inTheFirstFrame)
            controller.afterLaunch = [] { GetInputManagerPtr()->SetShouldQuit(true); };
        else
            controller.quitWhenResigning = true;
        const int64_t before = OmbraGetFramesRun();
        testing::internal::CaptureStdout();
        const int status =
            RunShell(controller, bundle.Path(), kUntilTheScriptQuits, "30 resign\n32 activate\n34 resign\n40 quit\n");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(handlerCalls, 1) << c.name;
        EXPECT_EQ(OmbraGetFramesRun(), framesAtQuit) << c.name << ": no frame after the quit";
        if (c.inTheFirstFrame)
        {
            EXPECT_EQ(framesAtQuit - before, 1) << c.name;
        }
        EXPECT_TRUE(OmbraIsShutDown()) << c.name;
    }
}

TEST(ShellLaunchDeathTest, StartFailuresPrintTheirTextAndExitWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class Data
    {
        Whole,
        None,
        NoFirstLevel,
        EmptyFirstLevel,
    };
    struct Case
    {
        const char* name;
        Data data;
        std::vector<std::string> arguments;
        const char* text;     // a regular expression
        bool splash = false;  // the first scene loads behind the splash screen
    };
    const Case cases[] = {
        {"no player data", Data::None, {}, "   engine intialization failed\n"},
        {"no rendering API (Metal only, no Metal device)",
         Data::Whole,
         {"-gfx-api", "metal"},
         "   gfx device intialization failed\n"},
        {"no first scene",
         Data::NoFirstLevel,
         {},
         "   first scene load failed: .*/Data/level0 is missing, empty or damaged\n"},
        {"an empty first scene",
         Data::EmptyFirstLevel,
         {},
         "   first scene load failed: .*/Data/level0 is missing, empty or damaged\n"},
        {"no first scene behind the splash",
         Data::NoFirstLevel,
         {},
         "   first scene load failed: .*/Data/level0 is missing, empty or damaged\n",
         true},
    };
    for (const Case& c : cases)
    {
        ShellBundle bundle(c.splash);
        if (c.data == Data::None)
            std::filesystem::remove_all(bundle.Path() + "/Data");
        if (c.data == Data::NoFirstLevel || c.data == Data::EmptyFirstLevel)
            std::filesystem::remove(bundle.Path() + "/Data/level0");
        if (c.data == Data::EmptyFirstLevel)
            std::ofstream(bundle.Path() + "/Data/level0").close();
        EXPECT_EXIT(
            {
                // The texts go to standard output: let the death test see them.
                dup2(STDERR_FILENO, STDOUT_FILENO);
                // The system has no Metal device.
                metal::SetSystemDefaultDeviceAvailable(false);
                TestController controller;
                RunShell(controller, bundle.Path(), c.arguments);
            },
            testing::ExitedWithCode(1), c.text)
            << c.name;
    }
}

namespace shell_launch_tests
{
void PrintPlayerQuit()
{
    std::printf("player quit callbacks ran\n");
    std::fflush(stdout);
}
}  // namespace shell_launch_tests

// The program's own quit path (no quit handler): a script's quit request
// shuts the engine down in full and ends the process with exit code 0.
TEST(ShellLaunchDeathTest, AQuitRequestWithoutAHandlerShutsDownAndExitsWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ShellBundle bundle;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            TestController controller;
            controller.afterStart = [] {
                GetGlobalCallbacks().playerQuit.Register(&PrintPlayerQuit);
                After(0.5, [] { GetInputManagerPtr()->SetShouldQuit(true); });
            };
            RunShell(controller, bundle.Path(), {"--frames", "600"});
            // Not reached: the quit ends the process.
            std::exit(3);
        },
        testing::ExitedWithCode(0), "player quit callbacks ran\n");
}
