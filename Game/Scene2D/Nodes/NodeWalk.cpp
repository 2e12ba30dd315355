/*
 * Visits a container's children or a render group's nodes in a loop, comparing each node's exact
 * class with the known ones. A match runs the shared operation directly with the walk's WalkCache;
 * anything else makes the cache forget and takes the virtual call. Each walk has its own cache on
 * the stack, so no answers carry over from one walk to the next.
 */
#include "Game/Scene2D/Nodes/NodeWalk.h"

#include "Game/Scene2D/Batching/FacetNode.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"

namespace Game
{

const KnownNodeClasses& KnownNodeClasses::Get()
{
    // The initialisers must follow the field order of KnownNodeClasses: all four have the same
    // pointer type, so a swap would compile and send nodes to the wrong cast.
    static const KnownNodeClasses s_Known{FacetNode::StaticClass(), FacetElementNode::StaticClass(),
                                          SpriteNode::StaticClass(), MeshNode::StaticClass()};
    return s_Known;
}

void UpdateNodeDepthMatrixAlpha(SceneNode& node, bool forceDirty, bool updateDepth, bool forceAlpha)
{
    // Depths are handed out in visiting order: with nextDepth at 7 this node gets 7 and the next
    // one 8.
    if (updateDepth)
        node.depth = node.stage->nextDepth++;
    // The depth is already taken, so false is passed for updateDepth; true would use up a second
    // number for the same node.
    if (node.matrixDirty || forceDirty || node.hasGlobalMatrices || node.alphaDirty || forceAlpha)
        node.SceneNode::UpdateDepthMatrixAlpha(forceDirty, false, forceAlpha);
}

// ---- The walks ----
// Each walk reads the next node's link before it visits the current one, as
// the plain walks do.

void RedrawChildren(SceneContainer& container, bool skipNotPending, bool forceDirty, bool updateDepth, bool forceAlpha)
{
    const KnownNodeClasses& known = KnownNodeClasses::Get();
    WalkCache cache;
    for (SceneNode* child = container.bottomChild.Get(); child != nullptr;)
    {
        SceneNode* next = child->above.Get();
        if (skipNotPending && !child->redrawPending)
        {
            child = next;
            continue;
        }
        if (child->GetClass() == known.spriteNode)
        {
            RedrawSpriteInWalk(static_cast<SpriteNode&>(*child), cache, forceDirty, updateDepth, forceAlpha);
        }
        else
        {
            // An unknown class may run any code in its Redraw, so the answers kept so far can no
            // longer be relied on.
            cache.Forget();
            child->Redraw(forceDirty, updateDepth, forceAlpha);
        }
        child = next;
    }
}

void PlaceChildren(SceneContainer& container)
{
    const KnownNodeClasses& known = KnownNodeClasses::Get();
    WalkCache cache;
    for (SceneNode* child = container.bottomChild.Get(); child != nullptr;)
    {
        SceneNode* next = child->above.Get();
        const quarn::Class* klass = child->GetClass();
        // A mesh node is tested separately because its placement differs from the facet one.
        if (known.PlacesAsFacet(klass))
        {
            PlaceFacetInWalk(static_cast<FacetNode&>(*child), cache);
        }
        else if (klass == known.meshNode)
        {
            PlaceMeshInWalk(static_cast<MeshNode&>(*child), cache);
        }
        else
        {
            cache.Forget();
            child->PlaceInLayer();
        }
        child = next;
    }
}

void InvalidateGroupNodes(RenderGroup& group)
{
    const KnownNodeClasses& known = KnownNodeClasses::Get();
    WalkCache cache;
    for (FacetNode* node = group.firstNode.Get(); node != nullptr; node = node->nextInGroup.Get())
    {
        if (known.InvalidatesAsNode(node->GetClass()))
        {
            // The cheap flag comes first, so a node already pending costs no key lookup;
            // neighbours with equal keys share one cached answer.
            if (!node->redrawPending && cache.GroupHasDirtyKey(group, node->key))
                node->SceneNode::Invalidate(true);
        }
        else
        {
            cache.Forget();
            // Uses the virtual getter and Invalidate, since a subclass may override either.
            if (!node->get_RedrawPending() && group.HasDirtyKey(node->key))
                node->Invalidate(true);
        }
    }
}

}  // namespace Game
