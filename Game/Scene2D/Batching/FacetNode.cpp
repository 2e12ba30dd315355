/*
 * Keeps batched nodes in step with the stage's renderer. Whatever changes a node's group or key
 * marks the affected keys dirty, and the next placement walk gives only nodes of dirty keys a new
 * layer and element range. Joining, leaving and changing group also move the node between the
 * renderer's group lists. FacetElementNode adds the atlas region to draw and lets it decide the
 * key's atlas.
 */
#include "Game/Scene2D/Batching/FacetNode.h"

#include "Game/Foundation/ColourAlpha.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeWalk.h"
#include "Game/Scene2D/Nodes/Stage.h"

namespace Game
{

using quarn::Ref;

void FacetNode::QuarnDescribe(quarn::ClassBuilder<FacetNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(previousInGroup);
    QUARN_FIELD(nextInGroup);
    QUARN_FIELD(group);
    QUARN_FIELD(key);
    QUARN_FIELD(firstElement);
    QUARN_FIELD(elementCount);
    QUARN_FIELD(layer);
    QUARN_FIELD(facetInitialised);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(get_FirstElement, MethodFlags::Virtual);
    QUARN_METHOD(HandleElementChanged, MethodFlags::Virtual);
    QUARN_METHOD(UpdateLocalGeometry, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
    QUARN_METHOD(PlaceInLayer, MethodFlags::Virtual);
    QUARN_METHOD(IsKeyDirty);
    QUARN_METHOD(MarkKeyDirty);
    QUARN_METHOD(SetRenderGroup);
    QUARN_METHOD(get_RenderGroup);
    QUARN_METHOD(get_Key);
    QUARN_METHOD(get_Layer);
}

// Only stores values: it dirties no key and moves the node between no lists, so it belongs before
// the node joins a stage.
void FacetNode::Init(std::int32_t renderGroup, FacetKey facetKey, std::int32_t elements)
{
    group = renderGroup;
    key = facetKey;
    elementCount = elements;
    facetInitialised = true;
}

void FacetNode::HandleAddedToStage()
{
    // Without this guard a repeated call would link the node into its group's list twice.
    if (onStage)
        return;
    SceneNode::HandleAddedToStage();
    stage->MarkKeyDirty(group, key);
    stage->renderer->AddNode(group, this);
}

void FacetNode::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    SceneNode::HandleRemovedFromStage();
    stage->MarkKeyDirty(group, key);
    stage->renderer->RemoveNode(group, this);
}

void FacetNode::PlaceInLayer()
{
    // A cache for this one call; PlaceFacetInWalk takes it as a parameter so that a walk over many
    // nodes can share its lookups.
    WalkCache cache;
    PlaceFacetInWalk(*this, cache);
}

void PlaceFacetInWalk(FacetNode& node, WalkCache& cache)
{
    if (!node.facetInitialised)
        return;
    // Only nodes of dirty keys re-place: the layers of other keys keep
    // their meshes and their nodes their ranges.
    RenderGroup& group = cache.GroupOf(node.stage.Get(), node.group);
    if (!cache.GroupHasDirtyKey(group, node.key))
        return;
    // Receives the start of the node's range by one of two ways: Reserve returns it from an open
    // layer with room, or OpenLayerFor writes it when a layer has to be opened.
    std::int32_t first = -1;
    RenderLayer* layer = cache.FindOpenedLayer(group, node.key, node.elementCount);
    if (layer != nullptr)
    {
        first = layer->Reserve(node.elementCount);
    }
    else
    {
        // Opening a layer reaches the layer factory and the engine.
        layer = group.OpenLayerFor(node.key, node.elementCount, first);
        // What was cached before the call may no longer hold, so the next lookup starts afresh.
        cache.Forget();
    }
    node.layer = layer;
    node.firstElement = first;
}

// Needs a stage with a renderer, whereas MarkKeyDirty does nothing without them.
bool FacetNode::IsKeyDirty()
{
    return stage->renderer->FindGroup(group).HasDirtyKey(key);
}

void FacetNode::MarkKeyDirty()
{
    if (stage && stage->renderer)
        stage->MarkKeyDirty(group, key);
}

void FacetNode::SetRenderGroup(std::int32_t renderGroup)
{
    if (renderGroup == group)
        return;
    if (!onStage)
    {
        group = renderGroup;
        return;
    }
    // The old group is dirtied and left while the field still names it, then the new one is
    // entered. Going from 2 to 5 dirties the key in both, so 2 closes the gap and 5 makes room.
    stage->MarkKeyDirty(group, key);
    stage->renderer->RemoveNode(group, this);
    group = renderGroup;
    stage->MarkKeyDirty(group, key);
    stage->renderer->AddNode(group, this);
}

void FacetNode::StoreTint(OmbraEngine::Color32& tint, OmbraEngine::Color32 value)
{
    // An unchanged tint returns early and so causes no redraw.
    if (value == tint)
        return;
    tint = value;
    alphaDirty = true;
    Invalidate(true);
}

OmbraEngine::Color32 FacetNode::WithConcatenatedAlpha(OmbraEngine::Color32 tint) const
{
    return MultiplyColourAlpha(tint, concatenatedAlpha);
}

void FacetElementNode::QuarnDescribe(quarn::ClassBuilder<FacetElementNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(element);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(get_Element);
    QUARN_METHOD(SetElement);
    QUARN_METHOD(SetElementByName);
}

void FacetElementNode::Init(std::int32_t renderGroup, FacetKey facetKey, std::int32_t elements)
{
    FacetNode::Init(renderGroup, facetKey, elements);
    // Runs last so that an override sees the key and element count in place. Init sets no element,
    // so an override may find it null.
    HandleElementChanged();
}

// The null check precedes any change, so a refused call leaves the old element. Within one atlas
// the key stays the same and only HandleElementChanged runs.
void FacetElementNode::SetElement(Ref<AtlasRegion> newElement)
{
    if (!newElement)
        quarn::Throw<quarn::NullReferenceException>();
    if (newElement == element)
        return;
    element = newElement;
    if (newElement->atlas != key.atlas)
    {
        // Marked before the atlas changes, because the key still names the layers the node is
        // leaving; the second call marks those it joins.
        if (onStage)
            stage->MarkKeyDirty(group, key);
        key.atlas = newElement->atlas;
        if (onStage)
            stage->MarkKeyDirty(group, key);
    }
    HandleElementChanged();
}

void FacetElementNode::SetElementByName(Ref<quarn::String> regionName)
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    if (!atlases)
        quarn::Throw<quarn::NullReferenceException>();
    SetElement(atlases->FindRegion(regionName));
}

}  // namespace Game

QUARN_DEFINE(Game::FacetNode);
QUARN_DEFINE(Game::FacetElementNode);
