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
// - Each allocation is preceded by 16 bytes: the previous top allocation and
//   the size shifted left by one, bit 0 set once freed.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class MemoryManager;
class TLSAllocator;

class StackAllocator final : public BaseAllocator
{
public:
    // The block comes from the system heap; Allocate returns null when it
    // could not be had and the fallback cannot serve either.
    StackAllocator(MemoryManager& manager, std::size_t blockSize, MemoryLabel fallbackLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(std::size_t size, int alignment) override
    {
        if (void* ptr = AllocateInBlock(size, static_cast<std::uintptr_t>(alignment)))
            return ptr;
        return AllocateFromFallback(size, alignment);
    }
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override
    {
        // The common case inline: the newest allocation, freed first.
        if (ptr != nullptr && ptr == m_Top && !HeaderOf(ptr)->IsFreed())
            PopTop();
        else
            DeallocateOther(ptr);
    }
    // Always true: anything outside the block belongs to the fallback.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;
    // One header per live allocation, counted here rather than on every
    // allocate and free.
    std::size_t GetOverheadBytes() const override { return static_cast<std::size_t>(m_AllocationCount) * kHeaderSize; }

    bool IsInBlock(const void* ptr) const
    {
        const unsigned char* at = static_cast<const unsigned char*>(ptr);
        return at >= m_Block && at < m_Block + m_BlockSize;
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
        std::uint32_t sizeWord;  // size << 1 | freed
        std::uint32_t unused;

        std::size_t Size() const { return sizeWord >> 1; }
        bool IsFreed() const { return (sizeWord & kFreedBit) != 0; }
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

    void* AllocateInBlock(std::size_t size, std::uintptr_t alignment)
    {
        const std::uintptr_t blockEnd = reinterpret_cast<std::uintptr_t>(m_Block) + m_BlockSize;
        const std::uintptr_t free = m_Top != nullptr ? reinterpret_cast<std::uintptr_t>(m_Top) + HeaderOf(m_Top)->Size()
                                                     : reinterpret_cast<std::uintptr_t>(m_Block);
        const std::uintptr_t position = RoundUp(free, alignment);
        // Sizes are kept in 31 bits; blocks are far smaller than that anyway.
        if (position >= blockEnd || size >= (std::size_t(1) << 31))
            return nullptr;
        const std::uintptr_t header = RoundUp(kHeaderSize, alignment);
        if (blockEnd - position < RoundUp(size + header, alignment))
            return nullptr;
        unsigned char* ptr = reinterpret_cast<unsigned char*>(position + header);
        Header* record = HeaderOf(ptr);
        record->previous = m_Top;
        record->sizeWord = static_cast<std::uint32_t>(size << 1);
        m_Top = ptr;
        ++m_AllocationCount;
        m_UsedBytes += size;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        return ptr;
    }
    void PopTop()
    {
        Header* record = HeaderOf(m_Top);
        --m_AllocationCount;
        m_UsedBytes -= record->Size();
        m_Top = record->previous;
        // On past every allocation below that was freed out of order.
        while (m_Top != nullptr && HeaderOf(m_Top)->IsFreed())
            m_Top = HeaderOf(m_Top)->previous;
    }
    void* AllocateFromFallback(std::size_t size, int alignment);
    void DeallocateOther(void* ptr);
    BaseAllocator* Fallback() const;

    MemoryManager& m_Manager;
    unsigned char* m_Block;
    std::size_t m_BlockSize;
    MemoryLabel m_FallbackLabel;
    unsigned char* m_Top = nullptr;

    // Binding to a thread (kept by the TLS allocator).
    const TLSAllocator* m_BoundTo = nullptr;
    StackAllocator* m_NextBound = nullptr;
};
