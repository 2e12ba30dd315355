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
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.UpdateScreenSize(640, 480, 3);
    EXPECT_EQ(OE::Screen::get_width(), 640);
    EXPECT_EQ(OE::Screen::get_height(), 480);
    EXPECT_EQ(OE::Screen::get_orientation(), OE::ScreenOrientation::LandscapeLeft);
    OE::Resolution current = OE::Screen::get_currentResolution();
    EXPECT_EQ(current.get_width(), 640);
    EXPECT_EQ(current.m_RefreshRate, 60);
    EXPECT_EQ(OE::Screen::get_resolutions()->Length(), 0) << "the platform lists no resolutions";
    EXPECT_EQ(current.ToString()->ToUtf8(), "640 x 480 @ 60Hz");
    EXPECT_FALSE(OE::Screen::get_fullScreen());

    // The short form asks for no particular refresh rate.
    OE::Screen::SetResolution(800, 600, true);
    EXPECT_EQ(screen.GetResolutionRequest().refreshRate, 0);
    EXPECT_EQ(screen.GetResolutionRequest().fullScreen, 1);
    EXPECT_EQ(screen.GetResolutionRequest().width, 800);

    // Full screen is compared with the pending request: the same value asks
    // nothing; another one changes only the requested state.
    OE::Screen::set_fullScreen(true);
    EXPECT_EQ(screen.GetResolutionRequest().fullScreen, 1);
    OE::Screen::set_fullScreen(false);
    EXPECT_EQ(screen.GetResolutionRequest().fullScreen, 0);
    EXPECT_EQ(screen.GetResolutionRequest().width, 800);
    // Without a pending request the screen's own state is the current one
    // (windowed here): asking for windowed asks nothing.
    EXPECT_TRUE(screen.ApplyResolutionRequest());
    OE::Screen::set_fullScreen(false);
    EXPECT_EQ(screen.GetResolutionRequest().fullScreen, -1);
    OE::Screen::set_fullScreen(true);
    EXPECT_EQ(screen.GetResolutionRequest().fullScreen, 1);
    EXPECT_EQ(screen.GetResolutionRequest().width, -1) << "only the state is requested";

    // The four setters name the mask bits of portrait, upside down, landscape left and right.
    OE::Screen::set_autorotateToPortrait(true);
    OE::Screen::set_autorotateToPortraitUpsideDown(true);
    OE::Screen::set_autorotateToLandscapeLeft(true);
    OE::Screen::set_autorotateToLandscapeRight(true);
    EXPECT_EQ(screen.GetEnabledOrientations(), 15u);
    OE::Screen::set_autorotateToLandscapeRight(false);
    EXPECT_FALSE(screen.IsOrientationEnabled(4));
    OE::Screen::set_autorotateToLandscapeLeft(false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 3u);

    OE::Screen::set_orientation(OE::ScreenOrientation::Portrait);
    EXPECT_EQ(screen.GetRequestedOrientation(), 1);
    DestroyScreenManager();
}

}  // namespace screen_binding_tests
