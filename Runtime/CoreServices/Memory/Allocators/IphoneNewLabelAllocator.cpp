/*
 * Serves a request from the small-block pool if it can and from the system heap otherwise,
 * recording each system block before handing it out. Freeing asks the pool first, then the map,
 * and only a successful Forget leads to free. Resizing a system block goes through a new block
 * rather than realloc.
 */
#include "Runtime/CoreServices/Memory/Allocators/IphoneNewLabelAllocator.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// The system heap aligns every block this much on the targets we build for.
constexpr int kSystemAlignment = 16;

void* SystemAllocate(std::size_t size, int alignment)
{
    if (alignment <= kSystemAlignment)
        return std::malloc(size);
    void* ptr = nullptr;
    // On failure the result is null, whatever posix_memalign left in ptr.
    return posix_memalign(&ptr, static_cast<std::size_t>(alignment), size) == 0 ? ptr : nullptr;
}

std::size_t SystemSize(const void* ptr)
{
    return malloc_usable_size(const_cast<void*>(ptr));
}
}  // namespace

void* IphoneNewLabelAllocator::Allocate(std::size_t size, int alignment)
{
    if (void* pooled = AllocatePooled(size, alignment))
        return pooled;
    void* ptr = SystemAllocate(size, alignment);
    if (ptr == nullptr)
        return nullptr;
    // An unrecorded block could never be freed through this allocator, so it goes straight back.
    if (!Record(ptr))
    {
        std::free(ptr);
        ErrorString("Using memoryadresses from more that 16GB of memory");
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (IsPooled(ptr))
        return ReallocatePooled(ptr, size, alignment);
    if (!Contains(ptr))
        return nullptr;  // never resize memory of someone else
    // A fresh aligned block, so the alignment holds wherever the data lands.
    return MoveToNewBlock(ptr, GetPtrSize(ptr), size, alignment);
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    const PoolFree pooled = FreePooled(ptr);
    if (pooled != PoolFree::kNotPooled)
        return pooled == PoolFree::kFreed;
    // Must precede free: Forget reads the block's size, and a freed address may be handed out and
    // recorded again by another thread.
    if (!Forget(ptr))
        return false;
    std::free(ptr);
    return true;
}

std::size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    if (IsPooled(ptr))
        return PooledSize(ptr);
    return SystemSize(ptr);
}
