/*
 * Stores a transform tree as one block of parallel arrays and supplies the steps from which
 * structural edits are built. Creation puts the block's entries on the free chain; copying takes
 * entries off it, and freeing puts them back at its front. Subtrees are walked along next for as
 * many steps as their subtree size says, so chain links and sizes have to agree before such a walk
 * starts. The chain functions leave sizes and parent indices alone, so an edit combines them with
 * AddToSubtreeSizes and UpdateEntryLinks. Growing chains the steps: create, copy, relink, destroy
 * the old block, then announce.
 */
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/CombinedAllocation.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageData.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/ScratchArray.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"

// Index: allocation, copies, chain operations, growth, changes.

uint32_t TransformHierarchy::GetInterestMaskForKinds(uint32_t kinds) const
{
    // Bits above the three stored kinds are ignored. For kinds 0x5 the result is
    // kindInterestMasks[0] | kindInterestMasks[2].
    uint32_t mask = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        if (kinds & (1u << kind))
            mask |= kindInterestMasks[kind];
    }
    return mask;
}

// --- allocation ---------------------------------------------------------------------

namespace
{
uint32_t ReceiverWordCount(uint32_t capacity)
{
    // Rounds up to whole 32-bit words: 32 entries need 1 word, 33 entries need (33 + 31) / 32 = 2.
    return (capacity + 31) / 32;
}

// An array whose pointer sits at byte `pointerOffset` of the header (entry 0).
template <class T>
void AddHierarchyArray(CombinedAllocation& plan, size_t pointerOffset, uint32_t count)
{
    plan.AddArray(reinterpret_cast<void*>(pointerOffset), 0, count, sizeof(T), alignof(T));
}

// The element type comes from the member's own declaration, so changing a member's type in the
// header also changes the size and alignment reserved here.
#define OMBRA_HIERARCHY_ARRAY(plan, member, count)                                  \
    AddHierarchyArray<std::remove_pointer_t<decltype(TransformHierarchy::member)>>( \
        plan, offsetof(TransformHierarchy, member), count)

void InitializeEntries(TransformHierarchy& h)
{
    const uint32_t capacity = h.capacity;
    // SetReceiver rewrites a single bit and keeps the rest of its word, so the words must start
    // out as zero.
    std::memset(h.messageReceivers, 0, ReceiverWordCount(capacity) * sizeof(uint32_t));
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h.localTransforms[i] = TransformTRS();
        h.parentIndices[i] = -1;
        h.subtreeSizes[i] = 0;
        h.transforms[i] = nullptr;
        h.changeFlags[i] = 0;
        h.transformTypes[i] = 0;
        h.changedSystems[i] = 0;
        h.interestedSystems[i] = 0;
        h.hierarchyChangeSystems[i] = 0;
        // With capacity 4, next becomes 1, 2, 3, -1 and previous becomes -1, 0, 1, 2. CopySubtree
        // depends on this ascending order.
        h.next[i] = i + 1 < capacity ? int32_t(i + 1) : -1;
        h.previous[i] = int32_t(i) - 1;
    }
}
}  // namespace

TransformHierarchy* CreateTransformHierarchy(uint32_t capacity)
{
    AssertMsg(capacity > 0, "A transform hierarchy needs room for at least its root.");
    // Entry 0 must exist, because firstFree is set to 0 below and the root lives there.
    if (capacity == 0)
        capacity = 1;

    TransformHierarchy* hierarchy = nullptr;
    CombinedAllocation plan;
    // The header has to be added first: AddHierarchyArray names entry 0 as the place where each
    // array's pointer is stored.
    plan.AddArray(&hierarchy, -1, 1, sizeof(TransformHierarchy), alignof(TransformHierarchy));
    OMBRA_HIERARCHY_ARRAY(plan, localTransforms, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, parentIndices, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, subtreeSizes, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, messageReceivers, ReceiverWordCount(capacity));
    OMBRA_HIERARCHY_ARRAY(plan, transforms, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, changeFlags, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, transformTypes, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, changedSystems, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, interestedSystems, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, hierarchyChangeSystems, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, next, capacity);
    OMBRA_HIERARCHY_ARRAY(plan, previous, capacity);
    if (plan.Allocate(kMemDefault) == nullptr)
        return nullptr;

    hierarchy->capacity = capacity;
    hierarchy->firstFree = 0;
    hierarchy->queuePosition = TransformHierarchy::kNotQueued;
    hierarchy->combinedChangedSystems = 0;
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // The masks are a snapshot taken now. Without a dispatch they are 0, so
    // GetInterestMaskForKinds returns 0 for this block.
    for (int kind = 0; kind < 3; ++kind)
        hierarchy->kindInterestMasks[kind] = dispatch != nullptr ? dispatch->GetInterestMaskForKinds(1u << kind) : 0;
    InitializeEntries(*hierarchy);
    return hierarchy;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // The test also lets kKeptByDispatch through, so a block held by a running dispatch is taken
    // out as well. This has to come before the memory is released, or the queue would keep a
    // pointer to a freed block.
    if (hierarchy->queuePosition != TransformHierarchy::kNotQueued)
    {
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->RemoveFromQueue(*hierarchy);
    }
    FreeMemory(hierarchy, kMemDefault);
}

