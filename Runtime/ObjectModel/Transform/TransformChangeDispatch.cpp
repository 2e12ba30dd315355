/*
 * Hands out bit indices to the systems that follow transform changes and maintains the masks and
 * queue that carry those changes. Spatial changes are deferred: a hierarchy with changes for a
 * system other than the own one waits in the queue until it is drained. Structural changes bypass
 * the queue: the affected entries are collected into a scratch buffer and passed to each matching
 * callback before the call returns. Both registries are single instances reached through getters,
 * which answer null before Create and after Destroy.
 */
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Transform/ScratchArray.h"

namespace
{
TransformChangeDispatch* s_ChangeDispatch = nullptr;
TransformHierarchyChangeDispatch* s_HierarchyChangeDispatch = nullptr;
}  // namespace

// --- TransformChangeDispatch ------------------------------------------------------

TransformChangeDispatch::TransformChangeDispatch() : m_Queue(kMemDynamicArray)
{
    // The used mask is still empty here, so this first registration gets index 0 and the own mask
    // becomes 1.
    const int own = RegisterSystem(kTransformChangeKindsSpatial);
    m_OwnSystemMask = 1u << own;
}

int TransformChangeDispatch::RegisterSystem(uint32_t kinds)
{
    ASSERT_MAIN_THREAD();
    // A full mask has to be caught first: the search below would otherwise run past bit 31, and
    // shifting a 32-bit value by 32 is undefined.
    if (m_UsedSystems == 0xFFFFFFFFu)
    {
        ErrorString("Only up to 32 systems are supported in TransformChangeDispatch");
        return -1;
    }
    // With used mask 0b1011 the search stops at bit 2 and the mask becomes 0b1111; kinds 0x5 would
    // then add that bit to m_KindInterest[0] and [2].
    int system = 0;
    while (m_UsedSystems & (1u << system))
        ++system;
    m_UsedSystems |= 1u << system;
    for (int kind = 0; kind < 4; ++kind)
    {
        if (kinds & (1u << kind))
            m_KindInterest[kind] |= 1u << system;
    }
    return system;
}

uint32_t TransformChangeDispatch::GetInterestMaskForKinds(uint32_t kinds) const
{
    uint32_t mask = 0;
    for (int kind = 0; kind < 4; ++kind)
    {
        if (kinds & (1u << kind))
            mask |= m_KindInterest[kind];
    }
    return mask;
}

// Only the first three kinds are copied into the block; interest in the fourth is looked up in the
// registry, as GetInterestMaskForKinds does.
void TransformChangeDispatch::RefreshKindMasks(TransformHierarchy& hierarchy) const
{
    for (int kind = 0; kind < 3; ++kind)
        hierarchy.kindInterestMasks[kind] = m_KindInterest[kind];
}

void TransformChangeDispatch::SetSystemInterest(TransformHierarchy& hierarchy, int index, int system, bool interested)
{
    AssertMsg(system >= 0 && system < kMaxSystems, "SetSystemInterest needs a system index from RegisterSystem.");
    RefreshKindMasks(hierarchy);
    const uint32_t bit = 1u << system;
    if (interested)
    {
        hierarchy.interestedSystems[index] |= bit;
        return;
    }
    hierarchy.interestedSystems[index] &= ~bit;
    // Without this a later dispatch would still report the entry to a system that gave up its
    // interest. combinedChangedSystems is left as it is, so the block may still be walked for that
    // system and yield nothing.
    hierarchy.changedSystems[index] &= ~bit;
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, int index, int system) const
{
    return (hierarchy.interestedSystems[index] >> system) & 1u;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& hierarchy)
{
    if (hierarchy.queuePosition != TransformHierarchy::kNotQueued)
        return;
    if ((hierarchy.combinedChangedSystems & ~m_OwnSystemMask) == 0)
        return;
    hierarchy.queuePosition = int32_t(m_Queue.size());
    m_Queue.push_back(&hierarchy);
}

void TransformChangeDispatch::RemoveFromQueue(TransformHierarchy& hierarchy)
{
    const int32_t position = hierarchy.queuePosition;
    hierarchy.queuePosition = TransformHierarchy::kNotQueued;
    if (position < 0 || size_t(position) >= m_Queue.size() || m_Queue[position] != &hierarchy)
        return;
    TransformHierarchy* last = m_Queue.back();
    m_Queue[position] = last;
    // From [A, B, C], removing A gives [C, B] and C learns position 0. Removing C itself writes
    // position 2 back into the block just unflagged, which is why the flag is set again after the
    // pop.
    last->queuePosition = position;
    m_Queue.pop_back();
    if (last == &hierarchy)
        hierarchy.queuePosition = TransformHierarchy::kNotQueued;
}

