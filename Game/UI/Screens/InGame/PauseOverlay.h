#pragma once
// PauseOverlay: the panel over a game paused from the interface: the game's
// title, two lines of explanation and a resume button, on the overlay stack
// over a dimmed screen.
//
// Life cycle: closed (front layer hidden, input locked) -> Open -> open ->
// Close -> closed. Opening pauses the game, marks an overlay menu open and
// dims the screen at once; closing reverses the three, the dimming fading
// out over a second. The sheet is built by the first Open and reused.
//
// Contract:
// - Open posts the interface event 1024 with value 6 to the sound director,
//   Close the event 2048 with value 6 (the sound modules' cue of the
//   overlay).
// - The resume button (Return, key 13) leaves the game's current
//   interaction mode (SetActiveMode(-1)); the game controller closes the
//   overlay when it leaves the mode that opened it.
// - Without a screen overlay (HudGameHooks) nothing is dimmed.
// Needs AppMain's instance (the overlay stack, stage layers), the game's
// world (its theme) and the sound director. Main thread only.

#include <cstdint>

#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PauseOverlay : public TwinLayerPanel
{
public:
    static constexpr std::int32_t kOpenedEvent = 1024;
    static constexpr std::int32_t kClosedEvent = 2048;
    static constexpr std::int32_t kEventValue = 6;
    static constexpr float kSheetWidth = 500.0f;
    static constexpr std::int32_t kTitleFontSlot = 5;
    static constexpr std::int32_t kTextFontSlot = 17;
    static constexpr std::int32_t kResumeFlags = 512;
    static constexpr std::int32_t kResumeIcon = 2;
    static constexpr std::int32_t kResumeKey = 13;
    static constexpr float kCloseFadeSeconds = 1.0f;

    quarn::Ref<quarn::Object> Controller;
    quarn::Ref<ScrollPanel> Sheet;

    explicit PauseOverlay(quarn::Ref<quarn::Object> game);

    // ---- Virtual operations added after TwinLayerPanel's, in slot order ----
    virtual void Open();
    virtual void Close();

    void OnResume(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    quarn::Ref<ScrollPanel> get_Sheet() { return Sheet; }

    QUARN_CLASS("Game", PauseOverlay, TwinLayerPanel);

private:
    void BuildSheet();
    static void PostEvent(std::int32_t kind);
};

}  // namespace Game
