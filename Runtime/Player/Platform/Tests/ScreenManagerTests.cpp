// The screen manager: the base's requests, orientations, pointer and focus
// handling (through a recording screen of its own), and this platform's
// screen: what the shell's size and orientation reports turn into, fitted
// resolution requests, the sleep timeout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace screen_manager_tests
{
// A screen of 1024 x 768 that records the calls the base makes of its
// platform operations, in order.
class RecordingScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 768; }
    // The rate of 50 is what a request with refresh rate -1 is completed with in the expected
    // calls below.
    Resolution GetCurrentResolution() const override { return {1024, 768, 50}; }
    bool IsFullScreen() const override { return fullScreen; }
    // Records and reports success without touching fullScreen, so the state that requests are
    // completed from stays as the test set it.
    bool SetResolutionImmediately(int width, int height, bool full, int refreshRate) override
    {
        calls.push_back("SetResolutionImmediately " + std::to_string(width) + " " + std::to_string(height) + " " +
                        std::to_string(full) + " " + std::to_string(refreshRate));
        return true;
    }
    // Logged before the base runs, so calls the base makes in turn follow it in the list. The base
    // must still be called, since it stores the request.
    void RequestResolution(int width, int height, int full, int refreshRate) override
    {
        calls.push_back("RequestResolution " + std::to_string(width) + " " + std::to_string(height) + " " +
                        std::to_string(full) + " " + std::to_string(refreshRate));
        ScreenManager::RequestResolution(width, height, full, refreshRate);
    }
    bool GetPointerVisible() const override { return pointerVisible; }
    // Recorded without changing pointerVisible, so the base keeps reading the visibility the test
    // chose.
    void SetPointerVisible(bool visible) override { calls.push_back("SetPointerVisible " + std::to_string(visible)); }
    int GetPointerLock() const override { return pointerLock; }
    void SetPointerLock(int mode) override { calls.push_back("SetPointerLock " + std::to_string(mode)); }
    // The base answers this with a SetPointerVisible call of its own, which is why each
    // "SetPointerInWindow" in the expected lists is followed by a "SetPointerVisible".
    void SetPointerInWindow(bool inWindow) override
    {
        calls.push_back("SetPointerInWindow " + std::to_string(inWindow));
        ScreenManager::SetPointerInWindow(inWindow);
    }
    void RequestOrientation(int orientation) override
    {
        calls.push_back("RequestOrientation " + std::to_string(orientation));
        ScreenManager::RequestOrientation(orientation);
    }
    void SetOrientationEnabled(uint32_t bit, bool enabled) override
    {
        calls.push_back("SetOrientationEnabled " + std::to_string(bit) + " " + std::to_string(enabled));
        ScreenManager::SetOrientationEnabled(bit, enabled);
    }

    // This flag can differ from the last SetPointerVisible call: a locked pointer is hidden in the
    // window while the flag stays true.
    bool RememberedVisibility() const { return m_PointerVisibleMemory; }
    bool SecondFlag() const { return m_SecondFlag; }
    Object* BlitTexture() const { return m_LowerResBlitTexture; }

    // The overridden getters answer from these three fields. A test sets them to stand for the
    // platform's current state, and no recorded call changes them.
    bool fullScreen = false;
    bool pointerVisible = true;
    int pointerLock = 0;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;
}  // namespace screen_manager_tests
using namespace screen_manager_tests;

