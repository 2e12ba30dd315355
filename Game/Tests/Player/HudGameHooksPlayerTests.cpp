// The HUD's calls up answer in the program as linked: the game controller
// of a game in the running player gives its speed setting (and stores a new
// one) and its interaction mode, the application controller its screen
// overlay; a null game raises.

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

}  // namespace
}  // namespace GameTests::hud_player::hud_game_hooks_tests
