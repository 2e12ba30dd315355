/*
 * Keeps two views of the transform tree in step: the father and children links held by the
 * objects, and the flat entry blocks that hold the local values. EnsureHierarchy builds a block
 * from the links on first use, and from then on reads and writes of local values go to the entry.
 * SetParent changes the links first, lets MoveEntriesForReparent carry the entries after them, and
 * only then announces and sends messages. Fatherless transforms are also kept in a scene's root
 * list, reached through an installed provider that may be absent. Both change dispatches must
 * exist before changes can be queued or announced; without them those steps do nothing.
 */
#include "Runtime/ObjectModel/Transform/Transform.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/SceneRoots.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"

// Index: helpers, construction and slots, the tree, re-parenting, removal,
// the hierarchy, scene roots, local values.

OMBRA_BIND_OBJECT_CLASS(Transform, &Transform::InitializeClass, nullptr, &Transform::CleanupClass);

namespace
{
// Empty until a provider is installed, so each use in the functions below tests for null and then
// leaves the root lists alone.
InstalledSlot<SceneRootsProvider> s_SceneRoots;

void QueueIfPending(TransformHierarchy& hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(hierarchy);
}

void AnnounceDescendants(TransformHierarchy& hierarchy, int index, uint32_t kinds)
{
    if (TransformHierarchyChangeDispatch* structural = GetTransformHierarchyChangeDispatch())
        structural->DispatchSelfAndDescendants(hierarchy, index, kinds);
}

void AnnounceAncestors(TransformHierarchy& hierarchy, int index, uint32_t kinds)
{
    if (TransformHierarchyChangeDispatch* structural = GetTransformHierarchyChangeDispatch())
        structural->DispatchSelfAndAncestors(hierarchy, index, kinds);
}

// Used by RebuildHierarchy to seed entries that had no block before; 0 without a dispatch, which
// leaves such entries with no interested systems.
uint32_t OwnSystemMask()
{
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch != nullptr ? dispatch->GetOwnSystemMask() : 0;
}

// The bit of "OnTransformChanged" in a game object's supported-messages mask,
// or 0 while the message has no usable id.
uint32_t TransformChangedMessageBit()
{
    // The id doubles as a bit position: id 5 gives 0x20. An id of 32 or more has no place in a
    // 32-bit mask, and shifting by it would be undefined.
    const int id = kOnTransformChanged.messageId;
    if (id < 0 || id >= 32 || !kOnTransformChanged.HasOption(kMessageScriptMask))
        return 0;
    return 1u << id;
}

bool HandlesTransformChanged(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleObjectMessage(kOnTransformChanged);
}

// Null counts as not activating, so moving to or from the top level passes this test.
bool IsInActivationPass(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}

bool IsBeingDestroyed(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsDestroying();
}

// Sends to the game objects of `root` and its descendants, pre-order.
void SendToSubtree(Transform& root, const ObjectMessage& message)
{
    // The receivers are collected before the first send, so a handler that re-parents something
    // does not change who gets the message.
    dynamic_array<Transform*> subtree(kMemTempAlloc);
    CollectTransformSubtree(root, subtree);
    for (Transform* transform : subtree)
    {
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            gameObject->SendObjectMessage(message);
    }
}

// Stops at a listed transform even when it already has a father. SetParent leaves the root list
// last, so a former root is in that state for a while, and its scene must still be found.
Transform* TopOfRootChain(Transform* transform)
{
    while (!transform->IsInRootList() && transform->GetParent() != nullptr)
        transform = transform->GetParent();
    return transform;
}

// World values captured before a move. The scale is a full matrix because rotated, unevenly scaled
// ancestors can produce a skew that three numbers cannot hold.
struct WorldPose
{
    Vector3f position;
    Quaternionf rotation;
    Matrix3x3f scale;
};
}  // namespace

void SetSceneRootsProvider(SceneRootsProvider* provider)
{
    s_SceneRoots.Set(provider);
}

SceneRootsProvider* GetSceneRootsProvider()
{
    return s_SceneRoots.Get();
}

