/*
 * Keeps the state of one item kind's button and redraws it at most once per Update. The setters
 * only store a value and raise IsDirty, and Update turns that flag into a single Redraw, so
 * several changes in a frame cost one drawing. A Count of -1 means not yet known, which lets
 * HadCount tell a first count from a real change. The two flash coroutines act on the button after
 * a wait, through SetCount and through its cell's StartScale.
 */
#include "Game/Hud/KindButton.h"

#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Hud/HudSlot.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void KindButton::QuarnDescribe(quarn::ClassBuilder<KindButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_FIELD(Kind, FieldFlags::Private);
    QUARN_FIELD(SymbolKind, FieldFlags::Private);
    QUARN_FIELD(DisplayedCount, FieldFlags::Private);
    QUARN_FIELD(Count, FieldFlags::Private);
    QUARN_FIELD(IsDimmed, FieldFlags::Private);
    QUARN_FIELD(Symbol, FieldFlags::Private);
    QUARN_FIELD(Ring, FieldFlags::Private);
    QUARN_FIELD(IsDirty, FieldFlags::Private);
    QUARN_FIELD(HadCount, FieldFlags::Private);
    QUARN_FIELD(HasFlyTarget, FieldFlags::Private);
    QUARN_FIELD(FlyTargetX, FieldFlags::Private);
    QUARN_FIELD(FlyTargetY, FieldFlags::Private);
    QUARN_STATIC_FIELD(RingMesh, FieldFlags::Private);
    QUARN_METHOD(RefreshColours, MethodFlags::Virtual);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(get_SymbolKind);
    QUARN_METHOD(get_Count);
    QUARN_METHOD(SetCount);
    QUARN_METHOD(get_DisplayedCount);
    QUARN_METHOD(get_IsDimmed);
    QUARN_METHOD(SetDimmed);
    QUARN_METHOD(SetPressed);
    QUARN_METHOD(SetHighlighted);
    QUARN_METHOD(get_IsDirty);
    QUARN_METHOD(SetFlyTarget);
    QUARN_METHOD(get_Symbol);
    QUARN_METHOD(get_Ring);
    QUARN_METHOD(ToText);
    QUARN_METHOD(IsSpecialKind);
    QUARN_METHOD(ShapeOfKind);
    QUARN_METHOD(GetRingMesh);
    QUARN_METHOD(ColourOutlines);
    QUARN_METHOD(FlashFinalCount);
    QUARN_METHOD(FlashRestoreCell);
}

void KindButton::CheckKind(std::int32_t kind, const char* owner)
{
    if (kind < 1 || kind > 9)
        quarn::Throw<quarn::ArgumentOutOfRangeException>(std::string(owner) + ": item kind " + std::to_string(kind) +
                                                         " is outside 1-9");
}

// Kind 7 becomes 9 under item style 0 and stays 7 under other styles; the map is asked for kind 7
// alone.
std::int32_t KindButton::ShapeOfKind(Ref<WorldController> world, std::int32_t kind)
{
    return kind == 7 && world->GetMap()->GetItemStyle() == 0 ? 9 : kind;
}

// Built on first use and then shared, so the mesh must not be altered for one button; colour is
// set on each button's Ring node instead.
Ref<MeshData> KindButton::GetRingMesh()
{
    if (!RingMesh)
    {
        auto path = New<PointPath>(true);
        path->AddCircle(0.0f, 0.0f, 1.0f, 1.0f);
        RingMesh = ShapeLibrary::Finish(ShapeLibrary::Stroke(path, kRingWidth, 0));
    }
    return RingMesh;
}

void KindButton::ColourOutlines(Ref<SceneContainer> symbol, OmbraEngine::Color32 first, OmbraEngine::Color32 others)
{
    if (!symbol)
        return;
    bool isFirst = true;
    for (Ref<SceneNode> child = symbol->bottomChild; child; child = child->above)
    {
        if (Ref<MeshObjectNode> mesh = quarn::As<MeshObjectNode>(child))
            mesh->set_Color(isFirst ? first : others);
        // Cleared even when the child was no mesh, so `first` belongs to the bottom child by
        // position, not to the first mesh found.
        isFirst = false;
    }
}

