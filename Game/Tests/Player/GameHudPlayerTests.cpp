// A game's HUD in the running player, in a map opened from the command
// line: made with the game on its map view's panel layer and taking
// touches, its clock coming in on the first afternoon, the time control's
// keys (1-3 pick a speed through the clock's buttons, Space toggles the
// pause, the arrows step the speed) reaching the game, the HUD reset by a
// restart and ended with its game.

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/MapView.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "Runtime/Player/Input/InputManager.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::HudScreen;
using Game::TimeScale;

class GameHudInPlayer : public GameScreenInPlayer
{
protected:
    // The game of a map opened from the command line, past the first frames.
    Ref<GameController> OpenGame()
    {
        Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=1234"});
        Ref<Game::GameScreen> screen = quarn::As<Game::GameScreen>(app->GetCurrentScreenObject());
        EXPECT_TRUE(screen);
        return screen ? screen->GetController() : nullptr;
    }

    // A key pressed in one frame and let go in the next.
    void Press(std::int32_t key)
    {
        GetInputManager().SetKeyState(key, true);
        RunFrames(1);
        GetInputManager().SetKeyState(key, false);
        RunFrames(1);
    }
};

std::string SpeedName(const Ref<TimeScale>& scale)
{
    if (scale.Get() == TimeScale::get_Normal().Get())
        return "normal";
    if (scale.Get() == TimeScale::get_Fast().Get())
        return "fast";
    if (scale.Get() == TimeScale::get_NormalPaused().Get())
        return "normal paused";
    if (scale.Get() == TimeScale::get_FastPaused().Get())
        return "fast paused";
    return "other";
}

TEST_F(GameHudInPlayer, TheGameOpensWithItsHudOnTheMapAndItsClockComesInOnTheFirstAfternoon)
{
    ErrorLines errors;
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    ASSERT_TRUE(hud);
    Ref<Game::SceneContainer> panelLayer = game->GetWorld()->GetView()->GetPanelLayer();
    EXPECT_EQ(hud->Stack, panelLayer);
    EXPECT_EQ(hud->Front->get_Container(), panelLayer);
    EXPECT_FALSE(hud->Front->get_InputLocked());
    const Ref<quarn::Object> target = hud;
    EXPECT_TRUE(SceneFramework::Touches->captureTargets->Contains(target));

    // The clock is hidden in the morning and in by the afternoon of day 0.
    Ref<Game::ClockWidget> clock = hud->get_Clock();
    EXPECT_FALSE(clock->get_IsVisible());
    for (int frame = 0; frame < 300 && !clock->get_IsVisible(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(clock->get_IsVisible());
    const float hour = std::fmod(game->GetWorld()->GetClock()->GetTime(), 20.0f) / 20.0f * 24.0f;
    EXPECT_GT(hour, 12.0f);
    EXPECT_LT(hour, 14.0f);
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
}

TEST_F(GameHudInPlayer, TheTimeControlKeysPauseAndSetTheGamesSpeed)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<Game::ClockWidget> clock = game->GetHud()->get_Clock();
    // The controller's keys wait for the clock to start with the music.
    for (int frame = 0; frame < 100 && !game->IsClockRunning(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(game->IsClockRunning());

    const struct
    {
        std::int32_t key;
        bool paused;
        const char* target;    // the setting the game runs at or returns to
        const char* director;  // what the sound director plays at
    } rows[] = {
        {51, false, "fast", "fast"},             // 3: fast
        {51, false, "fast", "fast"},             // its button is disabled: nothing
        {50, false, "normal", "normal"},         // 2: play
        {49, true, "normal", "normal paused"},   // 1: pause
        {32, false, "normal", "normal"},         // Space: back to the speed it ran at
        {275, false, "fast", "fast"},            // right: faster
        {275, false, "fast", "fast"},            // nothing past the fastest
        {32, true, "fast", "fast paused"},       // Space: pause
        {32, false, "fast", "fast"},             // Space: fast again
        {276, false, "normal", "normal"},        // left: slower
        {276, true, "normal", "normal paused"},  // left: pause
        {276, true, "normal", "normal paused"},  // nothing past the pause
        {275, false, "normal", "normal"},        // right: play
    };
    for (const auto& row : rows)
    {
        Press(row.key);
        const std::string label = "key " + std::to_string(row.key);
        EXPECT_EQ(game->IsPaused(), row.paused) << label;
        EXPECT_EQ(SpeedName(game->GetTargetTimeScale()), row.target) << label;
        EXPECT_EQ(SpeedName(Game::SoundDirector::GetInstance()->GetTimeScale()), row.director) << label;
    }

    // A pause from the clock tints its face: the tint goes to 1, and back to
    // 0 when the game runs again.
    Press(49);
    RunFrames(5);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 1.0f);
    EXPECT_EQ(clock->get_SelectedSpeed(), Game::ClockWidget::kPause);
    Press(50);
    RunFrames(5);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f);
}

TEST_F(GameHudInPlayer, ARestartPutsTheClockBackAtPlayAndHidden)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<Game::ClockWidget> clock = game->GetHud()->get_Clock();
    for (int frame = 0; frame < 300 && !game->IsClockRunning(); ++frame)
        RunFrames(1);
    Press(49);
    RunFrames(5);
    ASSERT_EQ(clock->get_SelectedSpeed(), Game::ClockWidget::kPause);
    game->Restart();
    EXPECT_FALSE(clock->get_IsVisible());
    EXPECT_EQ(clock->get_SelectedSpeed(), Game::ClockWidget::kPlay);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f);
}

TEST_F(GameHudInPlayer, TheHudEndsWithItsGame)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    ASSERT_TRUE(hud);
    AppMain::GetInstance()->CloseScreen();
    game->Leave();
    EXPECT_FALSE(game->GetHud());
    const Ref<quarn::Object> target = hud;
    EXPECT_FALSE(SceneFramework::Touches->captureTargets->Contains(target));
    EXPECT_FALSE(hud->Front->get_Container());
    EXPECT_FALSE(hud->Back->get_Container());
}

}  // namespace
}  // namespace GameTests::game_screen_player