// --- copies -------------------------------------------------------------------------

void CopyEntry(const TransformHierarchy& source, int sourceIndex, TransformHierarchy& target, int targetIndex,
               uint32_t systemBits, bool fresh)
{
    // The chain links are left alone too: the target entry keeps its own next and previous, which
    // the calling copy function arranges.
    const int i = sourceIndex;
    const int j = targetIndex;
    target.localTransforms[j] = source.localTransforms[i];
    target.transformTypes[j] = source.transformTypes[i];
    target.subtreeSizes[j] = source.subtreeSizes[i];
    target.transforms[j] = source.transforms[i];
    target.SetReceiver(j, source.IsReceiver(i));
    target.changeFlags[j] = 0;
    if (fresh)
    {
        target.changedSystems[j] = systemBits;
        target.interestedSystems[j] = systemBits;
        target.hierarchyChangeSystems[j] = 0;
        return;
    }
    // Pending bits survive the copy, and systemBits are added just for systems interested in this
    // entry. With changed 0x1, interested 0x6 and systemBits 0x3 the result is 0x1 | 0x2 = 0x3.
    const uint32_t changed = source.changedSystems[i] | (systemBits & source.interestedSystems[i]);
    target.changedSystems[j] = changed;
    target.interestedSystems[j] = source.interestedSystems[i];
    target.hierarchyChangeSystems[j] = source.hierarchyChangeSystems[i];
    target.combinedChangedSystems |= changed;
}

void CopySubtree(const TransformHierarchy& source, int index, TransformHierarchy& target, uint32_t systemBits,
                 bool fresh)
{
    const int count = int(source.subtreeSizes[index]);
    AssertMsg(target.firstFree == 0 && uint32_t(count) <= target.capacity,
              "CopySubtree needs a new, empty hierarchy with room for the subtree.");
    // Take entries 0 … n-1 of the fresh free chain.
    const int firstFree = target.next[count - 1];
    // With capacity 8 and a subtree of 3, next[2] is 3: entry 3 becomes the free head and 0, 1, 2
    // stay linked as the used chain. When the subtree fills the block, next[count - 1] is -1 and
    // so is firstFree.
    target.firstFree = firstFree;
    if (firstFree != -1)
        target.previous[firstFree] = -1;
    target.next[count - 1] = -1;

    int from = index;
    // Source entries may be scattered, but they land in 0 … n-1 in depth-first order, so a
    // transform's index can change in the copy.
    for (int j = 0; j < count; ++j, from = source.next[from])
        CopyEntry(source, from, target, j, systemBits, fresh);
}

void CopySubtreeIntoFreeSlots(const TransformHierarchy& source, int index, TransformHierarchy& target, int& first,
                              int& last, uint32_t systemBits, bool fresh)
{
    const int count = int(source.subtreeSizes[index]);
    // The free chain can be in any order after earlier frees, so the copies take whatever indices
    // it yields; only their links give the depth-first order.
    first = target.firstFree;
    last = first;
    int from = index;
    for (int k = 0; k < count; ++k)
    {
        AssertMsg(last != -1, "CopySubtreeIntoFreeSlots: the target hierarchy has too few free entries.");
        CopyEntry(source, from, target, last, systemBits, fresh);
        from = source.next[from];
        // Not advanced after the final copy, so `last` ends on the last entry taken and its next
        // is the new free head.
        if (k + 1 < count)
            last = target.next[last];
    }
    // Cut the taken entries off the free chain.
    const int newFirstFree = target.next[last];
    target.firstFree = newFirstFree;
    if (newFirstFree != -1)
        target.previous[newFirstFree] = -1;
    target.next[last] = -1;
    target.previous[first] = -1;
}

