#pragma once
// NoticePanel: a small panel of fixed text shown over a screen (the menu or
// a game): a title, four indented lines, a closing line and a button that
// closes the panel.
//
// Contract:
// - Built (owner, theme): nothing shows yet; the owner is the screen the
//   panel stands over, the theme the one its widgets are drawn in.
// - Build (previous or null): the panel goes onto the overlay stack,
//   shows and is activated (input locked); the screen behind is veiled
//   (mode 1, strength 1, divisor 3) over kVeilSeconds and the front layer
//   fades in over kFadeSeconds, unlocking the input at the end; with the
//   profile's skipped transitions both happen at once. An analytics event
//   is reported when the log exists. The content is built the first time
//   only: a 700-wide panel of the title (font slot 17, gaps 10 and 30),
//   the four lines after kLinePrefix (slot 18, gaps 10 and 10, at x 25),
//   the closing line (slot 17, gaps 30 and 40), a space of 30 and the
//   button (text 4073, flags 512, key Enter) at half the panel's width;
//   every row wrapped and pixel snapped.
// - Close: input locked; the front fades out and the veil clears (mode 2,
//   strength 0, divisor 1) over GetHideDuration (at once with skipped
//   transitions), then the panel hides and deactivates.
// - GetHideDuration: half of kBaseHideSeconds.
// - SetTheme: every widget of both layers and of the corner panel.
// Needs AppMain's instance (stage layers, screen overlay). Main thread
// only.

#include <array>
#include <cstdint>

#include "Game/UI/Tween/TweenBase.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class NoticePanel final : public TwinLayerPanel
{
public:
    static constexpr float kPanelWidth = 700.0f;
    static constexpr std::int32_t kTitleFont = 17;
    static constexpr std::int32_t kLineFont = 18;
    static constexpr std::int32_t kClosingFont = 17;
    static constexpr float kLineX = 25.0f;
    static constexpr float kButtonSpace = 30.0f;
    static constexpr std::int32_t kButtonFlags = 512;
    static constexpr std::int32_t kButtonIcon = 2;
    static constexpr std::int32_t kEnterKey = 13;
    static constexpr float kVeilSeconds = 2.0f;
    static constexpr float kVeilDivisor = 3.0f;
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kBaseHideSeconds = 1.0f;

    // The panel's fixed texts and its analytics event.
    static constexpr const char* kTitle = "A note from the metro";
    static constexpr std::array<const char*, 4> kLines = {
        "New maps open as you play: each one asks for a different network.",
        "Your progress and your running game stay on this device.",
        "The music follows your lines: every train adds to it.",
        "The settings can skip the camera flights between pages."};
    static constexpr const char* kLinePrefix = "\xE2\x80\xA2 ";
    static constexpr const char* kClosing = "Thank you for riding with us.";
    static constexpr const char* kEventCategory = "Notice";
    static constexpr const char* kEventAction = "Shown";

    quarn::Ref<quarn::Object> Owner;
    quarn::Ref<ScrollPanel> Content;
    quarn::Ref<TextButton> CloseButton;
    bool Closing = false;

    NoticePanel(quarn::Ref<quarn::Object> owner, quarn::Ref<MapTheme> theme);

    virtual void Build(quarn::Ref<quarn::Object> previous);
    virtual void Close();
    virtual float GetHideDuration() { return kBaseHideSeconds * 0.5f; }
    void SetTheme(quarn::Ref<MapTheme> theme) override { TwinLayerPanel::SetTheme(theme); }

    quarn::Ref<ScrollPanel> GetContent() { return Content; }
    quarn::Ref<TextButton> GetCloseButton() { return CloseButton; }
    bool IsClosing() { return Closing; }

    QUARN_CLASS("Game", NoticePanel, TwinLayerPanel);

private:
    void BuildContent();
    void FadeFront(std::int32_t to, float duration, quarn::Ref<TweenCallback> done);
    void OnShowDone(quarn::Ref<TweenBase> tween);
    void OnHideDone(quarn::Ref<TweenBase> tween);
    void OnClosePressed(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    static void Veil(std::int32_t mode, float strength, float divisor, float duration);
};

}  // namespace Game
