#pragma once
// TransformHierarchy: the spatial data of one root's transform tree, in one
// block of parallel arrays (one allocation, label "Default"), one entry per
// transform in depth-first order.
//
// Invariants (ValidateTransformHierarchy, TransformHierarchyValidation.h,
// checks all of them):
// 1. The used entries form one chain through next/previous in depth-first
//    pre-order, starting at entry 0 (the root); each child's subtree follows
//    its parent's entry, children in Transform::m_Children order. A subtree is
//    the subtree-size many entries reached from its first entry along next.
// 2. The free entries form a second chain through the same arrays, starting
//    at firstFree.
// 3. For every used entry the transform's hierarchy pointer and index point
//    back at it, and the parent index is its father's entry index (-1 for
//    the root).
// 4. A new block has all entries free (next = i + 1, previous = i - 1),
//    firstFree 0, queue position -1 and combined mask 0.
//
// Who may touch a block: the main thread for every structural change and
// every write; the change dispatch's jobs read entries and clear bits of the
// changed-systems masks of their own blocks while the main thread waits.
//
// Index: entry layout, change flags and kinds, the block, TransformEntryRef,
// block operations, announcements.

#include <cstdint>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Transform;

// Local position, rotation and scale of one entry, as 4-lane vectors.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionW = 0.0f;
    Quaternionf rotation;
    Vector3f scale{1.0f, 1.0f, 1.0f};
    float scaleW = 0.0f;
};
static_assert(sizeof(TransformTRS) == 48, "an entry's local transform is three 16-byte lanes");

// The int parameter of "OnTransformChanged"; the low six bits accumulate in
// an entry's change byte until they are announced.
enum TransformChangedFlags : uint32_t
{
    kTransformChangedPosition = 0x01,  // also set on every entry below a changed one
    kTransformChangedRotation = 0x02,
    kTransformChangedScale = 0x08,
    kTransformChangedAncestorOnly = 0x10,   // the entry itself did not change
    kTransformChangedParent = 0x80,         // re-parented
    kTransformChangedLoadOrLayout = 0x100,  // a wake-up in mode 0 or a rectangle layout
    kTransformChangedAccumulatedMask = 0x3F,
    kTransformChangedReparented = kTransformChangedParent | kTransformChangedScale | kTransformChangedRotation |
                                  kTransformChangedPosition,  // 0x8B
    kTransformChangedFromLoad = kTransformChangedLoadOrLayout | kTransformChangedScale | kTransformChangedRotation |
                                kTransformChangedPosition,  // 0x10B
};

// Kinds of spatial change a change-dispatch system registers for.
enum TransformChangeKind : uint32_t
{
    kTransformChangeKindPosition = 0x1,  // kind 0
    kTransformChangeKindRotation = 0x2,  // kind 1
    kTransformChangeKindScale = 0x4,     // kind 2
    kTransformChangeKind3 = 0x8,         // never raised by the transform code
    kTransformChangeKindsSpatial = 0x7,
};

// Structural changes announced through TransformHierarchyChangeDispatch.
enum TransformHierarchyChangeKind : uint32_t
{
    kHierarchyChangeStorage = 0x1,   // the block was replaced: refs into it are stale
    kHierarchyChangeChildren = 0x2,  // a child was added, removed or destroyed
    kHierarchyChangeReparentWithin = 0x4,
    kHierarchyChangeReparentAcross = 0x5,
    kHierarchyChangeDestroy = 0x8,
};

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree;  // -1 when none
    TransformTRS* localTransforms;
    int32_t* parentIndices;
    uint32_t* subtreeSizes;
    uint32_t* messageReceivers;  // one bit per entry
    Transform** transforms;
    uint8_t* changeFlags;
    int32_t queuePosition;  // in the change dispatch's queue; -1 not queued, -2 kept by a running dispatch
    uint32_t combinedChangedSystems;
    uint32_t kindInterestMasks[3];  // copies of the dispatch's masks for kinds 0, 1, 2
    uint32_t* changedSystems;
    uint32_t* interestedSystems;
    uint32_t* hierarchyChangeSystems;
    uint32_t* transformTypes;
    int32_t* next;
    int32_t* previous;

    static constexpr int32_t kNotQueued = -1;
    static constexpr int32_t kKeptByDispatch = -2;

    bool IsReceiver(int index) const { return (messageReceivers[index >> 5] >> (index & 31)) & 1u; }
    void SetReceiver(int index, bool on)
    {
        const uint32_t bit = 1u << (index & 31);
        messageReceivers[index >> 5] =
            on ? (messageReceivers[index >> 5] | bit) : (messageReceivers[index >> 5] & ~bit);
    }
    // The union of the copies of the kind masks in `kinds` (TransformChangeKind bits 0x1-0x4).
    uint32_t GetInterestMaskForKinds(uint32_t kinds) const;
    int UsedEntryCount() const { return capacity != 0 && transforms[0] != nullptr ? int(subtreeSizes[0]) : 0; }
};