TEST(ScreenManagerBase, ConstructionValues)
{
    const RecordingScreen screen;
    // A field of -1 means "not requested", so a new screen has nothing pending.
    const ScreenManager::ResolutionRequest request = screen.GetResolutionRequest();
    EXPECT_EQ(request.width, -1);
    EXPECT_EQ(request.height, -1);
    EXPECT_EQ(request.fullScreen, -1);
    EXPECT_EQ(request.refreshRate, -1);
    EXPECT_TRUE(screen.RememberedVisibility());
    EXPECT_TRUE(screen.SecondFlag());
    EXPECT_TRUE(screen.IsFocused());
    EXPECT_FALSE(screen.IsPointerInWindow());
    // The qualified name skips the override in RecordingScreen and asks the base itself.
    EXPECT_FALSE(screen.ScreenManager::IsFullScreen());
    EXPECT_EQ(screen.GetEnabledOrientations(), 0u);
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    EXPECT_EQ(screen.BlitTexture(), nullptr);
    // The base's constant answers.
    EXPECT_TRUE(screen.GetResolutions().empty());
    EXPECT_EQ(screen.ScreenManager::GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_FALSE(screen.IsStereoDisplay());
    EXPECT_EQ(screen.GetReservedState(), 0);
    EXPECT_TRUE(screen.GetOptionalFlagA());
    EXPECT_TRUE(screen.GetOptionalFlagB());
}

TEST(ScreenManagerBase, ApplyingARequestCompletesItFromTheCurrentStateAndClearsIt)
{
    struct Row
    {
        const char* name;
        int width, height, fullScreen, refreshRate;
        bool currentlyFullScreen;
        const char* applied;
    };
    // Each -1 is filled from the current state: 1024 x 768, rate 50 and the fullScreen flag. Other
    // sizes and rates pass as given, so a refresh rate of 0 stays 0 and is not replaced by 50. A
    // full-screen value of 7 ends up as 0, even on a screen that is full now.
    const Row rows[] = {
        {"only the full-screen state", -1, -1, 1, -1, false, "SetResolutionImmediately 1024 768 1 50"},
        {"a size, windowed now", 800, 600, -1, -1, false, "SetResolutionImmediately 800 600 0 50"},
        {"a size, full screen now", 800, -1, -1, -1, true, "SetResolutionImmediately 800 768 1 50"},
        {"a state other than 1 is windowed", -1, -1, 7, 30, true, "SetResolutionImmediately 1024 768 0 30"},
        {"everything", 320, 200, 0, 0, true, "SetResolutionImmediately 320 200 0 0"},
    };
    for (const Row& row : rows)
    {
        RecordingScreen screen;
        screen.fullScreen = row.currentlyFullScreen;
        screen.RequestResolution(row.width, row.height, row.fullScreen, row.refreshRate);
        // RequestResolution has logged itself; clearing leaves just what ApplyResolutionRequest
        // does to compare.
        screen.calls.clear();
        EXPECT_TRUE(screen.ApplyResolutionRequest()) << row.name;
        EXPECT_EQ(screen.calls, Calls{row.applied}) << row.name;
        EXPECT_EQ(screen.GetResolutionRequest().width, -1) << row.name;
        EXPECT_EQ(screen.GetResolutionRequest().fullScreen, -1) << row.name;
        screen.calls.clear();
        // The first application put the fields back to -1, so a second one finds nothing to do and
        // returns false.
        EXPECT_FALSE(screen.ApplyResolutionRequest()) << row.name << ": applied once";
        EXPECT_TRUE(screen.calls.empty()) << row.name;
    }

    RecordingScreen idle;
    EXPECT_FALSE(idle.ApplyResolutionRequest());
    EXPECT_TRUE(idle.calls.empty()) << "nothing pending calls nothing";

    // A full-screen request alone (Screen.fullScreen) is completed the same way.
    RecordingScreen full;
    full.RequestFullScreen(1);
    EXPECT_EQ(full.GetResolutionRequest().fullScreen, 1);
    EXPECT_TRUE(full.ApplyResolutionRequest());
    // The list was not cleared after the request, so this also shows that RequestFullScreen does
    // not go through the virtual RequestResolution.
    EXPECT_EQ(full.calls, Calls{"SetResolutionImmediately 1024 768 1 50"});
}

TEST(ScreenManagerBase, RequestingTheCurrentResolutionKeepsTheRequestPending)
{
    RecordingScreen screen;
    screen.RequestResolution(640, -1, -1, -1);
    screen.calls.clear();
    screen.RequestCurrentResolution();
    // Just the gaps are filled: the width of 640 stays, while 768, 0 and 50 come from the screen.
    // The result goes to RequestResolution and not to SetResolutionImmediately, so it waits for
    // ApplyResolutionRequest.
    EXPECT_EQ(screen.calls, Calls{"RequestResolution 640 768 0 50"});
    EXPECT_EQ(screen.GetResolutionRequest().height, 768);
    EXPECT_TRUE(screen.ApplyResolutionRequest());
}

TEST(ScreenManagerBase, DefaultOrientationsAndTheEnabledMask)
{
    struct Row
    {
        int setting;
        const char* requested;  // null: nothing requested
    };
    // Settings 0 to 3 become orientations 1, 2, 4 and 3: the last two are crossed, so adding 1 to
    // the setting would be wrong. The values 4, 5 and -1 request nothing here.
    const Row rows[] = {{0, "RequestOrientation 1"},
                        {1, "RequestOrientation 2"},
                        {2, "RequestOrientation 4"},
                        {3, "RequestOrientation 3"},
                        {4, nullptr},
                        {5, nullptr},
                        {-1, nullptr}};
    for (const Row& row : rows)
    {
        RecordingScreen screen;
        screen.RequestDefaultOrientation(row.setting);
        EXPECT_EQ(screen.calls, row.requested != nullptr ? Calls{row.requested} : Calls{}) << row.setting;
    }

    RecordingScreen screen;
    // The counter belongs to the shared application object, not to this screen, so later checks
    // are relative to the value found here.
    const int attempts = host::Application::Shared().GetRotationAttemptCount();
    screen.SetOrientationEnabled(4, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 0u);
    EXPECT_EQ(host::Application::Shared().GetRotationAttemptCount(), attempts + 1)
        << "the host is asked to re-evaluate the rotation even when nothing changed";
    screen.SetOrientationEnabled(4, true);
    screen.SetOrientationEnabled(1, true);
    // The mask is 4 | 1 = 5. SetOrientationEnabled takes mask bits, but IsOrientationEnabled takes
    // orientation numbers: number 3 reads bit 4, while number 4 is off although bit 4 is set.
    // Numbers without a bit, such as 0 and 99, answer false.
    EXPECT_EQ(screen.GetEnabledOrientations(), 5u);
    EXPECT_TRUE(screen.IsOrientationEnabled(3)) << "landscape left is bit 4";
    EXPECT_TRUE(screen.IsOrientationEnabled(1));
    EXPECT_FALSE(screen.IsOrientationEnabled(2));
    EXPECT_FALSE(screen.IsOrientationEnabled(4));
    EXPECT_FALSE(screen.IsOrientationEnabled(0));
    EXPECT_FALSE(screen.IsOrientationEnabled(99));
    screen.SetOrientationEnabled(1, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 4u);
    // Four SetOrientationEnabled calls were made since the count was taken, with one rotation
    // attempt each.
    EXPECT_EQ(host::Application::Shared().GetRotationAttemptCount(), attempts + 4);
}

TEST(ScreenManagerBase, PointerAndFocusCallsComeInTheirOrder)
{
    RecordingScreen lost;
    ScreenLostFocus(lost);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(lost.calls, (Calls{"SetPointerVisible 1", "SetPointerInWindow 0", "SetPointerVisible 1",
                                 "SetPointerLock 0", "SetPointerLock 0"}))
        << "visible, out of the window (re-applying visibility), unlocked, then unfocused (which unlocks)";
    EXPECT_FALSE(lost.IsFocused());

    RecordingScreen paused;
    ScreenPaused(paused);
    // Unlike a loss of focus, a pause does not force the pointer visible first, and its single
    // unlock is the one that becoming unfocused makes.
    EXPECT_EQ(paused.calls, (Calls{"SetPointerInWindow 0", "SetPointerVisible 1", "SetPointerLock 0"}));
    EXPECT_FALSE(paused.IsFocused());

    // The pointer shows in the window only while it is visible and not locked;
    // the remembered visibility survives the re-application.
    RecordingScreen locked;
    locked.pointerLock = 1;
    locked.SetPointerInWindow(true);
    EXPECT_EQ(locked.calls, (Calls{"SetPointerInWindow 1", "SetPointerVisible 0"}));
    EXPECT_TRUE(locked.IsPointerInWindow());
    EXPECT_TRUE(locked.RememberedVisibility());

    RecordingScreen focused;
    // A new screen is focused, so focus is taken away first to make both transitions happen; the
    // one recorded unlock belongs to this call.
    focused.SetFocused(false);
    focused.SetFocused(true);
    EXPECT_EQ(focused.calls, Calls{"SetPointerLock 0"}) << "only a loss of focus unlocks";
    EXPECT_TRUE(focused.IsFocused());
}

TEST(ScreenManagerBase, WithoutTextureClassesThereIsNoBlitTexture)
{
    RecordingScreen screen;
    EXPECT_EQ(screen.GetLowerResBlitTexture(), nullptr);
}

// The player settings at start-up: the four allowed orientations, then the
// default orientation.
class ScreenManagerSettingsTest : public player_test::PlayerTest
{
};

TEST_F(ScreenManagerSettingsTest, StartUpAppliesTheAllowedAndDefaultOrientations)
{
    RecordingScreen withoutSettings;
    ApplyStartupScreenOrientation(withoutSettings);
    EXPECT_TRUE(withoutSettings.calls.empty()) << "no player settings, nothing to apply";

    PlayerSettings* settings = Install<PlayerSettings>(ManagerIndex::PlayerSettings);
    // Right is allowed and left is not, so mixing up their bits, 8 and 4, would show in the
    // expected calls.
    settings->allowedAutorotateToPortrait = true;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    struct Row
    {
        int defaultOrientation;
        const char* requested;
    };
    // Default 4 becomes a request for orientation 5, although RequestDefaultOrientation alone
    // requests nothing for it. Defaults 2, 3 and 0 follow that function's mapping, and with 9 the
    // four enabling calls come alone.
    const Row rows[] = {{4, "RequestOrientation 5"},
                        {2, "RequestOrientation 4"},
                        {3, "RequestOrientation 3"},
                        {0, "RequestOrientation 1"},
                        {9, nullptr}};
    for (const Row& row : rows)
    {
        settings->defaultScreenOrientation = row.defaultOrientation;
        RecordingScreen screen;
        ApplyStartupScreenOrientation(screen);
        // Disallowed orientations are sent too, as explicit clears, and the landscape-right bit,
        // 8, comes before the landscape-left bit, 4.
        Calls expected = {"SetOrientationEnabled 1 1", "SetOrientationEnabled 2 0", "SetOrientationEnabled 8 1",
                          "SetOrientationEnabled 4 0"};
        if (row.requested != nullptr)
            expected.push_back(row.requested);
        EXPECT_EQ(screen.calls, expected) << row.defaultOrientation;
        // Portrait (1) and landscape right (8) make 9, whatever the default orientation is.
        EXPECT_EQ(screen.GetEnabledOrientations(), 9u);
    }
    // Empties the slot again, so that code running after this test does not find these settings.
    SetGameManager(ManagerIndex::PlayerSettings, nullptr);
}

// --- this platform's screen -------------------------------------------------------------------------------

namespace screen_manager_tests
{
// Gives each test a manager of its own, so sizes, requests and orientations do not carry over. The
// destruction in TearDown matters beyond these tests: ScreenManagerSlot starts by asserting that
// the slot is empty.
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateScreenManager(); }
    void TearDown() override { DestroyScreenManager(); }
    static ScreenManagerIPhone& Screen() { return GetScreenManagerIPhone(); }
};
}  // namespace screen_manager_tests

