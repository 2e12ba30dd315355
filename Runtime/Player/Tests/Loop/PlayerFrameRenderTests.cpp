// The player module's share of the loop (which positions of a frame it fills,
// which of them wait for the world to play) and the frame renderer: displays,
// overlays per eye, presenting, a lost device, a resolution change, the mouse
// inside the screen.

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Player/Tests/Loop/PlayerLoopTestSupport.h"

using namespace loop_test;

namespace player_frame_render_tests
{
// The positions (places in a frame's 109 calls) the player module fills.
constexpr int kPlayerPositions[] = {0,  1,  7,  12, 13, 15, 16, 17, 18, 19,  20,  21,  24,  27,  29,  34,
                                    38, 45, 49, 52, 56, 58, 63, 64, 68, 69,  71,  75,  79,  80,  81,  84,
                                    90, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 106, 107, 108};
// The array takes its size from its initialiser, so this catches a position dropped or added by
// accident. The order tests count the same 48 entries for the player.
static_assert(std::size(kPlayerPositions) == 48);

TEST(PlayerLoopShare, ThePlayerFillsItsPositionsAndLeavesTheTwoPlatformStepsToTheShell)
{
    std::vector<int> expected;
    for (int position : kPlayerPositions)
    {
        // A position is an index into the sequence, not a slot number; the installed steps are
        // known by slot, so each position is translated first.
        const int slot = kPlayerLoopSequence[size_t(position)].slot;
        if (slot != PlayerLoopSlot::ApplicationNotifications && slot != PlayerLoopSlot::QueuedSendMessages)
            expected.push_back(slot);
    }
    std::vector<int> installed;
    for (const PlayerLoopInstallation& installation : GetPlayerLoopInstalledSteps())
        installed.push_back(installation.slot);
    // The order of installation doesn't matter, so both lists are sorted. Duplicates survive the
    // sort, so a slot installed twice would fail the comparison.
    std::sort(expected.begin(), expected.end());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, expected);
}

TEST(PlayerLoopShare, WithoutWorldPlayingOnlyInputFixedUpdatesMouseEventsAndNetworkingWait)
{
    // The state's fields are playing, rendering and batch mode, in that order. Rendering is on and
    // batch mode off in both states, so the playing flag is the one difference between them.
    const PlayerLoopConditionState notPlaying{false, true, false};
    const PlayerLoopConditionState playing{true, true, false};
    for (int position : kPlayerPositions)
    {
        const PlayerLoopEntry& entry = kPlayerLoopSequence[size_t(position)];
        const bool waitsForPlay =
            position == 24 || position == 38 || position == 45 || position == 52 || position == 63 || position == 64;
        if (position >= 92 && position <= 98)
            continue;  // rendering conditions, checked with the frame tests
        // The two checks work as a pair: without play exactly the listed positions are held back,
        // and with play none is, so no position checked here may carry the not-playing condition.
        EXPECT_EQ(PlayerLoopConditionsHold(entry.conditions, notPlaying), !waitsForPlay) << position;
        EXPECT_TRUE(PlayerLoopConditionsHold(entry.conditions, playing)) << position;
    }
}

// --- frame rendering -----------------------------------------------------------------------------

// Three displays of which 0 and 2 are active; stereo as the test sets it.
class TestPlatform final : public PlayerPlatformHooks
{
public:
    void GetScreenSize(int& w, int& h) override
    {
        w = width;
        h = height;
    }
    void SetMouseInsideScreen(bool inside) override { mouseInside = inside; }
    // Reports a pending change once: the call clears the flag, so a second call returns false
    // until the test sets it again.
    bool ApplyPendingResolution() override
    {
        const bool applied = resolutionPending;
        resolutionPending = false;
        return applied;
    }
    int GetDisplayCount() override { return 3; }
    // The inactive display lies between two active ones, so a renderer that stopped at the first
    // inactive display would miss display 2.
    bool IsDisplayActive(int display) override { return display != 1; }
    void SetCurrentDisplay(int display) override { calls->push_back("display " + std::to_string(display)); }
    bool IsStereoEnabled() override { return stereo; }

