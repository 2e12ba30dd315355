/*
 * Serves blocks from malloc and posix_memalign and records each one's address and requested size
 * in an open-addressing hash table. Ownership and size questions are answered from that table, so
 * a pointer it doesn't hold is refused without its memory being read. Allocation adds an entry,
 * freeing removes it before the memory goes back, and reallocation swaps the old entry for the new
 * one. One mutex covers the table and the usage figures; the helpers that touch the table take no
 * lock and rely on their caller holding it.
 */
#include "Runtime/CoreServices/Memory/SystemHeapAllocator.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
    // malloc already aligns this much on every 64-bit target we build for.
    constexpr int kMallocAlignment = 16;

    void* AlignedAlloc(std::size_t size, int alignment)
    {
        if (alignment <= kMallocAlignment)
            return std::malloc(size);
        void* ptr = nullptr;
        return posix_memalign(&ptr, static_cast<std::size_t>(alignment), size) == 0 ? ptr : nullptr;
    }
}

SystemHeapAllocator::~SystemHeapAllocator()
{
    // Blocks still handed out stay with their users; only the table goes.
    std::free(m_Slots);
}

std::size_t SystemHeapAllocator::SlotIndex(const void* ptr) const
{
    // Fibonacci hashing of the address (the low bits are always zero).
    const std::uint64_t key = reinterpret_cast<std::uintptr_t>(ptr) * 0x9E3779B97F4A7C15ull;
    // The mask works as a modulo because the slot count is a power of two: it starts at 1024 and
    // only doubles.
    return static_cast<std::size_t>(key >> 20) & (m_SlotCount - 1);
}

SystemHeapAllocator::Slot* SystemHeapAllocator::FindSlot(const void* ptr) const
{
    if (m_SlotCount == 0 || ptr == nullptr)
        return nullptr;
    for (std::size_t i = SlotIndex(ptr);; i = (i + 1) & (m_SlotCount - 1))
    {
        if (m_Slots[i].ptr == ptr)
            return &m_Slots[i];
        // An empty slot ends the probe chain. Insert keeps at least half the table empty, so the
        // loop always reaches one.
        if (m_Slots[i].ptr == nullptr)
            return nullptr;
    }
}

bool SystemHeapAllocator::GrowTable()
{
    const std::size_t newCount = m_SlotCount ? m_SlotCount * 2 : 1024;
    // Zeroed memory makes every new slot empty. If this fails, the old table is still in place and
    // unchanged.
    Slot* newSlots = static_cast<Slot*>(std::calloc(newCount, sizeof(Slot)));
    if (newSlots == nullptr)
        return false;
    Slot* oldSlots = m_Slots;
    const std::size_t oldCount = m_SlotCount;
    m_Slots = newSlots;
    m_SlotCount = newCount;
    for (std::size_t i = 0; i < oldCount; ++i)
    {
        if (oldSlots[i].ptr == nullptr)
            continue;
        std::size_t j = SlotIndex(oldSlots[i].ptr);
        // Positions depend on the slot count, so each entry is probed afresh in the new table.
        while (m_Slots[j].ptr != nullptr)
            j = (j + 1) & (m_SlotCount - 1);
        m_Slots[j] = oldSlots[i];
    }
    std::free(oldSlots);
    return true;
}

bool SystemHeapAllocator::Insert(const void* ptr, std::size_t size)
{
    // Keeps the table at most half full: with 1024 slots the 512th entry still fits, and the 513th
    // (1026 > 1024) doubles the table first. An empty table grows here too.
    if ((m_Used + 1) * 2 > m_SlotCount && !GrowTable())
        return false;
    std::size_t i = SlotIndex(ptr);
    while (m_Slots[i].ptr != nullptr)
        i = (i + 1) & (m_SlotCount - 1);
    m_Slots[i] = {ptr, size};
    ++m_Used;
    return true;
}

void SystemHeapAllocator::Erase(Slot* slot)
{
    // Backward-shift deletion keeps every probe chain unbroken without
    // tombstones.
    std::size_t hole = static_cast<std::size_t>(slot - m_Slots);
    const std::size_t mask = m_SlotCount - 1;
    for (std::size_t i = (hole + 1) & mask; m_Slots[i].ptr != nullptr; i = (i + 1) & mask)
    {
        const std::size_t home = SlotIndex(m_Slots[i].ptr);
        // Move the entry into the hole unless its home lies cyclically in (hole, i].
        const bool homeBetween = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        // With the hole at 5, an entry at 6 whose home is 6 stays, while one at 7 whose home is 5
        // moves down and leaves the hole at 7.
        if (!homeBetween)
        {
            m_Slots[hole] = m_Slots[i];
            hole = i;
        }
    }
    m_Slots[hole] = {nullptr, 0};
    --m_Used;
}

std::size_t SystemHeapAllocator::Overhead(const void* ptr, std::size_t size) const
{
    return malloc_usable_size(const_cast<void*>(ptr)) - size;
}

void* SystemHeapAllocator::Allocate(std::size_t size, int alignment)
{
    void* ptr = AlignedAlloc(size, alignment);
    if (ptr == nullptr)
        return nullptr;
    Mutex::AutoLock lock(m_Mutex);
    if (!Insert(ptr, size))
    {
        // An unrecorded block could never be found again to be freed, so it is given back and the
        // allocation fails.
        std::free(ptr);
        return nullptr;
    }
    RegisterAllocation(size, Overhead(ptr, size));
    return ptr;
}

void SystemHeapAllocator::ReleaseBlock(Slot* slot)
{
    // Copied out first, because Erase overwrites the slot. The overhead must also be read while
    // the block is still allocated.
    void* ptr = const_cast<void*>(slot->ptr);
    RegisterDeallocation(slot->size, Overhead(ptr, slot->size));
    Erase(slot);
    std::free(ptr);
}

void* SystemHeapAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    Mutex::AutoLock lock(m_Mutex);
    Slot* slot = FindSlot(ptr);
    if (slot == nullptr)
        return nullptr;  // not ours: never resize memory of someone else
    const std::size_t oldSize = slot->size;
    void* moved;
    if (alignment <= kMallocAlignment)
    {
        // Deregistered before realloc, which may release the old block and leave nothing to
        // measure.
        RegisterDeallocation(oldSize, Overhead(ptr, oldSize));
        moved = std::realloc(ptr, size);
        if (moved == nullptr)
        {
            RegisterAllocation(oldSize, Overhead(ptr, oldSize));
            return nullptr;
        }
        Erase(slot);
    }
    else
    {
        moved = AlignedAlloc(size, alignment);
        if (moved == nullptr)
            return nullptr;
        // Copies the smaller size: 100 bytes resized to 40 copies 40, resized to 300 copies 100.
        std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
        ReleaseBlock(slot);
    }
    // Erasing freed a slot, so the table has room for the new address.
    Insert(moved, size);
    RegisterAllocation(size, Overhead(moved, size));
    return moved;
}

void SystemHeapAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool SystemHeapAllocator::TryDeallocate(void* ptr)
{
    Mutex::AutoLock lock(m_Mutex);
    Slot* slot = FindSlot(ptr);
    if (slot == nullptr)
        return false;
    ReleaseBlock(slot);
    return true;
}

bool SystemHeapAllocator::Contains(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    return FindSlot(ptr) != nullptr;
}

std::size_t SystemHeapAllocator::GetPtrSize(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    const Slot* slot = FindSlot(ptr);
    return slot ? slot->size : 0;
}
