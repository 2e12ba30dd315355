#include "Runtime/CoreServices/Memory/BaseAllocator.h"

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::RegisterAllocation(std::size_t size, std::size_t overhead)
{
    ++m_AllocationCount;
    m_UsedBytes += size;
    m_OverheadBytes += overhead;
    m_ReservedBytes += size + overhead;
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
}

void BaseAllocator::RegisterDeallocation(std::size_t size, std::size_t overhead)
{
    --m_AllocationCount;
    m_UsedBytes -= size;
    m_OverheadBytes -= overhead;
    m_ReservedBytes -= size + overhead;
}
