/*
 * Draws a track, a fill bar that grows with the value and a handle that can be dragged along them.
 * A drag becomes a value between 0 and 1 and goes through SetValue, which lays the parts out again
 * and then raises ValueChanged. FillToEnd runs the value to 1 with a tween; grabbing the handle
 * stops it, so the two do not compete. The fill's node and Layout share one mesh, which is edited
 * in place rather than rebuilt.
 */
#include "Game/UI/Widgets/Controls/ValueSlider.h"

#include <algorithm>
#include <array>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Controls/SliderHandle.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void ValueSlider::QuarnDescribe(quarn::ClassBuilder<ValueSlider>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Track);
    QUARN_FIELD(FillMesh);
    QUARN_FIELD(Fill);
    QUARN_FIELD(Handle);
    QUARN_FIELD(Reversed);
    QUARN_FIELD(Length);
    QUARN_FIELD(Value);
    QUARN_FIELD(GrabOffset);
    QUARN_FIELD(FillTween);
    QUARN_FIELD(ValueChanged, FieldFlags::Private);
    QUARN_FIELD(Filled, FieldFlags::Private);
    QUARN_FIELD(FillStopped, FieldFlags::Private);
    QUARN_METHOD(BuildBarMesh);
    QUARN_METHOD(get_Value);
    QUARN_METHOD(set_Value);
    QUARN_METHOD(SetValue);
    QUARN_METHOD(FillToEnd);
    QUARN_METHOD(StopFill);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(add_ValueChanged);
    QUARN_METHOD(remove_ValueChanged);
    QUARN_METHOD(add_Filled);
    QUARN_METHOD(remove_Filled);
    QUARN_METHOD(add_FillStopped);
    QUARN_METHOD(remove_FillStopped);
}

namespace
{

// One vertex of a bar: which end (0 at x1, 1 at x2), which edge (+1 at h,
// -1 at -h) and the unit extrusion of the soft border (none for the core).
struct BarVertex
{
    std::int32_t end;
    float side;
    float nx, ny;
};

// Even vertices lie at x1, odd ones at x2.
constexpr std::array<BarVertex, ValueSlider::kBarVertices> kBarVertexTable = {{
    {0, 1, 0, 0},    // 0 the corners
    {1, 1, 0, 0},    // 1
    {0, -1, 0, 0},   // 2
    {1, -1, 0, 0},   // 3
    {0, 1, 0, 1},    // 4 top-left, up
    {1, 1, 0, 1},    // 5 top-right, up
    {0, 1, -1, 0},   // 6 top-left, left
    {1, 1, 1, 0},    // 7 top-right, right
    {0, -1, -1, 0},  // 8 bottom-left, left
    {1, -1, 1, 0},   // 9 bottom-right, right
    {0, -1, 0, -1},  // 10 bottom-left, down
    {1, -1, 0, -1},  // 11 bottom-right, down
}};

// The core, then the top, left, right and bottom borders, then the corners.
constexpr std::array<std::array<std::int32_t, 3>, ValueSlider::kBarTriangles> kBarTriangleTable = {{
    {0, 1, 2},
    {2, 1, 3},
    {4, 5, 0},
    {0, 5, 1},
    {6, 0, 8},
    {8, 0, 2},
    {1, 7, 3},
    {3, 7, 9},
    {2, 3, 10},
    {10, 3, 11},
    {6, 4, 0},
    {5, 7, 1},
    {8, 2, 10},
    {3, 9, 11},
}};

// The solid core is opaque; the extruded border fades out.
constexpr std::int32_t kSolidAlpha = 255;
constexpr std::int32_t kBorderAlpha = 0;

// The colour follows the current palette until ApplyTheme resolves the same entry against a given
// theme.
Ref<MeshNode> BarNode(const Ref<MeshData>& mesh, std::int32_t layer, std::int32_t entry)
{
    auto node = New<MeshNode>(mesh, layer, 0, nullptr);
    node->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(entry)));
    return node;
}

}  // namespace

