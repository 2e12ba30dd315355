/*
 * Batches a stage's drawing into numbered groups and gives each live layer and external drawable
 * its place in the draw queue. Renderer calls look a group up by number and forward to it, or loop
 * over the groups in the order they were added. During a rebuild layers move between lists: live
 * to pending when their key is dirty, pending or inactive to opened when a node needs one, opened
 * to live at the close, and pending to inactive when nothing asked for them. The dirty keys steer
 * these steps, so they are cleared last.
 */
#include "Game/Scene2D/Batching/FacetRenderer.h"

#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Batching/FacetNode.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Nodes/NodeWalk.h"
#include "Game/Scene2D/Nodes/Stage.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Linear scan with Equals, the comparison the layer lookups use as well, so a key counts as dirty
// exactly when it would match the key of a layer.
bool ContainsKey(quarn::List<FacetKey>& keys, const FacetKey& key)
{
    for (const FacetKey& candidate : keys)
        if (candidate.Equals(key))
            return true;
    return false;
}

// Takes out and returns the first layer of the key; null when none.
Ref<RenderLayer> TakeLayerOfKey(RenderGroup::Layers& layers, const FacetKey& key)
{
    for (std::int32_t i = 0; i < layers.Count(); ++i)
    {
        // Held in a Ref of its own because RemoveAt drops the list's entry. The scan runs from the
        // front, so several layers of one key are handed out in list order.
        Ref<RenderLayer> layer = layers[i];
        if (layer->key.Equals(key))
        {
            layers.RemoveAt(i);
            return layer;
        }
    }
    return nullptr;
}

// The returned reference does not own the drawable, so the caller's Ref must outlive its use. A
// wrong type ends in an exception here, not in a null result.
ExternalRenderable& AsExternal(const Ref<quarn::Object>& drawable)
{
    ExternalRenderable* external = quarn::AsInterface<ExternalRenderable>(drawable);
    if (external == nullptr)
        quarn::Throw<quarn::InvalidCastException>("The drawable is not an ExternalRenderable");
    return *external;
}

}  // namespace

// ---- RenderGroup ------------------------------------------------------------------------

void RenderGroup::QuarnDescribe(quarn::ClassBuilder<RenderGroup>& quarnBuilder)
{
    using quarn::FieldFlags;
    // The Private flags belong to this description alone; the C++ members are public in the class.
    QUARN_FIELD(number);
    QUARN_FIELD(name);
    QUARN_FIELD(markDynamic);
    QUARN_FIELD(renderer);
    QUARN_FIELD(allLayers, FieldFlags::Private);
    QUARN_FIELD(liveLayers, FieldFlags::Private);
    QUARN_FIELD(pendingLayers, FieldFlags::Private);
    QUARN_FIELD(openedLayers, FieldFlags::Private);
    QUARN_FIELD(inactiveLayers, FieldFlags::Private);
    QUARN_FIELD(externals, FieldFlags::Private);
    QUARN_FIELD(dirtyKeys, FieldFlags::Private);
    QUARN_FIELD(firstNode, FieldFlags::Private);
    QUARN_FIELD(lastNode, FieldFlags::Private);
    QUARN_METHOD(AddDirtyKey);
    QUARN_METHOD(IsKeyDirty);
    QUARN_METHOD(OpenLayer);
    QUARN_METHOD(AddNode);
    QUARN_METHOD(RemoveNode);
    QUARN_METHOD(AddExternal);
    QUARN_METHOD(RemoveExternal);
    QUARN_METHOD(InvalidateDirtyLayers);
    QUARN_METHOD(AllocateOpenedLayers);
    QUARN_METHOD(CloseOpenedLayers);
    QUARN_METHOD(AssignRenderQueues);
    QUARN_METHOD(DestroyAllLayers);
}

RenderGroup::RenderGroup(Ref<FacetRenderer> owner, std::int32_t groupNumber, Ref<quarn::String> groupName, bool dynamic)
    : number(groupNumber), name(groupName), markDynamic(dynamic), renderer(owner), allLayers(quarn::New<Layers>()),
      liveLayers(quarn::New<Layers>()), pendingLayers(quarn::New<Layers>()), openedLayers(quarn::New<Layers>()),
      inactiveLayers(quarn::New<Layers>()), externals(quarn::New<quarn::List<Ref<quarn::Object>>>()),
      dirtyKeys(quarn::New<quarn::List<FacetKey>>())
{
}