void CollectTransformSubtree(Transform& root, dynamic_array<Transform*>& out)
{
    // An explicit stack. Results are appended to `out`, which is not cleared first.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(&root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        out.push_back(transform);
        // Pushed last to first so that the first child is popped next. With A holding B and C, and
        // B holding D, the output is A, B, D, C.
        for (int k = transform->GetChildrenCount() - 1; k >= 0; --k)
            pending.push_back(&transform->GetChild(k));
    }
}

// --- construction and slots -----------------------------------------------------------

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Ombra::Component(label, mode), m_Children(label), m_RootListNode(this)
{
}

Transform::~Transform() = default;

// Entry 0 owns the block, so only the root frees it; a transform at another index just drops its
// link. The root list is left by fatherless transforms only, as the others are not kept in one.
void Transform::CleanupBeforeDestroy()
{
    if (m_Father == nullptr)
        LeaveSceneRootList();
    if (m_HierarchyIndex == 0 && m_Hierarchy != nullptr)
        DestroyTransformHierarchy(m_Hierarchy);
    SetHierarchyLink(nullptr, -1);
    Super::CleanupBeforeDestroy();
}

void Transform::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    EnsureHierarchy();
    // A transform that already had an entry would otherwise keep its old values, since
    // EnsureHierarchy does nothing then. After a fresh build this stores the same numbers again.
    if (awakeMode == kAwakeAddedToInactiveGameObject && m_Hierarchy != nullptr)
    {
        TransformHierarchy& hierarchy = *m_Hierarchy;
        TransformTRS& entry = hierarchy.localTransforms[m_HierarchyIndex];
        entry.position = m_LocalPosition;
        entry.rotation = m_LocalRotation;
        entry.scale = m_LocalScale;
        // The type is derived from the scale and stored beside it, so whoever writes an entry's
        // scale must write this too.
        hierarchy.transformTypes[m_HierarchyIndex] = CalculateTransformType(m_LocalScale);
        MarkSubtreeChanged(hierarchy, m_HierarchyIndex,
                           hierarchy.GetInterestMaskForKinds(kTransformChangeKindsSpatial));
        SendTransformChanged(hierarchy, m_HierarchyIndex, kTransformChangedFromLoad);
        QueueIfPending(hierarchy);
    }
    SceneRootsProvider* roots = s_SceneRoots.Get();
    // Persistent transforms stay out of scene lists, and one already listed must not be added a
    // second time.
    if (IsInRootList() || m_Father != nullptr || IsPersistent() || roots == nullptr)
        return;
    OmbraScene* scene = roots->GetLoadingScene();
    if (scene == nullptr)
        scene = roots->GetActiveScene();
    if (scene != nullptr)
        JoinSceneRootList(*scene);
}

// Touches the stored copies only. While an entry exists the getters keep returning the entry's
// values until AwakeFromLoad moves the copies in.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

uint32_t Transform::GetSupportedMessages()
{
    const uint32_t bit = TransformChangedMessageBit();
    return bit != 0 && HandlesTransformChanged(*this) ? bit : 0;
}

void Transform::SupportedMessagesDidChange(uint32_t mask)
{
    // Nothing is lost without a block: RebuildHierarchy asks the game object itself when it
    // creates the entry.
    if (m_Hierarchy == nullptr)
        return;
    const uint32_t bit = TransformChangedMessageBit();
    m_Hierarchy->SetReceiver(m_HierarchyIndex, bit != 0 && (mask & bit) != 0);
}

void Transform::InitializeClass()
{
    TransformChangeDispatch::Create();
    TransformHierarchyChangeDispatch::Create();
}

// Destroys in the reverse order of creation.
void Transform::CleanupClass()
{
    TransformHierarchyChangeDispatch::Destroy();
    TransformChangeDispatch::Destroy();
}

// --- the tree ---------------------------------------------------------------------------

Transform& Transform::GetRoot()
{
    Transform* transform = this;
    while (transform->m_Father != nullptr)
        transform = transform->m_Father;
    return *transform;
}