void TransformChangeDispatch::Create()
{
    ASSERT_MAIN_THREAD();
    if (s_ChangeDispatch == nullptr)
        s_ChangeDispatch = OMBRA_NEW(TransformChangeDispatch, kMemDefault)();
}

void TransformChangeDispatch::Destroy()
{
    ASSERT_MAIN_THREAD();
    OMBRA_DELETE(s_ChangeDispatch, kMemDefault);
    s_ChangeDispatch = nullptr;
}

TransformChangeDispatch* GetTransformChangeDispatch()
{
    return s_ChangeDispatch;
}

// --- TransformHierarchyChangeDispatch ----------------------------------------------

int TransformHierarchyChangeDispatch::RegisterSystem(uint32_t kinds, Callback callback)
{
    // A kinds value of 0 marks a free slot, so an entry stored with it would be handed out again
    // to the next caller.
    AssertMsg(kinds != 0 && callback != nullptr, "A hierarchy-change system needs kinds and a callback.");
    for (int system = 0; system < kMaxSystems; ++system)
    {
        if (m_Systems[system].kinds != 0)
            continue;
        m_Systems[system] = Entry{kinds, callback};
        m_UsedSystems |= 1u << system;
        return system;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterest(TransformHierarchy& hierarchy, int index, int system, bool on)
{
    AssertMsg(system >= 0 && system < kMaxSystems, "SetSystemInterest needs a system index from RegisterSystem.");
    const uint32_t bit = 1u << system;
    hierarchy.hierarchyChangeSystems[index] =
        on ? (hierarchy.hierarchyChangeSystems[index] | bit) : (hierarchy.hierarchyChangeSystems[index] & ~bit);
}

template <class Collect>
void TransformHierarchyChangeDispatch::Dispatch(int count, uint32_t kinds, Collect collect)
{
    if (m_UsedSystems == 0 || count <= 0)
        return;
    // One buffer, sized for the largest possible result, serves the systems in turn, so refs are
    // valid only during the callback that receives them.
    ScratchArray<TransformEntryRef> refs{size_t(count)};
    for (int system = 0; system < kMaxSystems; ++system)
    {
        const Entry& entry = m_Systems[system];
        // Free slots have kinds 0 and fail this test, so their null callback is never reached.
        if ((entry.kinds & kinds) == 0)
            continue;
        const int collected = collect(1u << system, refs.data());
        if (collected > 0)
            entry.callback(refs.data(), collected);
    }
}

void TransformHierarchyChangeDispatch::DispatchSelfAndDescendants(TransformHierarchy& hierarchy, int index,
                                                                  uint32_t kinds)
{
    if (index < 0)
        return;
    const int count = int(hierarchy.subtreeSizes[index]);
    Dispatch(count, kinds, [&](uint32_t bit, TransformEntryRef* out) {
        int collected = 0;
        // next links the entries in depth-first order, so the subtree is the run of count entries
        // beginning at index.
        for (int e = index, k = 0; k < count; ++k, e = hierarchy.next[e])
        {
            if (hierarchy.hierarchyChangeSystems[e] & bit)
                out[collected++] = TransformEntryRef{&hierarchy, e};
        }
        return collected;
    });
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAncestors(TransformHierarchy& hierarchy, int index,
                                                                uint32_t kinds)
{
    if (index < 0)
        return;
    // This first walk only sizes the buffer: an entry two levels below the root gives 3, itself
    // included.
    int count = 0;
    for (int e = index; e != -1; e = hierarchy.parentIndices[e])
        ++count;
    Dispatch(count, kinds, [&](uint32_t bit, TransformEntryRef* out) {
        int collected = 0;
        for (int e = index; e != -1; e = hierarchy.parentIndices[e])
        {
            if (hierarchy.hierarchyChangeSystems[e] & bit)
                out[collected++] = TransformEntryRef{&hierarchy, e};
        }
        return collected;
    });
}

void TransformHierarchyChangeDispatch::Create()
{
    if (s_HierarchyChangeDispatch == nullptr)
        s_HierarchyChangeDispatch = OMBRA_NEW(TransformHierarchyChangeDispatch, kMemDefault)();
}

void TransformHierarchyChangeDispatch::Destroy()
{
    OMBRA_DELETE(s_HierarchyChangeDispatch, kMemDefault);
    s_HierarchyChangeDispatch = nullptr;
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch()
{
    return s_HierarchyChangeDispatch;
}
