#pragma once
// The stage's walks over its nodes (the render groups' invalidation, the
// placement walk, the redraw walk) with what consecutive visits share.
//
// A full redraw of a large stage visits thousands of drawables, and each
// visit would look up its stage's renderer, its render group, whether its key
// is dirty and its layer's arrays again, through one checked reference after
// another, although the answers are the same from node to node. The walks
// keep these answers in a WalkCache and visit the built-in drawables of a
// known class (the class itself, never a subclass) without the virtual call,
// through the same operations the virtual slots run (one body each, shared
// by both entries).
//
// Contract:
// - A walk does exactly what the plain walk does: the same visits in the
//   same order with the same effects and errors. The cache keeps only
//   answers that the known visits cannot change (dirty keys, groups, a
//   layer's buffers); every other visit, and any step that reaches code
//   outside the scene graph (opening a layer), forgets them first.
// - The cache holds plain pointers to managed objects on the stack of the
//   walk, which the collector scans; it never outlives the walk.
// - Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetKey.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Nodes/Stage.h"

namespace Game
{

class FacetNode;
class MeshNode;
class SceneContainer;
class SceneNode;
class SpriteNode;

// The classes whose walk operations the walks run directly.
struct KnownNodeClasses
{
    quarn::Class* facetNode;
    quarn::Class* facetElementNode;
    quarn::Class* spriteNode;
    quarn::Class* meshNode;

    static const KnownNodeClasses& Get();

    // FacetNode::PlaceInLayer is the node's placement (MeshNode's is its own).
    bool PlacesAsFacet(const quarn::Class* klass) const
    {
        return klass == spriteNode || klass == facetNode || klass == facetElementNode;
    }
    // get_RedrawPending and Invalidate are SceneNode's.
    bool InvalidatesAsNode(const quarn::Class* klass) const { return PlacesAsFacet(klass) || klass == meshNode; }
};

class WalkCache
{
public:
    // A layer's arrays, each checked once when the layer is bound.
    struct LayerArrays
    {
        quarn::Array<OmbraEngine::Vector3>* vertices = nullptr;
        quarn::Array<OmbraEngine::Vector2>* uvs = nullptr;
        quarn::Array<OmbraEngine::Color32>* colours = nullptr;
    };

    // Everything known is dropped: the next visit may change it.
    void Forget()
    {
        stage_ = nullptr;
        answeredGroup_ = nullptr;
        placedLayer_ = nullptr;
        layer_ = nullptr;
    }

    // FacetNode::IsKeyDirty: the stage's renderer, the group (through the
    // renderer's own one-group lookup, so its state follows as it would)
    // and the group's dirty keys, asked again only when they differ.
    bool IsKeyDirty(Stage* stage, std::int32_t groupNumber, const FacetKey& key)
    {
        return GroupHasDirtyKey(GroupOf(stage, groupNumber), key);
    }

    // FacetRenderer::FindGroup on the node's stage.
    RenderGroup& GroupOf(Stage* stage, std::int32_t groupNumber)
    {
        if (stage != stage_ || stage == nullptr || groupNumber != groupNumber_)
        {
            // Null references raise NullReferenceException here, as the
            // plain lookup does.
            Stage& s = *quarn::Ref<Stage>(stage);
            group_ = &s.renderer->FindGroup(groupNumber);
            stage_ = stage;
            groupNumber_ = groupNumber;
        }
        return *group_;
    }

    // RenderGroup::HasDirtyKey, remembered for the last group and key.
    bool GroupHasDirtyKey(RenderGroup& group, const FacetKey& key)
    {
        if (&group != answeredGroup_ || !key.Equals(answeredKey_))
        {
            answer_ = group.HasDirtyKey(key);
            answeredGroup_ = &group;
            answeredKey_ = key;
            placedLayer_ = nullptr;
        }
        return answer_;
    }

    // RenderGroup::FindOpenedLayer for the group and key GroupHasDirtyKey
    // was last asked about. The layer found last for them is the answer
    // again while it has room and n is not smaller than then: every layer
    // before it in opening order lacked room for that n and has not changed
    // (only the layer found reserves, and opening a layer forgets).
    RenderLayer* FindOpenedLayer(RenderGroup& group, const FacetKey& key, std::int32_t n)
    {
        if (placedLayer_ == nullptr || n < placedElements_ || !placedLayer_->HasRoom(n))
        {
            placedLayer_ = group.FindOpenedLayer(key, n);
            placedElements_ = n;
        }
        return placedLayer_;
    }

    // The layer's buffers' arrays: the layer must hold buffers (checked by
    // the caller); a null array raises NullReferenceException.
    const LayerArrays& ArraysOf(RenderLayer& layer)
    {
        if (&layer != layer_)
        {
            LayerBuffers& set = *layer.buffers;
            arrays_.vertices = &*set.vertices;
            arrays_.uvs = &*set.uvs;
            arrays_.colours = &*set.colours;
            layer_ = &layer;
        }
        return arrays_;
    }

private:
    Stage* stage_ = nullptr;
    std::int32_t groupNumber_ = 0;
    RenderGroup* group_ = nullptr;
    RenderGroup* answeredGroup_ = nullptr;
    FacetKey answeredKey_;
    bool answer_ = false;
    RenderLayer* placedLayer_ = nullptr;
    std::int32_t placedElements_ = 0;
    RenderLayer* layer_ = nullptr;
    LayerArrays arrays_;
};

// SceneNode::UpdateDepthMatrixAlpha for a node whose class does not
// override it: the depth here, the rest (matrices, alpha) only when one of
// its conditions holds.
void UpdateNodeDepthMatrixAlpha(SceneNode& node, bool forceDirty, bool updateDepth, bool forceAlpha);

// The walk's entries into the drawables' operations (the bodies of their
// virtual slots, with the cache).
void RedrawSpriteInWalk(SpriteNode& sprite, WalkCache& cache, bool forceDirty, bool updateDepth, bool forceAlpha);
void PlaceFacetInWalk(FacetNode& node, WalkCache& cache);
void PlaceMeshInWalk(MeshNode& node, WalkCache& cache);

// The walks. The redraw walk over a container's children: each child's
// Redraw, bottom to top, skipping children not redraw-pending when asked
// (containers skip them; the stage visits every child).
void RedrawChildren(SceneContainer& container, bool skipNotPending, bool forceDirty, bool updateDepth, bool forceAlpha);
// The placement walk over a container's children, bottom to top.
void PlaceChildren(SceneContainer& container);
// The render group's walk over its node list: each node of a dirty key not
// yet redraw-pending is invalidated.
void InvalidateGroupNodes(RenderGroup& group);

}  // namespace Game