void UpdateEntryLinks(TransformHierarchy& hierarchy, int first)
{
    const int count = int(hierarchy.subtreeSizes[first]);
    int e = first;
    for (int k = 0; k < count; ++k, e = hierarchy.next[e])
    {
        Transform* transform = hierarchy.transforms[e];
        // The link is set before children are reached. Fathers come first in the chain, so
        // GetHierarchyIndex below already returns the father's index in this block. For `first`
        // itself, a father outside the subtree must have a valid link beforehand.
        transform->SetHierarchyLink(&hierarchy, e);
        const Transform* father = transform->GetParent();
        hierarchy.parentIndices[e] = (e == 0 || father == nullptr) ? -1 : father->GetHierarchyIndex();
    }
}

void WireClonedEntries(TransformHierarchy& hierarchy, Transform* const* sources, const int* indexMap, int first)
{
    // Runs until next is -1 and not by subtree size, so the cloned chain must not yet be spliced
    // in front of other entries. Its transforms must already be the clones, since CopyEntry puts
    // the source's pointers there, and its parent indices must be set.
    for (int e = first; e != -1; e = hierarchy.next[e])
    {
        Transform* clone = hierarchy.transforms[e];
        clone->SetHierarchyLink(&hierarchy, e);
        const int parent = hierarchy.parentIndices[e];
        clone->m_Father = parent != -1 ? hierarchy.transforms[parent] : nullptr;
        const Transform& source = *sources[e];
        // The slots hold no usable values until the loop below has filled them.
        clone->m_Children.resize_uninitialized(source.GetChildrenCount(), true);
        // A source child at entry 7 with indexMap[7] = 2 becomes the transform at clone entry 2,
        // which keeps the child order of the source.
        for (int k = 0; k < source.GetChildrenCount(); ++k)
            clone->m_Children[k] = hierarchy.transforms[indexMap[source.GetChild(k).GetHierarchyIndex()]];
    }
}

// --- the chains ---------------------------------------------------------------------

void LinkRangeAfter(TransformHierarchy& hierarchy, int after, int first, int last)
{
    // Read before next[after] is overwritten, or the rest of the chain would be lost. Putting 5 →
    // 6 after 1 in 0 → 1 → 2 gives 0 → 1 → 5 → 6 → 2.
    const int following = hierarchy.next[after];
    hierarchy.next[after] = first;
    hierarchy.previous[first] = after;
    hierarchy.next[last] = following;
    if (following != -1)
        hierarchy.previous[following] = last;
}

void UnlinkEntryRange(TransformHierarchy& hierarchy, int first, int last)
{
    // Links inside the range stay intact, so it can be spliced in elsewhere with LinkRangeAfter.
    // The function does not update firstFree, so it suits ranges of the used chain.
    const int before = hierarchy.previous[first];
    const int after = hierarchy.next[last];
    if (before != -1)
        hierarchy.next[before] = after;
    if (after != -1)
        hierarchy.previous[after] = before;
    hierarchy.previous[first] = -1;
    hierarchy.next[last] = -1;
}

void FreeEntryRange(TransformHierarchy& hierarchy, int first, int last)
{
    UnlinkEntryRange(hierarchy, first, last);
    for (int e = first;; e = hierarchy.next[e])
    {
        hierarchy.transforms[e] = nullptr;
        hierarchy.SetReceiver(e, false);
        // Tested after the entry is cleared so that `last` is cleared too; its next is -1 after
        // the unlinking and must not be followed.
        if (e == last)
            break;
    }
    // The unlinking left previous[first] at -1, as the head of a chain requires, so only the joint
    // with the old free head needs linking.
    hierarchy.next[last] = hierarchy.firstFree;
    if (hierarchy.firstFree != -1)
        hierarchy.previous[hierarchy.firstFree] = last;
    hierarchy.firstFree = first;
}

void AddToSubtreeSizes(TransformHierarchy& hierarchy, int index, int delta)
{
    // Climbs by parent index, so when a subtree moves, the old ancestors must be adjusted while
    // those indices still lead to them. A negative delta shrinks: size 5 with delta -2 becomes 3.
    for (int e = index; e != -1; e = hierarchy.parentIndices[e])
        hierarchy.subtreeSizes[e] = uint32_t(int(hierarchy.subtreeSizes[e]) + delta);
}

int GetLastEntryOfSubtree(const TransformHierarchy& hierarchy, int index)
{
    int e = index;
    // Takes size - 1 steps, so a leaf returns its own index.
    for (uint32_t k = 1; k < hierarchy.subtreeSizes[index]; ++k)
        e = hierarchy.next[e];
    return e;
}

