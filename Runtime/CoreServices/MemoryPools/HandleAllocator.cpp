/*
 * Hands out handles from one table whose entries serve two purposes: an entry in use holds its own
 * handle, while a free one holds the next free index under its last generation. Allocate pops the
 * head of that free list and Release pushes onto it, so the index released last is reused first. A
 * head equal to the table size means the list is empty and the table must grow.
 */
#include "Runtime/CoreServices/MemoryPools/HandleAllocator.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
constexpr std::uint32_t kReservedEntry = 0x00ffffff;
}

HandleAllocator::HandleAllocator(MemoryLabel label) : m_Entries(label), m_FreeHead(1)
{
    m_Entries.push_back(kReservedEntry);
}

std::uint32_t HandleAllocator::Allocate()
{
    if (m_FreeHead == m_Entries.size())
    {
        if (m_FreeHead >= kMaxEntries)
        {
            ErrorString("HandleAllocator: every 24-bit index is in use.");
            return 0;
        }
        m_Entries.push_back(m_FreeHead + 1);
    }
    const std::uint32_t index = m_FreeHead;
    const std::uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    // A fresh entry starts at generation 0, so index 1 first gives 0x01000001; released and
    // allocated again, it gives 0x02000001.
    const std::uint32_t generation = ((entry >> kGenerationShift) + 1) & 0xff;
    const std::uint32_t handle = (generation << kGenerationShift) | index;
    m_Entries[index] = handle;
    return handle;
}

void HandleAllocator::Release(std::uint32_t handleOrIndex)
{
    const std::uint32_t index = handleOrIndex & kIndexMask;
    // Only an entry in use holds its own index; releasing a free one again
    // would loop the free list and hand one index out twice.
    if (index == 0 || index >= m_Entries.size() || (m_Entries[index] & kIndexMask) != index)
        return;
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

bool HandleAllocator::IsValid(std::uint32_t handle) const
{
    const std::uint32_t index = handle & kIndexMask;
    // The one comparison rejects both a free entry, whose low bits name another index, and a
    // handle of an older generation.
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void HandleAllocator::ReleaseAll()
{
    for (std::uint32_t index = 1; index < m_Entries.size(); ++index)
        if ((m_Entries[index] & kIndexMask) == index)
            Release(index);
}

void HandleAllocator::Clear()
{
    m_Entries.clear_dealloc();
    m_FreeHead = 0;
}
