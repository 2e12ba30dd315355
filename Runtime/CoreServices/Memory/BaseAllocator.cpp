/*
 * Frees a pointer only if Contains says this allocator owns it.
 */
#include "Runtime/CoreServices/Memory/BaseAllocator.h"

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}
