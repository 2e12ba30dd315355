#pragma once
// HudGameHooks: what the in-game HUD (the clock, the HUD screen, the pause
// overlay and the action bar) asks of the game in progress and of the
// application beyond what GameControllerHooks already answers (the world,
// the game mode, the paused flag). The game controller and the application
// controller stand on the composition floor, above the HUD, so the HUD holds
// the game as a plain object and reaches them through this table, which the
// composition floor installs while the library loads.
//
// Contract:
// - Until an entry is installed it answers as a game with nothing to say:
//   the normal speed setting, no scripted actions, no
//   active interaction mode (-1), no end-of-game record (-1), counts of 0,
//   no screen overlay; the setters change nothing. So a HUD in a program
//   without the composition floor shows and animates, and its speed and
//   mode controls reach nobody.
// - GetTargetSpeed: the setting the game runs at, or returns to after a
//   pause (one of the shared TimeScale presets).
// - SetTimeScale stores a changed setting and hands it to the sound
//   director (the controller's own rule); the HUD never calls the director
//   for it.
// - GetEndState: the state of the end-of-game record, -1 while there is
//   none; 1 (the HUD's selectors suspended) while the game stands ended.
// - GetPlayedMapCount and GetModeEntryCount: the count and the list the
//   action bar's third and second buttons are shown by: the days the
//   game's statistics hold (the statistics mode) and the snapshots of its
//   network history (the history mode).
// - SetPaused(true) is the player's pause: the game also shows its pause
//   overlay, which its resume takes away. SetPausedByPanel pauses and
//   resumes the game alone, for a panel that covers the screen itself.
// - ResetZoomRange: the zoom range back to its minimum; `apply` also sets
//   the world view to it.
// - GetScreenOverlay: the application's full-screen overlay, null before
//   the application made one.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ScreenOverlay;

struct HudGameHooks
{
    quarn::Ref<TimeScale> (*GetTargetSpeed)(quarn::Ref<quarn::Object> game);
    bool (*HasScriptedActions)(quarn::Ref<quarn::Object> game);
    void (*SetPaused)(quarn::Ref<quarn::Object> game, bool paused);
    void (*SetTimeScale)(quarn::Ref<quarn::Object> game, quarn::Ref<TimeScale> scale);
    void (*SetMenuOpen)(quarn::Ref<quarn::Object> game, bool open);
    std::int32_t (*GetActiveMode)(quarn::Ref<quarn::Object> game);
    void (*SetActiveMode)(quarn::Ref<quarn::Object> game, std::int32_t mode);
    std::int32_t (*GetEndState)(quarn::Ref<quarn::Object> game);
    std::int32_t (*GetPlayedMapCount)(quarn::Ref<quarn::Object> game);
    std::int32_t (*GetModeEntryCount)(quarn::Ref<quarn::Object> game);
    void (*ResetZoomRange)(quarn::Ref<quarn::Object> game, bool apply);
    quarn::Ref<ScreenOverlay> (*GetScreenOverlay)();
    void (*SetPausedByPanel)(quarn::Ref<quarn::Object> game, bool paused);
};

// clang-format off
inline HudGameHooks g_HudGameHooks = {
    [](quarn::Ref<quarn::Object>) { return TimeScale::get_Normal(); },
    [](quarn::Ref<quarn::Object>) { return false; },
    [](quarn::Ref<quarn::Object>, bool) {},
    [](quarn::Ref<quarn::Object>, quarn::Ref<TimeScale>) {},
    [](quarn::Ref<quarn::Object>, bool) {},
    [](quarn::Ref<quarn::Object>) { return std::int32_t{-1}; },
    [](quarn::Ref<quarn::Object>, std::int32_t) {},
    [](quarn::Ref<quarn::Object>) { return std::int32_t{-1}; },
    [](quarn::Ref<quarn::Object>) { return std::int32_t{0}; },
    [](quarn::Ref<quarn::Object>) { return std::int32_t{0}; },
    [](quarn::Ref<quarn::Object>, bool) {},
    []() -> quarn::Ref<ScreenOverlay> { return nullptr; },
    [](quarn::Ref<quarn::Object>, bool) {},
};
// clang-format on

}  // namespace Game