TEST_F(ScreenManagerTest, TheReportedOrientationFollowsTheSurfacesShape)
{
    struct Case
    {
        int width, height, orientation;
        int reported;
    };
    // An orientation that contradicts the surface's shape is replaced by one that fits: a wide
    // surface turns 1 into 3 and 2 into 4, a tall one turns 3 into 2 and 4 into 1. The mapping is
    // not its own inverse, since 1 leads to 3 but 3 leads to 2. A fitting shape or a square keeps
    // the orientation, and 0 stays 0.
    const Case cases[] = {
        {2048, 1536, 1, 3}, {2048, 1536, 2, 4}, {1536, 2048, 3, 2}, {1536, 2048, 4, 1},
        {1536, 2048, 1, 1}, {2048, 1536, 4, 4}, {1000, 1000, 1, 1}, {2048, 1536, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Screen().UpdateScreenSize(c.width, c.height, c.orientation), c.reported)
            << c.width << "x" << c.height << " in " << c.orientation;
        EXPECT_EQ(Screen().GetScreenOrientation(), c.reported);
        if (c.orientation != 0)
        {
            EXPECT_EQ(Screen().GetWidth(), c.width);
            EXPECT_EQ(Screen().GetHeight(), c.height);
        }
    }
}

TEST_F(ScreenManagerTest, ARequestedResolutionFitsTheOrientationAndIsReported)
{
    // The surface is tall, so the wide request for 1024 x 768 is fitted by swapping its sides to
    // 768 x 1024.
    Screen().UpdateScreenSize(1536, 2048, 1);
    Screen().RequestResolution(1024, 768, 1, 60);
    EXPECT_EQ(Screen().GetFittedRequestWidth(), 768);
    EXPECT_EQ(Screen().GetFittedRequestHeight(), 1024);
    EXPECT_EQ(Screen().GetResolutionRequest().width, 1024) << "the request as scripts gave it";
    // Applying it clears the base's request; the fitted copy stays.
    EXPECT_TRUE(Screen().ApplyResolutionRequest());
    EXPECT_EQ(Screen().GetResolutionRequest().width, -1);
    // After this report the screen answers with the fitted size, 768 x 1024, and not with the 1536
    // x 2048 passed in.
    Screen().UpdateScreenSize(1536, 2048, 1);
    EXPECT_EQ(Screen().GetWidth(), 768);
    EXPECT_EQ(Screen().GetHeight(), 1024);
    EXPECT_EQ(Screen().GetCurrentResolution().refreshRate, 60);
    // Turning to landscape turns the request with it.
    EXPECT_EQ(Screen().UpdateScreenSize(2048, 1536, 3), 3);
    EXPECT_EQ(Screen().GetWidth(), 1024);
    EXPECT_EQ(Screen().GetHeight(), 768);
    // A request for 0 x 0 withdraws the fitted size, so the next report brings back the surface's
    // own width of 2048.
    Screen().RequestResolution(0, 0, 1, 60);
    Screen().UpdateScreenSize(2048, 1536, 3);
    EXPECT_EQ(Screen().GetWidth(), 2048) << "no request: the surface size";
    EXPECT_TRUE(Screen().IsFullScreen()) << "the full-screen state of the request applied";
}

