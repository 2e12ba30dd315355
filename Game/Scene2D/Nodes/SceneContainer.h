#pragma once
// SceneContainer: the scene node that holds other nodes, in a doubly linked
// list whose order is the drawing order: bottomChild is drawn first, topChild
// last. Each child's below and above references link the list (below towards
// bottomChild). A node is in at most one container's list, the one its
// container field names.
//
// Contract:
// - Main thread only. Add and remove are O(1); counting and indexed access
//   walk the list.
// - The container forwards stage membership (top-down: the container, then
//   its children bottom to top), invalidation (a container's Invalidate marks
//   its whole subtree) and redraws (pre-order: the container's depth, then
//   each child's subtree, bottom to top) to its children. A container whose
//   redraw-pending flag is clear is skipped with its whole subtree.
// - Moving a child within its container neither invalidates it nor tells
//   the stage: the new order shows from the stage's next full redraw.
// - A null child raises NullReferenceException; removing a node that is
//   not a child changes nothing.
//
// InverseScaleContainer: a container that gives its children the inverse of
// a scale it is handed (the map's zoom), so that they keep their size on
// screen. Nodes added with AddChild take the current child scale (0 until
// the first scale is handed over); AddChildAtBack leaves a node's scale alone
// until the child scale next changes.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneNode.h"

namespace Game
{

class SceneContainer : public SceneNode
{
public:
    quarn::Ref<SceneNode> bottomChild;
    quarn::Ref<SceneNode> topChild;

    SceneContainer() = default;

    // ---- Virtual operations added after SceneNode's, in slot order ----
    // Makes the node the top-most child; it leaves another container first,
    // and joins this container's stage when it is on one. Nothing for the
    // current top child.
    virtual void AddChild(quarn::Ref<SceneNode> node);
    // Takes the node out (it leaves the stage when this container is on
    // one); nothing when it is not a child of this container.
    virtual void RemoveChild(quarn::Ref<SceneNode> node);

    // The mirror image of AddChild: the node becomes the bottom-most child.
    void AddChildAtBack(quarn::Ref<SceneNode> node);
    void RemoveAllChildren();
    std::int32_t get_ChildCount();
    // The child index steps from the bottom; null for an index past the end
    // or a negative one.
    quarn::Ref<SceneNode> GetChildAt(std::int32_t index);

    void PlaceInLayer() override;
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void Invalidate(bool propagate) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    QUARN_CLASS("Game", SceneContainer, SceneNode)
    {
        QUARN_FIELD(bottomChild);
        QUARN_FIELD(topChild);
        QUARN_METHOD(AddChild, quarn::MethodFlags::Virtual);
        QUARN_METHOD(RemoveChild, quarn::MethodFlags::Virtual);
        QUARN_METHOD(AddChildAtBack);
        QUARN_METHOD(RemoveAllChildren);
        QUARN_METHOD(get_ChildCount);
        QUARN_METHOD(GetChildAt);
        QUARN_METHOD(PlaceInLayer, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Redraw, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Invalidate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(HandleAddedToStage, quarn::MethodFlags::Virtual);
        QUARN_METHOD(HandleRemovedFromStage, quarn::MethodFlags::Virtual);
    }

private:
    // Takes a child out of the list, mending its neighbours and the ends;
    // its own links are left for the caller.
    void Unlink(SceneNode* node);
    void LinkAtTop(const quarn::Ref<SceneNode>& node);
    void LinkAtBottom(const quarn::Ref<SceneNode>& node);
    // Step 5 of an add: the node joins this container's stage.
    void JoinStage(const quarn::Ref<SceneNode>& node);
};

class InverseScaleContainer final : public SceneContainer
{
public:
    float childScale = 0.0f;

    InverseScaleContainer() = default;

    // c = 0 when s is approximately 0, else 1 / s; nothing when c is the
    // current child scale, else every child gets scale c, bottom to top.
    void SetCompensatedScale(float s);
    // The node takes the child scale, then joins as in the base.
    void AddChild(quarn::Ref<SceneNode> node) override;

    QUARN_CLASS("Game", InverseScaleContainer, SceneContainer)
    {
        QUARN_FIELD(childScale);
        QUARN_METHOD(SetCompensatedScale);
        QUARN_METHOD(AddChild, quarn::MethodFlags::Virtual);
    }
};

}  // namespace Game
