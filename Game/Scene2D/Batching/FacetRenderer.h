#pragma once
// FacetRenderer: the batching of one stage. The stage's drawing is divided
// into numbered RenderGroups, drawn in ascending number; each group batches
// its facet nodes into RenderLayers, one per distinct FacetKey and as many
// more as the vertex limit of a mesh requires, and orders its external
// renderables (drawables with engine objects of their own) after its layers.
//
// Contract:
// - Groups are added in ascending number; AddGroup with -1 takes the next
//   number. A number never added raises ArgumentOutOfRangeException.
// - A rebuild is incremental and runs in the stage's full redraw, in this
//   order: InvalidateDirtyLayers (layers of dirty keys give back their
//   buffers, nodes of dirty keys are asked to redraw), the placement walk
//   (each node of a dirty key calls GetLayerFor), AllocateOpenedLayers, the
//   nodes' writes, CloseOpenedLayers. Equal keys in one group share a layer,
//   with element ranges in placement order; a full layer makes the next node
//   of its key open another layer, later in queue order.
// - Layers are never destroyed during play: an invalidated layer is offered
//   back to its key in the same rebuild, else parked inactive for later
//   reuse; DestroyAllLayers (the stage's removal) destroys them all.
// - AssignRenderQueues, once per frame: each group's live layers, then its
//   externals, take consecutive queue offsets from the base.
// - Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetKey.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FacetNode;
class FacetRenderer;
class RenderGroup;
class Stage;

// A drawable with engine objects of its own, ordered among a group's layers.
class ExternalRenderable
{
public:
    // Externals of a group are kept in descending order key.
    virtual std::int32_t GetOrderKey() = 0;
    // Its material's queue becomes the framework's base + queueOffset.
    virtual void SetRenderQueue(quarn::Ref<RenderGroup> group, std::int32_t queueOffset) = 0;

    QUARN_INTERFACE("Game", ExternalRenderable)
    {
        QUARN_METHOD(GetOrderKey);
        QUARN_METHOD(SetRenderQueue);
    }

protected:
    ~ExternalRenderable() = default;
};

class RenderGroup final : public quarn::Object
{
public:
    using Layers = quarn::List<quarn::Ref<RenderLayer>>;

    std::int32_t number = 0;
    quarn::Ref<quarn::String> name;
    bool markDynamic = false;
    quarn::Ref<FacetRenderer> renderer;
    // Every layer ever made here, for destruction.
    quarn::Ref<Layers> allLayers;
    // Drawn this frame, in queue order.
    quarn::Ref<Layers> liveLayers;
    // Invalidated in the current rebuild, waiting to be reused.
    quarn::Ref<Layers> pendingLayers;
    // Opened in the current rebuild, in opening order.
    quarn::Ref<Layers> openedLayers;
    // Parked for reuse.
    quarn::Ref<Layers> inactiveLayers;
    // ExternalRenderables, in descending order key.
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> externals;
    quarn::Ref<quarn::List<FacetKey>> dirtyKeys;
    // The group's facet nodes on the stage (links live in the nodes).
    quarn::Ref<FacetNode> firstNode;
    quarn::Ref<FacetNode> lastNode;

    RenderGroup(quarn::Ref<FacetRenderer> owner, std::int32_t groupNumber, quarn::Ref<quarn::String> groupName,
                bool dynamic);