ValueSlider::ValueSlider(Ref<MapTheme> theme, bool reversed, float length) : Reversed(reversed), Length(length)
{
    AudioTag = 1;
    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer20Index();
    const float half = Length / 2.0f;
    Track = BarNode(BuildBarMesh(-half, half, kTrackHalfHeight, nullptr, false), layer, kTrackEntry);
    AddChild(Track);

    // An empty bar at the fixed end.
    const float fixedEnd = Reversed ? half - kFillInset : -half + kFillInset;
    // Both ends coincide, so the bar starts with no width. The mesh is kept because Layout later
    // moves one of its ends.
    FillMesh = BuildBarMesh(fixedEnd, fixedEnd, kFillHalfHeight, nullptr, false);
    Fill = BarNode(FillMesh, layer, kFillEntry);
    AddChild(Fill);

    Handle = New<SliderHandle>(theme, New<FocusGroup>(), kHandleDiscOrder);
    AddChild(Handle);
    Handle->add_Pressed(quarn::MakeDelegate(Ref<ValueSlider>(this), &ValueSlider::OnHandleGrabbed));
    Handle->add_Dragged(quarn::MakeDelegate(Ref<ValueSlider>(this), &ValueSlider::OnHandleDragged));

    Value = 0.0f;
    // Called directly, not through SetValue, so the first layout raises no event. It needs the
    // handle, the fill and its mesh, and so comes last.
    Layout();
}

// ---- Bars ----

Ref<MeshData> ValueSlider::BuildBarMesh(float x1, float x2, float halfHeight, Ref<MeshData> mesh, bool reversed)
{
    // A given mesh keeps its triangles, heights and fixed end: only six x coordinates move, and
    // halfHeight is not used. The vertices must be in the order of kBarVertexTable, since the loop
    // picks an end by even or odd index.
    if (mesh)
    {
        Ref<quarn::Array<Vector2>> positions = mesh->GetPositions();
        if (!positions || positions->Length() != kBarVertices)
            quarn::Throw<quarn::ArgumentException>("ValueSlider.BuildBarMesh: the mesh does not hold twelve vertices");
        // Reversed moves the x1 end (even vertices), otherwise the x2 end.
        for (std::int32_t i = reversed ? 0 : 1; i < kBarVertices; i += 2)
            (*positions)[i].x = reversed ? x1 : x2;
        mesh->MarkBoundsDirty();
        return mesh;
    }
    auto bar = New<MeshData>(FacetType::triangleType, false);
    for (const BarVertex& v : kBarVertexTable)
    {
        // The four core corners have no extrusion. The other eight vertices repeat the corner
        // positions with an outward direction and the border's alpha.
        const bool solid = v.nx == 0.0f && v.ny == 0.0f;
        bar->AddVertex(solid ? kSolidAlpha : kBorderAlpha, false, v.end == 0 ? x1 : x2, v.side * halfHeight, v.nx,
                       v.ny);
    }
    for (const auto& t : kBarTriangleTable)
        bar->AddTriangle(t[0], t[1], t[2]);
    bar->Refresh();
    return bar;
}

// ---- Value and layout ----

void ValueSlider::SetValue(float value)
{
    // Setting the same value again neither lays out nor raises an event.
    if (value == Value)
        return;
    Value = value;
    // Done before the event, so handlers find the handle and fill already in place.
    Layout();
    if (ValueChanged)
        ValueChanged->Invoke(Ref<ValueSlider>(this), Value);
}

void ValueSlider::Layout()
{
    const float half = Length / 2.0f;
    // With Length 200 and Value 0.25 the handle sits at x = -50, or at 50 when reversed.
    Handle->set_X(-half + Length * (Reversed ? 1.0f - Value : Value));
    // The span grows linearly from 0 to the full length less twice kFillSpanInset at Value 1. It
    // is measured from the fixed end, which is the right one when reversed.
    const float span = 2.0f * Value * (half - kFillSpanInset);
    const float fixedEnd = Reversed ? half - kFillInset : -half + kFillInset;
    const float movingEnd = Reversed ? fixedEnd - span : fixedEnd + span;
    // The moving end is passed twice because only one of the two is read: x1 when reversed, x2
    // otherwise.
    BuildBarMesh(movingEnd, movingEnd, kFillHalfHeight, FillMesh, Reversed);
    // The mesh was changed in place, so the node has to be told.
    Fill->MarkMeshChanged();
}

// ---- Automatic fill ----

