#pragma once
// GameControllerHooks: what the widget kit and the HUD ask of the game in
// progress (Game/App/Control/GameController.h), which stands floors above
// them: they hold the controller as an opaque reference and call through
// this table, never include it.
//
// Contract:
// - GameController.cpp installs the table when the game library is loaded,
//   so it answers in every program and test that links the game.
// - Until then every entry raises NullReferenceException, as calling a
//   missing controller does; so does a null controller.
// - GetWorld: the controller's WorldController.
// - GetKindCount: how many items of the kind the player holds now (the
//   tally's available count); a kind outside 0-9 raises
//   IndexOutOfRangeException.
// - FlyKindToMap: starts the item flight from the kind button to the map
//   point (the controller's flight of an item placed on the map).
// Main thread only.

#include <cstdint>

#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;

struct GameControllerHooks
{
    quarn::Ref<WorldController> (*GetWorld)(quarn::Ref<GameController> game);
    std::int32_t (*GetKindCount)(quarn::Ref<GameController> game, std::int32_t kind);
    void (*FlyKindToMap)(quarn::Ref<GameController> game, quarn::Ref<quarn::Object> kindButton, float x, float y);
};

namespace game_controller_hooks
{
[[noreturn]] inline void NoController()
{
    quarn::Throw<quarn::NullReferenceException>("no game controller");
}
}  // namespace game_controller_hooks

inline GameControllerHooks g_GameControllerHooks = {
    [](quarn::Ref<GameController>) -> quarn::Ref<WorldController> { game_controller_hooks::NoController(); },
    [](quarn::Ref<GameController>, std::int32_t) -> std::int32_t { game_controller_hooks::NoController(); },
    [](quarn::Ref<GameController>, quarn::Ref<quarn::Object>, float, float) { game_controller_hooks::NoController(); },
};

}  // namespace Game