bool Transform::IsChildOrSameTransform(const Transform& ancestor) const
{
    for (const Transform* transform = this; transform != nullptr; transform = transform->m_Father)
    {
        if (transform == &ancestor)
            return true;
    }
    return false;
}

// Removes the first match only and does nothing when the child is missing. The child's m_Father is
// left as it is; DetachForDestroy still reads it afterwards.
void Transform::RemoveFromChildren(Transform& child)
{
    for (size_t k = 0; k < m_Children.size(); ++k)
    {
        if (m_Children[k] == &child)
        {
            m_Children.erase(m_Children.begin() + k);
            return;
        }
    }
}

// --- re-parenting -----------------------------------------------------------------------

bool Transform::IsReparentRefused(const Transform* newParent) const
{
    // Tested before the activation check, so a refusal because of destruction is silent while one
    // during activation is reported.
    if (IsBeingDestroyed(this) || IsBeingDestroyed(newParent))
        return true;
    if (IsInActivationPass(m_Father) || IsInActivationPass(newParent))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return true;
    }
    // Covers the transform itself as well as its descendants; either would close the father chain
    // into a loop, and walks such as GetRoot would not end.
    return newParent != nullptr && newParent->IsChildOrSameTransform(*this);
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    ASSERT_MAIN_THREAD();
    // Also covers a root asked to become a root: true is returned with no message sent.
    if (newParent == m_Father)
        return true;
    // Every refusal comes before the first message and the first changed link, so a false result
    // leaves the tree's links as they were.
    if (IsReparentRefused(newParent))
        return false;

    EnsureHierarchy();
    if (newParent != nullptr)
        newParent->EnsureHierarchy();
    if (m_Hierarchy == nullptr || (newParent != nullptr && newParent->m_Hierarchy == nullptr))
        return false;

    // Sent while the old links are still in place, so handlers see the old parent.
    SendToSubtree(*this, kOnBeforeTransformParentChanged);

    WorldPose pose;
    WorldRectState rect;
    bool hasRect = false;
    if (worldPositionStays)
    {
        // World values depend on the ancestors' entries, so they must be read before the subtree
        // is moved.
        pose.position = CalculateWorldPosition(*m_Hierarchy, m_HierarchyIndex);
        pose.rotation = CalculateWorldRotation(*m_Hierarchy, m_HierarchyIndex);
        pose.scale = CalculateWorldScaleMatrix(*m_Hierarchy, m_HierarchyIndex);
        hasRect = CaptureWorldRect(rect);
    }

    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
        oldFather->RemoveFromChildren(*this);

    int insertAfter = -1;
    if (newParent != nullptr)
    {
        // A root is never in the new parent's block at this point, because a new parent below it
        // has been refused. Only a move within one block needs no additional entries.
        const bool sameHierarchy = oldFather != nullptr && oldFather->m_Hierarchy == newParent->m_Hierarchy;
        if (!sameHierarchy)
        {
            const uint32_t needed =
                m_Hierarchy->subtreeSizes[m_HierarchyIndex] + newParent->m_Hierarchy->subtreeSizes[0];
            // Entry 0's subtree size is the whole target tree. Moving 3 entries into a tree of 6
            // needs 9; with a capacity of 8 the block grows to 18, leaving room for later moves.
            if (needed > newParent->m_Hierarchy->capacity)
                GrowTransformHierarchy(*newParent, 2 * needed);
        }
        // Taken after the transform left its old father and before it joins the new one. Otherwise
        // the last descendant could lie inside the moving subtree, and the range would be linked
        // behind itself.
        insertAfter = GetLastDescendantIndex(*newParent);
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    uint32_t structuralKind = kHierarchyChangeReparentAcross;
    MoveEntriesForReparent(oldFather, newParent, insertAfter, structuralKind);

    // The move may have changed both the block and the index, and a former root's block is gone by
    // now, so both are read afresh.
    TransformHierarchy& hierarchy = *m_Hierarchy;
    MarkSubtreeChanged(hierarchy, m_HierarchyIndex, hierarchy.GetInterestMaskForKinds(kTransformChangeKindsSpatial));
    if (worldPositionStays)
    {
        // Rewrites the local values so that the world pose is the captured one. A transform at
        // world x 12, placed under an unrotated, unscaled parent at x 10, ends with local x 2.
        SetWorldPose(hierarchy, m_HierarchyIndex, pose.position, pose.rotation, pose.scale);
        if (hasRect)
            RestoreWorldRect(rect);
    }
    QueueIfPending(hierarchy);

    AnnounceDescendants(hierarchy, m_HierarchyIndex, structuralKind);
    if (oldFather != nullptr && oldFather->m_Hierarchy != nullptr)
        AnnounceAncestors(*oldFather->m_Hierarchy, oldFather->m_HierarchyIndex, kHierarchyChangeChildren);
    if (newParent != nullptr)
        AnnounceAncestors(*newParent->m_Hierarchy, newParent->m_HierarchyIndex, kHierarchyChangeChildren);

    SendTransformChanged(*m_Hierarchy, m_HierarchyIndex, kTransformChangedReparented);
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshActivation();
    // By now links, entries and pose are all final, so handlers can query the new position. The
    // moved subtree hears first, then the old father, then the new one.
    SendToSubtree(*this, kOnTransformParentChanged);
    if (oldFather != nullptr)
        oldFather->SendMessageToGameObject(kOnTransformChildrenChanged);
    if (newParent != nullptr)
        newParent->SendMessageToGameObject(kOnTransformChildrenChanged);

    // Runs after the messages, so during them a former root still reports its old list membership
    // and scene.
    UpdateSceneRootsAfterReparent(oldFather, newParent);
    return true;
}

