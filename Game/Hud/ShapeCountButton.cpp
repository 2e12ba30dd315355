/*
 * Draws a count as a row of small icons ending in the button's own disc, which stands for the last
 * item. Redraw sends an increase through a pulse, whose OnPulse then calls RefreshRow, and applies
 * other changes at once. RefreshRow compares the count with DisplayedCount to decide which icons
 * pop in, stay, fade or fly off, and stores the new count only at its end. Update keeps the row
 * and disc at the body's current scale and advances the icons' pops.
 */
#include "Game/Hud/ShapeCountButton.h"

#include <algorithm>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
// Used for both the icons and the disc, so an item keeps its base colour when the disc moves on
// and an icon takes its place.
Color32 KindColour(std::int32_t kind, const Ref<MapTheme>& theme)
{
    return UiPalette::Get(KindButton::IsSpecialKind(kind) ? 6 : 2)->Resolve(theme);
}

}  // namespace

// ---- ShapeCountIcon ----

void ShapeCountIcon::QuarnDescribe(quarn::ClassBuilder<ShapeCountIcon>& quarnBuilder)
{
    QUARN_FIELD(Kind);
    QUARN_FIELD(Plate);
    QUARN_FIELD(Icon);
    QUARN_FIELD(RowPosition);
    QUARN_FIELD(Theme);
    QUARN_FIELD(PopEntry);
    QUARN_METHOD(SetRowPosition);
    QUARN_METHOD(GetRowPosition);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(Pop);
}

ShapeCountIcon::ShapeCountIcon(std::int32_t kind, Ref<MapTheme> theme, float radius, float scale)
    : Kind(kind), Theme(theme)
{
    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer20Index();
    // In the disc's layer and order: drawn in tree order, each icon over the
    // one before it and the disc over them all.
    Plate = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircle(), layer, 0);
    // The plate is a unit circle, so its scale is its radius.
    Plate->set_Scale(radius);
    AddChild(Plate);
    Icon = ShapeLibrary::GetInstance()->BuildShapeContainer(kind, ColorPair::ResolveCurrent(UiPalette::Get(0)),
                                                            KindColour(kind, theme), layer, 0, radius);
    if (Icon)
        AddChild(Icon);
    set_Scale(scale);
    PopEntry = New<CountdownEntry>(Ref<SceneNode>(this));
    Recolour();
}

void ShapeCountIcon::SetRowPosition(std::int32_t position)
{
    // Skips the recolouring when nothing moved; the constructor therefore calls Recolour directly
    // for the first colours.
    if (position == RowPosition)
        return;
    RowPosition = position;
    Recolour();
}

void ShapeCountIcon::ApplyTheme(Ref<MapTheme> theme)
{
    Theme = theme;
    Recolour();
}

void ShapeCountIcon::Pop()
{
    // A pop already under way runs to its end instead of starting over.
    if (!PopEntry->IsActive())
        PopEntry->Restart(false, 1);
}

void ShapeCountIcon::Recolour()
{
    const Color32 own = KindColour(Kind, Theme);
    // Without a theme both ends of the blend are the kind's own colour, so the row position has no
    // effect.
    const Color32 map = Theme ? ColorPair::ResolveCurrent(Theme->GetColour()) : own;
    // own x w + map x (1 - w)
    const Color32 plate = Color32::Lerp(map, own, UiPalette::IconBlendWeight(RowPosition));
    Plate->set_Color(plate);
    KindButton::ColourOutlines(Icon, ColorPair::ResolveCurrent(UiPalette::Get(0)), plate);
}

// ---- ShapeCountButton ----

void ShapeCountButton::QuarnDescribe(quarn::ClassBuilder<ShapeCountButton>& quarnBuilder)
{
    QUARN_FIELD(Icons, quarn::FieldFlags::Private);
    QUARN_FIELD(Row, quarn::FieldFlags::Private);
    QUARN_FIELD(DiscPoint);
    QUARN_FIELD(Spacing);
    QUARN_FIELD(SingleItem);
    QUARN_FIELD(CountDropped);
    QUARN_METHOD(RefreshRow);
    QUARN_METHOD(MarkItemTaken);
    QUARN_METHOD(SetSingleItem);
    QUARN_METHOD(GetNextIconPosition);
    QUARN_METHOD(RowPoint);
    QUARN_METHOD(GetIcon);
    QUARN_METHOD(ToText);
}

ShapeCountButton::ShapeCountButton(Ref<HudPanel> panel, Ref<quarn::Object> controller, std::int32_t kind,
                                   Ref<FocusGroup> group)
    : KindButton(panel, controller, kind, group), Icons(IconArray::New(kIconCount)), Row(New<SceneContainer>())
{
    AddChild(Row);
    // Taking the body out and adding it again after the row puts it later in tree order, so the
    // disc is drawn over the icons.
    Body->RemoveFromContainer();
    AddChild(Body);
    // The row runs into the screen from the panel's edge.
    Spacing = Vector2(panel->get_InwardX(), panel->get_InwardY());
    BuildIcons();
    // The base's construction drew the button before the row existed.
    DisplayedCount = 0;
    RefreshRow();
    IsDirty = false;
}

void ShapeCountButton::BuildIcons()
{
    for (std::int32_t i = 0; i < kIconCount; ++i)
    {
        auto icon = New<ShapeCountIcon>(SymbolKind, Theme, RadiusNormal, 1.0f);
        const Vector2 at = RowPoint(i);
        icon->SetPosition(at.x, at.y);
        (*Icons)[i] = icon;
    }
}

void ShapeCountButton::Redraw()
{
    if (DisplayedCount < Count && IsFullyIn())
    {
        // The added item shows at the pulse's peak.
        PulseOnce();
        return;
    }
    RefreshRow();
}

