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

#include "Game/Scene2D/Batching/FacetKey.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class AtlasRegion;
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
    // The element changed (FacetElementNode); nothing here.
    virtual void HandleElementChanged() {}
    // Recomputes the node-space geometry (sprites, labels); nothing here.
    virtual void UpdateLocalGeometry() {}

    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;
    void PlaceInLayer() override;

    bool IsKeyDirty();
    void MarkKeyDirty();
    void SetRenderGroup(std::int32_t renderGroup);
    std::int32_t get_RenderGroup() { return group; }
    FacetKey get_Key() { return key; }
    quarn::Ref<RenderLayer> get_Layer() { return layer; }

protected:
    // Stores a new tint: the alpha is recomputed at the next redraw.
    void StoreTint(OmbraEngine::Color32& tint, OmbraEngine::Color32 value);
    // The tint with its alpha multiplied by the concatenated alpha / 255.
    OmbraEngine::Color32 WithConcatenatedAlpha(OmbraEngine::Color32 tint) const;

public:
    QUARN_CLASS("Game", FacetNode, SceneNode);
};

// FacetElementNode: a facet node that draws one atlas region, its element.
// The key's atlas is always the element's: an element of another atlas
// moves the node to another key (both keys dirtied when on a stage).
class FacetElementNode : public FacetNode
{
public:
    quarn::Ref<AtlasRegion> element;

    FacetElementNode() = default;

    void Init(std::int32_t renderGroup, FacetKey facetKey, std::int32_t elements) override;
    quarn::Ref<AtlasRegion> get_Element() { return element; }
    // A null element raises NullReferenceException.
    void SetElement(quarn::Ref<AtlasRegion> newElement);
    // The region of that name in the framework's atlases; an unknown name
    // raises NullReferenceException.
    void SetElementByName(quarn::Ref<quarn::String> regionName);

    QUARN_CLASS("Game", FacetElementNode, FacetNode);
};

}  // namespace Game