// Step 10 of re-parenting: the subtree's entries follow the new links. On
// entry m_Father is already the new parent and the subtree is already in its
// children; the insertion point lies outside the subtree.
void Transform::MoveEntriesForReparent(Transform* oldFather, Transform* newParent, int insertAfter,
                                       uint32_t& structuralKind)
{
    TransformHierarchy& source = *m_Hierarchy;
    const int index = m_HierarchyIndex;
    // Read once up front, because the size is still needed after the source entries have been
    // freed or their block destroyed.
    const int count = int(source.subtreeSizes[index]);

    if (oldFather == nullptr)
    {
        // A root joins a parent: its whole block moves over.
        TransformHierarchy& target = *newParent->m_Hierarchy;
        int first = -1, last = -1;
        // Starts at entry 0 because a fatherless transform is the root of its block. The copies
        // are linked in and the transforms repointed before the source block is destroyed.
        CopySubtreeIntoFreeSlots(source, 0, target, first, last, 0, false);
        LinkRangeAfter(target, insertAfter, first, last);
        AddToSubtreeSizes(target, newParent->m_HierarchyIndex, count);
        UpdateEntryLinks(target, first);
        DestroyTransformHierarchy(&source);
        structuralKind = kHierarchyChangeReparentAcross;
        return;
    }

    // Found while the chain is intact; once entries are unlinked or freed the end of the subtree
    // could no longer be looked up.
    const int last = GetLastEntryOfSubtree(source, index);
    if (newParent == nullptr)
    {
        // A child becomes a root: a block of exactly its subtree.
        TransformHierarchy* target = CreateTransformHierarchy(uint32_t(count));
        CopySubtree(source, index, *target, 0, false);
        // Sizes include all descendants, so the father gives up the full count: a father of size 5
        // that loses a subtree of 2 is left with 3.
        AddToSubtreeSizes(source, oldFather->m_HierarchyIndex, -count);
        FreeEntryRange(source, index, last);
        UpdateEntryLinks(*target, 0);
        structuralKind = kHierarchyChangeReparentAcross;
        return;
    }

    TransformHierarchy& target = *newParent->m_Hierarchy;
    if (&target != &source)
    {
        int first = -1, copiedLast = -1;
        CopySubtreeIntoFreeSlots(source, index, target, first, copiedLast, 0, false);
        AddToSubtreeSizes(source, oldFather->m_HierarchyIndex, -count);
        FreeEntryRange(source, index, last);
        LinkRangeAfter(target, insertAfter, first, copiedLast);
        AddToSubtreeSizes(target, newParent->m_HierarchyIndex, count);
        UpdateEntryLinks(target, first);
        structuralKind = kHierarchyChangeReparentAcross;
        return;
    }

    // Within one block nothing is copied: the range keeps its slots and only the chain changes. It
    // must be unlinked from the old place before it is linked into the new one.
    UnlinkEntryRange(source, index, last);
    AddToSubtreeSizes(source, oldFather->m_HierarchyIndex, -count);
    LinkRangeAfter(source, insertAfter, index, last);
    AddToSubtreeSizes(source, newParent->m_HierarchyIndex, count);
    UpdateEntryLinks(source, index);
    structuralKind = kHierarchyChangeReparentWithin;
}

