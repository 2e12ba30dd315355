// The screen manager: what the shell's size and orientation reports turn
// into, resolution and orientation requests, the sleep timeout.

#include <gtest/gtest.h>

#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"

namespace screen_manager_tests
{
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateScreenManager(); }
    void TearDown() override { DestroyScreenManager(); }
    static ScreenManagerIPhone& Screen() { return GetScreenManager(); }
};
}  // namespace screen_manager_tests
using namespace screen_manager_tests;

TEST_F(ScreenManagerTest, TheReportedOrientationFollowsTheSurfacesShape)
{
    struct Case
    {
        int width, height, orientation;
        int reported;
    };
    const Case cases[] = {
        {2048, 1536, 1, 3}, {2048, 1536, 2, 4}, {1536, 2048, 3, 2}, {1536, 2048, 4, 1},
        {1536, 2048, 1, 1}, {2048, 1536, 4, 4}, {1000, 1000, 1, 1}, {2048, 1536, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Screen().UpdateScreenSize(c.width, c.height, c.orientation), c.reported)
            << c.width << "x" << c.height << " in " << c.orientation;
        if (c.orientation != 0)
        {
            EXPECT_EQ(Screen().GetWidth(), c.width);
            EXPECT_EQ(Screen().GetHeight(), c.height);
        }
    }
}

TEST_F(ScreenManagerTest, ARequestedResolutionFitsTheOrientationAndIsReported)
{
    Screen().UpdateScreenSize(1536, 2048, 1);
    Screen().RequestSetResolution(1024, 768, true, 60);
    EXPECT_EQ(Screen().GetRequestedWidth(), 768);
    EXPECT_EQ(Screen().GetRequestedHeight(), 1024);
    EXPECT_EQ(Screen().GetResolutionRequest().width, 1024) << "the request as scripts gave it";
    Screen().UpdateScreenSize(1536, 2048, 1);
    EXPECT_EQ(Screen().GetWidth(), 768);
    EXPECT_EQ(Screen().GetHeight(), 1024);
    // Turning to landscape turns the request with it.
    EXPECT_EQ(Screen().UpdateScreenSize(2048, 1536, 3), 3);
    EXPECT_EQ(Screen().GetWidth(), 1024);
    EXPECT_EQ(Screen().GetHeight(), 768);
    Screen().RequestSetResolution(0, 0, true, 60);
    Screen().UpdateScreenSize(2048, 1536, 3);
    EXPECT_EQ(Screen().GetWidth(), 2048) << "no request: the surface size";
}

TEST_F(ScreenManagerTest, OrientationRequestsWaitForTheShell)
{
    Screen().UpdateScreenSize(2048, 1536, 3);
    Screen().RequestOrientation(5);
    EXPECT_TRUE(Screen().IsAutorotationRequested());
    EXPECT_TRUE(Screen().IsOrientationRequestPending());
    EXPECT_EQ(Screen().GetOrientationForShell(), 5);
    Screen().RequestOrientation(3);
    EXPECT_FALSE(Screen().IsAutorotationRequested());
    Screen().ClearOrientationRequest();
    EXPECT_FALSE(Screen().IsOrientationRequestPending());
    EXPECT_EQ(Screen().GetRequestedOrientation(), 0);
    EXPECT_EQ(Screen().GetOrientationForShell(), 3);

    ReportCapture capture;
    Screen().SetScreenOrientation(1);
    EXPECT_EQ(capture.ConsoleLines(),
              (std::vector<std::string>{"DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"}));
    EXPECT_EQ(Screen().GetScreenOrientation(), 3);
}

TEST_F(ScreenManagerTest, AutorotationMaskAndSleepTimeout)
{
    Screen().SetAllowedAutorotation(1, true);
    Screen().SetAllowedAutorotation(4, true);
    EXPECT_EQ(Screen().GetAutorotationMask(), 1u | 8u);
    EXPECT_TRUE(Screen().IsOrientationAllowed(4));
    EXPECT_FALSE(Screen().IsOrientationAllowed(3));
    Screen().SetAllowedAutorotation(1, false);
    EXPECT_EQ(Screen().GetAutorotationMask(), 8u);

    Screen().SetScreenTimeout(0);
    EXPECT_EQ(Screen().GetScreenTimeout(), 15);
    Screen().SetScreenTimeout(-1);
    EXPECT_EQ(Screen().GetScreenTimeout(), -1);
    EXPECT_TRUE(host::Application::Shared().IsIdleTimerDisabled());
    Screen().SetScreenTimeout(15);
    EXPECT_FALSE(host::Application::Shared().IsIdleTimerDisabled());
}

// The slot the accessors read: empty until the engine creates the manager and
// after it destroys it; destroying an empty slot does nothing.
TEST(ScreenManagerSlot, IsEmptyOutsideTheEnginesLife)
{
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    CreateScreenManager();
    ScreenManagerIPhone* created = GetScreenManagerPtr();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(&GetScreenManager(), created);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}
