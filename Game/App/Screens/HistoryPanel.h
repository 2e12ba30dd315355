#pragma once
// HistoryPanel: the interaction panel (slot 4 of the game's panels) that
// shows how the player's network grew. The game's NetworkHistory draws its
// replay world inside the panel, framed by a quad in the map theme's main
// colour; a scrubber below picks the moment, play and pause run through the
// snapshots at kSecondsPerSnapshot, two buttons jump to the first and the
// last, and a share button exports the whole timeline as an animated image
// (NetworkHistory::StartExport) shared with the map's name and the score.
//
// Contract:
// - Open shows the first snapshot: at once when the scrubber stands at 0,
//   else by moving the scrubber to 0 (its event shows it).
// - The scrubber's value v shows snapshot clamp(floor(count x v), 0,
//   count - 1), only when it differs from the one on show, and never while
//   an export runs (the scrubber is then its progress bar).
// - Play fills the scrubber to 1 at kSecondsPerSnapshot a snapshot (from 0
//   again when it stood at 1) and shows the pause button; pausing, the
//   ends and the fill's end show the play button again.
// - Share does nothing while an export runs; otherwise it starts one and
//   disables the controls, which the update that sees the export finish
//   enables again (the scrubber back at 0). Closing during an export
//   cancels it.
// - The corner button (Escape) goes back to the slot the panel was entered
//   from (none when it was entered from none): the game-over panel's side
//   button comes back to the game-over panel.
// - The widgets are built by the first Open.
// Needs AppMain's instance (stage layers, UI scale). Main thread only.

#include <array>
#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/App/Control/NetworkHistory.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"
#include "Game/UI/Widgets/Controls/ValueSlider.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class HistoryPanel : public TwinLayerPanel, public InteractionPanel
{
public:
    static constexpr float kScrubberWidth = 512.0f;
    static constexpr float kScrubberY = -230.0f;
    static constexpr float kReplayScale = 0.6f;
    static constexpr float kReplayY = 52.0f;
    static constexpr float kBackdropScale = 10000.0f;
    static constexpr float kButtonsBelowScrubber = 70.0f;
    static constexpr float kSecondsPerSnapshot = 0.4f;
    static constexpr std::int32_t kShareIcon = 9;
    static constexpr std::int32_t kCornerIcon = 6;
    static constexpr float kReferenceAspect = 1.3333334f;
    // The four controls: jump to the start, pause, play, jump to the end.
    static constexpr std::int32_t kToStart = 0;
    static constexpr std::int32_t kPause = 1;
    static constexpr std::int32_t kPlay = 2;
    static constexpr std::int32_t kToEnd = 3;
    static constexpr std::array<std::int32_t, 4> kIconKinds = {4, 0, 1, 3};
    static constexpr std::array<float, 4> kIconScales = {1.8f, 2.0f, 2.0f, 1.8f};
    static constexpr std::array<float, 4> kButtonX = {-110.0f, 0.0f, 0.0f, 110.0f};

    quarn::Ref<GameController> controller;
    quarn::Ref<ValueSlider> scrubber;
    quarn::Ref<NetworkHistory> history;
    std::int32_t shownIndex = -1;
    // The controller's slot the panel was entered from; -1: none.
    std::int32_t returnSlot = -1;
    // On the map's stage while the panel is open: the replay world's view.
    quarn::Ref<SceneContainer> replayContainer;
    quarn::Ref<MeshObjectNode> backdrop;
    quarn::Ref<MeshObjectNode> frame;
    quarn::Ref<IconButton> shareButton;
    quarn::Ref<ScrollPanel> buttonPanel;
    quarn::Ref<ScrollPanel> sharePanel;
    quarn::Ref<FocusGroup> focusGroup;
    quarn::Ref<quarn::Array<quarn::Ref<IconButton>>> buttons;

    explicit HistoryPanel(quarn::Ref<GameController> game);

    void Open();
    void Close();
    // The controller's SetActiveMode opens and closes the panel (slot 4).
    void Enter(quarn::Ref<quarn::Object> previous) override;
    void Leave(quarn::Ref<quarn::Object> next) override;
    void OnProfileChanged() override {}
    void Update(quarn::Ref<TimeStep> step) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnCornerPressed() override;

    void OnScrubberMoved(quarn::Ref<ValueSlider> slider, float value);
    void Play();
    void Stop();
    void Pause() { Stop(); }
    void ToStart();
    void ToEnd();
    void ShowPlayButton();
    void ShowPauseButton();
    void Share();
    // The text shared with the image: the map's name and the score.
    quarn::Ref<quarn::String> ShareText();

    quarn::Ref<IconButton> GetButton(std::int32_t index) { return (*buttons)[index]; }

    QUARN_CLASS("Game", HistoryPanel, TwinLayerPanel);

private:
    void BuildWidgets();
    void OnButton(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnFillEnded(quarn::Ref<ValueSlider> slider);
    void SetControlsEnabled(bool enabled);
    // The capture area of the export, in points.
    void PlaceFrame();

    // Set while the controller switches to another slot: the panel closes
    // without giving the slot up itself.
    bool switching = false;
};

}  // namespace Game
