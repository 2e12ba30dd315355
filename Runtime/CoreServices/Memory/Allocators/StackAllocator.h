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
// - Each allocation is preceded by a 16-byte header: the previous top
//   allocation, then the stack's running total of bytes up to and including
//   this allocation (bit 31 set once freed below the top), the exact size of
//   an allocation shrunk below the top (plus one; 0 for the others, whose
//   size is the difference of their total and the one below) and a mark for
//   padding an alignment above 16 put in front of the header. The top is
//   never marked freed: freeing it pops it. Below the first allocation sits
//   a base whose header reads as an empty allocation: the empty stack's top
//   is the base.
// - The figures are exact whenever asked, and the common pair writes none
//   of them: the used bytes are the top's running total minus the bytes it
//   still counts but nothing uses (allocations freed out of order, what
//   allocations below the top shrank by), so a pop brings them back to the
//   allocation below by itself; the peak is written only when an
//   allocation's total passes it. The live count is counted along the chain
//   of allocations when asked.
// - The block holds at most 2^31 - 1 bytes (sizes are kept in 31 bits); a
//   larger size asked for is cut to that.
//
// The common pair (allocate with alignment 16, free the top) is inline: an
// allocation reads the next position, the block end, the top and its
// total and the peak mark, and writes its header, the top and the next
// position; a free reads the top, the previous top from the header and a
// count of the allocations that need more than the plain pop, and writes
// the next position and the top.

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
        if (ptr == m_Top) [[likely]]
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
        // Clamped for a reader on another thread that sees the total and
        // the unused bytes between an update of each.
        const std::int64_t used = static_cast<std::int64_t>(HeaderOf(m_Top)->Total()) - m_Unused;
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
        return at >= m_Block && at < m_End - kHeaderSize;
    }
    // The newest live allocation, or null when the stack is empty.
    const void* GetTop() const { return m_Top != m_Block ? m_Top : nullptr; }
    MemoryLabel GetFallbackLabel() const { return m_FallbackLabel; }
    std::size_t GetBlockSize() const { return m_BlockSize; }

