#pragma once
// CombinedAllocation: plans one allocation that holds several arrays, then
// makes it and points each array's pointer into it.
//
// Usage: Reset, AddArray for each array (in order), Allocate(label). The one
// block is freed with FreeMemory(block, label). An array's pointer to fill is
// either an absolute address (parent -1) or, for an array that lives inside
// another entry's array, the byte offset of that pointer inside the parent's
// array (the parent must come first).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class CombinedAllocation
{
public:
    static constexpr int kMaxEntries = 16;

    CombinedAllocation() { Reset(); }

    void Reset();
    // Returns the entry's index, or -1 when the plan is full or the size does
    // not fit (reported).
    int AddArray(void* pointerToFill, int parentIndex, std::size_t count, std::size_t elementSize,
                 std::size_t alignment);
    // The block, or null (nothing is written then).
    void* Allocate(MemoryLabel label);

    std::size_t GetTotalSize() const { return m_TotalSize; }
    std::size_t GetLargestAlignment() const { return m_LargestAlignment; }
    int GetEntryCount() const { return m_EntryCount; }
    std::size_t GetOffset(int index) const { return m_Entries[index].offset; }

private:
    struct Entry
    {
        void* pointerToFill;  // absolute, or the offset inside the parent's array
        int parentIndex;
        std::size_t byteSize;
        std::size_t offset;
    };

    std::size_t m_TotalSize;
    int m_EntryCount;
    std::size_t m_LargestAlignment;
    Entry m_Entries[kMaxEntries];
};
