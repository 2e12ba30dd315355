#pragma once
// DebugAllocator: "ALLOC_DEBUG", which serves every label when the command
// line holds the switch "debugallocator". Each block gets a virtual-memory
// mapping of its own, placed so that the block ends at (or, for alignments
// above 16, just before) a guard page: writing past the end faults at once.
//
// Guard modes (the switch's value): '0' no guard, '1' a read-only guard page
// (writes fault, reads do not), anything else or no value an inaccessible
// guard page whose memory goes back to the system (both fault).
//
// Mappings are placed at a hint that only moves forward, so the address of a
// freed block is not handed out again soon and a stale pointer faults. The
// hint is honoured exactly (MAP_FIXED_NOREPLACE): a mapping never replaces
// another one. Contains() is exact through an address ownership map.
//
// Thread-safe: the hint advances atomically; statistics and the map take the
// allocator's lock. Every block costs at least two pages of address space and
// two kernel mappings: this allocator is for hunting memory faults, not for
// speed.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"
#include "Runtime/CoreServices/Memory/AllocatorLock.h"
#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"

class DebugAllocator final : public BaseAllocator
{
public:
    enum GuardMode
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardInaccessible = 2,
    };

    // The guard mode the switch value selects: first character '0' or '1',
    // anything else (or null) the inaccessible guard.
    static GuardMode GuardModeFromSwitchValue(const char* value);

    DebugAllocator(const char* name, GuardMode mode);

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;

    GuardMode GetGuardMode() const { return m_GuardMode; }
    std::size_t GetPageSize() const { return m_PageSize; }

private:
    struct Header;
    unsigned char* ReserveMapping(std::size_t length);
    void Release(void* ptr);

    std::size_t m_PageSize;
    GuardMode m_GuardMode;
    std::atomic<std::uintptr_t> m_NextHint{0};
    mutable AllocatorLock m_Lock;
    AddressOwnershipMap m_Map;
};
