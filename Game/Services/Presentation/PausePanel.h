#pragma once
// PausePanel: the corner panel that pauses the game: one button in the
// bottom-right corner of the overlay stack, a dimmed screen and the game's
// emblem (EmblemFigure) sliding up into the middle of the overlay stage.
//
// Life cycle: made attached to the overlay stack with its front layer
// hidden; Open pauses and shows, Close resumes and hides; each Open makes a
// new emblem, which Close slides out and takes off the stage.
//
// Contract:
// - The button: caption ContinueLong (4089), icon kind 2 in UiPalette entry
//   2, key 13 (Return); pressing it leaves the game's interaction mode
//   (LeaveMode: SetActiveMode(-1)). The panel is aligned by (0.5, 0.5) and
//   placed half its size plus the kit's edge margin
//   (TwinLayerPanel::CornerMargin) in from the stage's bottom-right corner,
//   in overlay-stack units (the screen divided by the UI scale). The game
//   controller's panel slots hold no pause panel: whoever shows one makes
//   it and calls Open and Close.
// - Open: Activate; the interface event 1024 to the sound director; the
//   front layer shown with its input locked; the game paused by the panel
//   (SetPausedByPanel: not the HUD's pause, which would bring its own
//   overlay) and its menu mark set; the screen overlay faded to its dim
//   (mode 1, 1, 1) over kOpenSeconds; a new emblem added to the overlay
//   stage below its bottom edge and moved to the stage's centre over
//   kOpenSeconds. An emblem a previous Open left on the stage goes first.
// - Close: both layers' input unlocked; the interface event 2048; the front
//   layer hidden; the game resumed and its menu mark cleared; the overlay
//   faded back (mode 2, 0, 1) over kCloseSeconds; the emblem moved below the
//   bottom edge over kEmblemOutSeconds and taken off the stage when it gets
//   there; SetActive(false).
// - Without a screen overlay (HudGameHooks) nothing is dimmed.
// Needs AppMain's instance (the overlay stack, stage layers, UI scale), the
// game's world (its theme) and the sound director. Main thread only.

#include <cstdint>

#include "Game/Services/Presentation/EmblemFigure.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PausePanel final : public TwinLayerPanel
{
public:
    static constexpr std::int32_t kOpenedEvent = 1024;
    static constexpr std::int32_t kClosedEvent = 2048;
    static constexpr std::int32_t kButtonFlags = 512;
    static constexpr std::int32_t kButtonIcon = 2;
    static constexpr std::int32_t kButtonColour = 2;
    static constexpr std::int32_t kButtonKey = 13;
    static constexpr float kOpenSeconds = 0.65f;
    static constexpr float kCloseSeconds = 1.0f;
    static constexpr float kEmblemOutSeconds = 0.45f;

    quarn::Ref<quarn::Object> Controller;
    quarn::Ref<EmblemFigure> Emblem;
    quarn::Ref<ScrollPanel> Sheet;
    quarn::Ref<TextButton> ContinueButton;

    explicit PausePanel(quarn::Ref<quarn::Object> game);

    void Open();
    void Close();
    void LeaveMode();

    quarn::Ref<EmblemFigure> get_Emblem() { return Emblem; }
    quarn::Ref<ScrollPanel> get_Sheet() { return Sheet; }
    quarn::Ref<TextButton> get_ContinueButton() { return ContinueButton; }
    // Where the emblem enters from and leaves to: below the overlay
    // stage's bottom edge by the emblem's half height.
    static float EmblemOffStageY(quarn::Ref<EmblemFigure> emblem);

    QUARN_CLASS("Game", PausePanel, TwinLayerPanel);

private:
    void OnContinue(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    static void PostEvent(std::int32_t kind);
};

}  // namespace Game
