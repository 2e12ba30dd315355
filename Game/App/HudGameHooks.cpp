// The HUD's calls up (Hud/HudGameHooks.h), answered by the composition
// floor: the application's screen overlay by the application controller of
// the moment (none before it started, or without one).

#include "Game/Hud/HudGameHooks.h"
#include "Game/App/AppMain.h"

namespace Game
{

namespace
{

[[maybe_unused]] const bool s_HudGameHooksInstalled = [] {
    g_HudGameHooks.GetScreenOverlay = []() -> quarn::Ref<ScreenOverlay> {
        quarn::Ref<AppMain> app = AppMain::GetInstance();
        return app ? app->GetScreenOverlay() : nullptr;
    };
    return true;
}();

}  // namespace

}  // namespace Game
