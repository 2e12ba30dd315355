/*
 * Builds an icon from the shape library once and afterwards only repaints its parts. The
 * constructor, theme changes and enabled changes all end in RefreshColours. It works from the
 * stored IsDarkTheme and IsEnabled, so a repaint needs no theme at hand.
 */
#include "Game/UI/Widgets/Buttons/PopIconButton.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

void PopIconButton::QuarnDescribe(quarn::ClassBuilder<PopIconButton>& quarnBuilder)
{
    QUARN_FIELD(Icon);
    QUARN_FIELD(IsDarkTheme);
    QUARN_METHOD(RefreshColours);
    QUARN_METHOD(get_Icon);
    QUARN_METHOD(get_IsDarkTheme);
}

namespace
{

Color32 ColourOf(std::int32_t entry, bool dark)
{
    Ref<ColorPair> pair = UiPalette::Get(entry);
    return dark ? pair->get_Second() : pair->get_First();
}

}  // namespace

PopIconButton::PopIconButton(Ref<MapTheme> theme, std::int32_t iconKind, Ref<FocusGroup> group, float size)
    : PopButton(group)
{
    const Color32 white(255, 255, 255, 255);
    Icon = ShapeLibrary::GetInstance()->BuildShapeContainer(
        iconKind, white, white, ShapeLibrary::Layers()->GetLayer25Index(), kEngineLayer, size);
    // RefreshColours reads Icon without a null check; with an empty container its loop simply runs
    // zero times.
    if (!Icon)
        Icon = quarn::New<SceneContainer>();
    AddChild(Icon);
    // A size of 40 gives a half-side of 34 and a rectangle from -34 to 34 on both axes.
    const float half = kHitHalfSide * size;
    SetHitRect(OmbraEngine::Rect(-half, -half, 2.0f * half, 2.0f * half));
    // The parts are still white here; SetTheme paints them and needs Icon to be set.
    SetTheme(theme);
}

void PopIconButton::SetTheme(Ref<MapTheme> theme)
{
    IsDarkTheme = theme->IsDark();
    RefreshColours();
}

void PopIconButton::OnEnabledChanged(bool enabled)
{
    PopButton::OnEnabledChanged(enabled);
    RefreshColours();
}

void PopIconButton::RefreshColours()
{
    const Color32 fill = ColourOf(IsEnabled ? kEnabledEntry : kDisabledEntry, IsDarkTheme);
    const Color32 second = ColourOf(kSecondEntry, IsDarkTheme);
    for (std::int32_t i = 0; i < Icon->get_ChildCount(); ++i)
        IconWidget::PaintPart(Icon->GetChildAt(i), i == 0 ? fill : second);
}

}  // namespace Game

QUARN_DEFINE(Game::PopIconButton);
