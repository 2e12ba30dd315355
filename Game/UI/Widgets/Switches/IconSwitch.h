#pragma once
// IconSwitch: a switch button drawn as one IconWidget in UiPalette entry 8,
// fully opaque while on and at half opacity (128) while off.
//
// - An icon of size 0 or less is sized to the face size of font slot 8 for
//   the current locale; the bounds are the square of the icon's size centred
//   on the origin (SwitchButton::SetBounds: the hit area 5 larger on every
//   side).
// - SetTheme recolours the icon in entry 8 for the theme; a state change
//   (set_IsOn or activation) re-applies the opacity.
// - AttachCaption puts a label into the content and widens the bounds to
//   the right until they reach the label's right edge.
// - SetOnIcon gives the switch a second icon (sized, coloured and themed as
//   the first) that stands in for the first while the switch is on: a
//   switch whose two states are two pictures (a speaker and a muted one).
// Main thread only; needs what IconButton needs.

#include <cstdint>

#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Game/UI/Widgets/Switches/SwitchButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class IconSwitch : public SwitchButton
{
public:
    static constexpr std::int32_t kIconFontSlot = 8;
    static constexpr std::int32_t kColourEntry = 8;
    static constexpr std::int32_t kOnAlpha = 255;
    static constexpr std::int32_t kOffAlpha = 128;

    quarn::Ref<IconWidget> Icon;
    // Shown instead of Icon while on; null: Icon shows in both states.
    quarn::Ref<IconWidget> OnIcon;

    IconSwitch(quarn::Ref<MapTheme> theme, quarn::Ref<IconWidget> icon, bool on, quarn::Ref<FocusGroup> group);

    void OnIsOnChanged(bool on) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;

    void AttachCaption(quarn::Ref<LabelNode> label);
    void SetOnIcon(quarn::Ref<IconWidget> icon);
    quarn::Ref<IconWidget> get_Icon() { return Icon; }
    quarn::Ref<IconWidget> get_OnIcon() { return OnIcon; }
    // The icon the switch shows in its current state.
    quarn::Ref<IconWidget> GetShownIcon() { return OnIcon && IsOn ? OnIcon : Icon; }

    QUARN_CLASS("Game", IconSwitch, SwitchButton);

private:
    void ApplyAlpha();
};

}  // namespace Game
