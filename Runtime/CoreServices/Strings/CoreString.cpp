#include "Runtime/CoreServices/Strings/CoreString.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace core
{
namespace string_detail
{
namespace
{
// The memory manager has reported why (out of memory or overflow);
// a string cannot go on without its characters.
[[noreturn]] void AllocationFailed()
{
    FatalError("core::string: could not allocate its characters");
}
}  // namespace

void* AllocateChars(std::size_t bytes, MemoryLabel label)
{
    void* ptr = AllocateMemory(bytes, 16, label, 0, "", __LINE__);
    if (ptr == nullptr)
        AllocationFailed();
    return ptr;
}

void* ReallocateChars(void* ptr, std::size_t bytes, MemoryLabel label)
{
    void* moved = ReallocateMemory(ptr, bytes, 16, label, 0, "", __LINE__);
    if (moved == nullptr)
        AllocationFailed();
    return moved;
}

void FreeChars(void* ptr, MemoryLabel label)
{
    FreeMemory(ptr, label);
}

void ReportOutOfRange(const char* operation, std::size_t pos, std::size_t size)
{
    char text[128];
    std::snprintf(text, sizeof(text), "core::string::%s: position %zu is beyond the size %zu", operation, pos, size);
    ErrorString(text);
}
}  // namespace string_detail

template class basic_string<char>;
}  // namespace core