    // Appends the key unless an equal one is there.
    void AddDirtyKey(FacetKey key);
    bool IsKeyDirty(FacetKey key);
    // IsKeyDirty for the walks, which ask it node after node: the key is
    // read where it lies.
    bool HasDirtyKey(const FacetKey& key) const
    {
        const quarn::List<FacetKey>& keys = *dirtyKeys;
        for (std::int32_t i = 0, count = keys.Count(); i < count; ++i)
            if (keys[i].Equals(key))
                return true;
        return false;
    }
    // A layer of the key with room for n elements (opened when needed), the
    // n elements reserved in it from firstElement on.
    quarn::Ref<RenderLayer> GetLayerFor(FacetKey key, std::int32_t n, std::int32_t& firstElement);
    // GetLayerFor with the key read where it lies; the layer stays listed
    // in allLayers, so the plain pointer stays valid.
    RenderLayer* PlaceElements(const FacetKey& key, std::int32_t n, std::int32_t& firstElement)
    {
        if (RenderLayer* layer = FindOpenedLayer(key, n))
        {
            firstElement = layer->Reserve(n);
            return layer;
        }
        return OpenLayerFor(key, n, firstElement);
    }
    // The first opened layer of the key with room for n elements, in opening
    // order; null when none has.
    RenderLayer* FindOpenedLayer(const FacetKey& key, std::int32_t n)
    {
        Layers& opened = *openedLayers;
        for (std::int32_t i = 0, count = opened.Count(); i < count; ++i)
        {
            RenderLayer& layer = *opened[i];
            if (layer.key.Equals(key) && layer.HasRoom(n))
                return &layer;
        }
        return nullptr;
    }
    // PlaceElements when no opened layer has room: a layer opened for the key.
    RenderLayer* OpenLayerFor(const FacetKey& key, std::int32_t n, std::int32_t& firstElement);
    quarn::Ref<RenderLayer> OpenLayer(FacetKey key);
    void AddNode(quarn::Ref<FacetNode> node);
    void RemoveNode(quarn::Ref<FacetNode> node);
    // The object must be an ExternalRenderable (InvalidCastException otherwise).
    void AddExternal(quarn::Ref<quarn::Object> drawable);
    // Removes the first entry that is this object.
    void RemoveExternal(quarn::Ref<quarn::Object> drawable);

    void InvalidateDirtyLayers();
    void AllocateOpenedLayers();
    void CloseOpenedLayers();
    // Returns the offsets used: live layers plus externals.
    std::int32_t AssignRenderQueues(std::int32_t base);
    void DestroyAllLayers();

    QUARN_CLASS("Game", RenderGroup, quarn::Object);
};

class FacetRenderer final : public quarn::Object
{
public:
    std::int32_t nextGroupNumber = 0;
    // Group number to position in groups; -1 for numbers never added.
    quarn::Ref<quarn::List<std::int32_t>> groupIndexByNumber;
    quarn::Ref<quarn::List<quarn::Ref<RenderGroup>>> groups;
    quarn::Ref<Stage> stage;
    // The last group looked up (groups never move once added).
    std::int32_t lastGroupNumber = -1;
    quarn::Ref<RenderGroup> lastGroup;

    explicit FacetRenderer(quarn::Ref<Stage> owner);

    // number -1 takes the next number; returns the number given. A number
    // not above the last group's is reported (the group is still added).
    std::int32_t AddGroup(quarn::Ref<quarn::String> groupName, bool markDynamic, std::int32_t number);
    quarn::Ref<RenderGroup> GetGroup(std::int32_t number);
    // GetGroup for the walks, which ask for the same group node after node:
    // the cached group without a call, the same errors otherwise.
    RenderGroup& FindGroup(std::int32_t number)
    {
        if (number == lastGroupNumber && lastGroup)
            return *lastGroup.Get();
        return *GetGroup(number);
    }
    void MarkKeyDirty(std::int32_t number, FacetKey key);
    bool IsKeyDirty(std::int32_t number, FacetKey key);
    quarn::Ref<RenderLayer> GetLayerFor(std::int32_t number, FacetKey key, std::int32_t n, std::int32_t& firstElement);
    void AddNode(std::int32_t number, quarn::Ref<FacetNode> node);
    void RemoveNode(std::int32_t number, quarn::Ref<FacetNode> node);
    void AddExternal(std::int32_t number, quarn::Ref<quarn::Object> drawable);
    void RemoveExternal(std::int32_t number, quarn::Ref<quarn::Object> drawable);

    void InvalidateDirtyLayers();
    void AllocateOpenedLayers();
    void CloseOpenedLayers();
    void AssignRenderQueues(std::int32_t base);
    void DestroyAllLayers();

    QUARN_CLASS("Game", FacetRenderer, quarn::Object);
};

}  // namespace Game
