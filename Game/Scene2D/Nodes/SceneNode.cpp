/*
 * Holds a node's position, scale, rotation and alpha and derives from them the matrices and alpha
 * it is drawn with. Setters only store a value, mark it dirty and call Invalidate; the work is
 * done in the next redraw, container before child, or earlier in UpdateMatrix when a coordinate
 * conversion needs it. Hooks follow the node's stage membership: they are activated when it joins
 * and deactivated when it leaves. The container field links a node to its ancestors and is changed
 * by the two container handlers, which SceneContainer calls as part of an add or a removal.
 */
#include "Game/Scene2D/Nodes/SceneNode.h"

#include <algorithm>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Nodes/StageHook.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

// Registered here rather than in the header: the classes the members name
// (container, stage, hooks, touches) include this header themselves.
void SceneNode::QuarnDescribe(quarn::ClassBuilder<SceneNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(below);
    QUARN_FIELD(above);
    QUARN_FIELD(x);
    QUARN_FIELD(y);
    QUARN_FIELD(scaleX);
    QUARN_FIELD(scaleY);
    QUARN_FIELD(rotation);
    QUARN_FIELD(pivotX);
    QUARN_FIELD(pivotY);
    QUARN_FIELD(matrixDirty);
    QUARN_FIELD(redrawPending);
    QUARN_FIELD(container);
    QUARN_FIELD(localMatrix);
    QUARN_FIELD(concatenatedMatrix);
    QUARN_FIELD(inverseMatrix);
    QUARN_FIELD(globalMatrix);
    QUARN_FIELD(globalInverseMatrix);
    QUARN_FIELD(hasGlobalMatrices);
    QUARN_FIELD(alpha);
    QUARN_FIELD(concatenatedAlpha);
    QUARN_FIELD(alphaDirty);
    QUARN_FIELD(onStage);
    QUARN_FIELD(depth);
    QUARN_FIELD(stage);
    QUARN_FIELD(isVisible);
    QUARN_FIELD(visibleAlpha);
    QUARN_FIELD(hooks);

    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
    QUARN_METHOD(UpdateDepthMatrixAlpha, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(get_RedrawPending, MethodFlags::Virtual);
    QUARN_METHOD(Invalidate, MethodFlags::Virtual);
    QUARN_METHOD(PlaceInLayer, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToContainer, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromContainer, MethodFlags::Virtual);
    QUARN_METHOD(get_TouchPriority, MethodFlags::Virtual);
    QUARN_METHOD(get_Matrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(HandleMatrixUpdated, MethodFlags::Virtual);
    QUARN_METHOD(get_InverseConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ScreenConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ScreenInverseConcatenatedMatrix, MethodFlags::Virtual);

    QUARN_METHOD(get_X);
    QUARN_METHOD(set_X);
    QUARN_METHOD(get_Y);
    QUARN_METHOD(set_Y);
    QUARN_METHOD(get_ScaleX);
    QUARN_METHOD(set_ScaleX);
    QUARN_METHOD(get_ScaleY);
    QUARN_METHOD(set_ScaleY);
    QUARN_METHOD(get_Scale);
    QUARN_METHOD(set_Scale);
    QUARN_METHOD(get_Rotation);
    QUARN_METHOD(set_Rotation);
    QUARN_METHOD(get_Pivot);
    QUARN_METHOD(set_Pivot);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(SetPositionVector);
    QUARN_METHOD(get_Alpha);
    QUARN_METHOD(set_Alpha);
    QUARN_METHOD(get_ConcatenatedAlpha);
    QUARN_METHOD(get_IsVisible);
    QUARN_METHOD(set_IsVisible);
    QUARN_METHOD(get_IsMatrixDirty);
    QUARN_METHOD(get_Container);
    QUARN_METHOD(get_Stage);
    QUARN_METHOD(set_Stage);
    QUARN_METHOD(get_Depth);
    QUARN_METHOD(get_IsVisibleInHierarchy);
    QUARN_METHOD(get_ConcatenatedScale);
    QUARN_METHOD(RemoveFromContainer);
    QUARN_METHOD(MoveToFront);
    QUARN_METHOD(MoveToBack);
    QUARN_METHOD(UpdateMatrix);
    QUARN_METHOD(CreateSpecialMatrices);
    QUARN_METHOD(LocalToStage);
    QUARN_METHOD(StageToLocal);
    QUARN_METHOD(LocalToGlobal);
    QUARN_METHOD(GlobalToLocal);
    QUARN_METHOD(OtherToLocal);
    QUARN_METHOD(LocalToOther);
    QUARN_METHOD(LocalToScreen);
    QUARN_METHOD(ScreenToLocal);
    QUARN_METHOD(GetLocalMousePosition);
    QUARN_METHOD(GetLocalTouchPosition);
    QUARN_METHOD(RotateAroundPointRelative);
    QUARN_METHOD(RotateAroundPointAbsolute);
    QUARN_METHOD(ScaleAroundPointRelative);
    QUARN_METHOD(ScaleAroundPointAbsolute);
    QUARN_METHOD(AddHook);
    QUARN_METHOD(RemoveHook);
    // The cast selects the overload that takes a type object; the name is also used with a hook
    // class as template argument.
    QUARN_METHOD_AS("RemoveHooksOfType",
                    static_cast<void (SceneNode::*)(Ref<quarn::SystemType>)>(&SceneNode::RemoveHooksOfType));
    QUARN_METHOD(SetUpdateCallback);
    QUARN_METHOD(ClearUpdateCallback);
    QUARN_METHOD(SetLateUpdateCallback);
    QUARN_METHOD(ClearLateUpdateCallback);
    QUARN_METHOD(SetFixedUpdateCallback);
    QUARN_METHOD(ClearFixedUpdateCallback);
    QUARN_METHOD(SetResizeCallback);
    QUARN_METHOD(ClearResizeCallback);
    QUARN_METHOD(SetOrientationCallback);
    QUARN_METHOD(ClearOrientationCallback);
    QUARN_METHOD(AttachSingleTouch);
    QUARN_METHOD(DetachSingleTouch);
    QUARN_METHOD(AttachMultiTouch);
    QUARN_METHOD(DetachMultiTouch);
}

// Only the two matrices needed for drawing are made here; the inverse and screen matrices wait for
// CreateSpecialMatrices.
SceneNode::SceneNode() : localMatrix(quarn::New<Matrix2D>()), concatenatedMatrix(quarn::New<Matrix2D>()) {}

// ---- Virtual operations ----

void SceneNode::HandleAddedToStage()
{
    onStage = true;
    // The hook list does not exist until the first AddHook.
    if (!hooks)
        return;
    for (std::int32_t i = 0; i < hooks->Count(); ++i)
        (*hooks)[i]->Activate();
}

void SceneNode::HandleRemovedFromStage()
{
    onStage = false;
    if (!hooks)
        return;
    for (std::int32_t i = 0; i < hooks->Count(); ++i)
        (*hooks)[i]->Deactivate();
}

// Brings the node's derived values up to date for drawing. The container must have been updated
// first, since its concatenated matrix and alpha are read here; SceneContainer::Redraw keeps that
// order. The node needs a stage when depths are renumbered or the special matrices exist.
void SceneNode::UpdateDepthMatrixAlpha(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    // The stage's counter rises with each node visited, so a node drawn later gets a larger depth.
    if (updateDepth)
        depth = stage->nextDepth++;
    if (matrixDirty || forceDirty)
    {
        matrixDirty = false;
        ComputeLocalMatrix();
        if (container)
            concatenatedMatrix->Concat(localMatrix, container->get_ConcatenatedMatrix());
        else
            concatenatedMatrix->Copy(localMatrix);
        HandleMatrixUpdated();
    }
    // Refreshed even when the node itself is not dirty, because they also depend on the stage's
    // screen matrix, which matrixDirty does not cover.
    if (hasGlobalMatrices)
        ComputeSpecialMatrices(stage->get_ScreenConcatenatedMatrix());
    if (alphaDirty || forceDirty || forceAlpha)
    {
        alphaDirty = false;
        // 65025 is 255 * 255, which brings the product of three 0 to 255 factors back to that
        // range. Alpha 128 in a container at 128, visible, gives 128 * 128 * 255 / 65025 = 64.
        // Dividing once at the end rounds down only once, and a hidden node gets 0.
        if (container)
            concatenatedAlpha = alpha * container->concatenatedAlpha * visibleAlpha / 65025;
        else
            concatenatedAlpha = alpha * visibleAlpha / 255;
    }
}

void SceneNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    // Cleared before the update, so an Invalidate made during it marks the node again for the next
    // redraw.
    redrawPending = false;
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
}

bool SceneNode::get_RedrawPending()
{
    return redrawPending;
}

void SceneNode::Invalidate(bool propagate)
{
    if (!propagate)
        return;
    redrawPending = true;
    // Ancestors must be pending too, since a container that is not pending is skipped with its
    // subtree. The climb stops at the first pending one and relies on everything above it being
    // marked already.
    for (SceneNode* node = container.Get(); node != nullptr && !node->redrawPending; node = node->container.Get())
        node->redrawPending = true;
}

void SceneNode::PlaceInLayer() {}

// Moves the node's membership to the new container; linking it into the list and joining the stage
// are left to the caller.
void SceneNode::HandleAddedToContainer(Ref<SceneContainer> newContainer)
{
    if (container == newContainer)
        return;
    // The qualified call runs the base removal even if the old container overrides RemoveChild. It
    // sets the container field to null, so the new container can be stored only afterwards.
    if (container)
        container->SceneContainer::RemoveChild(this);
    container = newContainer;
    // Matrix and alpha both build on the container's, so both are recomputed. Invalidate comes
    // last because it climbs through the new container.
    matrixDirty = true;
    alphaDirty = true;
    Invalidate(true);
}

// Clears the field only. The neighbours' links are mended by the container, so taking a node out
// goes through RemoveChild or RemoveAllChildren.
void SceneNode::HandleRemovedFromContainer()
{
    container = nullptr;
}

// Nodes drawn later have larger depths, so the priority follows the drawing order of the last
// renumbering.
std::int32_t SceneNode::get_TouchPriority()
{
    return depth;
}

Ref<Matrix2D> SceneNode::get_Matrix()
{
    return localMatrix;
}

// Returns the stored matrix without recomputing it: after a setter it stays out of date until the
// next redraw or UpdateMatrix.
Ref<Matrix2D> SceneNode::get_ConcatenatedMatrix()
{
    return concatenatedMatrix;
}

// Called after the concatenated matrix was recomputed. During a redraw this is before the special
// matrices are refreshed, in UpdateMatrix after it.
void SceneNode::HandleMatrixUpdated() {}

// The first request for this or either screen matrix creates all three; later redraws then keep
// them current.
Ref<Matrix2D> SceneNode::get_InverseConcatenatedMatrix()
{
    if (!hasGlobalMatrices)
        CreateSpecialMatrices();
    return inverseMatrix;
}

Ref<Matrix2D> SceneNode::get_ScreenConcatenatedMatrix()
{
    if (!hasGlobalMatrices)
        CreateSpecialMatrices();
    return globalMatrix;
}

Ref<Matrix2D> SceneNode::get_ScreenInverseConcatenatedMatrix()
{
    if (!hasGlobalMatrices)
        CreateSpecialMatrices();
    return globalInverseMatrix;
}

// ---- Properties ----
// Each setter stores a changed value, marks what must be recomputed and asks
// for a redraw; an equal value changes nothing.

void SceneNode::StoreTransformValue(float& field, float value)
{
    if (field == value)
        return;
    field = value;
    matrixDirty = true;
    Invalidate(true);
}

void SceneNode::set_X(float value)
{
    StoreTransformValue(x, value);
}

void SceneNode::set_Y(float value)
{
    StoreTransformValue(y, value);
}

void SceneNode::set_ScaleX(float value)
{
    StoreTransformValue(scaleX, value);
}

void SceneNode::set_ScaleY(float value)
{
    StoreTransformValue(scaleY, value);
}

void SceneNode::set_Scale(float value)
{
    set_ScaleX(value);
    set_ScaleY(value);
}

void SceneNode::set_Rotation(float degrees)
{
    StoreTransformValue(rotation, degrees);
}

// Both parts are stored directly, so a change of the two costs one Invalidate.
void SceneNode::set_Pivot(Vector2 value)
{
    if (Vector2(pivotX, pivotY) == value)
        return;
    pivotX = value.x;
    pivotY = value.y;
    matrixDirty = true;
    Invalidate(true);
}

void SceneNode::SetPosition(float newX, float newY)
{
    set_X(newX);
    set_Y(newY);
}

void SceneNode::SetPositionVector(Vector2 position)
{
    SetPosition(position.x, position.y);
}

void SceneNode::set_Alpha(std::int32_t value)
{
    // Clamped before the comparison, so setting 300 on a node at 255 changes nothing. The range
    // also keeps the alpha product within 32 bits: 255 * 255 * 255 is 16581375.
    value = std::clamp(value, 0, 255);
    if (alpha == value)
        return;
    alpha = value;
    alphaDirty = true;
    Invalidate(true);
}

void SceneNode::set_IsVisible(bool value)
{
    if (isVisible == value)
        return;
    isVisible = value;
    // Visibility acts as an alpha factor, so the node's own alpha survives hiding and showing. A
    // hidden node keeps its place in the list, its stage and its active hooks, and its children
    // fade with it through the concatenated alpha.
    visibleAlpha = value ? 255 : 0;
    alphaDirty = true;
    Invalidate(true);
}

Ref<SceneContainer> SceneNode::get_Container()
{
    return container;
}

Ref<Stage> SceneNode::get_Stage()
{
    return stage;
}

// Stores the reference only: it neither activates hooks nor passes the stage on to children.
void SceneNode::set_Stage(Ref<Stage> value)
{
    stage = value;
}

// One hidden ancestor is enough for false. Alpha and stage membership are not considered, so a
// node at alpha 0 still counts as visible.
bool SceneNode::get_IsVisibleInHierarchy()
{
    for (SceneNode* node = this; node != nullptr; node = node->container.Get())
    {
        if (!node->isVisible)
            return false;
    }
    return true;
}

// Multiplies the horizontal scales only, so it describes nodes scaled evenly on both axes. A node
// at 2 in a container at 0.5 gives 1. The fields are read directly, so no matrix has to be
// current.
float SceneNode::get_ConcatenatedScale()
{
    float scale = scaleX;
    for (SceneNode* node = container.Get(); node != nullptr; node = node->container.Get())
        scale *= node->scaleX;
    return scale;
}

// ---- Tree operations ----

void SceneNode::RemoveFromContainer()
{
    // A virtual call, so an overriding container takes part; without a container nothing happens.
    if (container)
        container->RemoveChild(this);
}

void SceneNode::MoveToFront()
{
    // Adding a node to the container it is already in moves it to the top. AddChild is virtual, so
    // an InverseScaleContainer also gives the node its child scale again, which MoveToBack does
    // not do.
    if (container)
        container->AddChild(this);
}

void SceneNode::MoveToBack()
{
    if (container)
        container->AddChildAtBack(this);
}

// ---- Matrices and conversions ----

void SceneNode::ComputeLocalMatrix()
{
    localMatrix->SetScaleRotateTranslate(x, y, scaleX, scaleY, rotation * kRedrawRadiansPerDegree);
}

// The inverse leads from stage coordinates to the node's own, the global matrix from the node's
// own to global ones. The concatenated matrix must be current, and the global matrix must be built
// before its inverse. Without a stage matrix, global and stage coordinates are the same.
void SceneNode::ComputeSpecialMatrices(const Ref<Matrix2D>& stageMatrix)
{
    inverseMatrix->Invert(concatenatedMatrix);
    if (stageMatrix)
        globalMatrix->Concat(concatenatedMatrix, stageMatrix);
    else
        globalMatrix->Copy(concatenatedMatrix);
    globalInverseMatrix->Invert(globalMatrix);
}

// Recomputes the matrices ahead of the redraw so that conversions see values set since the last
// one. The dirty flag stays set on purpose of the redraw: SceneContainer::Redraw reads it to learn
// that the container moved and to pass that on to its children.
void SceneNode::UpdateMatrix()
{
    if (!matrixDirty)
        return;
    ComputeLocalMatrix();
    if (container)
    {
        // A container that is itself dirty refreshes its matrix before it is read on the next
        // line.
        container->UpdateMatrix();
        concatenatedMatrix->Concat(localMatrix, container->get_ConcatenatedMatrix());
    }
    else
    {
        concatenatedMatrix->Copy(localMatrix);
    }
    if (hasGlobalMatrices)
        ComputeSpecialMatrices(onStage ? stage->get_ScreenConcatenatedMatrix() : nullptr);
    HandleMatrixUpdated();
}

void SceneNode::CreateSpecialMatrices()
{
    // From here on each redraw update and each UpdateMatrix of a dirty node recomputes the three
    // matrices as well, a cost borne only by nodes that were asked for one.
    hasGlobalMatrices = true;
    inverseMatrix = quarn::New<Matrix2D>();
    globalMatrix = quarn::New<Matrix2D>();
    globalInverseMatrix = quarn::New<Matrix2D>();
    if (onStage)
        ComputeSpecialMatrices(stage->get_ScreenConcatenatedMatrix());
}

Vector2 SceneNode::LocalToStage(Vector2 point)
{
    UpdateMatrix();
    return concatenatedMatrix->TransformPoint(point.x, point.y);
}

Vector2 SceneNode::StageToLocal(Vector2 point)
{
    // Must come before the getter, which may create the inverse from the concatenated matrix at
    // that moment.
    UpdateMatrix();
    return get_InverseConcatenatedMatrix()->TransformPoint(point.x, point.y);
}

Vector2 SceneNode::LocalToGlobal(Vector2 point)
{
    UpdateMatrix();
    return get_ScreenConcatenatedMatrix()->TransformPoint(point.x, point.y);
}

Vector2 SceneNode::GlobalToLocal(Vector2 point)
{
    UpdateMatrix();
    return get_ScreenInverseConcatenatedMatrix()->TransformPoint(point.x, point.y);
}

Vector2 SceneNode::OtherToLocal(Ref<SceneNode> other, Vector2 point)
{
    // Global coordinates serve as the common space, so the two nodes may sit in different
    // containers.
    return GlobalToLocal(other->LocalToGlobal(point));
}

Vector2 SceneNode::LocalToOther(Ref<SceneNode> other, Vector2 point)
{
    return other->GlobalToLocal(LocalToGlobal(point));
}

// Converts global points to pixels and adds the screen origin, which is stored as a fraction of
// the screen size. With origin 0.5, width 1000 and 0.5 points per pixel, global x 100 becomes 500
// + 100 / 0.5 = 700.
Vector2 SceneNode::LocalToScreen(Vector2 point)
{
    Vector2 global = LocalToGlobal(point);
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    float pointsPerPixel = SceneFramework::pointsPerPixel;
    return Vector2(screen.originX * screen.pixelWidth + global.x / pointsPerPixel,
                   screen.originY * screen.pixelHeight + global.y / pointsPerPixel);
}

Vector2 SceneNode::ScreenToLocal(Vector2 pixels)
{
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    float pointsPerPixel = SceneFramework::pointsPerPixel;
    // The exact reverse of LocalToScreen: pixel 700 in its example gives (700 - 500) * 0.5 = 100.
    return GlobalToLocal(Vector2((pixels.x - screen.originX * screen.pixelWidth) * pointsPerPixel,
                                 (pixels.y - screen.originY * screen.pixelHeight) * pointsPerPixel));
}

Vector2 SceneNode::GetLocalMousePosition()
{
    return ScreenToLocal(OmbraEngine::Input::get_mousePosition());
}

Vector2 SceneNode::GetLocalTouchPosition(Ref<SceneTouch> touch)
{
    // Touch positions are taken as global coordinates, so the pixel conversion used for the mouse
    // is left out.
    return GlobalToLocal(touch->position);
}

// ---- Transform operations ----

void SceneNode::RotateAroundPointRelative(float px, float py, float deltaDegrees)
{
    Matrix2D::Scratch m(Matrix2D::Scratch::A);
    Vector2 before = m->SetScaleRotateTranslate(0.0f, 0.0f, scaleX, scaleY, rotation * kAroundPointRadiansPerDegree)
                         ->TransformPoint(-px, -py);
    // Written directly rather than through set_Rotation, so the turn and the shift share the
    // single Invalidate at the end.
    rotation += deltaDegrees;
    Vector2 after = m->SetScaleRotateTranslate(0.0f, 0.0f, scaleX, scaleY, rotation * kAroundPointRadiansPerDegree)
                        ->TransformPoint(-px, -py);
    x += after.x - before.x;
    y += after.y - before.y;
    matrixDirty = true;
    Invalidate(true);
}

void SceneNode::RotateAroundPointAbsolute(float px, float py, float degrees)
{
    RotateAroundPointRelative(px, py, degrees - rotation);
}

// Scales the node by the factors and moves it back by as much as the point would have drifted. For
// px 10, scale 1, factor 2 and no rotation the drift is (2 - 1) * 10 = 10, so x drops by 10 and
// the point stays at 20 - 10 = 10.
void SceneNode::ScaleAroundPointRelative(float px, float py, float factorX, float factorY)
{
    Matrix2D::Scratch m(Matrix2D::Scratch::A);
    Vector2 shift =
        m->SetScaleRotateTranslate(0.0f, 0.0f, factorX - 1.0f, factorY - 1.0f, rotation * kAroundPointRadiansPerDegree)
            ->TransformPoint(px * scaleX, py * scaleY);
    x -= shift.x;
    y -= shift.y;
    // Changed only after the shift was computed, which needs the old scales.
    scaleX *= factorX;
    scaleY *= factorY;
    matrixDirty = true;
    Invalidate(true);
}

void SceneNode::ScaleAroundPointAbsolute(float px, float py, float scale)
{
    // Turns the target into factors: going from scale 2 to 3 passes 1.5. Neither current scale may
    // be 0.
    ScaleAroundPointRelative(px, py, scale / scaleX, scale / scaleY);
}

// ---- Stage hooks ----

void SceneNode::AddHook(Ref<StageHook> hook)
{
    if (!hook)
        quarn::Throw<quarn::NullReferenceException>();
    if (!hooks)
        hooks = quarn::New<quarn::List<Ref<StageHook>>>();
    hooks->Add(hook);
    // A hook added off stage is activated later by HandleAddedToStage.
    if (onStage)
        hook->Activate();
}

void SceneNode::RemoveHook(Ref<StageHook> hook)
{
    if (!hooks)
        return;
    std::int32_t index = hooks->IndexOf(hook);
    if (index < 0)
        return;
    // Deactivated only on stage, to match the activation; off stage the hook is already inactive.
    // A hook that is not in the list is left untouched.
    if (onStage)
        hook->Deactivate();
    hooks->RemoveAt(index);
}

void SceneNode::RemoveHooksOfType(Ref<quarn::SystemType> type)
{
    if (!hooks)
        return;
    quarn::Class* klass = type->GetRuntimeClass();
    // Runs backwards because RemoveAt shifts the later entries down: going forwards, the hook
    // after a removed one would be skipped.
    for (std::int32_t i = hooks->Count() - 1; i >= 0; --i)
    {
        Ref<StageHook> hook = (*hooks)[i];
        // Compares the exact class, so a hook of a derived class stays.
        if (hook->GetClass() != klass)
            continue;
        if (onStage)
            hook->Deactivate();
        hooks->RemoveAt(i);
    }
}

template <class Hook, class... Args>
void SceneNode::ReplaceHook(Args... args)
{
    // The old hook is deactivated and removed before the new one is activated, so the two never
    // run side by side. The callback and touch methods below therefore replace an earlier
    // registration of the same kind instead of adding to it.
    RemoveHooksOfType<Hook>();
    AddHook(quarn::New<Hook>(args...));
}

void SceneNode::SetUpdateCallback(Ref<Callback> callback)
{
    ReplaceHook<UpdateHook>(callback);
}

void SceneNode::ClearUpdateCallback()
{
    RemoveHooksOfType<UpdateHook>();
}

void SceneNode::SetLateUpdateCallback(Ref<Callback> callback)
{
    ReplaceHook<LateUpdateHook>(callback);
}

void SceneNode::ClearLateUpdateCallback()
{
    RemoveHooksOfType<LateUpdateHook>();
}

void SceneNode::SetFixedUpdateCallback(Ref<Callback> callback)
{
    ReplaceHook<FixedUpdateHook>(callback);
}

void SceneNode::ClearFixedUpdateCallback()
{
    RemoveHooksOfType<FixedUpdateHook>();
}

void SceneNode::SetResizeCallback(Ref<ResizeCallback> callback)
{
    ReplaceHook<ResizeHook>(callback);
}

void SceneNode::ClearResizeCallback()
{
    RemoveHooksOfType<ResizeHook>();
}

void SceneNode::SetOrientationCallback(Ref<Callback> callback)
{
    ReplaceHook<OrientationHook>(callback);
}

void SceneNode::ClearOrientationCallback()
{
    RemoveHooksOfType<OrientationHook>();
}

void SceneNode::AttachSingleTouch()
{
    // The hook is handed the node itself, and attaching again puts a fresh hook in place of the
    // old one.
    ReplaceHook<SingleTouchHook>(Ref<SceneNode>(this));
}

void SceneNode::DetachSingleTouch()
{
    RemoveHooksOfType<SingleTouchHook>();
}

void SceneNode::AttachMultiTouch()
{
    ReplaceHook<MultiTouchHook>(Ref<SceneNode>(this));
}

void SceneNode::DetachMultiTouch()
{
    RemoveHooksOfType<MultiTouchHook>();
}

}  // namespace Game

QUARN_DEFINE(Game::SceneNode);
