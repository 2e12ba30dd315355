// The game's pause and resume, the overlay menu and the two pause overlays
// (GameController's members of those sections).
//
// Pausing marks the frame's time step paused (no game time passes) and sets
// the music gate to its open state; resuming sets the gate to wait for the
// next music step, on which the game clock starts again (the gate clears the
// step's pause mark), hides overlay A, takes the sound director from a
// paused speed back to its running one, restarts the hour synchronisation
// and takes every row of the network record (none is taken while paused).
// Either way the sound director hears a pause event with its music state
// (the index of its speed preset) and the flag, and the platform keeps the
// display awake only while the game runs. Setting the flag it has changes
// nothing. (The panels hear of a pause when they land.)
//
// An open overlay menu ends the line edit in progress; while it is open the
// frame processes no hour past the current one and leaves the camera alone.
// The HUD's input lock and its time control's look follow the flag once the
// HUD is the game's.

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/InGameMenu.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Services/Platform.h"

namespace Game
{

using quarn::Ref;

namespace game_controller_pause
{
std::int32_t PresetIndex(const quarn::Ref<TimeScale>& speed)
{
    quarn::Ref<quarn::Array<quarn::Ref<TimeScale>>> presets = TimeScale::Presets();
    for (std::int32_t i = 0; i < presets->Length(); ++i)
        if ((*presets)[i] == speed)
            return i;
    return 0;
}
}  // namespace game_controller_pause

void GameController::SetPaused(bool value)
{
    if (value == paused)
        return;
    paused = value;
    quarn::Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (paused)
    {
        timeStep->SetPaused(true);
        clockStartGate->SetState(MusicSyncGate::kOpen);
    }
    else
    {
        clockStartGate->SetState(MusicSyncGate::kAligningPhase);
        if (overlayAShown)
            SetOverlayA(false);
        quarn::Ref<TimeScale> speed = director->GetTimeScale();
        if (speed == TimeScale::get_NormalPaused())
            director->SetTimeScale(TimeScale::get_Normal());
        else if (speed == TimeScale::get_FastPaused())
            director->SetTimeScale(TimeScale::get_Fast());
        hourSyncStarted = false;
        RecordEveryNetworkStat();
    }
    director->PostEvent(
        GameEvent::CreatePauseEvent(game_controller_pause::PresetIndex(director->GetTimeScale()), paused));
    if (quarn::Ref<Platform> platform = Platform::GetCurrent())
        platform->set_KeepAwake(!paused);
}

void GameController::PauseForMenu()
{
    resumeAfterMenu = !paused;
    SetPaused(true);
}

void GameController::ResumeAfterMenu()
{
    if (resumeAfterMenu)
        SetPaused(false);
}

void GameController::SetMenuOpen(bool open)
{
    if (open == menuOpen)
        return;
    menuOpen = open;
    // A half-drawn line ends as if the finger had lifted; an asset drag is
    // cancelled once asset placement is the game's.
    if (open && lineEditor->HasLine())
        lineEditor->EndDrag();
}

void GameController::UpdateMenuPanel()
{
    Ref<InGameMenu> menu =
        panels && panels->Count() > kMenuPanel ? quarn::As<InGameMenu>((*panels)[kMenuPanel]) : nullptr;
    if (menu)
        menu->Update(timeStep);
}

void GameController::SetOverlayA(bool shown)
{
    if (shown == overlayAShown)
        return;
    overlayAShown = shown;
    if (shown)
        overlayBShown = false;
    // The overlays' own drawing shows and hides with these flags once the
    // overlays are the game's.
}

void GameController::SetOverlayB(bool shown)
{
    if (shown == overlayBShown)
        return;
    overlayBShown = shown;
    if (shown)
        overlayAShown = false;
}

}  // namespace Game
