// The HUD screen in the running player, over a scripted game
// (HudScreenPlayer.h): how it is built in the mobile layout, the view
// correction, the speed choices with the sound director's setting, the
// counter of the game's kind, the corner button, and touches delivered by
// the framework's touch manager to the panels and the clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Tests/Support/HudScreenPlayer.h"
#include "Game/UI/Screens/InGame/HudScreen.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"

namespace GameTests::hud_screen_player::hud_screen_tests
{
namespace
{

using Game::HudScreen;
using Trace = std::vector<std::string>;

class HudScreenTest : public HudScreenPlayerTest
{
protected:
    // A HUD on the overlay stack (its parts then sit where the screen
    // shows them), after one frame of its own update.
    Ref<HudScreen> MakeHud()
    {
        auto hud = New<HudScreen>(GameInProgress());
        hud->set_FollowsView(false);
        hud->SetShown(true);
        hud->Front->set_InputLocked(false);
        m_Hud = hud;
        return hud;
    }
    void HudFrame(const std::vector<::Touch>& touches = {})
    {
        m_Hud->Update(Step(0.1f));
        Frame(touches);
    }
    void HudFinger(std::int32_t phase, float x, float y) { HudFrame({ScriptedFinger(5, phase, x + 512, y + 384)}); }
    void HudTap(float x, float y)
    {
        HudFinger(TouchPhase::Began, x, y);
        HudFinger(TouchPhase::Ended, x, y);
        HudFrame();
    }
    Ref<Game::MapView> View() { return GameInProgress()->GetWorld()->GetView(); }

