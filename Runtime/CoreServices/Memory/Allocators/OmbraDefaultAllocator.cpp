#include "Runtime/CoreServices/Memory/Allocators/OmbraDefaultAllocator.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/Allocators/AlignedHeapHeader.h"
#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"

namespace
{
void ReportUntrackable()
{
    // The map could not grow: the block cannot be tracked, so it is not
    // handed out.
    ErrorString("Using memoryadresses from more that 16GB of memory");
}
}  // namespace

void* OmbraDefaultAllocator::Allocate(std::size_t size, int alignment)
{
    if (void* pooled = AllocatePooled(size, alignment))
        return pooled;
    void* raw = LowLevelAllocator::Malloc(AlignedHeapHeader::RawSize(size, static_cast<std::size_t>(alignment)));
    if (raw == nullptr)
        return nullptr;
    void* ptr = AlignedHeapHeader::Place(raw, size, static_cast<std::size_t>(alignment));
    if (!Record(ptr))
    {
        LowLevelAllocator::Free(raw);
        ReportUntrackable();
        return nullptr;
    }
    return ptr;
}

void OmbraDefaultAllocator::Deallocate(void* ptr)
{
    // Only blocks of this allocator are ever handed to the system heap.
    TryDeallocate(ptr);
}

bool OmbraDefaultAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    const PoolFree pooled = FreePooled(ptr);
    if (pooled != PoolFree::kNotPooled)
        return pooled == PoolFree::kFreed;
    if (!Forget(ptr))
        return false;
    LowLevelAllocator::Free(AlignedHeapHeader::Raw(ptr));
    return true;
}

void* OmbraDefaultAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (IsPooled(ptr))
        return ReallocatePooled(ptr, size, alignment);
    if (!Forget(ptr))
        return nullptr;  // not ours: never resize memory of someone else
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t oldSize = AlignedHeapHeader::Size(ptr);
    const std::size_t oldGap = AlignedHeapHeader::Gap(ptr);
    const std::size_t keep = oldSize < size ? oldSize : size;
    const std::size_t newRawSize = AlignedHeapHeader::RawSize(size, align);
    unsigned char* raw = static_cast<unsigned char*>(AlignedHeapHeader::Raw(ptr));

    // Shrinking with a smaller alignment can cut the block below where the
    // kept bytes lie now: move them to where the new alignment puts them
    // first, while the whole old block is still there.
    std::size_t dataOffset = oldGap + AlignedHeapHeader::kHeaderSize;
    if (dataOffset + keep > newRawSize)
    {
        dataOffset = AlignedHeapHeader::GapFor(raw, align) + AlignedHeapHeader::kHeaderSize;
        std::memmove(raw + dataOffset, ptr, keep);
    }
    unsigned char* newRaw = static_cast<unsigned char*>(LowLevelAllocator::Realloc(raw, newRawSize));
    if (newRaw == nullptr)
    {
        // The old block stays valid: put back what was moved.
        if (raw + dataOffset != ptr)
        {
            std::memmove(ptr, raw + dataOffset, keep);
            AlignedHeapHeader::PlaceWithGap(raw, oldSize, oldGap);
        }
        // Its path in the map exists (the block was recorded before), so
        // recording it again cannot fail.
        Record(ptr);
        return nullptr;
    }
    // The system may have moved the block to an address with another gap.
    const std::size_t newOffset = AlignedHeapHeader::GapFor(newRaw, align) + AlignedHeapHeader::kHeaderSize;
    if (newOffset != dataOffset)
        std::memmove(newRaw + newOffset, newRaw + dataOffset, keep);
    void* moved = AlignedHeapHeader::Place(newRaw, size, align);
    if (!Record(moved))
    {
        // The old pointer is gone (the system moved or resized the block), so
        // returning null would lose the caller's data. Hand the block out
        // untracked instead: freeing it later is reported, never unsafe.
        ReportUntrackable();
    }
    return moved;
}

std::size_t OmbraDefaultAllocator::GetPtrSize(const void* ptr) const
{
    if (IsPooled(ptr))
        return PooledSize(ptr);
    return AlignedHeapHeader::Size(ptr);
}
