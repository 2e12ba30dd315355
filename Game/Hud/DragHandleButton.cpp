/*
 * Turns touches on a round handle into tap and drag events, and keeps the face, guide line and
 * toggle in step with the handle's state. The constructor routes the base button's touch events
 * into OnTouchDown, OnTouchMove and OnRelease, which share dragging and touchStartX.
 * ApplyEnabledLook is where enabled state, drag and toggle press are combined into a look, so code
 * that changes one of them calls it afterwards. It passes targets to SetRadius, TweenFace and
 * TweenLine, which skip work for a target already set. SetLine and SetRadius both finish by
 * refreshing the touch area, which depends on their values.
 */
#include "Game/Hud/DragHandleButton.h"

#include <cmath>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Geometry/DashParams.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void DragHandleButton::QuarnDescribe(quarn::ClassBuilder<DragHandleButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(dragging, FieldFlags::Private);
    QUARN_FIELD(touchStartX, FieldFlags::Private);
    QUARN_FIELD(leftLength, FieldFlags::Private);
    QUARN_FIELD(rightLength, FieldFlags::Private);
    QUARN_FIELD(faceAlpha, FieldFlags::Private);
    QUARN_FIELD(faceTween, FieldFlags::Private);
    QUARN_FIELD(lineColour, FieldFlags::Private);
    QUARN_FIELD(line, FieldFlags::Private);
    QUARN_FIELD(lineAlpha, FieldFlags::Private);
    QUARN_FIELD(lineTween, FieldFlags::Private);
    QUARN_FIELD(toggle, FieldFlags::Private);
    QUARN_FIELD(toggleAllowed, FieldFlags::Private);
    QUARN_FIELD(lastTarget, FieldFlags::Private);
    QUARN_FIELD(Tapped, FieldFlags::Private);
    QUARN_FIELD(Dragged, FieldFlags::Private);
    QUARN_FIELD(DragStarted, FieldFlags::Private);
    QUARN_FIELD(DragEnded, FieldFlags::Private);
    QUARN_FIELD(radius, FieldFlags::Private);
    QUARN_FIELD(face, FieldFlags::Private);
    QUARN_FIELD(lineAlphaTarget, FieldFlags::Private);
    QUARN_METHOD(get_ToggleAllowed);
    QUARN_METHOD(set_ToggleAllowed);
    QUARN_METHOD(get_ToggleState);
    QUARN_METHOD(set_ToggleState);
    QUARN_METHOD(GetToggle);
    QUARN_METHOD(SetLine);
    QUARN_METHOD(SetLineColour);
    QUARN_METHOD(get_LineAlpha);
    QUARN_METHOD(set_LineAlpha);
    QUARN_METHOD(get_FaceAlpha);
    QUARN_METHOD(get_LineAlphaTarget);
    QUARN_METHOD(get_Radius);
    QUARN_METHOD(get_IsDragging);
    QUARN_METHOD(ApplyEnabledLook);
    QUARN_METHOD(UpdateTouchRect);
    QUARN_METHOD(IsOpen);
    QUARN_METHOD(SetOpen);
    QUARN_METHOD(Cancel);
    QUARN_METHOD(Layout);
    QUARN_METHOD(add_Tapped);
    QUARN_METHOD(remove_Tapped);
    QUARN_METHOD(add_Dragged);
    QUARN_METHOD(remove_Dragged);
    QUARN_METHOD(add_DragStarted);
    QUARN_METHOD(remove_DragStarted);
    QUARN_METHOD(add_DragEnded);
    QUARN_METHOD(remove_DragEnded);
}

DragHandleButton::DragHandleButton(Ref<MapTheme> theme, Ref<FocusGroup> group, float width) : HitAreaButton(group)
{
    faceAlpha = kEnabledFace;
    Key = kKey;
    AudioTag = kAudioTag;
    face = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircleMidDetail(),
                               ShapeLibrary::Layers()->GetLayer20Index(), 1);
    // The radius field already starts at 10, so a later SetRadius(10) returns early; without this
    // call the face would keep its unscaled size.
    face->set_Scale(radius);
    AddChild(face);
    // Resolved before SetLine runs below, because SetLine paints the new strokes with lineColour.
    lineColour = UiPalette::Get(kLineEntry)->Resolve(theme);
    face->set_Color(lineColour);

    auto self = Ref<DragHandleButton>(this);
    add_Pressed(quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [self](Ref<Button>, Ref<SceneTouch> touch) { self->OnTouchDown(touch); }));
    add_Activated(quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [self](Ref<Button>, Ref<SceneTouch>) { self->OnRelease(); }));
    // The base class is named explicitly because this class declares its own add_Dragged, which
    // hides the inherited one. The base event carries the touch, while the handle's own Dragged
    // carries a distance.
    HitAreaButton::add_Dragged(quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [self](Ref<Button>, Ref<SceneTouch> touch) { self->OnTouchMove(touch); }));
    add_ReleasedOutside(quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [self](Ref<Button>, Ref<SceneTouch>) { self->OnRelease(); }));

    // The first guide line starts invisible; ApplyEnabledLook then starts the fade towards its
    // target.
    lineAlpha = 0;
    // Half the width goes to each side: a width of 200 gives lengths of 100 and 100 and puts the
    // handle at x = 100.
    SetLine(width / 2.0f, width / 2.0f);

    toggle = New<SoundToggle>(theme, group);
    toggle->set_X(kToggleX);
    AddChild(toggle);
    // Must come after the toggle exists, since ApplyEnabledLook reads and sets the toggle without
    // a null check.
    ApplyEnabledLook();
    SetBadgeShown(true);
}

