#pragma once
// AllocatorThreadStatistics: an allocator's block count and used bytes, kept
// per thread so that allocating and freeing on many threads never shares a
// counter, and summed when someone asks.
//
// Each thread that allocates takes one of kSlots process-wide slot numbers
// for its life (given back when the thread ends, for the next thread); an
// allocator keeps one cache line per slot number, written only by the thread
// holding that number, so an update is two plain stores. Threads beyond
// kSlots at once, and a thread past its own thread-local teardown, share one
// more slot updated with atomic additions. A slot's figures may go below
// zero (a thread may free what another allocated); only their sums mean
// anything.
//
// The peak of the used bytes cannot be exact without a shared counter on
// every allocation. It is the highest total seen (a) by any read of the
// statistics (every Get* sums first) and (b) whenever a thread's own figure
// has moved by more than kPeakGranularity since it last reported, which
// bounds what a burst between reads can hide to kPeakGranularity per thread.
//
// Thread-safe; Add and Remove come from any thread, reads from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

class AllocatorThreadStatistics
{
public:
    static constexpr int kSlots = 64;
    static constexpr std::int64_t kPeakGranularity = 16 * 1024;

    AllocatorThreadStatistics();
    ~AllocatorThreadStatistics();
    AllocatorThreadStatistics(const AllocatorThreadStatistics&) = delete;
    AllocatorThreadStatistics& operator=(const AllocatorThreadStatistics&) = delete;

    // A block of `size` bytes handed out or given back by the calling thread.
    void Add(std::size_t size) { Update(CurrentThreadSlot(), static_cast<std::int64_t>(size), 1); }
    void Remove(std::size_t size) { Update(CurrentThreadSlot(), -static_cast<std::int64_t>(size), -1); }
    // The same for a caller that has looked up CurrentThreadSlot() already.
    void Add(int thread, std::size_t size) { Update(thread, static_cast<std::int64_t>(size), 1); }
    void Remove(int thread, std::size_t size) { Update(thread, -static_cast<std::int64_t>(size), -1); }
    // Used bytes only, for blocks whose count the caller keeps elsewhere
    // (the small-block pool counts its live blocks itself).
    void AddBytes(int thread, std::size_t size) { Update<false>(thread, static_cast<std::int64_t>(size), 1); }
    void RemoveBytes(int thread, std::size_t size) { Update<false>(thread, -static_cast<std::int64_t>(size), -1); }

    struct Totals
    {
        std::int64_t count;
        std::int64_t usedBytes;
        std::int64_t peakUsedBytes;
    };
    // Sums every slot (and raises the peak to the sum).
    Totals Sum() const;

    // False when the slot table could not be had (the figures then stay 0).
    bool IsValid() const { return m_Slots != nullptr; }

    // The calling thread's slot number (0 to kSlots - 1), taken on first use
    // and held until the thread ends; -1 for a thread without one (more than
    // kSlots at once, or past its thread-local teardown). Other per-thread
    // tables of the allocators (the small-block caches) use it too.
    static int CurrentThreadSlot()
    {
        const int index = t_SlotIndex;
        return index != kUnclaimed ? index : ClaimSlotIndex();
    }
    // Called once at thread exit: the number goes back for the next thread,
    // and the ending thread uses no slot from here on.
    static void ReleaseThreadSlot();

private:
    struct alignas(64) Slot
    {
        std::atomic<std::int64_t> count;
        std::atomic<std::int64_t> usedBytes;
        // The used bytes this slot last added to m_ReportedUsed.
        std::atomic<std::int64_t> reportedUsed;
    };

    template <bool kCountBlocks = true>
    void Update(int index, std::int64_t bytes, std::int64_t blocks)
    {
        if (index >= 0 && m_Slots != nullptr)
        {
            // The only writer of this slot: plain stores, atomic only so
            // that readers may sum at any time.
            Slot& slot = m_Slots[index];
            if constexpr (kCountBlocks)
                slot.count.store(slot.count.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
            const std::int64_t used = slot.usedBytes.load(std::memory_order_relaxed) + bytes;
            slot.usedBytes.store(used, std::memory_order_relaxed);
            const std::int64_t drift = used - slot.reportedUsed.load(std::memory_order_relaxed);
            if (drift > kPeakGranularity || drift < -kPeakGranularity)
                ReportDrift(slot, used, drift);
            return;
        }
        UpdateShared(bytes, kCountBlocks ? blocks : 0);
    }
    void UpdateShared(std::int64_t bytes, std::int64_t blocks);
    void ReportDrift(Slot& slot, std::int64_t used, std::int64_t drift);
    void RaisePeak(std::int64_t total) const;

    static int ClaimSlotIndex();
    static constexpr int kUnclaimed = -2;
    // Constant-initialized, so reading it needs no thread-local set-up
    // check on the hot path.
    static inline constinit thread_local int t_SlotIndex = kUnclaimed;

    Slot* m_Slots = nullptr;  // kSlots + 1 (the shared slot last), system heap
    void* m_SlotMemory = nullptr;
    // Sum of what the slots reported (each within kPeakGranularity of its
    // own figure): the running total the peak is raised to between reads.
    std::atomic<std::int64_t> m_ReportedUsed{0};
    mutable std::atomic<std::int64_t> m_Peak{0};
};