// Keys have to be marked before InvalidateDirtyLayers runs. One added later in the rebuild would
// be cleared by CloseOpenedLayers while its live layers still hold the old content.
void RenderGroup::AddDirtyKey(FacetKey key)
{
    if (!ContainsKey(*dirtyKeys, key))
        dirtyKeys->Add(key);
}

bool RenderGroup::IsKeyDirty(FacetKey key)
{
    return HasDirtyKey(key);
}

Ref<RenderLayer> RenderGroup::GetLayerFor(FacetKey key, std::int32_t n, std::int32_t& firstElement)
{
    // Another layer is opened only when no opened one of the key has room for the whole n, so the
    // elements of one request lie together in a single layer.
    return PlaceElements(key, n, firstElement);
}

RenderLayer* RenderGroup::OpenLayerFor(const FacetKey& key, std::int32_t n, std::int32_t& firstElement)
{
    // The layer may have served an earlier rebuild, so Open has to zero its counters before
    // Reserve counts the n elements.
    RenderLayer* opened = OpenLayer(key).Get();
    opened->Open();
    firstElement = opened->Reserve(n);
    return opened;
}

Ref<RenderLayer> RenderGroup::OpenLayer(FacetKey key)
{
    // A layer invalidated in this rebuild is still active; a parked one is
    // woken; only without either is a new one made.
    Ref<RenderLayer> layer = TakeLayerOfKey(*pendingLayers, key);
    if (!layer)
    {
        layer = TakeLayerOfKey(*inactiveLayers, key);
        if (layer)
            layer->Activate();
    }
    if (!layer)
    {
        // The constructor leaves a new layer switched off, hence Activate. A layer enters
        // allLayers only here, when it is made, so DestroyAllLayers meets it once.
        layer = key.facetType->CreateLayer(this, key, markDynamic);
        allLayers->Add(layer);
        layer->Activate();
    }
    // The end of the list matters: FindOpenedLayer scans from the front, and CloseOpenedLayers
    // carries the opening order over into the queue order.
    openedLayers->Add(layer);
    return layer;
}

// Appends at the tail in constant time. The node must not be linked in a group already, since its
// old links are overwritten and its former neighbours would still point at it.
void RenderGroup::AddNode(Ref<FacetNode> node)
{
    node->previousInGroup = lastNode;
    node->nextInGroup = nullptr;
    if (lastNode)
        lastNode->nextInGroup = node;
    else
        firstNode = node;
    lastNode = node;
}

// Unlinks without a search. The comparisons with firstNode and lastNode keep the ends untouched
// when the node has no neighbours and is not in this group; for the sole node of a group both ends
// become null.
void RenderGroup::RemoveNode(Ref<FacetNode> node)
{
    if (node->previousInGroup)
        node->previousInGroup->nextInGroup = node->nextInGroup;
    else if (firstNode == node)
        firstNode = node->nextInGroup;
    if (node->nextInGroup)
        node->nextInGroup->previousInGroup = node->previousInGroup;
    else if (lastNode == node)
        lastNode = node->previousInGroup;
    // With the links cleared, a second removal finds no neighbours and changes nothing, and the
    // node can be added to another group.
    node->previousInGroup = nullptr;
    node->nextInGroup = nullptr;
}

void RenderGroup::AddExternal(Ref<quarn::Object> drawable)
{
    // Read before the list is touched, so an object of the wrong type throws and leaves externals
    // as it was.
    const std::int32_t orderKey = AsExternal(drawable).GetOrderKey();
    // From the end towards the front past every smaller key: descending
    // order, and after existing entries of an equal key.
    std::int32_t at = externals->Count();
    // With keys 9, 5, 5, 2 and a new 5, at goes from 4 to 3 past the 2 and stops at the equal 5,
    // which gives 9, 5, 5, 5, 2.
    while (at > 0 && AsExternal((*externals)[at - 1]).GetOrderKey() < orderKey)
        --at;
    externals->Insert(at, drawable);
}

void RenderGroup::RemoveExternal(Ref<quarn::Object> drawable)
{
    // Compares object identity, not order keys, and leaves the list as it is when the drawable is
    // absent.
    for (std::int32_t i = 0; i < externals->Count(); ++i)
    {
        if ((*externals)[i] == drawable)
        {
            externals->RemoveAt(i);
            return;
        }
    }
}

