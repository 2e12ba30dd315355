// The HUD's calls up answer in the program as linked: the game controller
// of a game in the running player gives its speed setting (and stores a new
// one), takes the pause, the open menu, the interaction mode and the zoom
// range reset, and gives its script, the action bar's counts and the end of
// the game; the application controller gives its screen overlay; a null
// game raises.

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

TEST_F(HudGameHooksTest, ThePauseTheMenuTheModeAndTheZoomResetReachTheController)
{
    Ref<GameController> game = GameInProgress();
    g_HudGameHooks.SetPaused(game, true);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->IsOverlayAShown()) << "the player's pause asks for the pause overlay";
    g_HudGameHooks.SetPaused(game, false);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(game->IsOverlayAShown()) << "a resume takes it away";

    g_HudGameHooks.SetMenuOpen(game, true);
    EXPECT_TRUE(game->IsMenuOpen());
    g_HudGameHooks.SetMenuOpen(game, false);
    EXPECT_FALSE(game->IsMenuOpen());

    // The HUD's switch reaches the controller for a slot with a panel and
    // leaves the mode alone for a slot without one, or out of range.
    game->BuildPanels();
    const std::int32_t history = GameController::kHistoryPanel;
    ASSERT_TRUE((*game->GetPanels())[history]);
    g_HudGameHooks.SetActiveMode(game, history);
    EXPECT_EQ(game->GetActivePanel(), history);
    EXPECT_EQ(g_HudGameHooks.GetActiveMode(game), history);
    g_HudGameHooks.SetActiveMode(game, -1);
    EXPECT_EQ(game->GetActivePanel(), -1);
    for (const std::int32_t absent : {GameController::kEffectPanel, GameController::kPanelCount, -2})
    {
        ASSERT_TRUE(absent < 0 || absent >= GameController::kPanelCount || !(*game->GetPanels())[absent]);
        g_HudGameHooks.SetActiveMode(game, absent);
        EXPECT_EQ(game->GetActivePanel(), -1) << absent;
    }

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
}

TEST_F(HudGameHooksTest, TheScriptAndTheActionBarsCountsComeFromTheGame)
{
    Ref<GameController> game = GameInProgress();
    EXPECT_FALSE(g_HudGameHooks.HasScriptedActions(game)) << "a free game";
    // A new game holds day 0's statistics and its first network snapshot.
    EXPECT_EQ(g_HudGameHooks.GetPlayedMapCount(game), 1);
    EXPECT_EQ(g_HudGameHooks.GetModeEntryCount(game), game->GetNetworkHistory()->GetCount());
    game->GetNetworkHistory()->AddSnapshot(game->GetWorld(), 1.0f);
    EXPECT_GT(g_HudGameHooks.GetModeEntryCount(game), 0);
    EXPECT_EQ(g_HudGameHooks.GetModeEntryCount(game), game->GetNetworkHistory()->GetCount());
}

TEST_F(HudGameHooksTest, TheEndStateHoldsFromTheEndUntilTheGamePlaysOn)
{
    Ref<GameController> game = GameInProgress();
    // The profile keeps the ended game's result under its map's id.
    game->GetWorld()->GetMap()->id = quarn::Str("hooks-test");
    EXPECT_EQ(g_HudGameHooks.GetEndState(game), -1);
    // A station's overflow ended the game; its panel is still to open.
    game->gameOverStation = game->GetWorld()->AddStation(1, 0, false, -1, true, OmbraEngine::Vector2(0.0f, 0.0f));
    EXPECT_EQ(g_HudGameHooks.GetEndState(game), 1);
    game->SetGameEnded(true);
    EXPECT_EQ(g_HudGameHooks.GetEndState(game), 1);
    // Continue: the end and its station forgotten.
    game->SetGameEnded(false);
    EXPECT_EQ(g_HudGameHooks.GetEndState(game), -1);
    // Left from the in-game menu without an overflow.
    game->SetGameEnded(true);
    EXPECT_EQ(g_HudGameHooks.GetEndState(game), 1);
}

TEST_F(HudGameHooksTest, TheCornerButtonsModeChangeOpensTheMenuPanel)
{
    Ref<GameController> game = GameInProgress();
    g_HudGameHooks.SetActiveMode(game, GameController::kMenuPanel);
    EXPECT_EQ(game->GetActivePanel(), GameController::kMenuPanel);
    EXPECT_EQ(g_HudGameHooks.GetActiveMode(game), GameController::kMenuPanel);
    g_HudGameHooks.SetActiveMode(game, -1);
    EXPECT_EQ(game->GetActivePanel(), -1);
}

}  // namespace
}  // namespace GameTests::hud_player::hud_game_hooks_tests
