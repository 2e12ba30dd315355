#pragma once
// MapTrackedAllocator: the part that the allocators over the system heap
// share -- every block they hand out is recorded in an address ownership map,
// so Contains() is exact for any pointer value and the system heap is only
// ever given back its own blocks of this allocator. The map's bookkeeping
// counts as the allocator's overhead while it exists.
//
// Thread-safe: the map and the statistics are guarded by the allocator's lock
// (m_Lock); subclasses call Record and Forget with it held and make the
// system heap calls outside it.

#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"
#include "Runtime/CoreServices/Memory/AllocatorLock.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"

class MapTrackedAllocator : public BaseAllocator
{
public:
    bool Contains(const void* ptr) const override;

    // The ownership map's figures, for tests and the memory overview.
    int GetMapNodeCount() const;
    int GetMapRegionCount() const;

protected:
    explicit MapTrackedAllocator(const char* name) : BaseAllocator(name) {}

    // Both under m_Lock; the block's size is GetPtrSize, which Forget asks
    // only once the map has confirmed the block is ours. Record adds the block
    // and its statistics (its size and the per-block overhead); it fails only
    // when the map cannot grow. Forget removes them again; false for a block
    // the map does not hold.
    bool Record(void* ptr, std::size_t overhead);
    bool Forget(const void* ptr, std::size_t overhead);

    mutable AllocatorLock m_Lock;

private:
    void SyncMapOverhead();

    AddressOwnershipMap m_Map;
    std::size_t m_MapBytes = 0;
};
