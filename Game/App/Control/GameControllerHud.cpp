// The game's HUD seen from its controller: the HUD's frame and the late
// step, the time-control keys, the theme and profile relays, the zoom range
// reset the action bar asks for, the score on the HUD's counter, the pause
// overlay made with the HUD, and the end of both with their game.
//
// Every step checks `hud`: a controller built where no scene framework runs
// (the model's headless tests) has none.

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/UI/Screens/InGame/PauseOverlay.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

void GameController::UpdateHud()
{
    if (hud)
        hud->Update(timeStep);
}

void GameController::HandleTimeKeys()
{
    // The pause overlay is an open menu that the time keys may close: any
    // speed they choose resumes the game, which takes the overlay away.
    if (!hud || (menuOpen && !overlayAShown))
        return;
    const std::int32_t gate = clockStartGate->GetState();
    if (gate == MusicSyncGate::kWaitingForStart || gate == MusicSyncGate::kCatchingUp)
        return;
    quarn::Ref<ClockWidget> clock = hud->get_Clock();
    if (OmbraEngine::Input::GetKeyDown(kKeyPause))
        clock->OnPauseKey();
    else if (OmbraEngine::Input::GetKeyDown(kKeyFaster))
        clock->OnFasterKey();
    else if (OmbraEngine::Input::GetKeyDown(kKeySlower))
        clock->OnSlowerKey();
}

void GameController::ApplyTheme()
{
    quarn::Ref<MapTheme> theme = world->GetTheme();
    if (SceneFramework::instance)
        (*SceneFramework::instance->cameras)[0]->set_backgroundColor(ColorPair::ResolveCurrent(theme->GetColour()));
    world->ApplyTheme();
    if (hud)
        hud->SetTheme(theme);
}

void GameController::ResetZoomRange(bool apply)
{
    zoom->Stop();
    zoom->set_Value(zoom->get_Min());
    if (apply)
        world->SetZoom(zoom->get_Value());
}

void GameController::CreatePauseOverlay()
{
    if (AppMain::GetInstance())
        pauseOverlay = quarn::New<PauseOverlay>(quarn::Ref<quarn::Object>(this));
}

void GameController::ShowScoreOnHud()
{
    if (hud && gameMode != kModeRate)
        hud->SetCounterValue(GetScore());
}

void GameController::CloseHud()
{
    if (pauseOverlay)
    {
        // The game is going: the overlay leaves without resuming it, and
        // the screen it dimmed comes back.
        if (overlayAShown)
        {
            pauseOverlay->LockInput();
            pauseOverlay->SetActive(false);
            quarn::Ref<AppMain> app = AppMain::GetInstance();
            if (quarn::Ref<ScreenOverlay> overlay = app ? app->GetScreenOverlay() : nullptr)
                overlay->FadeTo(2, 0.0f, 1.0f, PauseOverlay::kCloseFadeSeconds, 0.0f);
        }
        pauseOverlay->RemoveLayers();
        pauseOverlay = nullptr;
    }
    overlayAShown = false;
    if (!hud)
        return;
    if (quarn::Ref<TouchManager> touches = SceneFramework::Touches)
        touches->RemoveSingleTouchTarget(hud);
    hud->RemoveLayers();
    hud = nullptr;
}

}  // namespace Game