// ---- The guide line ----

void DragHandleButton::SetLine(float left, float right)
{
    // Replaces the guide line as a whole. The old node is removed, one stroke per side is built
    // from the handle's centre, and both are merged into a single mesh so that one node carries
    // the colour and alpha.
    leftLength = left;
    rightLength = right;
    std::int32_t alpha = lineAlpha;
    if (line)
    {
        // The visible node's alpha is taken over, so a rebuild in the middle of a fade does not
        // make the line jump.
        alpha = line->get_Alpha();
        line->RemoveFromContainer();
        line = nullptr;
    }
    auto style =
        New<DashParams>(kLineStyle[0], kLineStyle[1], kLineStyle[2], kLineStyle[3], kLineStyle[4], kLineStyle[5]);
    Ref<MeshData> mesh;
    // Lengths of 100 and 60 give one stroke from 0 to -100 and another from 0 to 60. Both start at
    // the handle, so the dash pattern runs outwards on either side.
    for (float end : {-left, right})
    {
        auto path = New<PointPath>(false);
        path->AddPoint(0.0f, 0.0f);
        path->AddPoint(end, 0.0f);
        Ref<MeshData> part = path->CreateStroke(style, 2, true, nullptr, false, 0.0f);
        // A side without a stroke is skipped. If neither side yields one, line stays null and the
        // other methods fall back on lineAlpha.
        if (!part)
            continue;
        if (mesh)
            mesh->Append(part);
        else
            mesh = part;
    }
    if (mesh)
    {
        line = New<MeshNode>(mesh, ShapeLibrary::Layers()->GetLayer20Index(), 0, nullptr);
        line->set_Color(lineColour);
        line->set_Alpha(alpha);
        AddChild(line);
        line->MoveToFront();
    }
    // Stored even when no node was made, so the next SetLine can give the alpha back.
    lineAlpha = alpha;
    // The line reaches left units to the handle's left, so this x puts its left end at 0 in the
    // parent's coordinates.
    set_X(left);
    UpdateTouchRect();
}

void DragHandleButton::SetLineColour(Ref<MapTheme> theme)
{
    lineColour = UiPalette::Get(kLineEntry)->Resolve(theme);
    face->set_Color(lineColour);
    if (line)
        line->set_Color(lineColour);
}

void DragHandleButton::SetTheme(Ref<MapTheme> theme)
{
    HitAreaButton::SetTheme(theme);
    SetLineColour(theme);
    toggle->SetTheme(theme);
}

// The node's own alpha wins while there is a node; otherwise the remembered value answers.
std::int32_t DragHandleButton::get_LineAlpha()
{
    return line ? line->get_Alpha() : lineAlpha;
}

void DragHandleButton::set_LineAlpha(std::int32_t value)
{
    lineAlpha = value;
    if (line)
        line->set_Alpha(value);
}

// With lengths of 100 and 100 and a radius of 10, the rectangle is (-100, -30, 200, 40) and covers
// y from -30 to 10, so the margin widens one side only. It must be recomputed whenever a length or
// the radius changes.
void DragHandleButton::UpdateTouchRect()
{
    const float margin = s_TouchMarginBelow;
    SetHitRect(OmbraEngine::Rect(-leftLength, -radius - margin, leftLength + rightLength, 2.0f * radius + margin));
}

void DragHandleButton::SetRadius(float value)
{
    if (value == radius)
        return;
    radius = value;
    face->set_Scale(value);
    UpdateTouchRect();
}

// ---- The look ----

void DragHandleButton::TweenFace(std::int32_t target)
{
    // faceAlpha holds the target, not the alpha on screen, so repeating a request during a fade
    // does not restart it.
    if (target == faceAlpha)
        return;
    faceAlpha = target;
    // The old tween is ended first, or two tweens would write the same alpha.
    if (faceTween)
        faceTween->Destroy();
    faceTween = NodeTweens::TweenIntProperty(face, target, kAlphaSeconds);
}