void ValueSlider::FillToEnd(float seconds)
{
    // A full slider starts over from empty, which raises ValueChanged with 0; otherwise no
    // distance would be left to fill.
    if (Value == 1.0f)
        SetValue(0.0f);
    // Destroys the old tween without calling StopFill, so restarting a fill does not raise
    // FillStopped.
    if (FillTween)
        FillTween->Destroy();
    FillTween = nullptr;
    // Above 1 the fill has nothing left to run: it ends at once.
    const float duration = std::max(0.0f, (1.0f - Value) * seconds);
    // `seconds` is the time for a whole run: from 0.75 with 8 seconds the tween lasts 0.25 x 8 = 2
    // s. With linear easing the speed is the same from any start.
    Ref<TweenConfig> config = New<TweenConfig>();
    config->AddFloatProperty(quarn::Str(kValueProperty), false, 1.0f)
        ->SetEaseType(EaseType::Linear)
        ->SetOnComplete(quarn::MakeDelegate(Ref<ValueSlider>(this), &ValueSlider::OnFillComplete));
    FillTween = TweenManager::To(Ref<ValueSlider>(this), duration, config);
}

void ValueSlider::OnFillComplete(Ref<TweenBase> /*tween*/)
{
    // Cleared before the event, so a handler may call FillToEnd again and the new tween is not
    // lost.
    FillTween = nullptr;
    if (Filled)
        Filled->Invoke(Ref<ValueSlider>(this));
}

void ValueSlider::StopFill()
{
    if (FillTween)
        FillTween->Destroy();
    FillTween = nullptr;
    // Raised even when no fill was running, so every grab of the handle raises it too.
    if (FillStopped)
        FillStopped->Invoke(Ref<ValueSlider>(this));
}

// ---- The handle ----

void ValueSlider::OnHandleGrabbed(Ref<Button> /*handle*/, Ref<SceneTouch> touch)
{
    // Keeps the distance from the touch to the handle's origin, so the handle does not jump to the
    // finger. With the origin at 300 and a touch at 310 the offset is -10, and a later touch at
    // 350 counts as 340.
    if (touch)
        GrabOffset = Handle->LocalToGlobal(Vector2(0.0f, 0.0f)) - touch->position;
    StopFill();
}

void ValueSlider::OnHandleDragged(Ref<Button> /*handle*/, Ref<SceneTouch> touch)
{
    if (!touch)
        return;
    const float half = Length / 2.0f;
    // The ends are converted on every drag, in the same global coordinates as the touch. With ends
    // at 100 and 500, a corrected position of 340 gives (340 - 100) / 400 = 0.6; beyond the ends
    // the result is clamped.
    const float left = LocalToGlobal(Vector2(-half, 0.0f)).x;
    const float right = LocalToGlobal(Vector2(half, 0.0f)).x;
    // A track of no length on screen has no position to take: its start.
    const float g =
        right == left ? 0.0f : std::clamp((touch->position.x + GrabOffset.x - left) / (right - left), 0.0f, 1.0f);
    // Reversed counts from the right end, so 0.6 along the track becomes 0.4.
    SetValue(Reversed ? 1.0f - g : g);
}

// ---- Theme ----

void ValueSlider::ApplyTheme(Ref<MapTheme> theme)
{
    Handle->ApplyTheme(theme);
    Track->set_Color(UiPalette::Get(kTrackEntry)->Resolve(theme));
    Fill->set_Color(UiPalette::Get(kFillEntry)->Resolve(theme));
}

// ---- Events ----

#define GAME_VALUE_SLIDER_EVENT(Name, Handler)                          \
    void ValueSlider::add_##Name(Ref<quarn::DelegateBase> handler)      \
    {                                                                   \
        quarn::InterlockedCombine(Name, quarn::Cast<Handler>(handler)); \
    }                                                                   \
    void ValueSlider::remove_##Name(Ref<quarn::DelegateBase> handler)   \
    {                                                                   \
        quarn::InterlockedRemove(Name, quarn::Cast<Handler>(handler));  \
    }
// Each use defines the add and remove pair of one event. The cast comes first, so a handler of
// another delegate type fails before the event is touched.
GAME_VALUE_SLIDER_EVENT(ValueChanged, SliderValueHandler)
GAME_VALUE_SLIDER_EVENT(Filled, SliderHandler)
GAME_VALUE_SLIDER_EVENT(FillStopped, SliderHandler)
#undef GAME_VALUE_SLIDER_EVENT

}  // namespace Game

QUARN_DEFINE(Game::ValueSlider);