// Entering a parent only means leaving the list. Becoming a root means joining the scene of the
// old father's root, or the active scene when that root has none.
void Transform::UpdateSceneRootsAfterReparent(Transform* oldFather, Transform* newParent)
{
    if (oldFather == nullptr)
        LeaveSceneRootList();
    if (newParent != nullptr)
        return;
    OmbraScene* scene = oldFather != nullptr ? TopOfRootChain(oldFather)->m_Scene : nullptr;
    SceneRootsProvider* roots = s_SceneRoots.Get();
    if (scene == nullptr && roots != nullptr)
        scene = roots->GetActiveScene();
    if (scene != nullptr && !IsPersistent())
        JoinSceneRootList(*scene);
}

// --- removal before destruction ------------------------------------------------------------

void Transform::DetachForDestroy(bool isTopObject)
{
    // Announced once for the whole subtree, while its entries are still in the block.
    if (isTopObject && m_Hierarchy != nullptr)
        AnnounceDescendants(*m_Hierarchy, m_HierarchyIndex, kHierarchyChangeDestroy);
    if (m_Father != nullptr)
        m_Father->RemoveFromChildren(*this);
    // Descendants stop here because the top object frees the entire range, theirs included. A top
    // object without a father stops too: its block is freed in CleanupBeforeDestroy.
    if (!isTopObject || m_Father == nullptr || m_Hierarchy == nullptr)
        return;

    TransformHierarchy& hierarchy = *m_Hierarchy;
    const int count = int(hierarchy.subtreeSizes[m_HierarchyIndex]);
    // m_Father stays set after the removal from its children, and the size update, the
    // announcement and the message below all rely on it.
    const int fatherIndex = m_Father->m_HierarchyIndex;
    AddToSubtreeSizes(hierarchy, fatherIndex, -count);
    FreeEntryRange(hierarchy, m_HierarchyIndex, GetLastEntryOfSubtree(hierarchy, m_HierarchyIndex));
    AnnounceAncestors(hierarchy, fatherIndex, kHierarchyChangeChildren);
    m_Father->SendMessageToGameObject(kOnTransformChildrenChanged);
}

// --- the hierarchy ----------------------------------------------------------------------------

void Transform::EnsureHierarchy()
{
    if (m_Hierarchy == nullptr)
        RebuildHierarchy();
}

namespace
{
// The blocks a rebuild replaces; a tree rarely spans more than one or two.
struct OldBlocks
{
    OldBlocks() : blocks(kMemTempAlloc) {}
    dynamic_array<TransformHierarchy*> blocks;

    // Keeps each block once. Many transforms share a block, and a repeated entry would lead to
    // destroying it twice.
    void Remember(TransformHierarchy* block)
    {
        for (TransformHierarchy* known : blocks)
        {
            if (known == block)
                return;
        }
        blocks.push_back(block);
    }
};
}  // namespace

