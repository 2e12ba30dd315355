/*
 * Picks the background of a text button by its selected state. The choice is made in
 * RefreshBackground alone; selection changes and a new selected colour go through it.
 */
#include "Game/UI/Widgets/Buttons/ToggleTextButton.h"

namespace Game
{

using quarn::Ref;

void ToggleTextButton::QuarnDescribe(quarn::ClassBuilder<ToggleTextButton>& quarnBuilder)
{
    QUARN_FIELD(SelectedColour, quarn::FieldFlags::Private);
    QUARN_METHOD(GetSelectedColour);
    QUARN_METHOD(SetSelectedColour);
}

ToggleTextButton::ToggleTextButton(Ref<MapTheme> theme, StringKey caption, Ref<FontSpec> font,
                                   Ref<ColorPair> textColour, Ref<ColorPair> backColour, Ref<ColorPair> selectedColour,
                                   Ref<FocusGroup> group, float anchorX, float anchorY)
    : TextButton(theme, caption, font, textColour, backColour, nullptr, group, anchorX, anchorY, kDepth)
{
    // During the base constructor virtual calls do not reach this class's RefreshBackground, so
    // SelectedColour is not read before it is set here.
    SelectedColour = selectedColour;
    IsToggle = true;
}

void ToggleTextButton::RefreshBackground(bool animate)
{
    if (IsSelected)
    {
        SetBackgroundPair(SelectedColour, animate);
        return;
    }
    TextButton::RefreshBackground(animate);
}

void ToggleTextButton::OnSelectedChanged(bool selected)
{
    TextButton::OnSelectedChanged(selected);
    RefreshBackground(true);
}

void ToggleTextButton::SetSelectedColour(Ref<ColorPair> pair)
{
    SelectedColour = pair;
    // Runs for an unselected button too: the base then repaints its own colours, and the new pair
    // waits for the next selection.
    RefreshBackground(false);
}

}  // namespace Game

QUARN_DEFINE(Game::ToggleTextButton);
