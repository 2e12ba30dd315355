#include "Runtime/CoreServices/Containers/dynamic_array.h"

#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
[[noreturn]] void FatalOutOfMemory(size_t bytes, MemoryLabel label)
{
    // The memory manager has already reported the failure with its overview;
    // a container that cannot grow leaves nothing sound to go on with.
    FatalError("a container could not allocate %zu bytes (label %d)", bytes, static_cast<int>(label));
}
}  // namespace

namespace containers_detail
{
void* AllocateOrDie(size_t bytes, size_t alignment, MemoryLabel label, const char* file, int line)
{
    void* memory = AllocateMemory(bytes, alignment, label, 0, file, line);
    if (memory == nullptr)
        FatalOutOfMemory(bytes, label);
    return memory;
}

void* ReallocateOrDie(void* ptr, size_t bytes, size_t alignment, MemoryLabel label, const char* file, int line)
{
    void* memory = ReallocateMemory(ptr, bytes, alignment, label, 0, file, line);
    if (memory == nullptr)
        FatalOutOfMemory(bytes, label);
    return memory;
}

void Free(void* ptr, MemoryLabel label)
{
    FreeMemory(ptr, label);
}

size_t CheckedByteSize(size_t count, size_t elementSize)
{
    if (elementSize != 0 && count > SIZE_MAX / elementSize)
        FatalOutOfMemory(SIZE_MAX, kMemDynamicArray);
    return count * elementSize;
}
}  // namespace containers_detail