TEST_F(ScreenManagerTest, OrientationRequestsWaitForTheShell)
{
    Screen().UpdateScreenSize(2048, 1536, 3);
    // Value 5 asks for autorotation instead of one fixed orientation. It stays pending, and is
    // what the shell is told, until a later request or ClearOrientationRequest.
    Screen().RequestOrientation(5);
    EXPECT_TRUE(Screen().IsAutorotationRequested());
    EXPECT_TRUE(Screen().IsOrientationRequestPending());
    EXPECT_EQ(Screen().GetRequestedOrientation(), 5);
    EXPECT_EQ(Screen().GetOrientationForShell(), 5);
    Screen().RequestOrientation(3);
    EXPECT_FALSE(Screen().IsAutorotationRequested());
    // Clearing ends the pending state and sets the requested value to 0, yet the shell is still
    // given an orientation, 3, and not that 0.
    Screen().ClearOrientationRequest();
    EXPECT_FALSE(Screen().IsOrientationRequestPending());
    EXPECT_EQ(Screen().GetRequestedOrientation(), 0);
    EXPECT_EQ(Screen().GetOrientationForShell(), 3);

    ReportCapture capture;
    // On this platform the setter leaves the orientation at the 3 that UpdateScreenSize
    // established and just reports the line below. The capture has to exist before the call to
    // collect it.
    Screen().SetScreenOrientation(1);
    EXPECT_EQ(capture.ConsoleLines(),
              (std::vector<std::string>{"DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"}));
    EXPECT_EQ(Screen().GetScreenOrientation(), 3);
}

