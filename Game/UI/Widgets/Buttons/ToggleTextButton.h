#pragma once
// ToggleTextButton: a text button with a selected state of its own colour, for
// the mutually exclusive choices of menu rows (its focus group keeps one
// member selected).
//
// - Built as a text button with depth 1 and no side icon; IsToggle is set.
// - The background shows SelectedColour while the button is selected (also
//   when an enabled change recolours it), the text button's colours
//   otherwise; a selection change moves there with the background tween,
//   SetSelectedColour at once.
// Main thread only.

#include "Game/App/Data/ColorPair.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ToggleTextButton : public TextButton
{
public:
    static constexpr std::int32_t kDepth = 1;

    quarn::Ref<ColorPair> SelectedColour;

    ToggleTextButton(quarn::Ref<MapTheme> theme, StringKey caption, quarn::Ref<FontSpec> font,
                     quarn::Ref<ColorPair> textColour, quarn::Ref<ColorPair> backColour,
                     quarn::Ref<ColorPair> selectedColour, quarn::Ref<FocusGroup> group, float anchorX, float anchorY);

    void RefreshBackground(bool animate) override;
    void OnSelectedChanged(bool selected) override;

    quarn::Ref<ColorPair> GetSelectedColour() { return SelectedColour; }
    void SetSelectedColour(quarn::Ref<ColorPair> pair);

    QUARN_CLASS("Game", ToggleTextButton, TextButton);
};

}  // namespace Game
