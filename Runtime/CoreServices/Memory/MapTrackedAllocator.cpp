/*
 * Answers the size and count queries by summing the per-thread statistics on each call.
 */
#include "Runtime/CoreServices/Memory/MapTrackedAllocator.h"

std::size_t MapTrackedAllocator::GetUsedBytes() const
{
    return static_cast<std::size_t>(m_Statistics.Sum().usedBytes);
}

std::size_t MapTrackedAllocator::GetPeakUsedBytes() const
{
    return static_cast<std::size_t>(m_Statistics.Sum().peakUsedBytes);
}

int MapTrackedAllocator::GetAllocationCount() const
{
    return static_cast<int>(m_Statistics.Sum().count);
}

std::size_t MapTrackedAllocator::GetOverheadBytes() const
{
    const AllocatorThreadStatistics::Totals totals = m_Statistics.Sum();
    // The map's bookkeeping is counted here but not in GetReservedBytes.
    return static_cast<std::size_t>(totals.count) * m_BlockOverhead + m_Map.GetBookkeepingBytes();
}

std::size_t MapTrackedAllocator::GetReservedBytes() const
{
    const AllocatorThreadStatistics::Totals totals = m_Statistics.Sum();
    // With 3 blocks of 100 bytes and an overhead of 16 each, this gives 300 + 48 = 348.
    return static_cast<std::size_t>(totals.usedBytes) + static_cast<std::size_t>(totals.count) * m_BlockOverhead;
}