void DragHandleButton::TweenLine(std::int32_t target)
{
    // The target field starts at 0, so a first request for 0 would look already met; checking for
    // a tween as well lets it through.
    if (target == lineAlphaTarget && lineTween)
        return;
    lineAlphaTarget = target;
    if (lineTween)
        lineTween->Destroy();
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddIntProperty(quarn::Str(kLineAlphaProperty), target, false)
                                  ->SetEaseType(EaseType::QuadInOut);
    // The tween runs on the handle and not on the line node, because SetLine may replace that node
    // in mid-fade; set_LineAlpha then writes to whichever node is current.
    lineTween = TweenManager::To(Ref<DragHandleButton>(this), kAlphaSeconds, config);
}

void DragHandleButton::ApplyEnabledLook()
{
    // A handle disabled during a drag keeps the enabled look until OnRelease or Cancel clears
    // dragging and calls this again. A held toggle delays the change in the same way, and
    // OnFocusMoved picks that case up.
    if (!IsEnabled && !dragging && !toggle->get_IsPressed())
    {
        SetRadius(kDisabledRadius);
        TweenFace(kDisabledFace);
        TweenLine(kDisabledLine);
        toggle->set_IsEnabled(false);
        return;
    }
    SetRadius(kEnabledRadius);
    TweenFace(kEnabledFace);
    TweenLine(kEnabledLine);
    toggle->set_IsEnabled(toggleAllowed);
}

void DragHandleButton::OnEnabledChanged(bool enabled)
{
    HitAreaButton::OnEnabledChanged(enabled);
    ApplyEnabledLook();
}

void DragHandleButton::OnFocusMoved(Ref<Button> focus)
{
    // Tests the previous focus, so lastTarget is updated only afterwards. Once focus moves on from
    // the toggle, a look held back by its press can be applied.
    if (lastTarget && lastTarget.Get() == static_cast<quarn::Object*>(toggle.Get()))
        ApplyEnabledLook();
    lastTarget = focus;
}

void DragHandleButton::set_ToggleAllowed(bool allowed)
{
    toggleAllowed = allowed;
    if (!allowed)
        toggle->SetState(false);
    // On a disabled handle only the flag is stored; the toggle picks it up when ApplyEnabledLook
    // next chooses the enabled look.
    if (IsEnabled)
        toggle->set_IsEnabled(allowed);
}

// ---- Touches ----

void DragHandleButton::OnTouchDown(Ref<SceneTouch> touch)
{
    dragging = false;
    touchStartX = touch->position.x;
}

void DragHandleButton::OnTouchMove(Ref<SceneTouch> touch)
{
    const float distance = touch->position.x - touchStartX;
    // With a start at x = 100, a move to 104 does nothing, and one to 106 raises DragStarted and
    // then Dragged with 6. Moving back to 102 still raises Dragged, with 2, because the threshold
    // no longer counts once dragging is set.
    if (!dragging && std::fabs(distance) > kDragThreshold)
    {
        dragging = true;
        if (DragStarted)
            DragStarted->Invoke();
    }
    // dragging is read again here, so a DragStarted listener that calls Cancel also prevents this
    // event.
    if (dragging && Dragged)
        Dragged->Invoke(distance);
}

void DragHandleButton::OnRelease()
{
    if (dragging)
    {
        // Cleared before DragEnded is raised, so listeners already see get_IsDragging as false.
        dragging = false;
        if (DragEnded)
            DragEnded->Invoke();
    }
    else if (Tapped)
    {
        Tapped->Invoke();
    }
    ApplyEnabledLook();
}

// ---- The panel's line selector ----

void DragHandleButton::SetOpen(bool open)
{
    toggle->SetState(open);
    if (IsEnabled)
        toggle->set_IsEnabled(toggleAllowed);
}

void DragHandleButton::Cancel()
{
    // Cleared first, because ApplyEnabledLook would otherwise still see a drag and keep a disabled
    // handle in its enabled look.
    dragging = false;
    ClearPressed();
    ApplyEnabledLook();
}

// ---- Events ----

#define OMBRA_HANDLE_EVENT(Name, Handler)                               \
    void DragHandleButton::add_##Name(Ref<quarn::DelegateBase> handler) \
    {                                                                   \
        quarn::InterlockedCombine(Name, quarn::Cast<Handler>(handler)); \
    }                                                                   \
    void DragHandleButton::remove_##Name(Ref<quarn::DelegateBase> h)    \
    {                                                                   \
        quarn::InterlockedRemove(Name, quarn::Cast<Handler>(h));        \
    }
// Each use defines the add and remove pair for the field of the same name. The second argument
// must match that field's delegate type, which is why Dragged, with its float, differs from the
// other three.
OMBRA_HANDLE_EVENT(Tapped, HandleAction)
OMBRA_HANDLE_EVENT(Dragged, HandleDragAction)
OMBRA_HANDLE_EVENT(DragStarted, HandleAction)
OMBRA_HANDLE_EVENT(DragEnded, HandleAction)
#undef OMBRA_HANDLE_EVENT

}  // namespace Game

QUARN_DEFINE(Game::DragHandleButton);
