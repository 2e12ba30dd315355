// The main menu's games: the menu (on the widget kit's floor) asks for a new
// game controller through MainMenuHooks, installed here while the library
// loads. Switching the application to the game screen comes with the
// application's screens; until then ShowGame stays unset and a started game
// is not shown.

#include "Game/App/Control/GameController.h"
#include "Game/App/Menu/MainMenu.h"

namespace Game
{
namespace
{

const bool s_MainMenuGamesInstalled = [] {
    g_MainMenuHooks.NewGame = [](std::int32_t mode, quarn::Ref<WorldController> world) -> quarn::Ref<quarn::Object> {
        return world ? quarn::New<GameController>(world, nullptr, mode) : nullptr;
    };
    return true;
}();

}  // namespace
}  // namespace Game
