#pragma once
// IphoneNewLabelAllocator: "IOS new_delete", the allocator of label NewDelete
// (global operator new and delete): the system heap without a header.
//
// Every block handed out is recorded in an address ownership map, so
// Contains() is exact and the system heap is only ever asked about (or given)
// its own blocks of this allocator. GetPtrSize() is the size the system heap
// reports for the block (at least the size asked for); the statistics count
// blocks and those sizes. Blocks of up to 256 bytes with alignment 16 come
// from the allocator's small-block pool instead, and their size is the size
// asked for (see MapTrackedAllocator).
//
// Thread-safe without a lock (see MapTrackedAllocator).

#include "Runtime/CoreServices/Memory/Allocators/MapTrackedAllocator.h"

class IphoneNewLabelAllocator final : public MapTrackedAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : MapTrackedAllocator(name, 0) {}

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    std::size_t GetPtrSize(const void* ptr) const override;
};
