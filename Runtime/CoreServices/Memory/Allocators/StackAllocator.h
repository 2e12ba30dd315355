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
// - Each allocation is preceded by 16 bytes. The second word is always
//   written: the size shifted left by one (bit 0 set once freed below the
//   top) and, in its high half, the padding an alignment above 16 put in
//   front of the header (0 otherwise). The first word is written only where
//   a free needs it: it links the allocations freed below the top (highest
//   first), which come back when the allocation above them goes.
// - The block holds at most 2^31 - 1 bytes (sizes are kept in 31 bits); a
//   larger size asked for is cut to that.
//
// The common pair (allocate with alignment 16, free the newest) is inline and
// touches only the free position, the block's ends and the figures: the
// newest live allocation is the one that ends at the free position, so no
// link to it is kept.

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
        // The common case inline: the newest allocation, freed first. Only a
        // pointer inside the used part of the block has a header to read.
        unsigned char* at = static_cast<unsigned char*>(ptr);
        if (at < m_Free && at >= m_Block + kHeaderSize)
        {
            const std::uint64_t word = HeaderOf(at)->sizeAndPadding;
            if ((word & kFreedBit) == 0 && at + RoundUp16(static_cast<std::uint32_t>(word) >> 1) == m_Free)
            {
                PopTop(at, word);
                return;
            }
        }
        DeallocateOther(ptr);
    }
    // Always true: anything outside the block belongs to the fallback.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;

    std::size_t GetUsedBytes() const override { return static_cast<std::uint32_t>(m_CountAndUsed); }
    std::size_t GetPeakUsedBytes() const override { return m_Peak; }
    int GetAllocationCount() const override { return static_cast<int>(m_CountAndUsed >> 32); }
    // One header per live allocation.
    std::size_t GetOverheadBytes() const override { return (m_CountAndUsed >> 32) * kHeaderSize; }

    bool IsInBlock(const void* ptr) const
    {
        const unsigned char* at = static_cast<const unsigned char*>(ptr);
        return at >= m_Block && at < m_End;
    }
    // The newest live allocation, or null when the stack is empty (found by
    // walking the headers: for tests and tools).
    const void* GetTop() const;
    MemoryLabel GetFallbackLabel() const { return m_FallbackLabel; }
    std::size_t GetBlockSize() const { return m_BlockSize; }

private:
    friend class TLSAllocator;
    friend class MemoryManager;  // takes the in-block fast path directly
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::uint32_t kFreedBit = 1;
    // A padding record: the second word at the free position in front of a
    // padded allocation (bit 63 set, the padding in the low half), so that a
    // walk over the block finds the header behind it.
    static constexpr std::uint64_t kPaddingRecord = std::uint64_t(1) << 63;
    // One live allocation in m_CountAndUsed (the count is the high half).
    static constexpr std::uint64_t kOneAllocation = std::uint64_t(1) << 32;
    struct Header
    {
        // The next allocation freed below the top (lower address), written
        // only when this one is freed there.
        unsigned char* nextFreed;
        // Low half: size << 1 | freed. High half: the padding an alignment
        // above 16 put between the free position and the header.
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
    static std::size_t RoundUp16(std::size_t size) { return (size + 15) & ~std::size_t(15); }
    // Where an allocation's space ends: the free position while it is the
    // newest.
    static unsigned char* EndOf(unsigned char* ptr) { return ptr + RoundUp16(HeaderOf(ptr)->Size()); }

    // An allocation of 1 byte or more with alignment 16 in the block, or
    // null when it does not fit (or the size is 0: the callers' canonical
    // form has at least 1). The free position is always a multiple of 16,
    // so the header starts right there.
    void* AllocateSmall(std::size_t size)
    {
        const std::size_t room = static_cast<std::size_t>(m_End - m_Free);
        // size - 1 < room keeps the sum below from wrapping and the size in
        // 31 bits.
        const std::size_t extent = kHeaderSize + RoundUp16(size);
        if (size - 1 >= room || extent > room)
            return nullptr;
        unsigned char* ptr = m_Free + kHeaderSize;
        HeaderOf(ptr)->sizeAndPadding = std::uint64_t(size) << 1;
        m_Free += extent;
        Count(kOneAllocation + size);
        return ptr;
    }
    void* AllocateAligned(std::size_t size, std::uintptr_t alignment);
    void Count(std::uint64_t added)
    {
        m_CountAndUsed += added;
        const std::uint32_t used = static_cast<std::uint32_t>(m_CountAndUsed);
        if (used > m_Peak)
            m_Peak = used;
    }
    // Frees the newest allocation (`word` its header's second word): the
    // free position goes back to where it was before it, then on past every
    // allocation below that was freed out of order.
    void PopTop(unsigned char* ptr, std::uint64_t word)
    {
        m_CountAndUsed -= kOneAllocation + (static_cast<std::uint32_t>(word) >> 1);
        m_Free = reinterpret_cast<unsigned char*>(HeaderOf(ptr)) - (word >> 32);
        if (m_FreedBelow != nullptr)
            PopFreedBelow();
    }
    void PopFreedBelow();
    void FreeBelowTop(unsigned char* ptr);
    void FillGap(unsigned char* start, unsigned char* end);
    void* AllocateFromFallback(std::size_t size, int alignment);
    void DeallocateOther(void* ptr);
    BaseAllocator* Fallback() const;

    // The hot fields, together after the base allocator's. No two fields
    // that one step writes sit side by side: GCC would merge such stores
    // into one vector store, and the next step's loads of the halves could
    // not be forwarded from it (a stall of the whole pair).
    unsigned char* m_Free;  // where the next header starts (a multiple of 16)
    unsigned char* m_End;   // the block's end rounded down to 16
    unsigned char* m_Block;
    std::uint32_t m_Peak = 0;
    std::uint64_t m_CountAndUsed = 0;  // live allocations << 32 | used bytes
    // The highest allocation freed out of order (the rest linked below it,
    // highest first), null when none is.
    unsigned char* m_FreedBelow = nullptr;

    MemoryManager& m_Manager;
    std::size_t m_BlockSize;
    MemoryLabel m_FallbackLabel;

    // Binding to a thread (kept by the TLS allocator).
    const TLSAllocator* m_BoundTo = nullptr;
    StackAllocator* m_NextBound = nullptr;
};