void RenderGroup::InvalidateDirtyLayers()
{
    if (dirtyKeys->Count() == 0)
        return;
    // The index advances only past layers that stay; after RemoveAt the next layer already sits at
    // i.
    for (std::int32_t i = 0; i < liveLayers->Count();)
    {
        Ref<RenderLayer> layer = (*liveLayers)[i];
        if (!ContainsKey(*dirtyKeys, layer->key))
        {
            ++i;
            continue;
        }
        // The buffers go back to the pool now, before AllocateOpenedLayers, so the same rebuild
        // can take them again. The layer keeps its game object and stays switched on while it is
        // pending.
        layer->ReleaseBuffers();
        liveLayers->RemoveAt(i);
        pendingLayers->Add(layer);
    }
    // Runs even when no live layer matched: a key used for the first time is dirty but has no
    // layer yet, and its nodes still have to be visited.
    InvalidateGroupNodes(*this);
}

void RenderGroup::AllocateOpenedLayers()
{
    // Must follow the placement walk, because a layer's buffer size comes from the elements
    // reserved in it by then, and must precede the nodes' writes into those buffers.
    for (Ref<RenderLayer>& layer : *openedLayers)
        layer->AllocateBuffers();
}

void RenderGroup::CloseOpenedLayers()
{
    if (dirtyKeys->Count() == 0)
        return;
    // What is still pending was not reopened by any node, so it is switched off and parked for
    // OpenLayer to find by key later.
    for (Ref<RenderLayer>& layer : *pendingLayers)
    {
        layer->Deactivate();
        inactiveLayers->Add(layer);
    }
    pendingLayers->Clear();
    // Rebuilt layers go behind the untouched ones: with live layers A, B, C and only B dirty, the
    // new order is A, C, B.
    for (Ref<RenderLayer>& layer : *openedLayers)
    {
        layer->Close();
        liveLayers->Add(layer);
    }
    openedLayers->Clear();
    dirtyKeys->Clear();
}

// With base 10, three live layers and two externals, the layers get 10 to 12, the externals 13 and
// 14, and the result 5 makes the next group start at 15.
std::int32_t RenderGroup::AssignRenderQueues(std::int32_t base)
{
    const std::int32_t layers = liveLayers->Count();
    for (std::int32_t i = 0; i < layers; ++i)
        (*liveLayers)[i]->Update(base + i);
    const std::int32_t externalCount = externals->Count();
    for (std::int32_t j = 0; j < externalCount; ++j)
        AsExternal((*externals)[j]).SetRenderQueue(this, base + layers + j);
    return layers + externalCount;
}

void RenderGroup::DestroyAllLayers()
{
    // allLayers is enough for the destruction, as the other lists hold layers that are also in it.
    for (Ref<RenderLayer>& layer : *allLayers)
        layer->Destroy();
    allLayers->Clear();
    liveLayers->Clear();
    pendingLayers->Clear();
    inactiveLayers->Clear();
}

// ---- FacetRenderer ----------------------------------------------------------------------

void FacetRenderer::QuarnDescribe(quarn::ClassBuilder<FacetRenderer>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(nextGroupNumber, FieldFlags::Private);
    QUARN_FIELD(groupIndexByNumber, FieldFlags::Private);
    QUARN_FIELD(groups, FieldFlags::Private);
    QUARN_FIELD(stage);
    QUARN_FIELD(lastGroupNumber, FieldFlags::Private);
    QUARN_FIELD(lastGroup, FieldFlags::Private);
    QUARN_METHOD(AddGroup);
    QUARN_METHOD(GetGroup);
    QUARN_METHOD(MarkKeyDirty);
    QUARN_METHOD(IsKeyDirty);
    QUARN_METHOD(AddNode);
    QUARN_METHOD(RemoveNode);
    QUARN_METHOD(AddExternal);
    QUARN_METHOD(RemoveExternal);
    QUARN_METHOD(InvalidateDirtyLayers);
    QUARN_METHOD(AllocateOpenedLayers);
    QUARN_METHOD(CloseOpenedLayers);
    QUARN_METHOD(AssignRenderQueues);
    QUARN_METHOD(DestroyAllLayers);
}

