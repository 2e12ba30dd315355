// Escape in a running game, from the engine's keyboard through the HUD's
// corner button to the in-game menu and back: the game pauses for the menu,
// the camera glides to it, and Escape again (the menu's Continue row)
// closes it and lets the game run on; leaving to the main menu from it.

#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/Screens/InGameMenu.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "Runtime/Player/Input/InputManager.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::InGameMenu;

class GameMenuKeyInPlayer : public GameScreenInPlayer
{
protected:
    static constexpr std::int32_t kEscape = 27;

    Ref<GameController> OpenGame(Ref<AppMain>& app)
    {
        app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=1234"});
        Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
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
    static Ref<InGameMenu> MenuOf(const Ref<GameController>& game)
    {
        return quarn::As<InGameMenu>((*game->GetPanels())[GameController::kMenuPanel]);
    }
    // Frames until the menu's glide has landed (at most `limit`).
    void RunUntilLanded(const Ref<InGameMenu>& menu, int limit = 300)
    {
        for (int frame = 0; frame < limit && menu->GetFlight(); ++frame)
            RunFrames(1);
    }
};

TEST_F(GameMenuKeyInPlayer, EscapeOpensTheMenuOverThePausedGameAndEscapeAgainResumesIt)
{
    Ref<AppMain> app;
    Ref<GameController> game = OpenGame(app);
    ASSERT_TRUE(game);
    for (int frame = 0; frame < 100 && !game->IsClockRunning(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(game->IsClockRunning());
    Ref<InGameMenu> menu = MenuOf(game);
    ASSERT_TRUE(menu);

    Press(kEscape);
    EXPECT_EQ(game->GetActivePanel(), GameController::kMenuPanel);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->IsMenuOpen());
    RunUntilLanded(menu);
    EXPECT_FALSE(menu->GetFlight());
    EXPECT_FLOAT_EQ(game->GetWorld()->GetView()->GetRotation(), 45.0f);
    // No game time passes while the menu is open.
    const float time = game->GetWorld()->GetClock()->GetTime();
    RunFrames(10);
    EXPECT_FLOAT_EQ(game->GetWorld()->GetClock()->GetTime(), time);

    Press(kEscape);
    EXPECT_EQ(game->GetActivePanel(), -1);
    EXPECT_TRUE(menu->IsClosing());
    RunUntilLanded(menu);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(game->IsMenuOpen());
    EXPECT_FALSE(menu->get_IsShown());
    EXPECT_FLOAT_EQ(game->GetWorld()->GetView()->GetRotation(), 0.0f);
    RunFrames(30);
    EXPECT_GT(game->GetWorld()->GetClock()->GetTime(), time);
}

TEST_F(GameMenuKeyInPlayer, TheMainMenuRowLeavesTheGameForTheMainMenu)
{
    Ref<AppMain> app;
    Ref<GameController> game = OpenGame(app);
    ASSERT_TRUE(game);
    RunFrames(5);
    Game::ProfileStore::GetInstance()->SetHasPlayed(false);
    Press(kEscape);
    Ref<InGameMenu> menu = MenuOf(game);
    RunUntilLanded(menu);
    menu->LeaveToMenu(nullptr, nullptr);
    EXPECT_TRUE(quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject()));
    EXPECT_TRUE(game->IsGameEnded());
    EXPECT_TRUE(Game::ProfileStore::GetInstance()->HasPlayed());
    RunFrames(30);
}

}  // namespace
}  // namespace GameTests::game_screen_player