void Transform::RebuildHierarchy()
{
    Transform& root = GetRoot();
    dynamic_array<Transform*> order(kMemTempAlloc);
    // Follows the objects' links rather than any block, so a tree whose parts lie in several
    // blocks, or partly in none, ends up in a single one.
    CollectTransformSubtree(root, order);
    TransformHierarchy* fresh = CreateTransformHierarchy(uint32_t(order.size()));
    if (fresh == nullptr)
        return;
    // A fresh block's chain already runs 0 … n-1: take all of it.
    fresh->firstFree = -1;

    // Remembered now, because the loop's first step points the root at the fresh block.
    TransformHierarchy* rootBlock = root.m_Hierarchy;
    OldBlocks old;
    const uint32_t ownMask = OwnSystemMask();
    for (size_t i = 0; i < order.size(); ++i)
    {
        Transform& t = *order[i];
        const int e = int(i);
        fresh->transforms[e] = &t;
        fresh->changeFlags[e] = 0;
        fresh->subtreeSizes[e] = 1;
        // Pre-order makes this work: the father was relinked in an earlier pass, so its index
        // already refers to the fresh block.
        fresh->parentIndices[e] = e == 0 ? -1 : t.m_Father->m_HierarchyIndex;
        // An existing entry wins over the stored copies, which may be stale. Its change masks come
        // along so that changes not yet reported survive the rebuild.
        if (TransformHierarchy* block = t.m_Hierarchy)
        {
            const int from = t.m_HierarchyIndex;
            fresh->localTransforms[e] = block->localTransforms[from];
            fresh->transformTypes[e] = block->transformTypes[from];
            fresh->SetReceiver(e, block->IsReceiver(from));
            fresh->changedSystems[e] = block->changedSystems[from];
            fresh->interestedSystems[e] = block->interestedSystems[from];
            fresh->hierarchyChangeSystems[e] = block->hierarchyChangeSystems[from];
            fresh->combinedChangedSystems |= block->changedSystems[from];
            old.Remember(block);
        }
        else
        {
            TransformTRS& entry = fresh->localTransforms[e];
            entry.position = t.m_LocalPosition;
            entry.rotation = t.m_LocalRotation;
            entry.scale = t.m_LocalScale;
            fresh->transformTypes[e] = CalculateTransformType(t.m_LocalScale);
            fresh->SetReceiver(e, HandlesTransformChanged(t));
            // A new entry counts as changed for each of the dispatch's own systems, so they pick
            // it up without a later write.
            fresh->changedSystems[e] = ownMask;
            fresh->interestedSystems[e] = ownMask;
            fresh->hierarchyChangeSystems[e] = 0;
            fresh->combinedChangedSystems |= ownMask;
        }
        t.SetHierarchyLink(fresh, e);
    }
    // Parents precede their children: fold sizes from the back.
    for (size_t i = order.size(); i-- > 1;)
        fresh->subtreeSizes[fresh->parentIndices[i]] += fresh->subtreeSizes[i];

    // A replaced block goes when its root now lives in the fresh one; a block
    // whose root lies outside this tree still belongs to that root.
    for (TransformHierarchy* block : old.blocks)
    {
        const Transform* blockRoot = block->transforms[0];
        if (block == rootBlock || (blockRoot != nullptr && blockRoot->m_Hierarchy == fresh))
            DestroyTransformHierarchy(block);
    }
    QueueIfPending(*fresh);
    AnnounceDescendants(*fresh, 0, kHierarchyChangeStorage);
}

// Acts on the whole block, whichever of its transforms it is called on, since none of them may
// keep a link to a freed block.
void Transform::ReleaseHierarchy()
{
    TransformHierarchy* hierarchy = m_Hierarchy;
    if (hierarchy == nullptr)
        return;
    const int count = hierarchy->UsedEntryCount();
    int e = 0;
    // Follows the chain rather than the slot numbers, because after moves and removals the used
    // entries need not be contiguous. The count ends the walk.
    for (int k = 0; k < count; ++k, e = hierarchy->next[e])
    {
        Transform& t = *hierarchy->transforms[e];
        const TransformTRS& entry = hierarchy->localTransforms[e];
        t.SetStoredLocalTRS(entry.position, entry.rotation, entry.scale);
        t.SetHierarchyLink(nullptr, -1);
    }
    DestroyTransformHierarchy(hierarchy);
}

