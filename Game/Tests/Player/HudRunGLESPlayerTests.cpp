// A headless run of the in-game HUD on OpenGL ES (llvmpipe): the HUD on the
// map view's panel layer of a zoomed and panned map, kept fixed on the
// screen by its view correction; the clock is tapped open, paused, set fast
// and tapped shut by touches the framework's touch manager delivers, and
// then shows the hours 0, 6, 12, 18 and 23 of the second day, on a light
// and on a dark theme.
//
// The pictures are Data/HudClock-<theme>-<hour>.png (the top right corner
// of the screen, where the clock and its weekday sit) and
// Data/HudClock-<theme>-paused.png (the corner with the speed buttons out
// and the pause tint in), compared within one level per channel. To draw
// them anew (after a deliberate change of what the HUD draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='HudRunOnGLES.*'
// in Game/Tests, then look at the pictures before committing them.

#include <string>
#include <vector>

#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/HudScreenPlayer.h"
#include "Game/UI/Screens/InGame/HudScreen.h"

namespace GameTests::hud_screen_player::hud_run_gles_tests
{
namespace
{

using Game::HudScreen;

// The stage's 1024 x 768 units at one pixel each.
class HudRunOnGLES : public GLESPlayerTest<HudScreenPlayerTest>
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    HudRunOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    // The game's world on the stage, zoomed and panned, with the HUD on its
    // panel layer.
    void StartRun(bool dark)
    {
        m_Game = MakeGame(dark, 1);
        Ref<Game::WorldController> world = GameInProgress()->GetWorld();
        Ref<MapTheme> theme = world->GetTheme();
        auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
        backdrop->set_ScaleX(512.0f);
        backdrop->set_ScaleY(384.0f);
        backdrop->set_Color(theme->GetColour()->Resolve(theme));
        Stage()->AddChild(backdrop);

        Ref<Game::MapView> view = world->GetView();
        view->AttachTo(Stage());
        view->SetZoom(1.5f);
        view->SetPosition(120.0f, -60.0f);
        m_Hud = New<HudScreen>(GameInProgress());
        m_Hud->Stack = view->GetLayer(14);
        m_Hud->SetShown(true);
        m_Hud->Front->set_InputLocked(false);
        m_Hud->get_Clock()->Show();
        Frames(10);
    }
    void Frames(int count, const std::vector<::Touch>& touches = {})
    {
        for (int i = 0; i < count; ++i)
        {
            m_Hud->Update(Step(0.1f));
            Frame(touches);
        }
    }
    void Tap(float x, float y)
    {
        Frames(1, {ScriptedFinger(5, TouchPhase::Began, x + 512, y + 384)});
        Frames(1, {ScriptedFinger(5, TouchPhase::Ended, x + 512, y + 384)});
        Frames(1);
    }
    // The corner of the screen, [x, 1024) by [y, 768) in pixels, as a
    // golden picture.
    void ExpectCorner(int x, int y, const std::string& name)
    {
        Image image;
        ReadBack(image);
        png_file_test_support::ExpectMatchesGoldenPNG(image.GetSubImage(x, y, kWidth - x, kHeight - y),
                                                      "Player/Data/HudClock-" + name + ".png");
    }
    // The clock tapped open, paused, set fast and tapped shut.
    void PlayWithTheClock(const std::string& theme)
    {
        Ref<Game::ClockWidget> clock = m_Hud->get_Clock();
        const float x = clock->get_X();
        const float y = clock->get_Y();
        Tap(x, y);
        ASSERT_TRUE(clock->get_IsExpanded());
        Frames(25);
        Tap(x, y + clock->GetSpeedButton(0)->get_Y());
        EXPECT_EQ(s_Fake.calls, (std::vector<std::string>{"paused 1"}));
        Frames(3);
        ExpectCorner(840, 520, theme + "-paused");
        Tap(x, y + clock->GetSpeedButton(2)->get_Y());
        EXPECT_EQ(clock->get_SelectedSpeed(), 2);
        Frames(3);
        Tap(x, y);
        EXPECT_FALSE(clock->get_IsExpanded());
        Frames(15);
        EXPECT_FALSE(clock->GetSpeedButton(2)->get_Container());
    }
    void ExpectHours(const std::string& theme)
    {
        Ref<Game::GameClock> clock = GameInProgress()->GetWorld()->GetClock();
        for (int hour : {0, 6, 12, 18, 23})
        {
            clock->time = (1.0f + static_cast<float>(hour) / 24.0f) * Game::ClockWidget::kDayLength;
            Frames(1);
            ExpectCorner(840, 690, theme + "-" + std::to_string(hour));
        }
    }

    quarn::Handle<HudScreen> m_Hud;
};

TEST_F(HudRunOnGLES, LightTheme)
{
    StartRun(false);
    PlayWithTheClock("light");
    ExpectHours("light");
}

TEST_F(HudRunOnGLES, DarkTheme)
{
    StartRun(true);
    PlayWithTheClock("dark");
    ExpectHours("dark");
}

}  // namespace
}  // namespace GameTests::hud_screen_player::hud_run_gles_tests
