#pragma once
// SceneNode: the base of everything the game draws in 2-D (containers,
// stages, drawables). A node has a position, scale, rotation (degrees,
// clockwise on screen), alpha (0..255) and visibility relative to its
// container, caches its transforms as Matrix2D objects, and belongs to at most
// one container and at most one stage.
//
// Contract:
// - Main thread only.
// - Setters compare first and do nothing for an equal value; otherwise they
//   store it, set a dirty flag and call Invalidate(true), which marks the node
//   and its containers redraw-pending up to the first container already
//   marked. Nothing is recomputed before the next redraw, which the framework
//   runs on every stage once per frame: it walks only the marked paths,
//   recomputes matrices and alphas and, when asked, renumbers depths (the draw
//   order: stage number × 10000 plus the position in the visit order).
// - Spaces: local (the node's own); stage space (concatenatedMatrix: the
//   stage's own transform is not in it; drawables compute their vertices
//   there); global (the scene's units, y up, origin at the screen's origin
//   anchor; the three extra matrices, made on first request); screen (engine
//   pixels, origin bottom left).
// - The coordinate conversions bring this node's own matrices up to date
//   first (UpdateMatrix), so they see changes made since the last redraw.
// - Stage hooks connect one callback of the node to a framework signal (or
//   the node to the touch manager) exactly while the node is on a stage.
//   The Set/Clear and Attach/Detach pairs keep at most one hook of each kind.
// - A null node, container, stage or matrix where one is required raises
//   NullReferenceException (renumbering a node without a stage is one such
//   case). A scale of 0 makes the inverse matrices non-finite, without error.
//
// File index: fields; the sixteen virtual operations in slot order;
// properties; tree operations; conversions; transform operations; hooks.

#include <cstdint>

#include "Game/Scene2D/Geometry/Matrix2D.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class SceneContainer;
class SceneTouch;
class Stage;
class StageHook;

// Radians per degree of a node's rotation, negated (the rotation turns
// clockwise on screen). The redraw and the rotate- and scale-around-point
// operations use two constants one unit in the last place apart; both are
// kept exactly, so that matrices come out bit for bit as the game expects.
inline constexpr float kRedrawRadiansPerDegree = -0.01745329f;
inline constexpr float kAroundPointRadiansPerDegree = -0.017453292f;

class SceneNode : public quarn::Object
{
public:
    using Callback = quarn::Delegate<void()>;
    using ResizeCallback = quarn::Delegate<void(bool)>;

    // ---- Fields, in the order the runtime lays them out ----
    quarn::Ref<SceneNode> below;  // the sibling drawn just before this one
    quarn::Ref<SceneNode> above;  // the sibling drawn just after this one
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;  // degrees
    float pivotX = 0.0f;    // stored by every node, used by the stage's transform
    float pivotY = 0.0f;
    bool matrixDirty = false;
    bool redrawPending = false;  // this node or one below it needs Redraw
    quarn::Ref<SceneContainer> container;
    quarn::Ref<Matrix2D> localMatrix;
    quarn::Ref<Matrix2D> concatenatedMatrix;   // local to stage space
    quarn::Ref<Matrix2D> inverseMatrix;        // made on first request
    quarn::Ref<Matrix2D> globalMatrix;         // local to global; made on first request
    quarn::Ref<Matrix2D> globalInverseMatrix;  // made on first request
    bool hasGlobalMatrices = false;
    std::int32_t alpha = 255;
    std::int32_t concatenatedAlpha = 255;
    bool alphaDirty = false;
    bool onStage = false;
    std::int32_t depth = 0;
    quarn::Ref<Stage> stage;
    bool isVisible = true;
    std::int32_t visibleAlpha = 255;
    quarn::Ref<quarn::List<quarn::Ref<StageHook>>> hooks;  // made with the first hook

    SceneNode();

