#pragma once
// SystemHeapAllocator: an allocator on the C library's heap.
//
// It records every block it hands out (address and size) in a table of its
// own, so Contains and GetPtrSize answer exactly for any pointer value and a
// block is never handed to free() twice or by the wrong owner. The table lives
// on the C heap directly: the allocator may serve global operator new.
// Thread-safe: every operation takes the allocator's lock.

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class SystemHeapAllocator final : public BaseAllocator
{
public:
    explicit SystemHeapAllocator(const char* name) : BaseAllocator(name) {}
    ~SystemHeapAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;

private:
    struct Slot
    {
        const void* ptr;  // null: empty
        std::size_t size;
    };

    // Open addressing with linear probing; load kept at or below one half.
    Slot* FindSlot(const void* ptr) const;
    bool Insert(const void* ptr, std::size_t size);
    void Erase(Slot* slot);
    bool GrowTable();
    std::size_t SlotIndex(const void* ptr) const;
    std::size_t Overhead(const void* ptr, std::size_t size) const;
    void ReleaseBlock(Slot* slot);

    mutable Mutex m_Mutex;
    Slot* m_Slots = nullptr;
    std::size_t m_SlotCount = 0;  // a power of two, or 0
    std::size_t m_Used = 0;
};
