#pragma once
// OmbraDefaultAllocator: the general-purpose allocator behind "ALLOC_DEFAULT",
// "ALLOC_GAMEOBJECT", "ALLOC_GFX" and "ALLOC_PROFILER".
//
// Blocks of up to 256 bytes with alignment 16 come from the allocator's own
// small-block pool, without a header (see MapTrackedAllocator). Other blocks
// come from the system heap with the aligned heap header in front of
// them; every such block handed out is recorded in an address ownership map, so
// Contains() is exact for any pointer value and never reads the memory behind
// a pointer it did not hand out. TryDeallocate() checks and forgets a block in
// one atomic step, so two threads freeing one block free it once.
//
// Statistics per block: used += size, overhead += 23, reserved += size + 23;
// the map's nodes add to the overhead while the map keeps them.
//
// Thread-safe without a lock (see MapTrackedAllocator).

#include "Runtime/CoreServices/Memory/Allocators/AlignedHeapHeader.h"
#include "Runtime/CoreServices/Memory/Allocators/MapTrackedAllocator.h"

class OmbraDefaultAllocator final : public MapTrackedAllocator
{
public:
    explicit OmbraDefaultAllocator(const char* name) : MapTrackedAllocator(name, AlignedHeapHeader::kStatisticsOverhead)
    {
    }

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) const override;
};
