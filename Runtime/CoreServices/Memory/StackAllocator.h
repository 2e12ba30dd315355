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

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // Always true: anything outside the block belongs to the fallback.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;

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
    struct Header;

    BaseAllocator* Fallback() const;
    void Pop();

    MemoryManager& m_Manager;
    unsigned char* m_Block;
    std::size_t m_BlockSize;
    MemoryLabel m_FallbackLabel;
    unsigned char* m_Top = nullptr;

    // Binding to a thread (kept by the TLS allocator).
    const TLSAllocator* m_BoundTo = nullptr;
    StackAllocator* m_NextBound = nullptr;
};
