// The engine's splash through the whole shell, headless on the host's
// virtual 60 Hz clock: it begins with the graphics, shows the engine logo for
// two seconds while the first scene loads without activating, then lets the
// scene activate, fades out in half a second once the load is done, and only
// then does the engine see input. Without the splash the scene loads at once
// and input starts with the first frame.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/Player/Input/TouchInput.h"

using namespace shell_test;

namespace shell_splash_tests
{
struct SplashFrame
{
    double time;
    int state;
    bool paused;
    int touches;
    bool sceneShown;  // OmbraIsFirstSceneShown, as the frame began
};
std::vector<SplashFrame> g_SplashFrames;

// A loop step early in the frame, in a slot no module fills. While the shell
// holds the splash for the scene load, the frame gives the loading thread
// real time (the virtual clock runs as fast as the frames do).
void RecordSplashFrame()
{
    const Ombra::SplashScreenState& splash = Ombra::SplashScreen::GetState();
    if (splash.paused)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TouchInputPlatform* touches = GetTouchInputPlatform();
    g_SplashFrames.push_back({host::RunLoop::Main().Now(), splash.state, splash.paused,
                              touches != nullptr ? touches->GetTouchCount() : 0, OmbraIsFirstSceneShown()});
}

class SplashController : public OmbraAppController
{
public:
    void StartOmbra() override
    {
        g_SplashFrames.clear();
        GetPlayerLoopCallbacks().steps[kRecorderSlot] = &RecordSplashFrame;
        OmbraAppController::StartOmbra();
    }
    void WillTerminate() override
    {
        GetPlayerLoopCallbacks().steps[kRecorderSlot] = nullptr;
        OmbraAppController::WillTerminate();
    }
    static constexpr int kRecorderSlot = 3;
};

// The first recorded frame in which `holds` is true, or -1.
template <class Predicate>
int FirstFrame(Predicate holds)
{
    for (size_t i = 0; i < g_SplashFrames.size(); ++i)
        if (holds(g_SplashFrames[i]))
            return int(i);
    return -1;
}

// A touch held from tick 3 to 6, and one from tick 420 to 423 (7 seconds).
const char* kTouches = "3 touch 0 began 100 100\n"
                       "6 touch 0 ended 100 100\n"
                       "420 touch 0 began 300 300\n"
                       "423 touch 0 ended 300 300\n";
}  // namespace shell_splash_tests
using namespace shell_splash_tests;

TEST(ShellEngineSplash, TheFirstSceneWaitsForTheLogosAndInputForTheFadeOut)
{
    ShellBundle bundle(true);
    SplashController controller;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunShell(controller, bundle.Path(), {"--frames", "240"}, kTouches);
    const std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(g_SplashFrames.empty());

    // Begun with the graphics, before the first frame.
    EXPECT_EQ(g_SplashFrames.front().state, Ombra::kSplashShowingLogos);
    // The engine logo alone for two seconds of the host's clock.
    const int fading = FirstFrame([](const SplashFrame& f) { return f.state >= Ombra::kSplashFadingOut; });
    ASSERT_GT(fading, 0);
    EXPECT_GE(g_SplashFrames[size_t(fading)].time, 2.0);
    EXPECT_LT(g_SplashFrames[size_t(fading - 1)].time, 2.0);
    // At the end of that frame the shell let the scene activate, holding the
    // fade-out until the load
    // was done (the frame after, here); the fade then took half a second.
    ASSERT_LT(size_t(fading + 1), g_SplashFrames.size());
    EXPECT_TRUE(g_SplashFrames[size_t(fading + 1)].paused);
    const int resumed =
        FirstFrame([&](const SplashFrame& f) { return &f > &g_SplashFrames[size_t(fading + 1)] && !f.paused; });
    ASSERT_GT(resumed, fading);
    const int finished = FirstFrame([](const SplashFrame& f) { return f.state == Ombra::kSplashFinished; });
    ASSERT_GT(finished, resumed);
    EXPECT_NEAR(g_SplashFrames[size_t(finished)].time - g_SplashFrames[size_t(resumed - 1)].time, 0.5, 1.5 / 60);
    // The scene counts as shown from the end of the frame the splash finished
    // in (it may finish within the frame before its state was recorded).
    const int shown = FirstFrame([](const SplashFrame& f) { return f.sceneShown; });
    EXPECT_GE(shown, finished);
    EXPECT_LE(shown, finished + 1);

    // The touch during the splash never reached the engine; the later one did.
    const int touched = FirstFrame([](const SplashFrame& f) { return f.touches > 0; });
    ASSERT_GT(touched, finished);
    EXPECT_GE(g_SplashFrames[size_t(touched)].time, 420.0 / 60 - 1.0 / 60);
    // A bundle without default resources has no engine logo: said once, as
    // an error.
    EXPECT_NE(errors.find("The resource OmbraSplash-cube.png could not be loaded from the resource file!"),
              std::string::npos)
        << errors;
}

TEST(ShellEngineSplash, WithoutTheSplashInputStartsAtOnce)
{
    ShellBundle bundle;
    SplashController controller;
    testing::internal::CaptureStdout();
    const int status = RunShell(controller, bundle.Path(), {"--frames", "10"}, kTouches);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(g_SplashFrames.empty());
    EXPECT_EQ(FirstFrame([](const SplashFrame& f) { return f.state != Ombra::kSplashNotStarted; }), -1);
    EXPECT_GE(FirstFrame([](const SplashFrame& f) { return f.touches > 0; }), 0);
    // Loaded before the first frame: shown from its end on.
    EXPECT_EQ(FirstFrame([](const SplashFrame& f) { return f.sceneShown; }), 1);
}