    // Not owned; the fixture points it at its own list before it installs the hooks, since the
    // recording methods use it without a null check.
    std::vector<std::string>* calls = nullptr;
    int width = 100;
    int height = 50;
    bool mouseInside = false;
    bool resolutionPending = false;
    bool stereo = false;
};

// Writes to the same list as the platform and the device, so the order of calls across the three
// interfaces can be compared as one sequence.
class TestRendering final : public PlayerRenderingHooks
{
public:
    void PrepareCameras() override { calls->push_back("prepare cameras"); }
    void RenderCamerasForDisplay(int display) override { calls->push_back("cameras " + std::to_string(display)); }
    void DrawOverlays() override { calls->push_back("overlays"); }

    std::vector<std::string>* calls = nullptr;
};

// A device that records into the same list as the hooks, and can be lost.
class LosableDevice final : public RecordingGfxDevice
{
public:
    bool IsValidState() override { return !lost; }
    // The outcome is chosen by `recovers`: if true, the device is valid again from here on; if
    // false, it stays lost and the next frame has to try again.
    bool HandleInvalidState() override
    {
        calls->push_back("recover");
        lost = !recovers;
        return recovers;
    }
    // The base class is called as well as the list, because the tests later ask IsInsideFrame
    // whether a frame was left open.
    void BeginFrame() override
    {
        RecordingGfxDevice::BeginFrame();
        calls->push_back("BeginFrame");
    }
    void EndFrame() override
    {
        RecordingGfxDevice::EndFrame();
        calls->push_back("EndFrame");
    }
    void PresentFrame() override { calls->push_back("PresentFrame"); }
    void SetSRGBWrite(bool enable) override
    {
        RecordingGfxDevice::SetSRGBWrite(enable);
        calls->push_back(std::string("sRGB ") + (enable ? "on" : "off"));
    }
    void SetStereoTarget(int eye) override { calls->push_back("eye " + std::to_string(eye)); }

    std::vector<std::string>* calls = nullptr;
    bool lost = false;
    bool recovers = false;
};

class PlayerFrameRenderTest : public PlayerLoopTest
{
protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        // One list for all three recorders. This has to come before the SetSRGBWrite below, which
        // already writes through the device's pointer.
        platform.calls = rendering.calls = device.calls = &calls;
        // Frames start with sRGB writing on, the state they are expected to return to after the
        // overlays. The call records itself, so the list is cleared afterwards.
        device.SetSRGBWrite(true);
        calls.clear();
        g_PlayerPlatformHooks.Set(&platform);
        g_PlayerRenderingHooks.Set(&rendering);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The globals hold plain pointers to members of this fixture, so they are reset before
        // those members are destroyed.
        SetGfxDevice(nullptr);
        g_PlayerRenderingHooks.Set(nullptr);
        g_PlayerPlatformHooks.Set(nullptr);
        PlayerLoopTest::TearDown();
    }

    std::vector<std::string> calls;
    TestPlatform platform;
    TestRendering rendering;
    LosableDevice device;
};

