/*
 * Allocates zeroed memory for an array, checking the product first so that a wrapped size cannot
 * yield a short block.
 */
#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"

#include <cstdlib>

#include "Runtime/CoreServices/Logging/LogAssert.h"

void* AllocateZeroed(std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
    {
        ReportString(kModeLimitError, 0, "Overflow in memory allocator.");
        return nullptr;
    }
    return std::calloc(1, bytes);
}
