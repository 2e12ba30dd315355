#pragma once
// FacetNode: the base of the scene nodes whose geometry is batched into
// render layers. It adds to SceneNode its render group, its FacetKey, the
// number of elements it needs, and the layer and element range it was given
// at its last placement.
//
// Contract:
// - Joining a stage marks the node's key dirty in its group (the stage's
//   next redraw is then a full one) and appends the node to the group's
//   node list; leaving does the same and unlinks it. Adding a node that is
//   already on a stage changes nothing.
// - PlaceInLayer (the stage's placement walk), for a node whose key is
//   dirty, asks the stage's renderer for
//   a layer of the key with room for elementCount elements; a node never
//   initialised is not placed. A group number never added raises
//   ArgumentOutOfRangeException there.
// - The node keeps its last layer and first element while off stage.
// - Main thread only.

#include <cstdint>

#include "Game/Scene2D/FacetKey.h"
#include "Game/Scene2D/SceneNode.h"

namespace Game
{

class RenderLayer;

class FacetNode : public SceneNode
{
public:
    quarn::Ref<FacetNode> previousInGroup;
    quarn::Ref<FacetNode> nextInGroup;
    std::int32_t group = 0;
    FacetKey key;
    std::int32_t firstElement = -1;
    std::int32_t elementCount = 0;
    quarn::Ref<RenderLayer> layer;
    bool facetInitialised = false;

    FacetNode() = default;

    // ---- Virtual operations added after SceneNode's, in slot order ----
    virtual void Init(std::int32_t renderGroup, FacetKey facetKey, std::int32_t elements);
    virtual std::int32_t get_FirstElement() { return firstElement; }

    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;
    void PlaceInLayer() override;

    bool IsKeyDirty();
    void MarkKeyDirty();
    void SetRenderGroup(std::int32_t renderGroup);
    std::int32_t get_RenderGroup() { return group; }
    FacetKey get_Key() { return key; }
    quarn::Ref<RenderLayer> get_Layer() { return layer; }

    QUARN_CLASS("Game", FacetNode, SceneNode);
};

}  // namespace Game
