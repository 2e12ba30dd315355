#pragma once
// GameActionBar: the base of the in-game screens that show a row of icon
// buttons: buttons that switch the game into its interaction modes 3, 4 and
// 5, and the screen recorder's button, which either starts and stops a
// recording (record mode) or shows the finished recording's preview.
// Subclasses build the bar with BuildBar, place it, and may override the
// handlers, which are virtual.
//
// Contract:
// - The recorder's button exists only on a device whose recorder is
//   supported and available (ScreenRecorder): elsewhere neither the record
//   nor the preview button is built, so no control does nothing.
// - The interaction mode 5 button is a desktop control: this mobile build
//   never makes it (ThirdButton stays null).
// - Pressing record while not recording starts a recording every time; the
//   first press also marks the start pending (a press while the button
//   pulses only stops the pulse), and Update turns the pulse on once the
//   recorder reports the recording and clears the mark.
// - LayoutButtons runs the visible buttons from right to left: each centre
//   0.55 of the two neighbours' widths from the next (the first visible
//   button sits at 0 only when it is the first of the list).
// Main thread only; needs the game's world (its theme) and AppMain's
// instance for the panels.

#include <cstdint>

#include "Game/UI/Widgets/Buttons/PulseButton.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameActionBar : public TwinLayerPanel
{
public:
    using ButtonList = quarn::List<quarn::Ref<TextButton>>;

    static constexpr std::int32_t kMobileFlags = 512;
    static constexpr std::int32_t kDesktopFlags = 128;
    static constexpr std::int32_t kIconEntry = 1;
    static constexpr std::int32_t kFirstIcon = 2;
    static constexpr std::int32_t kSecondIcon = 15;
    static constexpr std::int32_t kThirdIcon = 8;
    static constexpr std::int32_t kRecorderIcon = 6;
    static constexpr std::int32_t kFirstTag = 1024;
    static constexpr std::int32_t kSecondTag = 0x800000;
    static constexpr std::int32_t kThirdTag = 0x400000;
    static constexpr std::int32_t kFirstMode = 3;
    static constexpr std::int32_t kSecondMode = 4;
    static constexpr std::int32_t kThirdMode = 5;
    // The third button shows past this many of the game's counted items.
    static constexpr std::int32_t kThirdButtonCount = 5;
    static constexpr float kStepShare = 0.55f;

    quarn::Ref<quarn::Object> Controller;
    quarn::Ref<ButtonList> BarButtons;
    quarn::Ref<TextButton> SecondButton;
    quarn::Ref<TextButton> ThirdButton;
    quarn::Ref<TextButton> PreviewButton;
    quarn::Ref<PulseButton> RecordButton;
    bool RecordMode = false;
    bool StartPending = false;

    GameActionBar(quarn::Ref<quarn::Object> game, bool recordMode);

    quarn::Ref<ScrollPanel> BuildBar();
    void Refresh();
    void LayoutButtons();
    void Update(quarn::Ref<TimeStep> step) override;

    // ---- Virtual operations added after TwinLayerPanel's, in slot order ----
    // The zoom range back to its minimum, not applied to the view.
    virtual void ResetZoom();
    virtual void OnAnyPressed(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch) {}
    virtual void OnFirst(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    virtual void OnSecond(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    virtual void OnThird(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    virtual void OnPreview(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    virtual void OnRecord(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);

    quarn::Ref<ButtonList> get_BarButtons() { return BarButtons; }
    bool get_StartPending() { return StartPending; }

    QUARN_CLASS("Game", GameActionBar, TwinLayerPanel);

private:
    // An icon button row of the kind with its audio tag and handler, in the
    // bar's row and list.
    quarn::Ref<TextButton> AddBarButton(const quarn::Ref<ScrollPanel>& bar, std::int32_t iconKind,
                                        std::int32_t audioTag, quarn::Ref<ButtonTouchHandler> handler);
    void Append(const quarn::Ref<TextButton>& button);
};

}  // namespace Game
