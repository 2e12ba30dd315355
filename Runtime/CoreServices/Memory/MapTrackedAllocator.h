#pragma once
// MapTrackedAllocator: the part that the allocators over the system heap
// share -- every block they hand out is recorded in an address ownership map,
// so Contains() is exact for any pointer value and the system heap is only
// ever given back its own blocks of this allocator.
//
// Statistics: blocks and used bytes are kept per thread and summed when read
// (AllocatorThreadStatistics); every block costs the allocator's fixed
// per-block overhead (reserved = used + that), and the map's bookkeeping
// counts as overhead too, for as long as the map keeps its nodes. The
// peak of the used bytes is as exact as AllocatorThreadStatistics makes it.
//
// Thread-safe without a lock on the common path: the map decides ownership
// with one atomic step per block (Record, Forget), so two threads freeing one
// block free it once; the system heap is thread-safe by itself.

#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"
#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"

class MapTrackedAllocator : public BaseAllocator
{
public:
    bool Contains(const void* ptr) const override { return m_Map.Contains(ptr); }

    std::size_t GetUsedBytes() const override;
    std::size_t GetReservedBytes() const override;
    std::size_t GetPeakUsedBytes() const override;
    std::size_t GetOverheadBytes() const override;
    int GetAllocationCount() const override;

    // The ownership map's figures, for tests and the memory overview.
    int GetMapNodeCount() const { return m_Map.GetNodeCount(); }
    int GetMapRegionCount() const { return m_Map.GetRegionCount(); }

protected:
    // blockOverhead: the bytes each block costs beyond its size.
    MapTrackedAllocator(const char* name, std::size_t blockOverhead)
        : BaseAllocator(name), m_BlockOverhead(blockOverhead)
    {
    }

    // Record adds the block (its size is GetPtrSize, read after the block is
    // set up) and its statistics; it fails only when the map cannot grow.
    // Forget removes them again; false for a block the map does not hold
    // (never ours, or already freed), and then nothing changes.
    bool Record(void* ptr)
    {
        if (!m_Map.Add(ptr))
            return false;
        m_Statistics.Add(GetPtrSize(ptr));
        return true;
    }
    bool Forget(const void* ptr)
    {
        if (!m_Map.Remove(ptr))
            return false;
        m_Statistics.Remove(GetPtrSize(ptr));
        return true;
    }

private:
    AddressOwnershipMap m_Map;
    AllocatorThreadStatistics m_Statistics;
    std::size_t m_BlockOverhead;
};
