// The bottom HUD panel's drag handle in the running player: taps and drags
// told apart by the 5-unit threshold, its touch area, its enabled and
// disabled looks and their tweens, its guide line and its toggle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Hud/DragHandleButton.h"
#include "Game/Tests/Support/HudPanelPlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::hud_panel_player::drag_handle_tests
{
namespace
{

using Game::DragHandleButton;

// Each test drives a real handle on the stage and compares the strings its events append to
// s_Raised, so both the order of events and their arguments are checked.
class DragHandleTest : public HudPanelPlayerTest
{
protected:
    // A handle with a guide line 200 long on the stage: it stands at x 100.
    Ref<DragHandleButton> MakeHandle()
    {
        auto handle = New<DragHandleButton>(ThemeFor(false), nullptr, 200.0f);
        Stage()->AddChild(handle);
        // The list is static and outlives each test, so it is emptied here, before the new handle
        // can report anything.
        s_Raised.clear();
        handle->add_Tapped(quarn::MakeDelegate<void()>([]() { s_Raised.push_back("tapped"); }));
        handle->add_DragStarted(quarn::MakeDelegate<void()>([]() { s_Raised.push_back("started"); }));
        handle->add_Dragged(quarn::MakeDelegate<void(float)>([](float d) {
            char text[32];
            // %g keeps six significant digits, enough for float rounding to show: the 5.01 case
            // expects "5.01001".
            std::snprintf(text, sizeof text, "dragged %g", d);
            s_Raised.push_back(text);
        }));
        handle->add_DragEnded(quarn::MakeDelegate<void()>([]() { s_Raised.push_back("ended"); }));
        RunFrames(1);
        return handle;
    }
    static inline std::vector<std::string> s_Raised;
};

TEST_F(DragHandleTest, AMoveBeyondFiveUnitsStartsADragAndTheReleaseEndsIt)
{
    struct Case
    {
        const char* name;
        // The reported value is the distance from where the touch began, not from the previous
        // move: 97 after 92 gives 97 - 100 = -3.
        std::vector<float> moves;  // x of each move, the touch began at 100
        std::vector<std::string> raised;
    };
    const Case cases[] = {
        {"a tap", {}, {"tapped"}},
        {"a move of exactly 5", {105.0f}, {"tapped"}},
        {"a move of 5.01", {105.01f}, {"started", "dragged 5.01001", "ended"}},
        {"back and forth", {103.0f, 92.0f, 97.0f}, {"started", "dragged -8", "dragged -3", "ended"}},
    };
    for (const Case& c : cases)
    {
        Ref<DragHandleButton> handle = MakeHandle();
        Finger(TouchPhase::Began, 100.0f, 0.0f);
        for (float x : c.moves)
            Finger(TouchPhase::Moved, x, 0.0f);
        const float last = c.moves.empty() ? 100.0f : c.moves.back();
        Finger(TouchPhase::Ended, last, 0.0f);
        // A frame without touches comes before the comparison, so an event raised late would show
        // up as an extra entry.
        Frame({});
        EXPECT_EQ(s_Raised, c.raised) << c.name;
        EXPECT_FALSE(handle->get_IsDragging()) << c.name;
        // The next case puts another handle at the same spot; this one would otherwise stay under
        // the finger and write to the same list.
        handle->RemoveFromContainer();
    }
}

TEST_F(DragHandleTest, ADragReleasedOutsideTheTouchAreaStillEnds)
{
    MakeHandle();
    Finger(TouchPhase::Began, 100.0f, 0.0f);
    Finger(TouchPhase::Moved, 120.0f, 0.0f);
    // This move is purely vertical and far off the handle. It still raises an event with the same
    // 20, since the value follows x alone.
    Finger(TouchPhase::Moved, 120.0f, 200.0f);
    Finger(TouchPhase::Ended, 120.0f, 200.0f);
    EXPECT_EQ(s_Raised, (std::vector<std::string>{"started", "dragged 20", "dragged 20", "ended"}));
}

TEST_F(DragHandleTest, TheTouchAreaCoversTheGuideLineAndRoomBelowIt)
{
    struct Case
    {
        float left;
        float right;
        bool enabled;
        // In the handle's own coordinates, as x, y, width, height. The line runs left units one
        // way and right units the other: 30 and 250 give x -30 and width 280. Vertically the area
        // follows the radius, 10 enabled and 5 disabled: y is -20 - radius and the height 20 + 2 *
        // radius, so -30 and 40, or -25 and 30.
        const char* rect;
    };
    const Case cases[] = {
        {100.0f, 100.0f, true, "(-100, -30, 200, 40)"},
        {30.0f, 250.0f, true, "(-30, -30, 280, 40)"},
        {30.0f, 250.0f, false, "(-30, -25, 280, 30)"},
    };
    for (const Case& c : cases)
    {
        Ref<DragHandleButton> handle = MakeHandle();
        handle->set_IsEnabled(c.enabled);
        handle->SetLine(c.left, c.right);
        EXPECT_EQ(Text(handle->get_HitRect()), c.rect) << c.left << ", " << c.right;
        EXPECT_EQ(handle->get_X(), c.left);
        EXPECT_EQ(handle->GetToggle()->get_X(), 34.0f);
    }
}

TEST_F(DragHandleTest, DisablingDimsTheHandleWithShortTweens)
{
    Ref<DragHandleButton> handle = MakeHandle();
    EXPECT_EQ(handle->get_Radius(), 10.0f);
    EXPECT_EQ(handle->get_FaceAlpha(), 255);
    EXPECT_EQ(handle->get_LineAlphaTarget(), 24);
    RunFrames(3);
    EXPECT_EQ(handle->get_LineAlpha(), 24);
    EXPECT_EQ(handle->get_Key(), 273);
    EXPECT_EQ(handle->get_AudioTag(), 512);

    handle->set_IsEnabled(false);
    // The radius and the alpha targets change at once; the drawn alphas get there through the
    // tweens and are read after the frames below.
    EXPECT_EQ(handle->get_Radius(), 5.0f);
    EXPECT_EQ(handle->get_FaceAlpha(), 128);
    EXPECT_EQ(handle->get_LineAlphaTarget(), 0);
    EXPECT_FALSE(handle->GetToggle()->get_IsEnabled());
    // Holding both tweens keeps their addresses from being reused, so the pointer comparisons
    // further down would reveal a restart.
    Ref<Game::Tween> face = handle->faceTween;
    Ref<Game::Tween> line = handle->lineTween;
    ASSERT_TRUE(face);
    ASSERT_TRUE(line);
    for (const Ref<Game::Tween>& tween : {face, line})
    {
        EXPECT_FLOAT_EQ(tween->GetDuration(), 0.2f);
        EXPECT_EQ(tween->get_EaseType(), Game::EaseType::QuadInOut);
    }
    // The same look again starts nothing.
    handle->ApplyEnabledLook();
    EXPECT_EQ(handle->faceTween.Get(), face.Get());
    EXPECT_EQ(handle->lineTween.Get(), line.Get());
    RunFrames(3);
    EXPECT_EQ(handle->get_Face()->get_Alpha(), 128);
    EXPECT_EQ(handle->get_LineAlpha(), 0);

    handle->set_ToggleAllowed(true);
    handle->set_IsEnabled(true);
    EXPECT_EQ(handle->get_Radius(), 10.0f);
    EXPECT_TRUE(handle->GetToggle()->get_IsEnabled()) << "the toggle is allowed";
}

TEST_F(DragHandleTest, RebuildingTheLineKeepsItsAlpha)
{
    Ref<DragHandleButton> handle = MakeHandle();
    // Lets the opening fade finish first, as a running tween could overwrite the 77 set next.
    RunFrames(3);
    handle->set_LineAlpha(77);
    Ref<Game::MeshNode> before = handle->get_Line();
    handle->SetLine(40.0f, 60.0f);
    // SetLine replaces the node instead of reshaping it, so a reference to the line taken earlier
    // goes stale.
    EXPECT_NE(handle->get_Line().Get(), before.Get());
    EXPECT_EQ(handle->get_Line()->get_Alpha(), 77);
    EXPECT_FALSE(before->get_Container()) << "the old line left";
    EXPECT_EQ(handle->get_Line()->get_Color(), Entry(DragHandleButton::kLineEntry, false));
}

TEST_F(DragHandleTest, ForbiddingTheToggleSwitchesItOffEvenWhileDisabled)
{
    Ref<DragHandleButton> handle = MakeHandle();
    handle->set_ToggleAllowed(true);
    handle->set_ToggleState(true);
    handle->set_IsEnabled(false);
    // Withdrawing permission also clears the state set above, although the handle is already
    // disabled.
    handle->set_ToggleAllowed(false);
    EXPECT_FALSE(handle->get_ToggleState());
    EXPECT_FALSE(handle->get_ToggleAllowed());
    EXPECT_FALSE(handle->IsOpen());
    // Opening does not depend on the toggle: it works with the toggle forbidden and the handle
    // disabled.
    handle->SetOpen(true);
    EXPECT_TRUE(handle->IsOpen());
}

}  // namespace
}  // namespace GameTests::hud_panel_player::drag_handle_tests
