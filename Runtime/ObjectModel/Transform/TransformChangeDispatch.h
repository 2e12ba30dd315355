#pragma once
// The two registries through which engine systems learn of transform changes.
//
// TransformChangeDispatch collects spatial changes: a system registers for
// kinds of change (TransformChangeKind), each hierarchy entry records which
// interested systems have not yet seen its change, and hierarchies with such
// records wait in the queue until the systems drain them once per frame.
//
// TransformHierarchyChangeDispatch announces structural changes (re-parenting,
// storage replaced, destruction: TransformHierarchyChangeKind) at once to the
// systems registered for them.
//
// Contract:
// - Both exist between the Transform class's initialisation and clean-up
//   (GetTransformChangeDispatch / GetTransformHierarchyChangeDispatch return
//   null outside it; the transform code then marks nothing and queues nothing).
// - Systems register once, at their start-up, and are never unregistered.
//   Registration beyond the limits is reported and answers -1, which must not
//   be used as a system index.
// - The dispatch's own system (index 0, kinds 0x7) marks every entry built
//   from stored data or cloned as changed since it was built; it never queues
//   a hierarchy and is never dispatched.
// - Registration, marking, queueing and the structural dispatch run on the
//   main thread.
// - DispatchChangesAsJobs (TransformChangeDispatchJobs.cpp), main thread only,
//   hands a system every entry that changed for it since its last dispatch,
//   in batches of at most 32 refs: callback(userData, jobIndex, refs, count)
//   runs on several job threads at once (jobIndex 0 … jobs-1) while the main
//   thread waits, so it may read the entries and spatial arrays and write its
//   own per-job data, but must not change any transform, hierarchy or the
//   dispatch. Every change is reported once; a hierarchy stays queued exactly
//   while another system still has unreported changes in it; an empty queue
//   still calls completion(userData). Without a job system the ranges run on
//   the calling thread.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 32;
    // Batches handed to a dispatch callback hold at most this many refs.
    static constexpr int kBatchSize = 32;

    using Callback = void (*)(void* userData, int jobIndex, const TransformEntryRef* refs, int count);
    using Completion = void (*)(void* userData);

    TransformChangeDispatch();
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // The lowest free index; -1 (reported) when all 32 are taken.
    int RegisterSystem(uint32_t kinds);
    uint32_t GetInterestMaskForKinds(uint32_t kinds) const;
    uint32_t GetOwnSystemMask() const { return m_OwnSystemMask; }
    uint32_t GetUsedSystemsMask() const { return m_UsedSystems; }

    // Refreshes the block's kind-mask copies, then sets the system's bit in
    // the entry's interested mask, or clears it there and in its changed mask.
    void SetSystemInterest(TransformHierarchy& hierarchy, int index, int system, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, int index, int system) const;

    // Appends the block when it is not queued and has a change for a system
    // other than the own one.
    void QueueHierarchy(TransformHierarchy& hierarchy);
    // The queue's last block takes the removed block's place.
    void RemoveFromQueue(TransformHierarchy& hierarchy);
    const dynamic_array<TransformHierarchy*>& GetQueue() const { return m_Queue; }
    // Marks `kinds` (any of the four, kind 3 included) on the subtree at
    // `index` for the interested systems and queues the block: how a system
    // flags entries for itself.
    void MarkChanged(TransformHierarchy& hierarchy, int index, uint32_t kinds);
    // Drains `system`'s changes on jobs (see the contract above).
    void DispatchChangesAsJobs(int system, Callback callback, void* userData, Completion completion);
    dynamic_array<TransformHierarchy*>& GetQueue() { return m_Queue; }

    static void Create();
    static void Destroy();

private:
    void RefreshKindMasks(TransformHierarchy& hierarchy) const;

    dynamic_array<TransformHierarchy*> m_Queue;
    uint32_t m_KindInterest[4] = {};
    uint32_t m_UsedSystems = 0;
    uint32_t m_OwnSystemMask = 0;
};

TransformChangeDispatch* GetTransformChangeDispatch();

class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;

    // The refs of the entries a structural change touched, and their count.
    using Callback = void (*)(const TransformEntryRef* refs, int count);

    TransformHierarchyChangeDispatch() = default;
    TransformHierarchyChangeDispatch(const TransformHierarchyChangeDispatch&) = delete;
    TransformHierarchyChangeDispatch& operator=(const TransformHierarchyChangeDispatch&) = delete;

    // The first free entry; -1 (reported) when all 31 are taken.
    int RegisterSystem(uint32_t kinds, Callback callback);
    void SetSystemInterest(TransformHierarchy& hierarchy, int index, int system, bool on);

    // To every system whose kinds meet `kinds`: the entries of the subtree at
    // `index` that it is interested in, in depth-first order.
    void DispatchSelfAndDescendants(TransformHierarchy& hierarchy, int index, uint32_t kinds);
    // The same over index, parent, grandparent … root; nothing for -1.
    void DispatchSelfAndAncestors(TransformHierarchy& hierarchy, int index, uint32_t kinds);

    static void Create();
    static void Destroy();

private:
    template <class Collect>
    void Dispatch(int count, uint32_t kinds, Collect collect);

    struct Entry
    {
        uint32_t kinds;
        Callback callback;
    };
    uint32_t m_UsedSystems = 0;
    Entry m_Systems[kMaxSystems] = {};
};

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
