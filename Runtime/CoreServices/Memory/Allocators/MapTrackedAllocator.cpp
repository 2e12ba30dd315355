#include "Runtime/CoreServices/Memory/Allocators/MapTrackedAllocator.h"

#include <cstring>

std::size_t MapTrackedAllocator::GetUsedBytes() const
{
    // A double free racing with the block's own thread took the bytes off
    // twice; the pool counts the second one, which it dropped.
    return static_cast<std::size_t>(m_Statistics.Sum().usedBytes + m_Pool.GetDroppedFreeBytes());
}

std::size_t MapTrackedAllocator::GetPeakUsedBytes() const
{
    return static_cast<std::size_t>(m_Statistics.Sum().peakUsedBytes);
}

std::int64_t MapTrackedAllocator::CountBlocks(std::int64_t mapBlocks) const
{
    // The statistics count the map's blocks; the pool counts its own (the
    // pooled paths only move the used bytes, one store less per block).
    const std::int64_t count = mapBlocks + m_Pool.GetLiveBlockCount();
    return count > 0 ? count : 0;
}

int MapTrackedAllocator::GetAllocationCount() const
{
    return static_cast<int>(CountBlocks(m_Statistics.Sum().count));
}

std::size_t MapTrackedAllocator::GetOverheadBytes() const
{
    const AllocatorThreadStatistics::Totals totals = m_Statistics.Sum();
    return static_cast<std::size_t>(CountBlocks(totals.count)) * m_BlockOverhead + m_Map.GetBookkeepingBytes() +
           m_Pool.GetIdleBytes();
}

std::size_t MapTrackedAllocator::GetReservedBytes() const
{
    const AllocatorThreadStatistics::Totals totals = m_Statistics.Sum();
    return static_cast<std::size_t>(totals.usedBytes + m_Pool.GetDroppedFreeBytes()) +
           static_cast<std::size_t>(CountBlocks(totals.count)) * m_BlockOverhead;
}

void* MapTrackedAllocator::ReallocatePooled(void* ptr, std::size_t size, int alignment)
{
    const std::size_t oldSize = m_Pool.LiveSize(ptr);
    if (oldSize == 0)
        return nullptr;  // no live block of ours: never resize it
    if (SmallBlockPool::Serves(size, static_cast<std::size_t>(alignment)) && m_Pool.Resize(ptr, size))
    {
        m_Statistics.Remove(oldSize);
        m_Statistics.Add(size);
        return ptr;
    }
    return MoveToNewBlock(ptr, oldSize, size, alignment);
}
