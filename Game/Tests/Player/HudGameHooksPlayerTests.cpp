// The HUD's calls up answer in the program as linked: the game controller
// of a game in the running player gives its speed setting (and stores a new
// one), takes the pause and the zoom range reset and gives its interaction
// mode, the application controller its screen overlay; a null game raises.

#include <gtest/gtest.h>

#include "Game/App/AppMain.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_player::hud_game_hooks_tests
{
namespace
{

using Game::g_HudGameHooks;
using Game::TimeScale;

using HudGameHooksTest = HudPlayerTest;

TEST_F(HudGameHooksTest, TheControllersAnswer)
{
    Ref<GameController> game = GameInProgress();
    EXPECT_EQ(g_HudGameHooks.GetTargetSpeed(game).Get(), game->GetTargetTimeScale().Get());
    g_HudGameHooks.SetTimeScale(game, TimeScale::get_Fast());
    EXPECT_EQ(game->GetTargetTimeScale().Get(), TimeScale::get_Fast().Get());
    EXPECT_EQ(g_HudGameHooks.GetTargetSpeed(game).Get(), TimeScale::get_Fast().Get());
    EXPECT_EQ(Game::SoundDirector::GetInstance()->GetTimeScale().Get(), TimeScale::get_Fast().Get())
        << "the controller hands a new setting to the director";
    EXPECT_EQ(g_HudGameHooks.GetActiveMode(game), game->GetActivePanel());
    EXPECT_EQ(g_HudGameHooks.GetScreenOverlay().Get(), Game::AppMain::GetInstance()->GetScreenOverlay().Get());
    ASSERT_TRUE(g_HudGameHooks.GetScreenOverlay());
    bool raised = false;
    try
    {
        g_HudGameHooks.GetTargetSpeed(nullptr);
    }
    catch (const quarn::ManagedException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    Game::SoundDirector::GetInstance()->SetTimeScale(TimeScale::get_Normal());
}

TEST_F(HudGameHooksTest, ThePauseAndTheZoomResetReachTheControllerAndTheRestAnswerNothingYet)
{
    Ref<GameController> game = GameInProgress();
    g_HudGameHooks.SetPaused(game, true);
    EXPECT_TRUE(game->IsPaused());
    g_HudGameHooks.SetPaused(game, false);
    EXPECT_FALSE(game->IsPaused());

    // The zoom range's value back to its minimum: only applied to the world
    // view when asked.
    Ref<Game::WorldController> world = game->GetWorld();
    const float minimum = game->zoom->get_Min();
    for (const bool apply : {false, true})
    {
        world->SetZoom(minimum + 0.25f);
        game->zoom->set_Value(minimum + 0.25f);
        g_HudGameHooks.ResetZoomRange(game, apply);
        EXPECT_FLOAT_EQ(game->zoom->get_Value(), minimum) << apply;
        EXPECT_FLOAT_EQ(world->GetZoom(), apply ? minimum : minimum + 0.25f) << apply;
    }

    // The entries whose members the controller does not have yet answer as
    // a game with nothing to say, and change nothing.
    EXPECT_FALSE(g_HudGameHooks.HasScriptedActions(game));
    EXPECT_EQ(g_HudGameHooks.GetEndState(game), -1);
    EXPECT_EQ(g_HudGameHooks.GetPlayedMapCount(game), 0);
    EXPECT_EQ(g_HudGameHooks.GetModeEntryCount(game), 0);
    g_HudGameHooks.SetMenuOpen(game, true);
    EXPECT_FALSE(game->IsMenuOpen());

    // The corner button's mode change opens the controller's menu panel.
    g_HudGameHooks.SetActiveMode(game, GameController::kMenuPanel);
    EXPECT_EQ(game->GetActivePanel(), GameController::kMenuPanel);
    EXPECT_EQ(g_HudGameHooks.GetActiveMode(game), GameController::kMenuPanel);
    g_HudGameHooks.SetActiveMode(game, -1);
    EXPECT_EQ(game->GetActivePanel(), -1);
}

}  // namespace
}  // namespace GameTests::hud_player::hud_game_hooks_tests
