#pragma once
// LowLevelAllocator: the system heap as the engine's allocators reach it
// (malloc, realloc, free), plus AllocateZeroed for their own bookkeeping.
//
// Nothing here goes through the memory manager, so allocators may call it
// while they hold their locks and before the manager exists.

#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(std::size_t size) { return std::malloc(size); }
    static void* Realloc(void* ptr, std::size_t size) { return std::realloc(ptr, size); }
    static void Free(void* ptr) { std::free(ptr); }
};

// A zero-filled system block of count * size bytes, or null. A product that
// does not fit in 64 bits reports "Overflow in memory allocator." (mode 0x11).
void* AllocateZeroed(std::size_t count, std::size_t size);