KindButton::KindButton(Ref<HudPanel> panel, Ref<quarn::Object> controller, std::int32_t kind, Ref<FocusGroup> group)
    : HudButton(panel, group)
{
    CheckKind(kind, "KindButton");
    AudioTag = kAudioTag;
    Ref<WorldController> world = g_GameControllerHooks.GetWorld(panel->get_Controller());
    Kind = kind;
    SymbolKind = ShapeOfKind(world, kind);

    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer20Index();
    const OmbraEngine::Color32 first = ColorPair::ResolveCurrent(UiPalette::Get(0));
    const OmbraEngine::Color32 other = ColorPair::ResolveCurrent(UiPalette::Get(IsSpecialKind(kind) ? 6 : 2));
    Symbol = ShapeLibrary::GetInstance()->BuildShapeContainer(SymbolKind, first, other, layer, 1, 1.0f);
    if (Symbol)
        Body->AddChild(Symbol);

    Ring = New<MeshObjectNode>(GetRingMesh(), layer, 1);
    Ring->set_Color(OmbraEngine::Color32(255, 255, 255, 255));
    Body->AddChild(Ring);

    // The unknown count has to be in place before SetCount, so that the opening stock is stored
    // with HadCount false. Without a controller it stays -1.
    Count = -1;
    if (controller)
        SetCount(g_GameControllerHooks.GetStock(controller, kind));
    Layout(controller);
    // Comes last because SetTheme colours Ring, replacing the white set above. During construction
    // its RefreshColours call reaches this class's empty version, not a subclass's override, so a
    // subclass has to apply its own colours once its parts exist.
    SetTheme(world->GetTheme());
}

void KindButton::Reset()
{
    // Written directly, not through SetCount, so nothing is marked dirty here. If the count was 5
    // and the next one is 5 again, it still passes as new, with HadCount false.
    Count = -1;
    HudButton::Reset();
}

void KindButton::SetCount(std::int32_t count)
{
    if (count == Count)
        return;
    HadCount = Count >= 0;
    Count = count;
    // While suspended the count is stored without a redraw; OnSuspendedChanged marks the button
    // dirty when the suspension ends.
    if (!IsSuspended)
        IsDirty = true;
}

void KindButton::SetDimmed(bool dimmed)
{
    if (dimmed == IsDimmed)
        return;
    IsDimmed = dimmed;
    IsDirty = true;
}

void KindButton::SetPressed(bool pressed)
{
    if (pressed == IsPressed)
        return;
    IsPressed = pressed;
    IsDirty = true;
}

void KindButton::SetHighlighted(bool highlighted)
{
    if (highlighted == IsHighlighted)
        return;
    IsHighlighted = highlighted;
    IsDirty = true;
}

void KindButton::OnSuspendedChanged(bool suspended)
{
    if (!suspended)
        IsDirty = true;
}

void KindButton::SetFlyTarget(float x, float y)
{
    HasFlyTarget = true;
    FlyTargetX = x;
    FlyTargetY = y;
}

void KindButton::Update(Ref<TimeStep> step)
{
    HudButton::Update(step);
    if (!IsDirty)
        return;
    Redraw();
    // Cleared after Redraw, so a flag raised during the redraw does not bring on another one.
    IsDirty = false;
}

void KindButton::SetTheme(Ref<MapTheme> theme)
{
    CircleButton::SetTheme(theme);
    UpdateRadius();
    Ring->set_Color(UiPalette::Get(6)->Resolve(theme));
    // Called last, so an override finds the ring and radius already set for the new theme.
    RefreshColours();
}

void KindButton::UpdateRadius()
{
    SetRadius(Interactable && IsHovered ? RadiusHighlighted : RadiusNormal);
}

bool KindButton::HitTest(Vector2 point)
{
    // With Body at (0, 10), a point at (0, 12) is tested as (0, 2), so the hit area moves with
    // Body.
    return HudButton::HitTest(point - Body->GetPosition());
}

Ref<quarn::String> KindButton::ToText()
{
    return quarn::Str("KindButton kind " + std::to_string(Kind) + " count " + std::to_string(Count));
}

// ---- The count flashes ----

Ref<quarn::Enumerator> KindButton::FlashFinalCount(float seconds, Ref<KindButton> button, std::int32_t finalCount,
                                                   Ref<HudPanel> panel, std::int32_t generation)
{
    co_yield New<OmbraEngine::WaitForSeconds>(seconds);
    if (panel->get_Generation() != generation)
        co_return;
    Vector2 point;
    // The target is stored before SetCount marks the button dirty, so it is in place for the
    // redraw that follows. Without a line point, the earlier target fields stay as they were.
    if (g_GameControllerHooks.GetWorld(panel->get_Controller())->TryGetLinePoint(point))
        button->SetFlyTarget(point.x, point.y);
    button->SetCount(finalCount);
}

Ref<quarn::Enumerator> KindButton::FlashRestoreCell(float seconds, Ref<KindButton> button, float scale,
                                                    std::int32_t generation)
{
    co_yield New<OmbraEngine::WaitForSeconds>(seconds);
    if (button->get_Panel()->get_Generation() != generation)
        co_return;
    // Starts from the button's scale at this moment, not the one before the wait; going from 1.25
    // back to 1 takes 0.6125 s.
    button->get_Slot()->StartScale(scale, 0.0f);
}

}  // namespace Game

QUARN_DEFINE(Game::KindButton);