int GetLastDescendantIndex(const Transform& transform)
{
    // Follows the Transform objects' child lists and not the chain. Call it before the new child
    // is added to m_Children, or the walk would descend into that child.
    const Transform* t = &transform;
    while (t->GetChildrenCount() != 0)
        t = &t->GetChild(t->GetChildrenCount() - 1);
    return t->GetHierarchyIndex();
}

// --- growth -------------------------------------------------------------------------

void GrowTransformHierarchy(Transform& transform, uint32_t capacity)
{
    TransformHierarchy* old = transform.GetHierarchy();
    if (old == nullptr || old->capacity == capacity)
        return;
    TransformHierarchy* grown = CreateTransformHierarchy(capacity);
    // When allocation fails, the old block stays in use unchanged.
    if (grown == nullptr)
        return;
    CopySubtree(*old, 0, *grown, 0, false);
    // The transforms must point at the new block before the old one is destroyed.
    UpdateEntryLinks(*grown, 0);
    DestroyTransformHierarchy(old);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(*grown);
    if (TransformHierarchyChangeDispatch* structural = GetTransformHierarchyChangeDispatch())
        structural->DispatchSelfAndDescendants(*grown, 0, kHierarchyChangeStorage);
}

void EnsureHierarchyCapacity(Transform& transform, uint32_t extra)
{
    TransformHierarchy* hierarchy = transform.GetHierarchy();
    if (hierarchy == nullptr)
        return;
    // With 5 entries used and 4 extra, 9 are needed; a block of 8 is replaced by one of 18.
    // Doubling keeps repeated additions from copying the tree each time.
    const uint32_t needed = extra + hierarchy->subtreeSizes[0];
    if (hierarchy->capacity < needed)
        GrowTransformHierarchy(transform, 2 * needed);
}

// --- changes ------------------------------------------------------------------------

void MarkSubtreeChanged(TransformHierarchy& hierarchy, int index, uint32_t kindMask)
{
    const int count = int(hierarchy.subtreeSizes[index]);
    uint32_t combined = 0;
    int e = index;
    for (int k = 0; k < count; ++k, e = hierarchy.next[e])
    {
        // Systems not interested in an entry are filtered out here: kindMask 0x6 and interest 0x3
        // mark 0x2. Queuing the block is left to the caller.
        const uint32_t bits = kindMask & hierarchy.interestedSystems[e];
        hierarchy.changedSystems[e] |= bits;
        combined |= bits;
    }
    hierarchy.combinedChangedSystems |= combined;
}

namespace
{
// Holds what one message needs, so that sending does not have to read the block.
struct PendingAnnouncement
{
    Transform* transform;
    int flags;
};
}  // namespace

void SendTransformChanged(TransformHierarchy& hierarchy, int index, uint32_t flags)
{
    const int count = int(hierarchy.subtreeSizes[index]);
    uint8_t* bytes = hierarchy.changeFlags;
    // Flags outside the low six bits, such as kTransformChangedParent, do not fit the accumulated
    // part; they are added back when the announcements are collected.
    bytes[index] = uint8_t(bytes[index] | (flags & kTransformChangedAccumulatedMask));

    // Parents come before their children along the chain.
    int e = hierarchy.next[index];
    for (int k = 1; k < count; ++k, e = hierarchy.next[e])
    {
        const uint8_t before = bytes[e];
        // The parent's byte is already merged, so changes flow down level by level. For flags 0x8B
        // the first byte is 0x0B; an unchanged child gets 0x0B | 0x11 = 0x1B, while a child that
        // already held 0x02 loses the ancestor-only bit and gets 0x0B.
        uint8_t merged = uint8_t(before | bytes[hierarchy.parentIndices[e]] | 0x11);
        if (before != 0)
            merged = uint8_t(merged & ~kTransformChangedAncestorOnly);
        bytes[e] = merged;
    }

    ScratchArray<PendingAnnouncement> pending{size_t(count)};
    int pendingCount = 0;
    // Clearing needs its own pass, because the pass above reads parents' bytes while merging their
    // children.
    e = index;
    for (int k = 0; k < count; ++k, e = hierarchy.next[e])
    {
        if (hierarchy.IsReceiver(e))
            pending[size_t(pendingCount++)] = PendingAnnouncement{hierarchy.transforms[e], int(flags | bytes[e])};
        bytes[e] = 0;
    }

    // Messages go out after the last read of the block, since a receiver may change the tree and
    // have the block replaced.
    for (int k = 0; k < pendingCount; ++k)
    {
        GameObject* gameObject = pending[size_t(k)].transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        MessageData data(kOnTransformChanged.parameterType, pending[size_t(k)].flags);
        gameObject->SendObjectMessage(kOnTransformChanged, &data);
    }
}
