#pragma once
// GameControllerHooks: what a world and its network ask of the game they
// belong to. The game controller stands on the composition floor
// (App/Control), above the model, so the world holds its game as a plain
// object and reaches it only through this table, which the game controller
// installs while the library loads.
//
// Contract:
// - Every entry is called with the world's game, never with null: a world
//   without a game does not ask (it frames with its own zoom, and its links
//   take and return no crossings).
// - Until the game controller has installed the table, every entry raises
//   InvalidOperationException: a world given a game in a program without the
//   game controller has nobody to answer for it.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LineEndLink;
class Station;

struct GameControllerHooks
{
    // The zoom of the game's zoom schedule at game time t.
    float (*ZoomAt)(quarn::Ref<quarn::Object> game, float t);
    // The game's fixed-aspect flag: its framing keeps to the 4:3 view area
    // instead of the whole stage.
    bool (*IsFixedAspect)(quarn::Ref<quarn::Object> game);
    // The player's stock of network items (the game's kind tally, kinds
    // 0-9; 7 is the crossings): take one (false, and nothing taken, when
    // none is left), give one back, count them.
    bool (*TakeStock)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    void (*AddStock)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    std::int32_t (*GetStock)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    // The game mode (0, 1 or 2), and whether the game is paused.
    std::int32_t (*GetGameMode)(quarn::Ref<quarn::Object> game);
    bool (*IsGamePaused)(quarn::Ref<quarn::Object> game);
    // How long before its appearance a station shows its growing disc, game
    // time (0: no disc).
    float (*GetStationPreviewTime)(quarn::Ref<quarn::Object> game);
    // A station's touch and hover, handed to the game's line editor and
    // asset dragging; a line end handle's touch at map point (x, y).
    void (*StationTouchDown)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station, float x, float y);
    void (*StationHoverEnter)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    void (*StationHoverExit)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    void (*LineEndTouchDown)(quarn::Ref<quarn::Object> game, quarn::Ref<LineEndLink> handle, float x, float y);
};

namespace game_controller_hooks
{
[[noreturn]] inline void NotInstalled()
{
    quarn::Throw<quarn::InvalidOperationException>("a world asked its game before the game controller was installed");
}
}  // namespace game_controller_hooks

inline GameControllerHooks g_GameControllerHooks = {
    [](quarn::Ref<quarn::Object>, float) -> float { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> float { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<LineEndLink>, float, float) { game_controller_hooks::NotInstalled(); },
};

}  // namespace Game
