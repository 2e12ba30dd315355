#include "Runtime/CoreServices/Memory/StackAllocator.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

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

void* StackAllocator::AllocateFromFallback(std::size_t size, int alignment)
{
    BaseAllocator* fallback = Fallback();
    return fallback ? fallback->Allocate(size, static_cast<int>(RoundUp(static_cast<std::uintptr_t>(alignment), 16)))
                    : nullptr;
}

void StackAllocator::DeallocateOther(void* ptr)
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
    Header* record = HeaderOf(ptr);
    if (record->IsFreed())
        return;
    if (ptr == m_Top)
    {
        PopTop();
        return;
    }
    // Out of order: the space comes back when everything above is freed.
    record->sizeWord |= kFreedBit;
    --m_AllocationCount;
    m_UsedBytes -= record->Size();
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
    if (m_Top == nullptr || ptr > m_Top || HeaderOf(ptr)->IsFreed())
        return nullptr;
    Header* record = HeaderOf(ptr);
    const std::size_t oldSize = record->Size();
    const bool isTop = ptr == m_Top;
    // In place: the top may grow into the free space behind it (counted
    // exactly, never past the block), any allocation may shrink.
    const std::uintptr_t topEnd = reinterpret_cast<std::uintptr_t>(m_Top) + HeaderOf(m_Top)->Size();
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
    return MoveToNewBlock(ptr, oldSize, size, alignment);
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
        return HeaderOf(ptr)->Size();
    BaseAllocator* fallback = Fallback();
    return fallback ? fallback->GetPtrSize(ptr) : 0;
}
