#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"

namespace
{
// Bit i set: slot number i is held by a live thread.
std::atomic<std::uint64_t> s_SlotsInUse{0};
static_assert(AllocatorThreadStatistics::kSlots == 64, "one bit per slot number");

// Gives the thread's slot number back when the thread ends. The trivially
// destructible index stays readable after this ran and then says -1: later
// allocations of the ending thread use the shared slot, never the number a
// new thread may hold by then.
struct SlotRelease
{
    int index = -1;
    ~SlotRelease() { AllocatorThreadStatistics::ReleaseThreadSlot(); }
};
thread_local SlotRelease t_SlotRelease;
}  // namespace

void AllocatorThreadStatistics::ReleaseThreadSlot()
{
    const int index = t_SlotRelease.index;
    t_SlotIndex = -1;
    if (index < 0)
        return;
    t_SlotRelease.index = -1;
    // Release: the next holder of the number continues from this thread's
    // last stores into every allocator's slot.
    s_SlotsInUse.fetch_and(~(std::uint64_t(1) << index), std::memory_order_acq_rel);
}

int AllocatorThreadStatistics::ClaimSlotIndex()
{
    // Mark the thread as "shared slot" first: registering the thread-local
    // release object may allocate, and a re-entrant call must not claim again.
    t_SlotIndex = -1;
    std::uint64_t used = s_SlotsInUse.load(std::memory_order_relaxed);
    for (;;)
    {
        if (used == ~std::uint64_t(0))
            return -1;
        const int index = __builtin_ctzll(~used);
        if (s_SlotsInUse.compare_exchange_weak(used, used | (std::uint64_t(1) << index), std::memory_order_acq_rel))
        {
            t_SlotRelease.index = index;
            t_SlotIndex = index;
            return index;
        }
    }
}

AllocatorThreadStatistics::AllocatorThreadStatistics()
{
    // Cache-line aligned slots from the system heap (the allocators using
    // this live in the memory manager's small static arena).
    const std::size_t bytes = sizeof(Slot) * (kSlots + 1) + alignof(Slot);
    m_SlotMemory = AllocateZeroed(1, bytes);
    if (m_SlotMemory == nullptr)
        return;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(m_SlotMemory);
    const std::uintptr_t aligned = (address + alignof(Slot) - 1) & ~std::uintptr_t(alignof(Slot) - 1);
    m_Slots = reinterpret_cast<Slot*>(aligned);
}

AllocatorThreadStatistics::~AllocatorThreadStatistics()
{
    LowLevelAllocator::Free(m_SlotMemory);
}

void AllocatorThreadStatistics::UpdateShared(std::int64_t bytes, std::int64_t blocks)
{
    if (m_Slots == nullptr)
        return;
    Slot& shared = m_Slots[kSlots];
    shared.count.fetch_add(blocks, std::memory_order_relaxed);
    shared.usedBytes.fetch_add(bytes, std::memory_order_relaxed);
    // The shared slot reports every change at once.
    const std::int64_t total = m_ReportedUsed.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (bytes > 0)
        RaisePeak(total);
}

void AllocatorThreadStatistics::ReportDrift(Slot& slot, std::int64_t used, std::int64_t drift)
{
    slot.reportedUsed.store(used, std::memory_order_relaxed);
    const std::int64_t total = m_ReportedUsed.fetch_add(drift, std::memory_order_relaxed) + drift;
    if (drift > 0)
        RaisePeak(total);
}

void AllocatorThreadStatistics::RaisePeak(std::int64_t total) const
{
    std::int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (total > peak && !m_Peak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
    {
    }
}

AllocatorThreadStatistics::Totals AllocatorThreadStatistics::Sum() const
{
    Totals totals{0, 0, 0};
    if (m_Slots == nullptr)
        return totals;
    for (int i = 0; i <= kSlots; ++i)
    {
        totals.count += m_Slots[i].count.load(std::memory_order_relaxed);
        totals.usedBytes += m_Slots[i].usedBytes.load(std::memory_order_relaxed);
    }
    RaisePeak(totals.usedBytes);
    totals.peakUsedBytes = m_Peak.load(std::memory_order_relaxed);
    return totals;
}