FacetRenderer::FacetRenderer(Ref<Stage> owner)
    : groupIndexByNumber(quarn::New<quarn::List<std::int32_t>>()), groups(quarn::New<quarn::List<Ref<RenderGroup>>>()),
      stage(owner)
{
}

std::int32_t FacetRenderer::AddGroup(Ref<quarn::String> groupName, bool markDynamic, std::int32_t number)
{
    if (number == -1)
        number = nextGroupNumber;
    nextGroupNumber = number + 1;
    DebugLog::Assert(groups->Count() == 0 || number > (*groups)[groups->Count() - 1]->number,
                     "FacetRenderer.AddGroup: group numbers must grow");
    // The -1 request has been replaced by now, so this catches the other negative numbers before
    // one is used as an index below.
    if (number < 0)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("FacetRenderer.AddGroup: a group number is never negative");
    // The group keeps a reference to this renderer, the way by which a layer reaches its stage.
    groups->Add(quarn::New<RenderGroup>(this, number, groupName, markDynamic));
    // Gaps are filled with -1: after groups 0 and 5 the table reads 0, -1, -1, -1, -1, 1, and the
    // next automatic number is 6.
    while (groupIndexByNumber->Count() <= number)
        groupIndexByNumber->Add(-1);
    (*groupIndexByNumber)[number] = groups->Count() - 1;
    return number;
}

Ref<RenderGroup> FacetRenderer::GetGroup(std::int32_t number)
{
    // The placement walk asks for the same group node after node.
    // (lastGroup is null before the first lookup, when lastGroupNumber is
    // -1, a number never added.)
    if (number == lastGroupNumber && lastGroup)
        return lastGroup;
    // Both lookups raise ArgumentOutOfRangeException: a number past the
    // table, or one never added (-1).
    Ref<RenderGroup> group = (*groups)[(*groupIndexByNumber)[number]];
    // Reached only when both lookups succeeded, so a failed lookup leaves the earlier cached pair
    // intact.
    lastGroupNumber = number;
    lastGroup = group;
    return group;
}

void FacetRenderer::MarkKeyDirty(std::int32_t number, FacetKey key)
{
    GetGroup(number)->AddDirtyKey(key);
}

bool FacetRenderer::IsKeyDirty(std::int32_t number, FacetKey key)
{
    return GetGroup(number)->IsKeyDirty(key);
}

Ref<RenderLayer> FacetRenderer::GetLayerFor(std::int32_t number, FacetKey key, std::int32_t n,
                                            std::int32_t& firstElement)
{
    return GetGroup(number)->GetLayerFor(key, n, firstElement);
}

void FacetRenderer::AddNode(std::int32_t number, Ref<FacetNode> node)
{
    GetGroup(number)->AddNode(node);
}

void FacetRenderer::RemoveNode(std::int32_t number, Ref<FacetNode> node)
{
    GetGroup(number)->RemoveNode(node);
}

void FacetRenderer::AddExternal(std::int32_t number, Ref<quarn::Object> drawable)
{
    GetGroup(number)->AddExternal(drawable);
}

void FacetRenderer::RemoveExternal(std::int32_t number, Ref<quarn::Object> drawable)
{
    GetGroup(number)->RemoveExternal(drawable);
}

void FacetRenderer::InvalidateDirtyLayers()
{
    for (Ref<RenderGroup>& group : *groups)
        group->InvalidateDirtyLayers();
}

void FacetRenderer::AllocateOpenedLayers()
{
    for (Ref<RenderGroup>& group : *groups)
        group->AllocateOpenedLayers();
}

void FacetRenderer::CloseOpenedLayers()
{
    for (Ref<RenderGroup>& group : *groups)
        group->CloseOpenedLayers();
}

void FacetRenderer::AssignRenderQueues(std::int32_t base)
{
    std::int32_t offset = base;
    // Each group starts where the one before it ended; a group with neither layers nor externals
    // returns 0 and takes no offset.
    for (Ref<RenderGroup>& group : *groups)
        offset += group->AssignRenderQueues(offset);
}

void FacetRenderer::DestroyAllLayers()
{
    for (Ref<RenderGroup>& group : *groups)
        group->DestroyAllLayers();
}

}  // namespace Game

QUARN_DEFINE(Game::ExternalRenderable);
QUARN_DEFINE(Game::RenderGroup);
QUARN_DEFINE(Game::FacetRenderer);
