// The game's HUD seen from its controller: the HUD's frame and the late
// step, the time-control keys, the theme and profile relays, the zoom range
// reset the action bar asks for, and the end of the HUD with its game.
//
// Every step checks `hud`: a controller built where no scene framework runs
// (the model's headless tests) has none.

#include "Game/App/Control/GameController.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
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
    if (!hud || menuOpen)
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

void GameController::CloseHud()
{
    if (!hud)
        return;
    if (quarn::Ref<TouchManager> touches = SceneFramework::Touches)
        touches->RemoveSingleTouchTarget(hud);
    hud->RemoveLayers();
    hud = nullptr;
}

}  // namespace Game
