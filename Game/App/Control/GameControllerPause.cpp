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
// (the index of its speed preset) and the flag, every panel of the nine
// slots hears of the pause (InteractionPanel::OnPause), and the platform
// keeps the display awake only while the game runs. Setting the flag it has
// changes nothing.
//
// An open overlay menu ends the line edit and the asset drag in progress and
// locks the input of the HUD's front layer (its clock, counter and panels)
// until it closes; while it is open the frame processes no hour past the
// current one and leaves the camera alone.
//
// Overlay A is the pause overlay (made with the HUD): showing it opens the
// overlay, which pauses the game, marks the menu open and dims the screen;
// hiding it closes the overlay, which undoes the three.

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Screens/InGameMenu.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Hud/NetworkDebugOverlay.h"
#include "Game/Hud/StationDebugOverlay.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/Platform.h"
#include "Game/UI/Screens/InGame/PauseOverlay.h"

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
// The running preset of a paused one; any other is its own.
quarn::Ref<TimeScale> RunningSpeedOf(const quarn::Ref<TimeScale>& speed)
{
    if (speed == TimeScale::get_NormalPaused())
        return TimeScale::get_Normal();
    if (speed == TimeScale::get_FastPaused())
        return TimeScale::get_Fast();
    return speed;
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
        SetNetworkView(false);
        director->SetTimeScale(game_controller_pause::RunningSpeedOf(director->GetTimeScale()));
        hourSyncStarted = false;
        RecordEveryNetworkStat();
    }
    for (const quarn::Ref<quarn::Object>& panel : *panels)
        if (InteractionPanel* target = panel ? quarn::AsInterface<InteractionPanel>(panel) : nullptr)
            target->OnPause(paused);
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

void GameController::RestorePlayState()
{
    // Fingers and presses from before the menu do not carry into play.
    activeTouches->Clear();
    pendingPress = nullptr;
    hoverElement = nullptr;
    quarn::Ref<SoundDirector> director = SoundDirector::GetInstance();
    director->SetTimeScale(game_controller_pause::RunningSpeedOf(director->GetTimeScale()));
}

void GameController::SetMenuOpen(bool open)
{
    if (open == menuOpen)
        return;
    menuOpen = open;
    // A half-drawn line ends as if the finger had lifted; an asset on its
    // way to the map goes back.
    if (open && lineEditor->HasLine())
        lineEditor->EndDrag();
    if (open && assetDrag && assetDrag->IsDragging())
        assetDrag->CancelDrag();
    // The clock's speed buttons are children of the front layer, not among
    // its lists: they take the lock of their own.
    if (hud)
    {
        hud->get_Front()->set_InputLocked(open);
        Ref<ClockWidget> clock = hud->get_Clock();
        clock->set_InputLocked(open);
        // Over the menu's dimmed screen the clock shows its dark colours;
        // closing gives it back its map theme's own (a dark map stays dark).
        clock->set_IsDarkTheme(open || (clock->Theme && clock->Theme->IsDark()));
    }
}

void GameController::SetOverlayA(bool shown)
{
    if (shown == overlayAShown)
        return;
    overlayAShown = shown;
    if (shown)
        SetOverlayB(false);
    if (!pauseOverlay)
        return;
    if (shown)
        pauseOverlay->Open();
    else
        pauseOverlay->Close();
}

// Shows or hides a debug view (the station or the network overlay) on the
// given world. A view draws on the stages' debug layers, so it is made the
// first time it is shown where those stages exist; one never made has
// nothing to hide.
namespace game_controller_pause
{
template <typename View>
void SwitchDebugView(bool shown, Ref<WorldController> world)
{
    Ref<View> view = View::instance;
    if (!view && shown && g_ApplicationHooks.GetStageLayers())
        view = View::GetInstance();
    if (!view)
        return;
    view->SetWorld(world);
    if (shown)
        view->Show();
    else
        view->Hide();
}
}  // namespace game_controller_pause

void GameController::SetOverlayB(bool shown)
{
    if (shown == overlayBShown)
        return;
    overlayBShown = shown;
    if (shown)
    {
        SetOverlayA(false);
        SetNetworkView(false);
    }
    game_controller_pause::SwitchDebugView<StationDebugOverlay>(shown, world);
}

void GameController::SetNetworkView(bool shown)
{
    if (shown == networkViewShown)
        return;
    networkViewShown = shown;
    if (shown)
        SetOverlayB(false);
    game_controller_pause::SwitchDebugView<NetworkDebugOverlay>(shown, world);
}

void GameController::ToggleDebugViews()
{
    if (networkViewShown)
        SetOverlayB(true);
    else if (overlayBShown)
        SetOverlayB(false);
    else
        SetNetworkView(true);
}

void GameController::HandleDebugViewKeys()
{
    if (!menuOpen && NetworkDebugOverlay::IsToggleKeyDown())
        ToggleDebugViews();
}

}  // namespace Game