// One transform's entry, as other systems address it.
struct TransformEntryRef
{
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;

    bool operator==(const TransformEntryRef& other) const
    {
        return hierarchy == other.hierarchy && index == other.index;
    }
};

// --- block operations (main thread) ---------------------------------------------

// A new block, all entries free (invariant 4); the kind masks are copied from
// the change dispatch.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity);
// Leaves the change dispatch's queue, then frees the block. Null is ignored.
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);
// Moves the transform's whole block into a new one of `capacity` entries
// (nothing when it has that capacity already) and announces storage kind 0x1.
void GrowTransformHierarchy(Transform& transform, uint32_t capacity);
// Grows the transform's block to twice the need when it cannot take `extra`
// more entries.
void EnsureHierarchyCapacity(Transform& transform, uint32_t extra);

// Copies the subtree at `index` into entries 0 … n-1 of the new, empty
// `target`, which keeps the rest of its entries free.
void CopySubtree(const TransformHierarchy& source, int index, TransformHierarchy& target, uint32_t systemBits,
                 bool fresh);
// The same into `target`'s free chain, which must hold n entries: the copies
// form a chain of their own, `first` … `last`, not linked into the tree yet.
void CopySubtreeIntoFreeSlots(const TransformHierarchy& source, int index, TransformHierarchy& target, int& first,
                              int& last, uint32_t systemBits, bool fresh);
// One entry's local transform, type, subtree size, transform pointer and
// receiver bit; the change byte is cleared. Fresh: a new object's entry
// (changed = interested = systemBits, no hierarchy-change systems). Parent
// indices are never copied (UpdateEntryLinks sets them).
void CopyEntry(const TransformHierarchy& source, int sourceIndex, TransformHierarchy& target, int targetIndex,
               uint32_t systemBits, bool fresh);
// For `first` and its subtree (in chain order): the transforms' hierarchy
// links, and parent indices from the fathers' entries (-1 for entry 0).
void UpdateEntryLinks(TransformHierarchy& hierarchy, int first);
// Splices the chain first … last in after `after`.
void LinkRangeAfter(TransformHierarchy& hierarchy, int after, int first, int last);
// Cuts first … last out of its chain; previous(first) and next(last) become -1.
void UnlinkEntryRange(TransformHierarchy& hierarchy, int first, int last);
// Unlinks first … last and puts it in front of the free chain; the freed
// entries lose their transform pointers and receiver bits.
void FreeEntryRange(TransformHierarchy& hierarchy, int first, int last);
// Adds `delta` to the subtree sizes of `index` and of every ancestor.
void AddToSubtreeSizes(TransformHierarchy& hierarchy, int index, int delta);
// The last entry of the subtree at `index` (along next).
int GetLastEntryOfSubtree(const TransformHierarchy& hierarchy, int index);
// The entry after which a new last child of `transform` goes: the entry of
// its last descendant along the last children.
int GetLastDescendantIndex(const Transform& transform);
// For the cloned chain from `first` to its end: hierarchy links, fathers from
// the parent entries, and children rebuilt after the sources' child lists
// (sources[e]: the transform entry e was cloned from; indexMap: source entry
// index to clone entry index).
void WireClonedEntries(TransformHierarchy& hierarchy, Transform* const* sources, const int* indexMap, int first);

// --- changes -------------------------------------------------------------------

// For every entry of the subtree: changed systems |= kindMask & interested;
// the block's combined mask takes the same bits.
void MarkSubtreeChanged(TransformHierarchy& hierarchy, int index, uint32_t kindMask);
// Accumulates `flags` in the subtree's change bytes and announces
// "OnTransformChanged" to the receivers in it (flags | their byte); every
// change byte of the subtree is consumed.
void SendTransformChanged(TransformHierarchy& hierarchy, int index, uint32_t flags);
