/*
 * Builds free-if-owned and reallocation by moving from the subclass's own Contains, Allocate and
 * Deallocate.
 */
#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"

#include <cstring>

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void* BaseAllocator::MoveToNewBlock(void* ptr, std::size_t oldSize, std::size_t size, int alignment)
{
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    // Must precede the free, which may unmap ptr; shrinking 100 bytes to 32 copies 32.
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}
