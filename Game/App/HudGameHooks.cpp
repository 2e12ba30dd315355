// The HUD's calls up (Hud/HudGameHooks.h), answered by the composition
// floor: the game's speed setting, pause, open menu, script, interaction
// mode, zoom range reset and the action bar's two counts by its game
// controller (a null game raises NullReferenceException, a game of another
// class InvalidCastException), the screen overlay by the application
// controller of the moment (none before it started, or without one), the
// end of the game by the controller's end station and ended flag.
//
// A pause the HUD asks for is the player's own: the controller puts its
// pause overlay over the game, and its resume takes the overlay away.

#include "Game/Hud/HudGameHooks.h"
#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"

namespace Game
{

namespace
{

quarn::Ref<GameController> HudGameOf(const quarn::Ref<quarn::Object>& game)
{
    quarn::Ref<GameController> controller = quarn::Cast<GameController>(game);
    if (!controller)
        quarn::Throw<quarn::NullReferenceException>("no game controller");
    return controller;
}

[[maybe_unused]] const bool s_HudGameHooksInstalled = [] {
    g_HudGameHooks.GetTargetSpeed = [](quarn::Ref<quarn::Object> game) {
        return HudGameOf(game)->GetTargetTimeScale();
    };
    g_HudGameHooks.SetTimeScale = [](quarn::Ref<quarn::Object> game, quarn::Ref<TimeScale> scale) {
        HudGameOf(game)->SetTargetTimeScale(scale);
    };
    g_HudGameHooks.SetPaused = [](quarn::Ref<quarn::Object> game, bool paused) {
        quarn::Ref<GameController> controller = HudGameOf(game);
        controller->SetPaused(paused);
        if (paused)
            controller->SetOverlayA(true);
    };
    g_HudGameHooks.SetPausedByPanel = [](quarn::Ref<quarn::Object> game, bool paused) {
        HudGameOf(game)->SetPaused(paused);
    };
    g_HudGameHooks.SetMenuOpen = [](quarn::Ref<quarn::Object> game, bool open) { HudGameOf(game)->SetMenuOpen(open); };
    g_HudGameHooks.HasScriptedActions = [](quarn::Ref<quarn::Object> game) { return HudGameOf(game)->HasScript(); };
    g_HudGameHooks.GetActiveMode = [](quarn::Ref<quarn::Object> game) { return HudGameOf(game)->GetActivePanel(); };
    g_HudGameHooks.SetActiveMode = [](quarn::Ref<quarn::Object> game, std::int32_t mode) {
        // A mode whose panel this build lacks would leave the game in a mode
        // nothing ever leaves (and its waiting panels unopened): the HUD's
        // switch to it changes nothing.
        quarn::Ref<GameController> controller = HudGameOf(game);
        quarn::Ref<GameController::PanelList> panels = controller->GetPanels();
        const bool present = mode >= 0 && panels && mode < panels->Count() && (*panels)[mode];
        if (mode == -1 || present)
            controller->SetActiveMode(mode);
    };
    g_HudGameHooks.GetPlayedMapCount = [](quarn::Ref<quarn::Object> game) {
        return HudGameOf(game)->GetStatsDayCount();
    };
    g_HudGameHooks.GetModeEntryCount = [](quarn::Ref<quarn::Object> game) {
        return HudGameOf(game)->GetHistoryCount();
    };
    // The end of the game: 1 from the hour a station's overflow ended it
    // (or it was left) until a Continue plays it on, else none.
    g_HudGameHooks.GetEndState = [](quarn::Ref<quarn::Object> game) {
        quarn::Ref<GameController> controller = HudGameOf(game);
        return controller->GetGameOverStation() || controller->IsGameEnded() ? std::int32_t{1} : std::int32_t{-1};
    };
    g_HudGameHooks.ResetZoomRange = [](quarn::Ref<quarn::Object> game, bool apply) {
        HudGameOf(game)->ResetZoomRange(apply);
    };
    g_HudGameHooks.GetScreenOverlay = []() -> quarn::Ref<ScreenOverlay> {
        quarn::Ref<AppMain> app = AppMain::GetInstance();
        return app ? app->GetScreenOverlay() : nullptr;
    };
    return true;
}();

}  // namespace

}  // namespace Game