    // ---- Virtual operations, in slot order ----
    // Joins the stage (set by the container first): on-stage flag, then
    // every hook activated in list order.
    virtual void HandleAddedToStage();
    // Leaves it: flag cleared, every hook deactivated in list order.
    virtual void HandleRemovedFromStage();
    // 1. updateDepth: depth = the stage's next depth, which counts on.
    // 2. matrixDirty or forceDirty: local and concatenated matrices
    //    recomputed (flag cleared), then HandleMatrixUpdated.
    // 3. With the extra matrices: all three recomputed from the stage's.
    // 4. alphaDirty, forceDirty or forceAlpha: concatenatedAlpha =
    //    alpha × container's concatenatedAlpha × visibleAlpha / 65025 (or
    //    alpha × visibleAlpha / 255 without a container), truncated.
    virtual void UpdateDepthMatrixAlpha(bool forceDirty, bool updateDepth, bool forceAlpha);
    // Nothing unless redraw-pending; else clears the flag and updates.
    virtual void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha);
    virtual bool get_RedrawPending();
    // propagate: this node and its containers marked redraw-pending, up to
    // the first container already marked.
    virtual void Invalidate(bool propagate);
    // The placement walk of a stage's full redraw; empty here.
    virtual void PlaceInLayer();
    // Called by the container before it links the node: takes the node out
    // of another container first, then stores the container and marks the
    // node dirty. Nothing when it is already this container.
    virtual void HandleAddedToContainer(quarn::Ref<SceneContainer> newContainer);
    virtual void HandleRemovedFromContainer();
    // The order key of touch targets: the depth.
    virtual std::int32_t get_TouchPriority();
    virtual quarn::Ref<Matrix2D> get_Matrix();
    virtual quarn::Ref<Matrix2D> get_ConcatenatedMatrix();
    // Called after every recomputation of the matrices; empty here.
    virtual void HandleMatrixUpdated();
    // The extra matrices: made (as identities, filled when on a stage) on
    // the first request; the getters never refresh a dirty matrix.
    virtual quarn::Ref<Matrix2D> get_InverseConcatenatedMatrix();
    virtual quarn::Ref<Matrix2D> get_ScreenConcatenatedMatrix();
    virtual quarn::Ref<Matrix2D> get_ScreenInverseConcatenatedMatrix();

    // ---- Properties ----
    float get_X() { return x; }
    void set_X(float value);
    float get_Y() { return y; }
    void set_Y(float value);
    float get_ScaleX() { return scaleX; }
    void set_ScaleX(float value);
    float get_ScaleY() { return scaleY; }
    void set_ScaleY(float value);
    float get_Scale() { return scaleX; }
    // scaleX, then scaleY, each compared on its own.
    void set_Scale(float value);
    float get_Rotation() { return rotation; }
    void set_Rotation(float degrees);
    OmbraEngine::Vector2 get_Pivot() { return OmbraEngine::Vector2(pivotX, pivotY); }
    // Unchanged means the engine's vector equality (approximate).
    void set_Pivot(OmbraEngine::Vector2 value);
    OmbraEngine::Vector2 GetPosition() { return OmbraEngine::Vector2(x, y); }
    // x, then y, each compared on its own.
    void SetPosition(float newX, float newY);
    void SetPositionVector(OmbraEngine::Vector2 position);
    std::int32_t get_Alpha() { return alpha; }
    // Clamped to 0..255.
    void set_Alpha(std::int32_t value);
    std::int32_t get_ConcatenatedAlpha() { return concatenatedAlpha; }
    bool get_IsVisible() { return isVisible; }
    void set_IsVisible(bool value);
    bool get_IsMatrixDirty() { return matrixDirty; }
    quarn::Ref<SceneContainer> get_Container();
    quarn::Ref<Stage> get_Stage();
    // Only stores the stage (containers call it).
    void set_Stage(quarn::Ref<Stage> value);
    std::int32_t get_Depth() { return depth; }
    // The node and every container above it visible.
    bool get_IsVisibleInHierarchy();
    // The product of scaleX up the container chain.
    float get_ConcatenatedScale();

    // ---- Tree operations (the container does the work; nothing without one) ----
    void RemoveFromContainer();
    void MoveToFront();
    void MoveToBack();

    // ---- Matrices and conversions ----
    // Between redraws: when matrixDirty, recomputes the local, concatenated
    // (bringing the containers up to date first) and extra matrices, then
    // HandleMatrixUpdated; matrixDirty stays set, so the next redraw still
    // treats the node as moved. Off stage the global matrix becomes a copy of
    // the concatenated one.
    void UpdateMatrix();
    void CreateSpecialMatrices();
    OmbraEngine::Vector2 LocalToStage(OmbraEngine::Vector2 point);
    OmbraEngine::Vector2 StageToLocal(OmbraEngine::Vector2 point);
    OmbraEngine::Vector2 LocalToGlobal(OmbraEngine::Vector2 point);
    OmbraEngine::Vector2 GlobalToLocal(OmbraEngine::Vector2 point);
    OmbraEngine::Vector2 OtherToLocal(quarn::Ref<SceneNode> other, OmbraEngine::Vector2 point);
    OmbraEngine::Vector2 LocalToOther(quarn::Ref<SceneNode> other, OmbraEngine::Vector2 point);
    // Screen pixels through the screen manager's origin anchor and size and
    // the framework's points per pixel.
    OmbraEngine::Vector2 LocalToScreen(OmbraEngine::Vector2 point);
    OmbraEngine::Vector2 ScreenToLocal(OmbraEngine::Vector2 pixels);
    OmbraEngine::Vector2 GetLocalMousePosition();
    OmbraEngine::Vector2 GetLocalTouchPosition(quarn::Ref<SceneTouch> touch);

    // ---- Transform operations (they borrow Matrix2D's ScratchA) ----
    // Keeps the local point (px, py) where it is in the container while
    // rotating by deltaDegrees.
    void RotateAroundPointRelative(float px, float py, float deltaDegrees);
    void RotateAroundPointAbsolute(float px, float py, float degrees);
    // Keeps the local point where it is while multiplying the scales.
    void ScaleAroundPointRelative(float px, float py, float factorX, float factorY);
    void ScaleAroundPointAbsolute(float px, float py, float scale);

    // ---- Stage hooks ----
    // Appends the hook (activated at once when on a stage).
    void AddHook(quarn::Ref<StageHook> hook);
    // Takes the hook out of the list (deactivated first when on a stage);
    // nothing for a hook the node does not have.
    void RemoveHook(quarn::Ref<StageHook> hook);
    // Every hook of exactly that class, last to first.
    void RemoveHooksOfType(quarn::Ref<quarn::SystemType> type);
    template <class Hook>
    void RemoveHooksOfType()
    {
        RemoveHooksOfType(quarn::TypeOf<Hook>());
    }
    void SetUpdateCallback(quarn::Ref<Callback> callback);
    void ClearUpdateCallback();
    void SetLateUpdateCallback(quarn::Ref<Callback> callback);
    void ClearLateUpdateCallback();
    void SetFixedUpdateCallback(quarn::Ref<Callback> callback);
    void ClearFixedUpdateCallback();
    // The callback's argument is true when the resize came from an
    // orientation change.
    void SetResizeCallback(quarn::Ref<ResizeCallback> callback);
    void ClearResizeCallback();
    void SetOrientationCallback(quarn::Ref<Callback> callback);
    void ClearOrientationCallback();
    // The node must be a SingleTouchTarget (a MultiTouchTarget), else
    // FrameworkException, with the old hook of that kind already removed.
    void AttachSingleTouch();
    void DetachSingleTouch();
    void AttachMultiTouch();
    void DetachMultiTouch();

    QUARN_CLASS("Game", SceneNode, quarn::Object);

private:
    // A changed position, scale or rotation value: stored, matrix dirty,
    // redraw requested; an equal one changes nothing.
    void StoreTransformValue(float& field, float value);
    void ComputeLocalMatrix();
    // The three extra matrices from the concatenated one and the given
    // stage matrix (null: global = concatenated).
    void ComputeSpecialMatrices(const quarn::Ref<Matrix2D>& stageMatrix);
    template <class Hook, class... Args>
    void ReplaceHook(Args... args);
};

}  // namespace Game
