#pragma once
// StackAllocator: one thread's temporary memory ("ALLOC_TEMP_THREAD"), a
// fixed block used last-in first-out.
//
// Contract:
// - Used only by the thread it is bound to; it takes no lock.
// - Allocations are cheap when freed in reverse order. Freeing out of order
//   is allowed: the space of a block comes back once everything above it
//   has been freed too.
// - What does not fit goes to the allocator of the fallback label
//   (TempJobAlloc on the main thread, TempOverflow on other threads), and is
//   freed or resized there through this allocator.
// - Each allocation is preceded by 16 bytes: the previous top allocation, the
//   size shifted left by one (bit 0 set once freed below the top), and the
//   padding an alignment above 16 put in front of the header (0 otherwise).
//   The top is never marked freed: freeing it pops it.
// - The figures are exact whenever asked. The used bytes are kept as the
//   headroom below their peak (peak minus used), so an allocation changes
//   one word and learns from its sign whether the peak rose; the live count
//   is counted along the chain of allocations when asked.
// - The block holds at most 2^31 - 1 bytes (sizes are kept in 31 bits); a
//   larger size asked for is cut to that.
//
// The common pair (allocate with alignment 16, free the top) is inline and
// touches only the fields next to each other: the free position, the top,
// the block end, the headroom and a count of the allocations that need more
// than the plain pop.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class MemoryManager;
class TLSAllocator;

class StackAllocator final : public BaseAllocator
{
public:
    static constexpr std::size_t kMaxBlockSize = (std::size_t(1) << 31) - 1;

