#pragma once
// LineButton: the HUD button of one line colour slot: a circle tinted with
// the slot's line colour while the slot is selected (the player has that
// line) and with a neutral colour otherwise, wearing a corner badge
// (BadgeButton) through which the player gives the line up.
//
// Contract:
// - Audio tag 128.
// - Built neutral (UiPalette entry 6 for the theme), not interactable and
//   disabled; its radius is the default icon size (15, three quarters of the
//   widget kit's regular 20) in every interactable state.
// - SetSelected (a changed value only) takes the slot's colour from the
//   theme (MapTheme::GetEntry) or the neutral one. While the button is held
//   down or suspended the colour is only remembered (tintColor); the release
//   and the end of the suspension bring the tint back to it.
// - The button is a toggle: a tap selects it (its focus group keeps one line
//   button selected), a second tap or OnBadgeActivated deselects it. Every
//   selection change is a state change: SetState (1 selected, 0 not) raises
//   stateChanged (this, state != 0); then, unless showBadgeAlways is clear
//   and the state is 1, the badge is interactable exactly for a non-zero
//   state, and a non-zero state lays the badge out again (back on the
//   button at (-0.707 w, 0.707 w + w - h), w and h the default icon size).
// - The badge is built hidden (face alpha 0). A badge that is not selected
//   and has faded out leaves the button in the next Update.
// - Events are added and removed by compare-and-swap and raised in the
//   order they were added; a handler of another delegate type raises
//   InvalidCastException.
// Main thread only; needs the game controller's hooks (the game's world).

#include <array>
#include <cstdint>

#include "Game/Hud/HudButton.h"
#include "Game/UI/Widgets/Buttons/BadgeButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class LineButton;
class TransitLine;

using LineButtonStateHandler = quarn::Delegate<void(quarn::Ref<LineButton>, bool)>;
using LineButtonHandler = quarn::Delegate<void(quarn::Ref<LineButton>)>;

class LineButton : public HudButton
{
public:
    static constexpr std::int32_t kNeutralEntry = 6;
    // The sound modules single line buttons out by it.
    static constexpr std::int32_t kAudioTag = 128;
    static constexpr float kBadgeFactor = 0.707f;
    // Width and height of a line button: three quarters of the widget kit's
    // regular radius, set once for the class.
    static constexpr std::array<float, 2> kDefaultIconSize = {0.75f * kCircleStyles[0].normal,
                                                              0.75f * kCircleStyles[0].normal};

    quarn::Ref<quarn::Object> game;
    std::int32_t slotIndex = 0;
    bool selected = false;
    OmbraEngine::Color32 tintColor;
    bool showBadgeAlways = false;
    quarn::Ref<BadgeButton> badge;
    quarn::Ref<LineButtonStateHandler> stateChanged;
    quarn::Ref<LineButtonHandler> badgePressed;
    // 1 while the button shows its slot's own look, 0 while toggled.
    std::int32_t themeValue = 1;

    LineButton(quarn::Ref<HudPanel> panel, quarn::Ref<quarn::Object> owner, std::int32_t slot, bool badgeAlways,
               quarn::Ref<FocusGroup> group);

    bool IsSlotSelected() { return selected; }
    std::int32_t GetSlotIndex() { return slotIndex; }
    quarn::Ref<BadgeButton> GetBadge() { return badge; }
    OmbraEngine::Color32 get_TintColor() { return tintColor; }
    std::int32_t get_ThemeValue() { return themeValue; }
    bool get_ShowBadgeAlways() { return showBadgeAlways; }
    // The world's line of this colour slot, or null.
    quarn::Ref<TransitLine> GetLine();

    void SetSelected(bool on);
    void SetState(std::int32_t state);
    void OnBadgeActivated();
    void ToggleTheme();
    quarn::Ref<quarn::String> GetDescription();

    void Reset() override;
    void Update(quarn::Ref<TimeStep> step) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnSuspendedChanged(bool suspended) override;
    void OnSelectedChanged(bool isSelected) override;
    void OnPressedChanged(bool pressed) override;

    void add_stateChanged(quarn::Ref<quarn::DelegateBase> handler);
    void remove_stateChanged(quarn::Ref<quarn::DelegateBase> handler);
    void add_badgePressed(quarn::Ref<quarn::DelegateBase> handler);
    void remove_badgePressed(quarn::Ref<quarn::DelegateBase> handler);

    QUARN_CLASS("Game", LineButton, HudButton);

private:
    OmbraEngine::Color32 SlotColour();
    // Applies the colour now, or only remembers it while held or suspended.
    void TakeColour(OmbraEngine::Color32 colour);
    void LayoutBadge();
};

}  // namespace Game
