#include "Runtime/CoreServices/Memory/MapTrackedAllocator.h"

void MapTrackedAllocator::SyncMapOverhead()
{
    const std::size_t bytes = m_Map.GetBookkeepingBytes();
    m_OverheadBytes = m_OverheadBytes - m_MapBytes + bytes;
    m_MapBytes = bytes;
}

bool MapTrackedAllocator::Record(void* ptr, std::size_t overhead)
{
    if (!m_Map.Add(ptr))
        return false;
    RegisterAllocation(GetPtrSize(ptr), overhead);
    SyncMapOverhead();
    return true;
}

bool MapTrackedAllocator::Forget(const void* ptr, std::size_t overhead)
{
    if (!m_Map.Remove(ptr))
        return false;
    RegisterDeallocation(GetPtrSize(ptr), overhead);
    SyncMapOverhead();
    return true;
}

bool MapTrackedAllocator::Contains(const void* ptr) const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Map.Contains(ptr);
}

int MapTrackedAllocator::GetMapNodeCount() const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Map.GetNodeCount();
}

int MapTrackedAllocator::GetMapRegionCount() const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Map.GetRegionCount();
}
