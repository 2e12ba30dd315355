// The screen as scripts see it, over the platform's screen manager: size,
// resolution requests, the full-screen setter's comparison and autorotation.

#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Player/Screen.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace screen_binding_tests
{
using ScreenBindings = BindingsTest;

TEST_F(ScreenBindings, SizesRequestsAndOrientationGoThroughTheScreenManager)
{
    // Without a screen manager nothing is there to ask or tell.
    EXPECT_EQ(OE::Screen::get_width(), 0);
    EXPECT_TRUE(OE::Screen::get_fullScreen());
    EXPECT_EQ(OE::Screen::get_resolutions()->Length(), 0);
    OE::Screen::SetResolution(320, 200, true);

    CreateScreenManager();
    ScreenManagerIPhone& screen = GetScreenManager();
    screen.UpdateScreenSize(640, 480, 3);
    EXPECT_EQ(OE::Screen::get_width(), 640);
    EXPECT_EQ(OE::Screen::get_height(), 480);
    EXPECT_EQ(OE::Screen::get_orientation(), OE::ScreenOrientation::LandscapeLeft);
    OE::Resolution current = OE::Screen::get_currentResolution();
    EXPECT_EQ(current.get_width(), 640);
    EXPECT_EQ(current.m_RefreshRate, 60);
    ASSERT_EQ(OE::Screen::get_resolutions()->Length(), 1);
    EXPECT_EQ((*OE::Screen::get_resolutions())[0].get_height(), 480);
    EXPECT_EQ(current.ToString()->ToUtf8(), "640 x 480 @ 60Hz");

    // The short form asks for no particular refresh rate.
    OE::Screen::SetResolution(800, 600, true);
    EXPECT_EQ(screen.GetResolutionRequest().refreshRate, 0);
    EXPECT_EQ(screen.GetResolutionRequest().fullscreen, 1);

    // Full screen is compared with the pending request: the same value asks nothing.
    const int requestedWidth = screen.GetResolutionRequest().width;
    OE::Screen::set_fullScreen(true);
    EXPECT_EQ(screen.GetResolutionRequest().width, requestedWidth);
    OE::Screen::set_fullScreen(false);
    EXPECT_EQ(screen.GetResolutionRequest().fullscreen, 0);

    OE::Screen::set_autorotateToPortrait(true);
    OE::Screen::set_autorotateToLandscapeRight(true);
    EXPECT_TRUE(screen.IsOrientationAllowed(1));
    EXPECT_TRUE(screen.IsOrientationAllowed(4));
    OE::Screen::set_autorotateToLandscapeRight(false);
    EXPECT_FALSE(screen.IsOrientationAllowed(4));

    OE::Screen::set_orientation(OE::ScreenOrientation::Portrait);
    EXPECT_EQ(screen.GetRequestedOrientation(), 1);
    DestroyScreenManager();
}

}  // namespace screen_binding_tests
