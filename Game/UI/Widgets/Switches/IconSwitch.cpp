/*
 * Shows a switch's state with icons, either by dimming a single icon while off or by swapping it
 * for a second one while on. ApplyAlpha decides both opacity and visibility, so it runs after each
 * change of state or of the second icon.
 */
#include "Game/UI/Widgets/Switches/IconSwitch.h"

#include <algorithm>

#include "Game/App/Data/UiPalette.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"

namespace Game
{

using quarn::Ref;

void IconSwitch::QuarnDescribe(quarn::ClassBuilder<IconSwitch>& quarnBuilder)
{
    QUARN_FIELD(Icon);
    QUARN_FIELD(OnIcon);
    QUARN_METHOD(AttachCaption);
    QUARN_METHOD(SetOnIcon);
    QUARN_METHOD(get_Icon);
    QUARN_METHOD(get_OnIcon);
    QUARN_METHOD(GetShownIcon);
}

IconSwitch::IconSwitch(Ref<MapTheme> theme, Ref<IconWidget> icon, bool on, Ref<FocusGroup> group)
    : SwitchButton(on, group), Icon(icon)
{
    // An icon without a size gets one before the bounds are computed from it below.
    if (icon->get_Size() <= 0.0f)
        icon->SetSize(IconButton::CurrentFaceSize(kIconFontSlot));
    AddContent(icon);
    icon->SetColour(UiPalette::Get(kColourEntry));
    ApplyAlpha();
    const float size = icon->get_Size();
    SetBounds(-size / 2.0f, -size / 2.0f, size, size);
    SetTheme(theme);
}

void IconSwitch::OnIsOnChanged(bool /*on*/)
{
    ApplyAlpha();
}

void IconSwitch::SetTheme(Ref<MapTheme> theme)
{
    Icon->SetColour(UiPalette::Get(kColourEntry));
    Icon->SetTheme(theme);
    if (OnIcon)
    {
        OnIcon->SetColour(UiPalette::Get(kColourEntry));
        OnIcon->SetTheme(theme);
    }
}

void IconSwitch::SetOnIcon(Ref<IconWidget> icon)
{
    // The previous second icon has to leave the container, or it would stay there beside the new
    // one. Passing null returns the switch to dimming its single icon.
    if (OnIcon)
        OnIcon->RemoveFromContainer();
    OnIcon = icon;
    if (icon)
    {
        // Matching the first icon's size keeps the existing bounds right for both.
        icon->SetSize(Icon->get_Size());
        AddContent(icon);
        icon->SetColour(UiPalette::Get(kColourEntry));
        icon->SetTheme(Icon->Theme);
    }
    ApplyAlpha();
}

void IconSwitch::ApplyAlpha()
{
    Icon->set_Alpha(IsOn ? kOnAlpha : kOffAlpha);
    // The first icon hides only when a second one exists and the switch is on; without a second
    // icon it stays visible in both states.
    Icon->set_IsVisible(!OnIcon || !IsOn);
    if (OnIcon)
    {
        OnIcon->set_Alpha(kOnAlpha);
        OnIcon->set_IsVisible(IsOn);
    }
}

void IconSwitch::AttachCaption(Ref<LabelNode> label)
{
    AddContent(label);
    const OmbraEngine::Rect bounds = Bounds;
    // Half the width stands for the distance from the left edge to the origin, so the bounds must
    // still be centred. At size 40, a label at x 30 with text 100 wide gives 20 + 30 + 100 = 150,
    // and the bounds run from -20 to 130.
    const float width = std::max(bounds.width, bounds.width / 2.0f + label->get_X() + label->GetTextRect().width);
    SetBounds(bounds.x, bounds.y, width, bounds.height);
}

}  // namespace Game

QUARN_DEFINE(Game::IconSwitch);