// --- scene roots ---------------------------------------------------------------------------------

OmbraScene* Transform::GetRootSceneOf() const
{
    const Transform* transform = this;
    while (!transform->IsInRootList() && transform->m_Father != nullptr)
        transform = transform->m_Father;
    return transform->m_Scene;
}

// Without a provider neither the list nor m_Scene changes, so the two stay in agreement.
void Transform::JoinSceneRootList(OmbraScene& scene)
{
    SceneRootsProvider* roots = s_SceneRoots.Get();
    if (roots == nullptr)
        return;
    roots->GetRootList(scene).push_back(m_RootListNode);
    m_Scene = &scene;
}

// CleanupBeforeDestroy calls this for fatherless transforms whether or not they were listed,
// persistent ones included, so removal must also work for a node outside a list.
void Transform::LeaveSceneRootList()
{
    m_RootListNode.RemoveFromList();
    m_Scene = nullptr;
}

// --- local values ------------------------------------------------------------------------------

void Transform::SetStoredLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
}

// Needed before the copies are read, as the setters below write only to the entry while there is
// one.
void Transform::RefreshStoredCopiesFromEntry()
{
    if (m_Hierarchy == nullptr)
        return;
    const TransformTRS& entry = m_Hierarchy->localTransforms[m_HierarchyIndex];
    SetStoredLocalTRS(entry.position, entry.rotation, entry.scale);
}

Vector3f Transform::GetLocalPosition() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->localTransforms[m_HierarchyIndex].position : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->localTransforms[m_HierarchyIndex].rotation : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->localTransforms[m_HierarchyIndex].scale : m_LocalScale;
}

// The three setters here share one pattern: without a block only the stored copy changes, and an
// equal value returns before anything is marked. Nothing is queued here; that is left to the
// caller.
void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    TransformHierarchy& hierarchy = *m_Hierarchy;
    TransformTRS& entry = hierarchy.localTransforms[m_HierarchyIndex];
    if (position == entry.position)
        return;
    entry.position = position;
    MarkSubtreeChanged(hierarchy, m_HierarchyIndex, hierarchy.GetInterestMaskForKinds(kTransformChangeKindPosition));
    hierarchy.changeFlags[m_HierarchyIndex] |= kTransformChangedPosition;
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    // Normalised before the comparison, so (0, 0, 0, 2) over a stored identity becomes (0, 0, 0,
    // 1) and counts as unchanged.
    const Quaternionf normalized = NormalizeStoredRotation(rotation);
    if (m_Hierarchy == nullptr)
    {
        m_LocalRotation = normalized;
        return;
    }
    TransformHierarchy& hierarchy = *m_Hierarchy;
    TransformTRS& entry = hierarchy.localTransforms[m_HierarchyIndex];
    if (normalized == entry.rotation)
        return;
    entry.rotation = normalized;
    // Position is marked along with rotation because turning a transform also moves its
    // descendants in world space.
    MarkSubtreeChanged(hierarchy, m_HierarchyIndex,
                       hierarchy.GetInterestMaskForKinds(kTransformChangeKindPosition | kTransformChangeKindRotation));
    hierarchy.changeFlags[m_HierarchyIndex] |= kTransformChangedRotation;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalScale = scale;
        return;
    }
    TransformHierarchy& hierarchy = *m_Hierarchy;
    TransformTRS& entry = hierarchy.localTransforms[m_HierarchyIndex];
    if (scale == entry.scale)
        return;
    entry.scale = scale;
    hierarchy.transformTypes[m_HierarchyIndex] = CalculateTransformType(scale);
    MarkSubtreeChanged(hierarchy, m_HierarchyIndex, hierarchy.GetInterestMaskForKinds(kTransformChangeKindsSpatial));
    hierarchy.changeFlags[m_HierarchyIndex] |= kTransformChangedScale;
}
