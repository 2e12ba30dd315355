#include "Game/App/Control/GameController.h"

#include "Game/App/Screens/AssetFlight.h"
#include "Game/UI/Widgets/Core/GameControllerHooks.h"

namespace Game
{

using quarn::Ref;

namespace
{
// The widget kit and the HUD reach the game through GameControllerHooks;
// installed while the library is loaded.
[[maybe_unused]] const bool s_GameControllerHooksInstalled = [] {
    g_GameControllerHooks = {
        [](Ref<GameController> game) { return game->GetWorld(); },
        [](Ref<GameController> game, std::int32_t kind) { return game->GetKindTally()->GetAvailable(kind); },
        [](Ref<GameController> game, Ref<quarn::Object> button, float x, float y) {
            AssetFlight::FlyToMap(game, quarn::Cast<KindButton>(button), x, y);
        },
    };
    return true;
}();
}  // namespace

GameController::GameController(Ref<WorldController> gameWorld) : world(gameWorld)
{
    kindTally = quarn::New<KindTally>(Ref<GameController>(this));
}

}  // namespace Game

QUARN_DEFINE(Game::GameController);
