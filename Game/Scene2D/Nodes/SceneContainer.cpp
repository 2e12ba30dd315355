/*
 * Keeps the child list and passes stage changes, invalidation and redraws down the tree. An add
 * first settles the node's old membership, then links it at one end, then lets it join the stage;
 * a removal tells the node first and mends the list last. The node's container, stage and link
 * fields are shared with SceneNode, whose handlers change the container field while the code here
 * changes the links.
 */
#include "Game/Scene2D/Nodes/SceneContainer.h"

#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Nodes/NodeWalk.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

// ---- The child list ----

void SceneContainer::Unlink(SceneNode* node)
{
    // The neighbours are joined to each other, and an end that was this node moves inwards. For an
    // only child both neighbours are null, so both ends become null.
    SceneNode* below = node->below.Get();
    SceneNode* above = node->above.Get();
    if (below != nullptr)
        below->above = above;
    if (above != nullptr)
        above->below = below;
    if (bottomChild == node)
        bottomChild = above;
    if (topChild == node)
        topChild = below;
}

void SceneContainer::LinkAtTop(const Ref<SceneNode>& node)
{
    if (topChild)
    {
        // Both of the node's links are written in either branch, which overwrites what Unlink left
        // in them.
        topChild->above = node;
        node->below = topChild;
    }
    else
    {
        node->below = nullptr;
        bottomChild = node;
    }
    topChild = node;
    node->above = nullptr;
}

void SceneContainer::LinkAtBottom(const Ref<SceneNode>& node)
{
    if (bottomChild)
    {
        bottomChild->below = node;
        node->above = bottomChild;
    }
    else
    {
        node->above = nullptr;
        topChild = node;
    }
    bottomChild = node;
    node->below = nullptr;
}

void SceneContainer::JoinStage(const Ref<SceneNode>& node)
{
    // A node moved within its container already has this stage, so its hooks are not activated a
    // second time.
    if (!onStage || node->stage == stage)
        return;
    // The stage is set before the handler runs, because a container's handler copies its own stage
    // to its children.
    node->stage = stage;
    node->HandleAddedToStage();
}

void SceneContainer::AddChild(Ref<SceneNode> node)
{
    SceneNode& child = *node;
    if (child.container == this)
    {
        if (topChild == node)
            return;
        if (bottomChild == node)
            DebugLog::Assert(!child.below, "SceneContainer: the bottom child has a node below it");
        Unlink(&child);
    }
    else
    {
        // This must precede the linking: it takes the node out of its old container, and that
        // RemoveChild clears both links. It also clears the node's stage if the old container was
        // on one, so JoinStage announces the node again.
        child.HandleAddedToContainer(this);
    }
    LinkAtTop(node);
    JoinStage(node);
}

void SceneContainer::AddChildAtBack(Ref<SceneNode> node)
{
    SceneNode& child = *node;
    if (child.container == this)
    {
        if (bottomChild == node)
            return;
        if (topChild == node)
            DebugLog::Assert(!child.above, "SceneContainer: the top child has a node above it");
        Unlink(&child);
    }
    else
    {
        child.HandleAddedToContainer(this);
    }
    LinkAtBottom(node);
    JoinStage(node);
}

void SceneContainer::RemoveChild(Ref<SceneNode> node)
{
    if (node->container != this)
        return;
    // The container field is null from here on, so a RemoveFromContainer made while the node
    // leaves the stage does nothing.
    node->HandleRemovedFromContainer();
    if (onStage)
    {
        node->HandleRemovedFromStage();
        node->stage = nullptr;
    }
    Unlink(node.Get());
    node->below = nullptr;
    node->above = nullptr;
}

void SceneContainer::RemoveAllChildren()
{
    Ref<SceneNode> child = bottomChild;
    while (child)
    {
        // Read before the links are cleared below, or the walk would end after the first child.
        Ref<SceneNode> next = child->above;
        child->HandleRemovedFromContainer();
        if (onStage)
        {
            child->HandleRemovedFromStage();
            child->stage = nullptr;
        }
        child->below = nullptr;
        child->above = nullptr;
        child = next;
    }
    bottomChild = nullptr;
    topChild = nullptr;
}

std::int32_t SceneContainer::get_ChildCount()
{
    std::int32_t count = 0;
    for (SceneNode* child = bottomChild.Get(); child != nullptr; child = child->above.Get())
        ++count;
    return count;
}

Ref<SceneNode> SceneContainer::GetChildAt(std::int32_t index)
{
    // Without this test a negative index would skip the loop and return the bottom child.
    if (index < 0)
        return nullptr;
    SceneNode* child = bottomChild.Get();
    for (; child != nullptr && index > 0; --index)
        child = child->above.Get();
    return child;
}

// ---- What the container forwards to its children ----
// Each walk reads the next child before visiting the current one, so a child
// that leaves during its own visit does not end the walk.

void SceneContainer::PlaceInLayer()
{
    PlaceChildren(*this);
}

void SceneContainer::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    redrawPending = false;
    // Both are read before UpdateDepthMatrixAlpha clears the dirty flags. The children's own flags
    // do not show that their container moved or faded, so these values have to tell them.
    bool moved = matrixDirty || forceDirty;
    bool faded = alphaDirty || forceAlpha;
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    // Every Redraw but a sprite's begins by returning when its node is not
    // pending; the walk tests first and skips the untouched siblings.
    RedrawChildren(*this, true, moved, updateDepth, faded);
}

void SceneContainer::Invalidate(bool propagate)
{
    if (!propagate)
        return;
    // The container is marked before its children, so each child's climb towards the root stops
    // here at once.
    SceneNode::Invalidate(true);
    for (Ref<SceneNode> child = bottomChild; child;)
    {
        Ref<SceneNode> next = child->above;
        child->Invalidate(true);
        child = next;
    }
}

void SceneContainer::HandleAddedToStage()
{
    if (onStage)
        return;
    SceneNode::HandleAddedToStage();
    for (Ref<SceneNode> child = bottomChild; child;)
    {
        Ref<SceneNode> next = child->above;
        child->stage = stage;
        child->HandleAddedToStage();
        child = next;
    }
}

void SceneContainer::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    SceneNode::HandleRemovedFromStage();
    for (Ref<SceneNode> child = bottomChild; child;)
    {
        Ref<SceneNode> next = child->above;
        // The child's stage is cleared only after its handler, so it is still set while its hooks
        // are deactivated.
        child->HandleRemovedFromStage();
        child->stage = nullptr;
        child = next;
    }
}

// ---- InverseScaleContainer ----

void InverseScaleContainer::SetCompensatedScale(float s)
{
    // A zoom of 4 gives 0.25, and 4 * 0.25 shows the child at size 1. The test for 0 avoids an
    // infinite scale.
    float scale = OmbraEngine::Mathf::Approximately(s, 0.0f) ? 0.0f : 1.0f / s;
    if (scale == childScale)
        return;
    childScale = scale;
    for (Ref<SceneNode> child = bottomChild; child; child = child->above)
        child->set_Scale(scale);
}

void InverseScaleContainer::AddChild(Ref<SceneNode> node)
{
    // Set even when the node is already the top child and the base call then returns without doing
    // anything.
    node->set_Scale(childScale);
    SceneContainer::AddChild(node);
}

}  // namespace Game

QUARN_DEFINE(Game::SceneContainer);
QUARN_DEFINE(Game::InverseScaleContainer);