    // The block comes from the system heap; Allocate returns null when it
    // could not be had and the fallback cannot serve either.
    StackAllocator(MemoryManager& manager, std::size_t blockSize, MemoryLabel fallbackLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(std::size_t size, int alignment) override
    {
        if (alignment <= 16)
        {
            if (void* ptr = AllocateSmall(size))
                return ptr;
        }
        else if (void* ptr = AllocateAligned(size, static_cast<std::uintptr_t>(alignment)))
        {
            return ptr;
        }
        return AllocateFromFallback(size, alignment);
    }
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override
    {
        // The common case inline: the newest allocation, freed first (the
        // top is never marked freed: freeing it pops it).
        if (ptr != nullptr && ptr == m_Top) [[likely]]
            PopTop();
        else
            DeallocateOther(ptr);
    }
    // Always true: anything outside the block belongs to the fallback.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;

    std::size_t GetUsedBytes() const override
    {
        // Clamped for a reader on another thread that sees the peak and the
        // headroom between an allocation's updates.
        const std::int64_t used = static_cast<std::int64_t>(m_Peak) - m_Headroom;
        return used > 0 ? static_cast<std::size_t>(used) : 0;
    }
    std::size_t GetPeakUsedBytes() const override { return m_Peak; }
    // Counted along the chain from the top (every live allocation is in it;
    // the ones freed out of order are skipped).
    int GetAllocationCount() const override;
    // One header per live allocation.
    std::size_t GetOverheadBytes() const override
    {
        return static_cast<std::size_t>(GetAllocationCount()) * kHeaderSize;
    }

    bool IsInBlock(const void* ptr) const
    {
        const unsigned char* at = static_cast<const unsigned char*>(ptr);
        return at >= m_Block && at < m_End;
    }
    const void* GetTop() const { return m_Top; }
    MemoryLabel GetFallbackLabel() const { return m_FallbackLabel; }
    std::size_t GetBlockSize() const { return m_BlockSize; }

private:
    friend class TLSAllocator;
    friend class MemoryManager;  // takes the in-block fast path directly
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::uint32_t kFreedBit = 1;
    struct Header
    {
        unsigned char* previous;
        // Low half: size << 1 | freed. High half: the padding an alignment
        // above 16 put between the free position and the header. Written as
        // one word, so the common allocation clears the padding for free.
        std::uint64_t sizeAndPadding;

        std::uint32_t SizeWord() const { return static_cast<std::uint32_t>(sizeAndPadding); }
        std::size_t Size() const { return SizeWord() >> 1; }
        bool IsFreed() const { return (SizeWord() & kFreedBit) != 0; }
        std::size_t Padding() const { return static_cast<std::size_t>(sizeAndPadding >> 32); }
        void SetSize(std::size_t size)
        {
            sizeAndPadding = (sizeAndPadding & ~std::uint64_t(0xffffffff)) | (std::uint64_t(size) << 1) |
                             (sizeAndPadding & kFreedBit);
        }
    };
    static Header* HeaderOf(const void* ptr)
    {
        return reinterpret_cast<Header*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) -
                                         kHeaderSize);
    }
    static std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t alignment)
    {
        return (value + alignment - 1) & ~(alignment - 1);
    }

    // An allocation of 1 byte or more with alignment 16 in the block, or
    // null when it does not fit (or the size is 0: the callers' canonical
    // form has at least 1). The free position is always a multiple of 16,
    // so the header starts right there.
    void* AllocateSmall(std::size_t size)
    {
        const std::size_t room = static_cast<std::size_t>(m_End - m_Free);
        // size - 1 < room keeps the sum below from wrapping and the size in
        // 31 bits.
        const std::size_t extent = kHeaderSize + ((size + 15) & ~std::size_t(15));
        if (size - 1 >= room || extent > room)
            return nullptr;
        unsigned char* ptr = m_Free + kHeaderSize;
        Header* record = HeaderOf(ptr);
        record->previous = m_Top;
        record->sizeAndPadding = std::uint64_t(size) << 1;
        m_Top = ptr;
        m_Free += extent;
        AddUsed(static_cast<std::int64_t>(size));
        return ptr;
    }
    void* AllocateAligned(std::size_t size, std::uintptr_t alignment);
    // The used bytes grew by `bytes` (or shrank, below zero); a headroom
    // below zero is a new peak.
    void AddUsed(std::int64_t bytes)
    {
        m_Headroom -= bytes;
        if (m_Headroom < 0) [[unlikely]]
            RaisePeak();
    }
    void RaisePeak();
    void PopTop()
    {
        Header* record = HeaderOf(m_Top);
        m_Headroom += static_cast<std::int64_t>(record->Size());
        m_Free = m_Top - kHeaderSize;
        m_Top = record->previous;
        if (m_Irregular != 0)
            AfterIrregularPop(record);
    }
    // A pop while padded or freed-below-top allocations exist: gives back
    // the popped allocation's padding, then goes on past every allocation
    // below that was freed out of order.
    void AfterIrregularPop(const Header* popped);
    void* AllocateFromFallback(std::size_t size, int alignment);
    void DeallocateOther(void* ptr);
    BaseAllocator* Fallback() const;

    // The hot fields, together after the base allocator's. No two fields
    // that one step writes sit side by side: GCC would merge such stores
    // into one vector store, and the next step's loads of the halves could
    // not be forwarded from it (a stall of the whole pair).
    unsigned char* m_Free;  // where the next header starts (a multiple of 16)
    unsigned char* m_End;   // the block's end rounded down to 16
    unsigned char* m_Top = nullptr;
    std::uint32_t m_Peak = 0;
    // Allocations with padding plus allocations marked freed below the top
    // (one padded and freed counts twice): while 0, a pop is the plain step.
    std::uint32_t m_Irregular = 0;
    // The peak minus the used bytes (0 to the peak, so below 2^31).
    std::int64_t m_Headroom = 0;

    MemoryManager& m_Manager;
    unsigned char* m_Block;
    std::size_t m_BlockSize;
    MemoryLabel m_FallbackLabel;

    // Binding to a thread (kept by the TLS allocator).
    const TLSAllocator* m_BoundTo = nullptr;
    StackAllocator* m_NextBound = nullptr;
};
