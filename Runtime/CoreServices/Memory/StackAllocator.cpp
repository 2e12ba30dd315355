#include "Runtime/CoreServices/Memory/StackAllocator.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
    constexpr std::uint32_t kFreedBit = 1;
    constexpr std::size_t kHeaderSize = 16;

    std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t alignment)
    {
        return (value + alignment - 1) & ~(alignment - 1);
    }
}

struct StackAllocator::Header
{
    unsigned char* previous;
    std::uint32_t sizeWord;  // size << 1 | freed
    std::uint32_t unused;

    static Header* Of(const void* ptr)
    {
        return reinterpret_cast<Header*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) -
                                         kHeaderSize);
    }
    std::size_t Size() const { return sizeWord >> 1; }
    bool IsFreed() const { return (sizeWord & kFreedBit) != 0; }
};
static_assert(sizeof(void*) == 8, "the header is 16 bytes on 64-bit targets");

StackAllocator::StackAllocator(MemoryManager& manager, std::size_t blockSize, MemoryLabel fallbackLabel,
                               const char* name)
    : BaseAllocator(name), m_Manager(manager), m_BlockSize(blockSize), m_FallbackLabel(fallbackLabel)
{
    m_Block = static_cast<unsigned char*>(LowLevelAllocator::Malloc(blockSize));
    if (m_Block == nullptr)
        m_BlockSize = 0;
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::Fallback() const
{
    return m_Manager.GetAllocator(m_FallbackLabel);
}

void* StackAllocator::Allocate(std::size_t size, int alignment)
{
    const std::uintptr_t align = static_cast<std::uintptr_t>(alignment);
    const std::uintptr_t blockEnd = reinterpret_cast<std::uintptr_t>(m_Block) + m_BlockSize;
    const std::uintptr_t free =
        m_Top != nullptr ? reinterpret_cast<std::uintptr_t>(m_Top) + Header::Of(m_Top)->Size()
                         : reinterpret_cast<std::uintptr_t>(m_Block);
    const std::uintptr_t position = RoundUp(free, align);
    // Sizes are kept in 31 bits; the block is far smaller than that anyway.
    if (position < blockEnd && size < (std::size_t(1) << 31))
    {
        const std::uintptr_t header = RoundUp(kHeaderSize, align);
        const std::uintptr_t needed = RoundUp(size + header, align);
        if (blockEnd - position >= needed)
        {
            unsigned char* ptr = reinterpret_cast<unsigned char*>(position + header);
            Header* record = Header::Of(ptr);
            record->previous = m_Top;
            record->sizeWord = static_cast<std::uint32_t>(size << 1);
            m_Top = ptr;
            ++m_AllocationCount;
            m_UsedBytes += size;
            m_OverheadBytes += kHeaderSize;
            if (m_UsedBytes > m_PeakUsedBytes)
                m_PeakUsedBytes = m_UsedBytes;
            return ptr;
        }
    }
    BaseAllocator* fallback = Fallback();
    return fallback ? fallback->Allocate(size, static_cast<int>(RoundUp(align, 16))) : nullptr;
}

void StackAllocator::Pop()
{
    // Past the top and every freed allocation below it.
    do
        m_Top = Header::Of(m_Top)->previous;
    while (m_Top != nullptr && Header::Of(m_Top)->IsFreed());
}

void StackAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (!IsInBlock(ptr))
    {
        // Anything outside the block came from the fallback label; the
        // manager finds the owner if it did not.
        BaseAllocator* fallback = Fallback();
        if (fallback == nullptr || !fallback->TryDeallocate(ptr))
            m_Manager.FreeAnywhere(ptr);
        return;
    }
    // Above the top is space already given back: a second free, ignored.
    if (m_Top == nullptr || ptr > m_Top)
        return;
    Header* record = Header::Of(ptr);
    if (record->IsFreed())
        return;
    record->sizeWord |= kFreedBit;
    --m_AllocationCount;
    m_UsedBytes -= record->Size();
    m_OverheadBytes -= kHeaderSize;
    if (ptr == m_Top)
        Pop();
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    Deallocate(ptr);
    return true;
}

void* StackAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const std::uintptr_t align = static_cast<std::uintptr_t>(alignment);
    if (!IsInBlock(ptr))
    {
        BaseAllocator* fallback = Fallback();
        return fallback ? fallback->Reallocate(ptr, size, static_cast<int>(RoundUp(align, 16))) : nullptr;
    }
    // Above the top, or marked freed: not a live allocation.
    if (m_Top == nullptr || ptr > m_Top || Header::Of(ptr)->IsFreed())
        return nullptr;
    Header* record = Header::Of(ptr);
    const std::size_t oldSize = record->Size();
    const bool isTop = ptr == m_Top;
    // In place: the top may grow into the free space behind it (counted
    // exactly, never past the block), any allocation may shrink.
    const std::uintptr_t topEnd = reinterpret_cast<std::uintptr_t>(m_Top) + Header::Of(m_Top)->Size();
    const std::uintptr_t room = reinterpret_cast<std::uintptr_t>(m_Block) + m_BlockSize - topEnd;
    const bool fits = isTop ? size <= oldSize + room : size <= oldSize;
    if (reinterpret_cast<std::uintptr_t>(ptr) % align == 0 && fits && size < (std::size_t(1) << 31))
    {
        record->sizeWord = static_cast<std::uint32_t>(size << 1);
        m_UsedBytes = m_UsedBytes - oldSize + size;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        return ptr;
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr != nullptr && ptr == m_Top)
        return true;
    if (m_Top != nullptr && IsInBlock(ptr))
        return true;
    if (IsInBlock(ptr))
        return false;
    BaseAllocator* fallback = Fallback();
    return fallback != nullptr && fallback->Contains(ptr);
}

std::size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (IsInBlock(ptr))
        return Header::Of(ptr)->Size();
    BaseAllocator* fallback = Fallback();
    return fallback ? fallback->GetPtrSize(ptr) : 0;
}