TEST_F(PlayerFrameRenderTest, EveryActiveDisplayGetsItsCamerasThenTheOverlaysWithoutSRGB)
{
    struct Case
    {
        bool stereo;
        bool present;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> display0 = {"display 0", "cameras 0"};
    // Cameras are prepared once, before the frame begins, and display 0 is current again at the
    // end. In stereo the cameras still run once per display, but the overlays are drawn for eye 0
    // and eye 1, and eye 0 is then selected again. EndFrame and PresentFrame appear only in the
    // presenting case.
    const Case cases[] = {
        {false,
         false,
         {"prepare cameras", "BeginFrame", "display 0", "cameras 0", "sRGB off", "overlays", "sRGB on", "display 2",
          "cameras 2", "sRGB off", "overlays", "sRGB on", "display 0"}},
        {true, true, {"prepare cameras", "BeginFrame", "display 0", "cameras 0",    "sRGB off", "eye 0",
                      "overlays",        "eye 1",      "overlays",  "eye 0",        "sRGB on",  "display 2",
                      "cameras 2",       "sRGB off",   "eye 0",     "overlays",     "eye 1",    "overlays",
                      "eye 0",           "sRGB on",    "EndFrame",  "PresentFrame", "display 0"}},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        platform.stereo = c.stereo;
        PlayerRenderFrame(c.present);
        EXPECT_EQ(calls, c.calls) << "stereo " << c.stereo;
        EXPECT_EQ(GetFrameRendered(), !c.present) << "presenting clears the frame-rendered flag";
        // Without a present the device's frame stays open, for a later present to end.
        EXPECT_EQ(device.IsInsideFrame(), !c.present);
        // Resets what the first case leaves behind, the flag and the open frame, so the second
        // starts clean. The "EndFrame" this may record is removed by the clear at the top of the
        // loop.
        SetFrameRendered(false);
        if (device.IsInsideFrame())
            device.EndFrame();
    }
}

TEST_F(PlayerFrameRenderTest, ALostDeviceSkipsTheFrameUntilItRecovers)
{
    ReportCapture capture;
    device.lost = true;
    PlayerRenderFrame(true);
    // The failed recovery is the whole frame: not even the cameras are prepared.
    EXPECT_EQ(calls, std::vector<std::string>{"recover"});
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, kSkippedFrameDeviceLostMessage);
    EXPECT_EQ(capture.Reports()[0].mode, kModeLog);
    EXPECT_FALSE(GetFrameRendered());

    calls.clear();
    // The device is still lost from the first attempt, so this frame also begins with a recovery,
    // then goes on to render within the same call.
    device.recovers = true;
    PlayerRenderFrame(false);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "recover");
    EXPECT_EQ(calls[2], "BeginFrame");
    EXPECT_TRUE(GetFrameRendered());
    // Still the one report from the skipped frame; a recovery that works logs nothing.
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST_F(PlayerFrameRenderTest, AnAppliedResolutionChangeDropsTheFrameAndAsksForAPresent)
{
    InstallPlayerLoopCallbacks();
    const PlayerLoopStep apply = GetPlayerLoopCallbacks().steps[PlayerLoopSlot::ApplyScreenResolution];
    ASSERT_NE(apply, nullptr);
    // Set beforehand so that the drop is visible: the first apply must leave the flag alone and
    // the second must clear it.
    SetFrameRendered(true);
    apply();
    EXPECT_TRUE(GetFrameRendered()) << "nothing pending, nothing changes";
    EXPECT_FALSE(GetPresentRequested());
    platform.resolutionPending = true;
    apply();
    EXPECT_FALSE(GetFrameRendered());
    EXPECT_TRUE(GetPresentRequested());
}

// One touch where the test puts it: the input manager's mouse follows it.
class OneTouch final : public TouchInputPlatform
{
public:
    int GetTouchCount() const override { return 1; }
    int GetActiveTouchCount() const override { return 1; }
    // Fills in only the position, so the touch's other fields keep what the caller's object held.
    bool GetTouch(int index, Touch& touch) const override
    {
        touch.position = position;
        return index == 0;
    }
    // Equal to the height TestPlatform reports, so touches and the screen test use the same
    // vertical range.
    float GetScreenHeight() const override { return 50.0f; }
    Vector2f position;
};

TEST_F(PlayerFrameRenderTest, TheMouseIsInsideTheScreenUpToAndIncludingItsEdges)
{
    InputManager* input = Install<InputManager>(ManagerIndex::InputManager);
    InstallPlayerLoopCallbacks();
    const PlayerLoopStep step = GetPlayerLoopCallbacks().steps[PlayerLoopSlot::MouseInsideScreen];
    ASSERT_NE(step, nullptr);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The screen is 100 by 50. Both corners, (0, 0) and (100, 50), count as inside, while half a
    // unit beyond an edge, as in x = 100.5 or y = 50.5, is outside.
    const Case cases[] = {{0, 0, true},    {100, 50, true},    {50, 25, true},   {-0.5f, 10, false},
                          {10, -1, false}, {100.5f, 0, false}, {0, 50.5f, false}};
    for (const Case& c : cases)
    {
        OneTouch touch;
        touch.position = Vector2f(c.x, c.y);
        input->SimulateMouseWithTouches(touch, nullptr, 0);
        // Starts from the opposite answer, so the check passes only if the step really reports a
        // value.
        platform.mouseInside = !c.inside;
        step();
        EXPECT_EQ(platform.mouseInside, c.inside) << c.x << ", " << c.y;
    }
}
}  // namespace player_frame_render_tests
