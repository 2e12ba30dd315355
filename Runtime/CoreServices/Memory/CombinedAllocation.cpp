/*
 * Lays several arrays out in one block: AddArray only records offsets and sizes, and Allocate then
 * makes the block and writes the array addresses. Reset starts a new plan, while Allocate leaves
 * the plan as it is.
 */
#include "Runtime/CoreServices/Memory/CombinedAllocation.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

void CombinedAllocation::Reset()
{
    m_TotalSize = 0;
    m_EntryCount = 0;
    m_LargestAlignment = 4;
}

int CombinedAllocation::AddArray(void* pointerToFill, int parentIndex, std::size_t count, std::size_t elementSize,
                                 std::size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // Rounds the end of the plan up to a power-of-two alignment: a total of 10 with alignment 8
    // gives (10 + 7) & ~7 = 16.
    const std::size_t offset = (m_TotalSize + alignment - 1) & ~(alignment - 1);
    const bool sizeOverflows = elementSize != 0 && count > (~std::size_t(0) - offset) / elementSize;
    const bool badParent = parentIndex < -1 || parentIndex >= m_EntryCount;
    // A refused array leaves the plan unchanged. An offset below the total means that the rounding
    // wrapped around.
    if (m_EntryCount == kMaxEntries || sizeOverflows || offset < m_TotalSize || badParent)
    {
        ErrorString("CombinedAllocation: array does not fit in the plan");
        return -1;
    }
    m_Entries[m_EntryCount] = {pointerToFill, parentIndex, count * elementSize, offset};
    m_TotalSize = offset + count * elementSize;
    // For powers of two this is the maximum: 4 and 16 give (3 | 15) + 1 = 16.
    m_LargestAlignment = ((m_LargestAlignment - 1) | (alignment - 1)) + 1;
    return m_EntryCount++;
}

void* CombinedAllocation::Allocate(MemoryLabel label)
{
    unsigned char* block =
        static_cast<unsigned char*>(AllocateMemory(m_TotalSize, m_LargestAlignment, label, 0, "", __LINE__));
    if (block == nullptr)
        return nullptr;
    for (int i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* array = block + entry.offset;
        void* target = entry.parentIndex < 0 ? entry.pointerToFill
                                             : block + m_Entries[entry.parentIndex].offset +
                                                   reinterpret_cast<std::uintptr_t>(entry.pointerToFill);
        std::memcpy(target, &array, sizeof(array));
    }
    return block;
}