    quarn::Handle<HudScreen> m_Hud;
};

TEST_F(HudScreenTest, IsBuiltForTheMobileLayout)
{
    auto hud = New<HudScreen>(GameInProgress());
    EXPECT_TRUE(hud->get_FollowsView());
    EXPECT_FALSE(hud->get_Pinned());
    EXPECT_FALSE(hud->get_FocusFrozen());
    EXPECT_TRUE(hud->get_MobileLayout());
    EXPECT_FLOAT_EQ(hud->Scale, 1.3023256f);
    EXPECT_FLOAT_EQ(hud->CounterScale, 1.4685799f);
    EXPECT_EQ(hud->get_Clock()->get_Container().Get(), static_cast<Game::SceneContainer*>(hud->Front.Get()));
    EXPECT_EQ(hud->get_ExtraLayer()->get_Container().Get(), static_cast<Game::SceneContainer*>(hud->Front.Get()));
    EXPECT_FLOAT_EQ(hud->RestPosition.x, 37.0f - 512.0f);
    EXPECT_FLOAT_EQ(hud->RestPosition.y, 384.0f - 37.0f);
    EXPECT_FLOAT_EQ(hud->Front->get_X(), 37.0f - 512.0f);
    EXPECT_FLOAT_EQ(hud->Back->get_X(), 0.0f) << "the front layer alone";
    EXPECT_EQ(hud->get_CornerIcon(), 6);
    ASSERT_TRUE(hud->Corner);
    Ref<Game::IconButton> corner;
    for (const Ref<Game::Button>& member : *hud->Corner->Group->Members)
        corner = quarn::As<Game::IconButton>(member);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->get_Key(), 27);
    EXPECT_EQ(corner->get_RawTouchPriority(), 1000);
    EXPECT_EQ(corner->get_AudioTag(), 2);
    EXPECT_FALSE(hud->get_Counter());
    EXPECT_FALSE(hud->get_Badge());
}

// Position -offset / zoom and scale 1 / zoom cancel the view; off the
// view (on the overlay stack) nothing needs cancelling.
TEST_F(HudScreenTest, ViewCorrection)
{
    struct Case
    {
        float zoom, x, y;
        float expectX, expectY, expectScale;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {2.0f, 100.0f, -40.0f, -50.0f, 20.0f, 0.5f},
        {0.5f, -30.0f, 10.0f, 60.0f, -20.0f, 2.0f},
    };
    auto hud = New<HudScreen>(GameInProgress());
    for (const Case& c : cases)
    {
        View()->GetTransformNode()->set_Scale(c.zoom);
        View()->SetPosition(c.x, c.y);
        hud->ApplyViewCorrection();
        EXPECT_FLOAT_EQ(hud->GetPosition().x, c.expectX) << "zoom " << c.zoom;
        EXPECT_FLOAT_EQ(hud->GetPosition().y, c.expectY) << "zoom " << c.zoom;
        EXPECT_FLOAT_EQ(hud->GetScaleX(), c.expectScale) << "zoom " << c.zoom;
    }
    // Pinned: the frame leaves the HUD where it is while the map zooms.
    hud->set_Pinned(true);
    View()->GetTransformNode()->set_Scale(4.0f);
    hud->Update(Step(0.1f));
    EXPECT_FLOAT_EQ(hud->GetScaleX(), 2.0f);
    hud->set_Pinned(false);
    hud->Update(Step(0.1f));
    EXPECT_FLOAT_EQ(hud->GetScaleX(), 0.25f);

    hud->set_FollowsView(true);
    EXPECT_FLOAT_EQ(hud->GetScaleX(), 0.25f) << "the current value changes nothing";
    hud->set_FollowsView(false);
    EXPECT_EQ(hud->Stack.Get(), static_cast<Game::SceneContainer*>(Layers()->GetOverlayStack().Get()));
    EXPECT_FLOAT_EQ(hud->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(hud->GetPosition().x, 0.0f);
}

TEST_F(HudScreenTest, SpeedChoicesReachTheGameAndTheDirector)
{
    struct Case
    {
        std::int32_t index;
        std::int32_t director;  // the director's setting before, as a preset index
        Trace calls;
        std::int32_t directorAfter;
    };
    const Case cases[] = {
        {2, 0, {"paused 0", "speed 2"}, 2},
        {1, 2, {"paused 0", "speed 0"}, 0},
        {0, 0, {"paused 1"}, 1},
        {0, 2, {"paused 1"}, 3},
        {0, 3, {"paused 1"}, 3},
        {3, 0, {}, 0},
        {-1, 0, {}, 0},
    };
    auto hud = New<HudScreen>(GameInProgress());
    for (const Case& c : cases)
    {
        Game::SoundDirector::GetInstance()->SetTimeScale(TimeScale::Presets()[c.director]);
        s_Fake.timeScale = c.director;
        s_Fake.calls.clear();
        hud->OnSpeedSelected(c.index);
        EXPECT_EQ(s_Fake.calls, c.calls) << "index " << c.index << " from " << c.director;
        EXPECT_EQ(DirectorSpeed(), c.directorAfter) << "index " << c.index << " from " << c.director;
    }
    Game::SoundDirector::GetInstance()->SetTimeScale(TimeScale::get_Normal());
}

// Game mode 1 shows the countdown badge, the others the counter; never both.
TEST_F(HudScreenTest, TheCounterOfTheGamesKind)
{
    auto hud = New<HudScreen>(GameInProgress());
    s_Fake.gameMode = 0;
    hud->EnsureCounter();
    ASSERT_TRUE(hud->get_Counter());
    EXPECT_FALSE(hud->get_Badge());
    EXPECT_TRUE(hud->get_Counter()->get_Fixed()) << "the mobile layout places it by the clock";
    EXPECT_FLOAT_EQ(hud->get_Counter()->get_X(), hud->get_Clock()->get_X());
    EXPECT_FLOAT_EQ(hud->get_Counter()->get_Label()->get_X(), hud->get_Clock()->GetLabelX());
    hud->SetCounterValue(7);
    EXPECT_EQ(hud->get_Counter()->get_Label()->get_Text()->ToUtf8(), "7");

    s_Fake.gameMode = 1;
    hud->EnsureCounter();
    EXPECT_FALSE(hud->get_Counter());
    ASSERT_TRUE(hud->get_Badge());
    EXPECT_EQ(hud->get_Badge()->get_Container().Get(), static_cast<Game::SceneContainer*>(hud->Front.Get()));
    hud->SetBadge(0, 0, 3.0f);
    EXPECT_FLOAT_EQ(hud->get_Badge()->Fraction, -1.0f) << "the compact badge draws no sector";
    Ref<Game::CountdownBadge> badge = hud->get_Badge();
    hud->EnsureCounter();
    EXPECT_EQ(hud->get_Badge().Get(), badge.Get()) << "made once";

    s_Fake.gameMode = 2;
    hud->EnsureCounter();
    EXPECT_TRUE(hud->get_Counter());
    EXPECT_FALSE(hud->get_Badge());
    EXPECT_FALSE(badge->get_Container()) << "taken off the front layer";
}

// In the mobile layout the counter comes in with the clock.
TEST_F(HudScreenTest, TheCounterFollowsTheClockIn)
{
    Ref<HudScreen> hud = MakeHud();
    hud->EnsureCounter();
    HudFrame();
    EXPECT_FALSE(hud->get_Counter()->get_IsVisible());
    hud->get_Clock()->Show();
    HudFrame();
    EXPECT_TRUE(hud->get_Counter()->get_IsVisible());
}

TEST_F(HudScreenTest, TheCornerButtonOpensModeZeroOnlyWithoutAnActiveMode)
{
    auto hud = New<HudScreen>(GameInProgress());
    s_Fake.activeMode = 3;
    hud->OnCornerPressed();
    EXPECT_TRUE(s_Fake.calls.empty());
    s_Fake.activeMode = -1;
    hud->OnCornerPressed();
    EXPECT_EQ(s_Fake.calls, (Trace{"mode 0"}));
}

// A tap on the clock (or the label to its left) folds the speed buttons
// out; a touch that begins on a speed button belongs to it until it ends,
// even when it moves over the clock; a tap's choice reaches the game.
TEST_F(HudScreenTest, TouchesReachTheClockAndItsButtons)
{
    Ref<HudScreen> hud = MakeHud();
    Ref<Game::ClockWidget> clock = hud->get_Clock();
    clock->Show();
    for (int i = 0; i < 8; ++i)
        HudFrame();
    const float x = clock->get_X();
    const float y = clock->get_Y();
    ASSERT_FLOAT_EQ(y, 384.0f - 37.0f);

    HudTap(x - 50.0f, y);
    EXPECT_TRUE(clock->get_IsExpanded()) << "the label side is the clock's too";
    for (int i = 0; i < 25; ++i)
        HudFrame();
    const float pauseY = y + clock->GetSpeedButton(0)->get_Y();
    ASSERT_FLOAT_EQ(pauseY, y - 57.8f);

    // Begun on the pause button, moved onto the clock and ended there: the
    // button had the whole touch (released outside it: nothing chosen), the
    // clock none of it (it would have folded in).
    HudFinger(TouchPhase::Began, x, pauseY);
    EXPECT_EQ(hud->Touched.Get(), static_cast<Game::SceneNode*>(clock.Get()));
    EXPECT_EQ(clock->CapturedButton.Get(), clock->GetSpeedButton(0).Get());
    HudFinger(TouchPhase::Moved, x, y);
    HudFinger(TouchPhase::Moved, x, y);
    HudFinger(TouchPhase::Ended, x, y);
    HudFrame();
    EXPECT_FALSE(hud->Touched);
    EXPECT_FALSE(clock->CapturedButton);
    EXPECT_TRUE(s_Fake.calls.empty());
    EXPECT_TRUE(clock->get_IsExpanded()) << "the touch never reached the clock itself";

    HudTap(x, pauseY);
    EXPECT_EQ(s_Fake.calls, (Trace{"paused 1"}));
    EXPECT_EQ(clock->get_SelectedSpeed(), 0);

    s_Fake.calls.clear();
    const float fastY = y + clock->GetSpeedButton(2)->get_Y();
    HudTap(x, fastY);
    EXPECT_EQ(s_Fake.calls, (Trace{"paused 0", "speed 2"}));

    // A touch far from every part is not taken; later phases without a
    // taken touch do nothing.
    s_Fake.calls.clear();
    HudTap(0.0f, 0.0f);
    EXPECT_FALSE(hud->Touched);
    hud->TouchMoved(New<Game::SceneTouch>());
    hud->TouchEnded(New<Game::SceneTouch>());
    EXPECT_TRUE(s_Fake.calls.empty());
}

// A speed button that leaves the clock (its fold-in arrived) while it holds
// a touch lets the touch go: the rest of the touch selects nothing.
TEST_F(HudScreenTest, AButtonRemovedUnderATouchReleasesIt)
{
    Ref<HudScreen> hud = MakeHud();
    Ref<Game::ClockWidget> clock = hud->get_Clock();
    clock->Show();
    clock->SetExpanded(true);
    for (int i = 0; i < 25; ++i)
        HudFrame();
    const float x = clock->get_X();
    const float playY = clock->get_Y() + clock->GetSpeedButton(0)->get_Y();
    HudFinger(TouchPhase::Began, x, playY);
    ASSERT_EQ(hud->Touched.Get(), static_cast<Game::SceneNode*>(clock.Get()));
    ASSERT_TRUE(clock->CapturedButton);
    clock->SetExpanded(false);
    for (int i = 0; i < 12; ++i)
        HudFinger(TouchPhase::Stationary, x, playY);
    EXPECT_FALSE(clock->GetSpeedButton(0)->get_Container());
    EXPECT_FALSE(clock->CapturedButton) << "released with the button";
    EXPECT_FALSE(clock->GetSpeedButton(0)->get_IsPressed());
    HudFinger(TouchPhase::Ended, x, playY);
    HudFrame();
    EXPECT_TRUE(s_Fake.calls.empty());
    EXPECT_EQ(clock->get_SelectedSpeed(), 1);
}

TEST_F(HudScreenTest, ResetRevealAndConceal)
{
    Ref<HudScreen> hud = MakeHud();
    hud->EnsureCounter();
    hud->set_Pinned(true);
    hud->Conceal(true);
    RunFrames(6);
    EXPECT_FLOAT_EQ(hud->Front->get_Y(), 768.0f);
    hud->Reveal(true);
    EXPECT_TRUE(hud->get_Clock()->get_IsVisible());
    RunFrames(8);
    EXPECT_FLOAT_EQ(hud->Front->get_Y(), hud->RestPosition.y);
    hud->SlideInFromEdge();
    EXPECT_FLOAT_EQ(hud->Front->get_Y(), 768.0f);
    RunFrames(8);
    EXPECT_FLOAT_EQ(hud->Front->get_Y(), hud->RestPosition.y);
    hud->Conceal(false);
    EXPECT_FALSE(hud->Front->get_IsVisible());
    hud->Reveal(false);
    EXPECT_TRUE(hud->Front->get_IsVisible());

    hud->Front->set_Alpha(10);
    hud->Reset(GameInProgress()->GetWorld()->GetClock());
    EXPECT_TRUE(hud->Front->get_IsVisible());
    EXPECT_EQ(hud->Front->get_Alpha(), 255);
    EXPECT_FALSE(hud->get_Clock()->get_IsVisible());
    EXPECT_FALSE(hud->get_Counter()->get_IsVisible());
    EXPECT_FLOAT_EQ(hud->Front->get_X(), hud->RestPosition.x);
}

}  // namespace
}  // namespace GameTests::hud_screen_player::hud_screen_tests