private:
    friend class TLSAllocator;
    friend class MemoryManager;  // takes the in-block fast path directly
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::uint64_t kTotalMask = 0x7fffffff;
    static constexpr std::uint64_t kFreedBit = 0x80000000;
    static constexpr std::uint64_t kPaddedBit = 1ull << 63;
    struct Header
    {
        // The previous top (the base's own address for the base).
        unsigned char* previous;
        // Bits 0-30: the running total (the bytes of every allocation up
        // to and including this one, as counted when each was made or
        // resized as the top). Bit 31: freed below the top. Bits 32-62: the
        // size plus one of an allocation shrunk below the top, else 0.
        // Bit 63: padding lies between the allocation below and this header.
        // The top's total is the low half as it is (the top is never freed).
        std::uint64_t word;

        std::uint32_t Total() const { return static_cast<std::uint32_t>(word & kTotalMask); }
        bool IsFreed() const { return (word & kFreedBit) != 0; }
        bool IsPadded() const { return (word & kPaddedBit) != 0; }
        std::uint32_t ShrunkSizeField() const { return static_cast<std::uint32_t>(word >> 32) & 0x7fffffff; }
        void SetTotal(std::uint32_t total) { word = (word & ~kTotalMask) | total; }
        void SetShrunkSize(std::size_t size)
        {
            word = (word & ~(std::uint64_t(0x7fffffff) << 32)) | (std::uint64_t(size + 1) << 32);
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
    // Whether an address in the block can be a live allocation's: at or
    // below the top, past the block's first 16 bytes (never handed out).
    bool IsAtOrBelowTop(const unsigned char* at) const { return at <= m_Top && at >= m_Block + kHeaderSize; }
    // The bytes of the running total that came with this allocation: its
    // size, unless it shrank while below the top.
    static std::uint32_t ShareOf(const unsigned char* ptr)
    {
        const Header* record = HeaderOf(ptr);
        return record->Total() - HeaderOf(record->previous)->Total();
    }
    static std::uint32_t SizeOf(const unsigned char* ptr)
    {
        const std::uint32_t field = HeaderOf(ptr)->ShrunkSizeField();
        return field != 0 ? field - 1 : ShareOf(ptr);
    }
    // Where the allocation after `top` starts: right after its memory and
    // a header.
    static unsigned char* NextAbove(unsigned char* top)
    {
        return top + ((SizeOf(top) + std::size_t(15)) & ~std::size_t(15)) + kHeaderSize;
    }

    // An allocation of 1 byte or more with alignment 16 in the block, or
    // null when it does not fit (or the size is 0: the callers' canonical
    // form has at least 1). The next position is always a multiple of 16
    // with the header right before it.
    void* AllocateSmall(std::size_t size)
    {
        // 1 to 2^31 - 1 bytes (the sum below cannot wrap), and the end of
        // the allocation and the next header within the block.
        if (size - 1 >= kMaxBlockSize)
            return nullptr;
        unsigned char* const ptr = m_Next;
        unsigned char* const next = ptr + ((size + kHeaderSize + 15) & ~std::size_t(15));
        if (next > m_End)
            return nullptr;
        unsigned char* const top = m_Top;
        const std::uint64_t total = std::uint64_t(static_cast<std::uint32_t>(HeaderOf(top)->word)) + size;
        Header* record = HeaderOf(ptr);
        record->previous = top;
        record->word = total;
        m_Top = ptr;
        m_Next = next;
        if (total > m_PeakMark) [[unlikely]]
            RaisePeak(static_cast<std::uint32_t>(total));
        return ptr;
    }
    void* AllocateAligned(std::size_t size, std::uintptr_t alignment);
    // The running total passed the mark: the used bytes are a new peak.
    void RaisePeak(std::uint32_t total)
    {
        m_Peak = total - m_Unused;
        m_PeakMark = total;
    }
    // The unused bytes changed: the total that means a new peak follows.
    void SetUnused(std::uint32_t unused)
    {
        m_Unused = unused;
        m_PeakMark = std::uint64_t(m_Peak) + unused;
    }
    void PopTop()
    {
        unsigned char* popped = m_Top;
        unsigned char* below = HeaderOf(popped)->previous;
        // The base (the top of the empty stack, never handed out) is its
        // own previous top: a free of its address leaves the stack as it is.
        // (A branch on the header just read costs the pair nothing seen; a
        // select of the next position, or a test before the pop, cost up to
        // a tenth of it.)
        if (below == popped) [[unlikely]]
            return;
        // Back to the popped header: right unless the popped allocation was
        // padded, or the one below is freed or shrunk, which all count as
        // irregular.
        m_Next = popped;
        m_Top = below;
        if (m_Irregular != 0)
            AfterIrregularPop(popped);
    }
    // A pop while padded allocations, allocations freed out of order or
    // shrunk below the top exist: the popped allocation's counts go, the
    // pop goes on past every allocation below that was freed out of order,
    // and the next position follows the new top.
    void AfterIrregularPop(const unsigned char* popped);
    void* AllocateFromFallback(std::size_t size, int alignment);
    void DeallocateOther(void* ptr);
    BaseAllocator* Fallback() const;

    // The hot fields, together after the base allocator's. No two fields
    // that one step writes sit side by side: GCC would merge such stores
    // into one vector store, and the next step's loads of the halves could
    // not be forwarded from it (a stall of the whole pair). The running
    // total is kept in the headers only: a copy here would be one more
    // store in every step.
    unsigned char* m_Next;  // where the next allocation's memory starts
    unsigned char* m_End;   // the block's end rounded down to 16, plus 16
    unsigned char* m_Top;   // the newest live allocation, or the base
    // The peak plus the unused bytes: a running total above it is a peak.
    std::uint64_t m_PeakMark = 0;
    // Padded allocations, allocations marked freed below the top and
    // allocations shrunk below the top, one padded and freed (or shrunk)
    // counting twice: while 0, a pop is the plain step and no byte of the
    // running total is unused.
    std::uint32_t m_Irregular = 0;
    std::uint32_t m_Peak = 0;
    // The bytes the running total counts that no live allocation uses
    // (below 2^31, as the total is).
    std::uint32_t m_Unused = 0;

    unsigned char* m_Block;  // the first byte allocations may use
    // The base's header when the block could not be had (an empty block
    // right after it); otherwise the system heap block starts with it.
    alignas(16) Header m_EmptyBase;
    MemoryManager& m_Manager;
    std::size_t m_BlockSize;
    MemoryLabel m_FallbackLabel;

    // Binding to a thread (kept by the TLS allocator).
    const TLSAllocator* m_BoundTo = nullptr;
    StackAllocator* m_NextBound = nullptr;
};
