// The HUD's calls up (Hud/HudGameHooks.h), answered by the composition
// floor: the game's speed setting, pause, interaction mode and zoom range
// reset by its game controller (a null game raises NullReferenceException,
// a game of another class InvalidCastException), the screen overlay by the
// application controller of the moment (none before it started, or without
// one). The entries the controller has no public member for yet keep their
// defaults: the open menu, the scripted actions, the end-of-game record, the
// action bar's two counts and the switch of the interaction mode.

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
    g_HudGameHooks.SetPaused = [](quarn::Ref<quarn::Object> game, bool paused) { HudGameOf(game)->SetPaused(paused); };
    g_HudGameHooks.GetActiveMode = [](quarn::Ref<quarn::Object> game) { return HudGameOf(game)->GetActivePanel(); };
    // The HUD's corner button (and Escape) opens the game's menu panel.
    g_HudGameHooks.SetActiveMode = [](quarn::Ref<quarn::Object> game, std::int32_t mode) {
        HudGameOf(game)->SetActiveMode(mode);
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
