#pragma once
// Allocator adapter through which standard containers take an engine memory
// label: allocation is AllocateMemory (count x element size) with a fixed
// label and alignment, failure fatal; deallocation is FreeMemory with the same
// label. Standard containers without the adapter go through global new and
// delete (label "NewDelete").
//
// Memory under kMemTempAlloc belongs to the allocating thread: a container
// using it must be grown, shrunk and destroyed on that thread.

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

template <class T, MemoryLabel Label, size_t Alignment = 16>
class stl_allocator
{
public:
    using value_type = T;

    template <class U>
    struct rebind
    {
        using other = stl_allocator<U, Label, Alignment>;
    };

    stl_allocator() noexcept = default;
    template <class U>
    stl_allocator(const stl_allocator<U, Label, Alignment>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        size_t bytes = containers_detail::CheckedByteSize(count, sizeof(T));
        return static_cast<T*>(containers_detail::AllocateOrDie(bytes, Alignment, Label, __FILE__, __LINE__));
    }

    void deallocate(T* ptr, size_t) noexcept { containers_detail::Free(ptr, Label); }

    template <class U>
    bool operator==(const stl_allocator<U, Label, Alignment>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const stl_allocator<U, Label, Alignment>&) const noexcept
    {
        return false;
    }
};

// Temporary vectors (engine strings among them) under "TempAlloc".
template <class T>
using TempVector = std::vector<T, stl_allocator<T, kMemTempAlloc, 16>>;
using TempStringVector = TempVector<core::string>;
// Lists whose nodes are charged to "Default".
template <class T>
using DefaultList = std::list<T, stl_allocator<T, kMemDefault, 16>>;

// Standard vectors of engine strings get exactly n strings and, when their
// length changed, exactly capacity n. New strings are empty (label "String").
template <class Allocator>
void resize_trimmed(std::vector<core::string, Allocator>& strings, size_t count)
{
    size_t oldSize = strings.size();
    if (count == oldSize)
        return;
    if (count > oldSize && strings.capacity() == count)
    {
        strings.resize(count);
        return;
    }
    std::vector<core::string, Allocator> trimmed(strings.get_allocator());
    trimmed.reserve(count);
    size_t kept = count < oldSize ? count : oldSize;
    trimmed.insert(trimmed.end(), strings.begin(), strings.begin() + static_cast<std::ptrdiff_t>(kept));
    trimmed.resize(count);
    strings.swap(trimmed);
}