TEST_F(ScreenManagerTest, TheSleepTimeoutIsTheIdleTimer)
{
    // The getter need not return the number given: 0 reads back as 15. With -1 the host's idle
    // timer is disabled, and 15 afterwards enables it again.
    Screen().SetSleepTimeout(0);
    EXPECT_EQ(Screen().GetSleepTimeout(), 15);
    Screen().SetSleepTimeout(-1);
    EXPECT_EQ(Screen().GetSleepTimeout(), -1);
    EXPECT_TRUE(host::Application::Shared().IsIdleTimerDisabled());
    Screen().SetSleepTimeout(15);
    EXPECT_FALSE(host::Application::Shared().IsIdleTimerDisabled());
}

// The slot the accessors read: empty until the engine creates the manager and
// after it destroys it; destroying an empty slot does nothing.
TEST(ScreenManagerSlot, IsEmptyOutsideTheEnginesLife)
{
    // These assertions end the test on failure, because the steps below make sense only from an
    // empty slot.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    ASSERT_EQ(GetScreenManagerIPhonePtr(), nullptr);
    CreateScreenManager();
    ScreenManager* created = GetScreenManagerPtr();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(&GetScreenManager(), created);
    // The cast to the base makes the two pointers comparable: both accessors must lead to one
    // object.
    EXPECT_EQ(static_cast<ScreenManager*>(GetScreenManagerIPhonePtr()), created);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}

// An applied request's full-screen state is what the screen reports from
// then on (the host resizes its window; outside a run it has none).
TEST_F(ScreenManagerTest, AnAppliedRequestTakesItsFullScreenState)
{
    Screen().UpdateScreenSize(1024, 768, 3);
    // The repeated true covers a request for the state already in force, which is still applied
    // and returns true. The last two entries then change the state in both directions.
    const bool states[] = {true, true, false, true};
    for (bool fullScreen : states)
    {
        Screen().RequestResolution(800, 600, fullScreen ? 1 : 0, 0);
        // Applying clears the request, so each turn of the loop has to make a new one first.
        EXPECT_TRUE(Screen().ApplyResolutionRequest());
        EXPECT_EQ(Screen().IsFullScreen(), fullScreen);
    }
}
