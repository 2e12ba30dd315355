#pragma once
// MapTrackedAllocator: the part that the allocators over the system heap
// share -- every block they hand out is recorded in an address ownership map,
// so Contains() is exact for any pointer value and the system heap is only
// ever given back its own blocks of this allocator.
//
// Small blocks (up to 256 bytes, alignment 16) come from the allocator's own
// SmallBlockPool instead, with a cache per thread: no system-heap call and no
// map update, and ownership is just as exact (the pool's slot words). The
// subclasses ask the pool first (AllocatePooled, FreePooled,
// ReallocatePooled) and use the system heap for everything else.
//
// Statistics: blocks and used bytes are kept per thread and summed when read
// (AllocatorThreadStatistics; the pool's blocks are counted by the pool, their
// bytes with the others); every block costs the allocator's fixed
// per-block overhead (reserved = used + that), and the map's bookkeeping
// counts as overhead too, for as long as the map keeps its nodes, and so
// does the pool memory not held by live blocks. The
// peak of the used bytes is as exact as AllocatorThreadStatistics makes it.
//
// Thread-safe without a lock on the common path: the map decides ownership
// with one atomic step per block (Record, Forget), so two threads freeing one
// block free it once; the system heap is thread-safe by itself.

#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"
#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"
#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/SmallBlockPool.h"

class MapTrackedAllocator : public BaseAllocator
{
public:
    bool Contains(const void* ptr) const override
    {
        return m_Pool.InRange(ptr) ? m_Pool.LiveSize(ptr) != 0 : m_Map.Contains(ptr);
    }

    std::size_t GetUsedBytes() const override;
    std::size_t GetReservedBytes() const override;
    std::size_t GetPeakUsedBytes() const override;
    std::size_t GetOverheadBytes() const override;
    int GetAllocationCount() const override;

    // The memory manager's common path, inline: a request the pool serves
    // (SmallBlockPool::Serves(size, alignment) holds), with the calling
    // thread's slot number looked up once for the pool's cache and the
    // statistics. Null when the pool cannot serve it (the caller then goes
    // through Allocate).
    void* AllocateSmall(std::size_t size)
    {
        const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
        void* ptr = m_Pool.Allocate(thread, size);
        if (ptr != nullptr)
            m_Statistics.AddBytes(thread, size);
        return ptr;
    }
    // Frees ptr when it is a live pool block of this allocator; false
    // otherwise, and then nothing changed (the caller goes through
    // TryDeallocate, which handles every other pointer).
    bool FreeSmall(void* ptr)
    {
        const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
        const std::size_t size = m_Pool.Free(thread, ptr);
        if (size == 0)
            return false;
        m_Statistics.RemoveBytes(thread, size);
        return true;
    }

    // The ownership map's figures, for tests and the memory overview.
    int GetMapNodeCount() const { return m_Map.GetNodeCount(); }
    int GetMapRegionCount() const { return m_Map.GetRegionCount(); }
    // True for a pointer inside the small-block pool (live or not).
    bool IsPooled(const void* ptr) const { return m_Pool.InRange(ptr); }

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

    // A pool block for a request the pool serves; null otherwise (or when
    // the pool is full), and the caller uses the system heap.
    void* AllocatePooled(std::size_t size, int alignment)
    {
        if (!SmallBlockPool::Serves(size, static_cast<std::size_t>(alignment)))
            return nullptr;
        return AllocateSmall(size);
    }
    enum class PoolFree
    {
        kNotPooled,  // outside the pool: the system heap's (or nobody's)
        kFreed,
        kRefused,  // inside the pool but no live block: not ours to free
    };
    PoolFree FreePooled(void* ptr)
    {
        if (!m_Pool.InRange(ptr))
            return PoolFree::kNotPooled;
        return FreeSmall(ptr) ? PoolFree::kFreed : PoolFree::kRefused;
    }
    // Resizes a pool block (IsPooled(ptr)): in place when its slot holds the
    // new size, else moved to a new block of this allocator. Null leaves
    // ptr valid (also when it is no live block).
    void* ReallocatePooled(void* ptr, std::size_t size, int alignment);
    std::size_t PooledSize(const void* ptr) const { return m_Pool.LiveSize(ptr); }

private:
    // All live blocks: the map's (as the statistics count them) and the pool's.
    std::int64_t CountBlocks(std::int64_t mapBlocks) const;

    SmallBlockPool m_Pool;
    AddressOwnershipMap m_Map;
    AllocatorThreadStatistics m_Statistics;
    std::size_t m_BlockOverhead;
};
