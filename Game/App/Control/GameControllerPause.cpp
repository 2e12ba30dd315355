// GameController::SetPaused: the game's pause and resume.
//
// Pausing marks the frame's time step paused (no game time passes) and sets
// the music gate to its open state; resuming sets the gate to wait for the
// next music step, on which the game clock starts again (the gate clears the
// step's pause mark), takes the sound director from a paused speed back to
// its running one and restarts the hour synchronisation. Either way the
// sound director hears a pause event with its music state (the index of its
// speed preset) and the flag, and the platform keeps the display awake only
// while the game runs. Setting the flag it has changes nothing. (The panels,
// the map overlay and the network records hear of a pause when they land.)

#include "Game/App/Control/GameController.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Services/Platform.h"

namespace Game
{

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
        quarn::Ref<TimeScale> speed = director->GetTimeScale();
        if (speed == TimeScale::get_NormalPaused())
            director->SetTimeScale(TimeScale::get_Normal());
        else if (speed == TimeScale::get_FastPaused())
            director->SetTimeScale(TimeScale::get_Fast());
        hourSyncStarted = false;
    }
    director->PostEvent(
        GameEvent::CreatePauseEvent(game_controller_pause::PresetIndex(director->GetTimeScale()), paused));
    if (quarn::Ref<Platform> platform = Platform::GetCurrent())
        platform->set_KeepAwake(!paused);
}

}  // namespace Game
