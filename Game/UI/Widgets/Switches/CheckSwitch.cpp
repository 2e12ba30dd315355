/*
 * Draws a two-state switch by building both badges once and toggling their visibility, so a state
 * change creates no nodes. Colours follow a separate path: theme and enabled changes both end in
 * Recolour, which paints the two looks together, including the hidden one. The hidden look is
 * therefore already in the right colours when it next appears.
 */
#include "Game/UI/Widgets/Switches/CheckSwitch.h"

#include <algorithm>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

void CheckSwitch::QuarnDescribe(quarn::ClassBuilder<CheckSwitch>& quarnBuilder)
{
    QUARN_FIELD(Dark);
    QUARN_FIELD(OnLook);
    QUARN_FIELD(OffLook);
    QUARN_METHOD(ShowState);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(AttachCaption);
    QUARN_METHOD(FitBoundsToCaption);
    QUARN_METHOD(get_OnLook);
    QUARN_METHOD(get_OffLook);
}

namespace
{

Ref<SceneNode> ChildOf(const Ref<SceneContainer>& look, std::int32_t index)
{
    // Covers a missing look and a look with too few children; the index itself must not be
    // negative.
    if (!look || index >= look->get_ChildCount())
        return nullptr;
    return look->GetChildAt(index);
}

}  // namespace

void CheckSwitch::PaintMeshChild(const Ref<SceneContainer>& look, std::int32_t index, Color32 colour)
{
    // The cast gives null for a null child as well as for one of another kind, so this one test
    // handles both.
    if (Ref<MeshNode> node = quarn::As<MeshNode>(ChildOf(look, index)))
        node->set_Color(colour);
}

void CheckSwitch::PaintObjectChild(const Ref<SceneContainer>& look, std::int32_t index, Color32 colour)
{
    if (Ref<MeshObjectNode> node = quarn::As<MeshObjectNode>(ChildOf(look, index)))
        node->set_Color(colour);
}

CheckSwitch::CheckSwitch(Ref<MapTheme> theme, bool on, Ref<FocusGroup> group, std::int32_t depth, float size)
    : SwitchButton(on, group)
{
    OnLook = ShapeLibrary::CreateConfirmBadge(theme, depth, size);
    OffLook = ShapeLibrary::CreateCloseBadge(theme, depth, size);
    AddContent(OnLook);
    AddContent(OffLook);
    // A virtual call made while the base is being constructed cannot reach this class's
    // OnIsOnChanged, so the starting state is shown here, once both looks exist.
    ShowState(on);
    // For size 40, half is 34 and the bounds are (-34, -34, 68, 68).
    const float half = kBadgeRadius * size;
    SetBounds(-half, -half, 2.0f * half, 2.0f * half);
    SetTheme(theme);
}

void CheckSwitch::ShowState(bool on)
{
    OnLook->set_IsVisible(on);
    OffLook->set_IsVisible(!on);
}

void CheckSwitch::Recolour()
{
    const Color32 ink = UiPalette::Pick(IsEnabled ? kEnabledEntry : kDisabledEntry, Dark);
    const Color32 background = UiPalette::Pick(kBackgroundEntry, Dark);
    PaintMeshChild(OnLook, 0, ink);
    PaintMeshChild(OffLook, 0, ink);
    PaintMeshChild(OnLook, 1, ink);
    PaintObjectChild(OffLook, 1, background);
}

void CheckSwitch::SetTheme(Ref<MapTheme> theme)
{
    Dark = theme->IsDark();
    Recolour();
}

void CheckSwitch::OnEnabledChanged(bool enabled)
{
    SwitchButton::OnEnabledChanged(enabled);
    // Recolour reads IsEnabled, not the argument, so the field must already hold the new state
    // here.
    Recolour();
}

void CheckSwitch::AttachCaption(Ref<LabelNode> label)
{
    AddContent(label);
    FitBoundsToCaption(label);
}

void CheckSwitch::FitBoundsToCaption(Ref<LabelNode> label)
{
    const OmbraEngine::Rect text = label->GetTextRect();
    // The text rectangle is relative to the label, so its offset is added to the label's x. With
    // bounds from -34 to 34 and text from 50 to 150, the result runs from -34 to 150, a width of
    // 184.
    const float labelLeft = label->get_X() + text.x;
    const float left = std::min(Bounds.x, labelLeft);
    const float right = std::max(Bounds.x + Bounds.width, labelLeft + text.width);
    SetBounds(left, Bounds.y, right - left, Bounds.height);
}

}  // namespace Game

QUARN_DEFINE(Game::CheckSwitch);
