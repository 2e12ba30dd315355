// Global operator new and delete through the memory manager, label NewDelete.
// Built when OMBRA_OVERRIDE_NEW is on; sanitizer builds turn it off so that the
// sanitizer's own allocator sees every block.

#include "Runtime/CoreServices/Memory/MemoryManager.h"

#if OMBRA_OVERRIDE_NEW

namespace
{
constexpr const char* kNewFile = "Overloaded New";
constexpr const char* kNewArrayFile = "Overloaded New[]";

// Serves the throwing forms: a null from the manager becomes std::bad_alloc, so their callers
// never see null.
void* NewBlock(std::size_t size, std::size_t alignment, const char* file)
{
    // A request of 0 bytes still gets a distinct block.
    if (size == 0)
        size = 4;
    void* ptr = GetMemoryManager().Allocate(size, alignment, kMemNewDelete, 0, file, 0);
    // The manager has reported the failure; new must not return null.
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

// Serves the nothrow forms: null goes straight back to the caller. Options 0 still has the manager
// report the failure.
void* NewBlockNoThrow(std::size_t size, std::size_t alignment, const char* file) noexcept
{
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, 0, file, 0);
}

// Every form of delete ends here, with the label that both allocation helpers use; a different
// label would cost an ownership search.
void DeleteBlock(void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, kMemNewDelete);
}
}  // namespace

// Plain new asks for 16 bytes of alignment; the compiler picks the align_val_t forms for types
// that need more than its default.
void* operator new(std::size_t size)
{
    return NewBlock(size, 16, kNewFile);
}
void* operator new[](std::size_t size)
{
    return NewBlock(size, 16, kNewArrayFile);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return NewBlock(size, std::size_t(align), kNewFile);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return NewBlock(size, std::size_t(align), kNewArrayFile);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, kNewFile);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, kNewArrayFile);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, std::size_t(align), kNewFile);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, std::size_t(align), kNewArrayFile);
}

void operator delete(void* ptr) noexcept
{
    DeleteBlock(ptr);
}
void operator delete[](void* ptr) noexcept
{
    DeleteBlock(ptr);
}
// The size is dropped, since the manager frees by pointer and label alone.
void operator delete(void* ptr, std::size_t) noexcept
{
    DeleteBlock(ptr);
}
void operator delete[](void* ptr, std::size_t) noexcept
{
    DeleteBlock(ptr);
}
// Aligned blocks are freed like the others, so the alignment is not needed either.
void operator delete(void* ptr, std::align_val_t) noexcept
{
    DeleteBlock(ptr);
}
void operator delete[](void* ptr, std::align_val_t) noexcept
{
    DeleteBlock(ptr);
}
void operator delete(void* ptr, std::size_t, std::align_val_t) noexcept
{
    DeleteBlock(ptr);
}
void operator delete[](void* ptr, std::size_t, std::align_val_t) noexcept
{
    DeleteBlock(ptr);
}
// A new expression calls the nothrow forms of delete when a constructor throws after a nothrow
// allocation.
void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    DeleteBlock(ptr);
}
void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    DeleteBlock(ptr);
}
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(ptr);
}
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(ptr);
}

#endif
