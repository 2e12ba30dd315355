/*
 * Adds an icon to a circle button's body, so that one scale, the radius, sizes both disc and icon.
 * Theme changes reach the disc's side through the base class and the icon directly.
 */
#include "Game/UI/Widgets/Buttons/IconCircleButton.h"

#include <string>

#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void IconCircleButton::QuarnDescribe(quarn::ClassBuilder<IconCircleButton>& quarnBuilder)
{
    QUARN_FIELD(Icon);
    QUARN_METHOD(get_Icon);
    QUARN_METHOD(GetIconAlpha);
    QUARN_METHOD(SetIconAlpha);
    QUARN_METHOD(GetDiscAlpha);
    QUARN_METHOD(SetDiscAlpha);
    QUARN_METHOD(MakeBodyIcon);
}

Ref<IconWidget> IconCircleButton::MakeBodyIcon(Ref<MapTheme> theme, std::int32_t kind, Ref<ColorPair> colour,
                                               Ref<SceneContainer> body)
{
    // Built empty, so that the layer is in place before the shape is.
    Ref<IconWidget> icon = New<IconWidget>(theme, kind, colour, false, kIconDepth, 0.0f);
    icon->set_Layer(ShapeLibrary::Layers()->GetLayer25Index());
    icon->set_Holder(body);
    // The size is in units of the body's scale: 2.2 draws 44 wide at radius 20 and 79.2 at radius
    // 36.
    if (icon->get_Size() <= 0.0f)
        icon->SetSize(kIconSize);
    // The holder is set, but the icon is not yet a child; the caller still has to add it to the
    // body.
    return icon;
}

IconCircleButton::IconCircleButton(Ref<MapTheme> theme, std::int32_t iconKind, Ref<ColorPair> colour,
                                   Ref<FocusGroup> group)
    : CircleButton(theme, group, kDiscOrder, -1, false)
{
    Icon = MakeBodyIcon(theme, iconKind, colour, Body);
    Body->AddChild(Icon);
}

void IconCircleButton::SetTheme(Ref<MapTheme> theme)
{
    CircleButton::SetTheme(theme);
    Icon->SetTheme(theme);
}

Ref<quarn::String> IconCircleButton::ToString()
{
    return quarn::Str("IconCircleButton " + std::to_string(Icon->get_Kind()));
}

}  // namespace Game

QUARN_DEFINE(Game::IconCircleButton);
