/*
 * Joins a badge shape from the shape library to the pop button and keeps its ink in step with the
 * button's state. Theme and enabled changes both end in Recolour, which works the colour out
 * afresh from IsEnabled and Dark.
 */
#include "Game/UI/Widgets/Buttons/TickButton.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Widgets/Switches/CheckSwitch.h"

namespace Game
{

using quarn::Ref;

void TickButton::QuarnDescribe(quarn::ClassBuilder<TickButton>& quarnBuilder)
{
    QUARN_FIELD(Dark);
    QUARN_FIELD(Shape);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(get_Shape);
}

TickButton::TickButton(Ref<MapTheme> theme, std::int32_t depth, Ref<FocusGroup> group, float size) : PopButton(group)
{
    Shape = ShapeLibrary::CreateConfirmBadge(theme, depth, size);
    AddChild(Shape);
    // For a size of 40 half is 34: the square runs from -34 to 34 on both axes.
    const float half = kHitHalfSide * size;
    SetHitRect(OmbraEngine::Rect(-half, -half, 2.0f * half, 2.0f * half));
    // Comes after Shape is set, because Recolour paints that shape's children.
    SetTheme(theme);
}

void TickButton::Recolour()
{
    const OmbraEngine::Color32 ink = UiPalette::Pick(IsEnabled ? kEnabledEntry : kDisabledEntry, Dark);
    CheckSwitch::PaintMeshChild(Shape, 0, ink);
    CheckSwitch::PaintMeshChild(Shape, 1, ink);
}

void TickButton::SetTheme(Ref<MapTheme> theme)
{
    Dark = theme->IsDark();
    Recolour();
}

void TickButton::OnEnabledChanged(bool enabled)
{
    PopButton::OnEnabledChanged(enabled);
    Recolour();
}

}  // namespace Game

QUARN_DEFINE(Game::TickButton);