void ShapeCountButton::OnPulse()
{
    if (DisplayedCount != Count)
        RefreshRow();
}

void ShapeCountButton::RefreshRow()
{
    const std::int32_t n = std::max(Count, 0);
    const std::int32_t shown = DisplayedCount;
    const bool animate = IsFullyIn();
    bool dropped = false;
    // The flag is used up only by a decrease; otherwise it stays set for a later refresh.
    if (n < shown && CountDropped)
    {
        CountDropped = false;
        dropped = true;
    }

    // The row in order, under the disc: icon i is last - i from it.
    const std::int32_t last = std::min(n - 1, kIconCount - 1);
    for (std::int32_t i = 0; i < last; ++i)
    {
        Ref<ShapeCountIcon> icon = (*Icons)[i];
        // An icon may still be fading from an earlier decrease; its tween must end before alpha
        // and scale are restored, or it would go on fading in the row.
        TweenManager::KillTweensOf(icon);
        icon->RemoveFromContainer();
        Row->AddChild(icon);
        icon->set_Scale(1.0f);
        icon->set_Alpha(255);
        // With a count of 4, last is 3: icons 0, 1 and 2 get positions 3, 2 and 1, and the disc is
        // the fourth item.
        icon->SetRowPosition(last - i);
        if (i >= shown && animate)
            icon->Pop();
    }

    // The disc at the row's end, on top.
    const bool plain = n == 0 || (n == 1 && SingleItem);
    DiscPoint = plain ? Vector2(0.0f, 0.0f) : RowPoint(std::max(last, 0));
    FollowRadius();

    // The icons past the new count leave from their places.
    std::int32_t from = SingleItem ? n - 1 : n + (dropped ? 1 : 0);
    // Going from 5 to 4, icon 4 leaves; with SingleItem set, icons 3 and 4 do; with the drop flag
    // alone, the start is 5 and none leaves.
    from = std::max(from, 0);
    for (std::int32_t i = from; i < kIconCount && i < shown; ++i)
    {
        Ref<ShapeCountIcon> icon = (*Icons)[i];
        icon->RemoveFromContainer();
        if (!animate)
            continue;
        // Only the first leaving icon flies, since the flag is cleared here; it stays out of the
        // row while later ones fade.
        if (HasFlyTarget)
        {
            HasFlyTarget = false;
            g_GameControllerHooks.FlyKindToMap(Panel->get_Controller(), Ref<KindButton>(this), FlyTargetX, FlyTargetY);
            continue;
        }
        Row->AddChild(icon);
        icon->SetRowPosition(0);
        icon->set_Alpha(255);
        TweenManager::KillTweensOf(icon);
        TweenManager::To(icon, kFadeSeconds, New<TweenConfig>()->AddIntProperty(quarn::Str("Alpha"), 0, false));
    }
    // Starts at the old count to leave the icons now fading in the row; on a first refresh the old
    // count is 0, so every icon from last on is taken out.
    for (std::int32_t i = std::max(shown, 0); i < kIconCount; ++i)
        if (i >= last)
            (*Icons)[i]->RemoveFromContainer();

    SetInteractable(n > 0 && !IsSpecialKind(Kind));
    // Must follow the loops above, which still need the old count.
    DisplayedCount = n;
    RefreshColours();
}

void ShapeCountButton::RefreshColours()
{
    const bool plain = Count <= 0 || (Count == 1 && SingleItem);
    const Color32 tint =
        plain ? ColorPair::ResolveCurrent(Theme ? Theme->GetColour() : UiPalette::Get(6)) : KindColour(Kind, Theme);
    const Color32 first = UiPalette::Get(plain ? 6 : 0)->Resolve(Theme);
    set_Colour(tint);
    ColourOutlines(Symbol, first, tint);
}

void ShapeCountButton::FollowRadius()
{
    // With RadiusNormal 20 and a body scale of 25 the factor is 1.25, so a disc point at 40 moves
    // to 50 and keeps its place in the enlarged row.
    const float scale = RadiusNormal > 0.0f ? Body->get_Scale() / RadiusNormal : 1.0f;
    Row->set_Scale(scale);
    Body->SetPosition(DiscPoint.x * scale, DiscPoint.y * scale);
}

void ShapeCountButton::Update(Ref<TimeStep> step)
{
    KindButton::Update(step);
    // Runs after the base's update, so a body scale changed there reaches the row in the same
    // frame.
    FollowRadius();
    const float dt = step ? step->GetRealDelta() : 0.0f;
    for (const Ref<ShapeCountIcon>& icon : *Icons)
        if (icon)
            icon->get_PopEntry()->Update(dt);
}

void ShapeCountButton::SetTheme(Ref<MapTheme> theme)
{
    KindButton::SetTheme(theme);
    if (!Icons)
        return;
    // Icons outside the row are themed too, so one that joins later already has the right colours.
    for (const Ref<ShapeCountIcon>& icon : *Icons)
        if (icon)
            icon->ApplyTheme(theme);
}

Vector2 ShapeCountButton::GetNextIconPosition()
{
    // A count of 3 gives row point 2; a count of zero or less gives point 0, and counts above
    // kIconCount stay at the last point. Without a panel the result is in local coordinates.
    const Vector2 at = GetPosition() + RowPoint(std::max(std::min(Count, kIconCount) - 1, 0)) * Row->get_Scale();
    return Panel ? Panel->LocalToGlobal(at) : at;
}

Ref<quarn::String> ShapeCountButton::ToText()
{
    return quarn::Str("ShapeCountButton kind " + std::to_string(Kind) + " count " + std::to_string(Count));
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeCountButton);
QUARN_DEFINE(Game::ShapeCountIcon);
