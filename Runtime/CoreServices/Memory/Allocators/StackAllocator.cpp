#include "Runtime/CoreServices/Memory/Allocators/StackAllocator.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

StackAllocator::StackAllocator(MemoryManager& manager, std::size_t blockSize, MemoryLabel fallbackLabel,
                               const char* name)
    : BaseAllocator(name), m_Manager(manager), m_FallbackLabel(fallbackLabel)
{
    if (blockSize > kMaxBlockSize)
        blockSize = kMaxBlockSize;
    m_Block = static_cast<unsigned char*>(LowLevelAllocator::Malloc(blockSize));
    if (m_Block == nullptr)
        blockSize = 0;
    // The system heap gives 16-byte aligned blocks; the free position and
    // the end used stay multiples of 16.
    m_Free = m_Block;
    m_End = m_Block + (blockSize & ~std::size_t(15));
    m_BlockSize = blockSize;
    m_ReservedBytes = blockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::Fallback() const
{
    return m_Manager.GetAllocator(m_FallbackLabel);
}

void* StackAllocator::AllocateAligned(std::size_t size, std::uintptr_t alignment)
{
    const std::uintptr_t blockEnd = reinterpret_cast<std::uintptr_t>(m_End);
    const std::uintptr_t free = reinterpret_cast<std::uintptr_t>(m_Free);
    const std::uintptr_t position = RoundUp(free, alignment);
    if (position >= blockEnd || size > kMaxBlockSize)
        return nullptr;
    // The header takes 16 bytes rounded up to the alignment, so the
    // caller's memory is aligned; the request needs its size plus that
    // header, rounded up to the alignment.
    const std::uintptr_t header = RoundUp(kHeaderSize, alignment);
    if (blockEnd - position < RoundUp(size + header, alignment))
        return nullptr;
    unsigned char* ptr = reinterpret_cast<unsigned char*>(position + header);
    Header* record = HeaderOf(ptr);
    const std::uint64_t padding = static_cast<std::uint64_t>(reinterpret_cast<unsigned char*>(record) - m_Free);
    record->previous = m_Top;
    record->sizeAndPadding = padding << 32 | std::uint64_t(size) << 1;
    if (padding != 0)
        ++m_Irregular;
    m_Top = ptr;
    m_Free = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(ptr) + size, 16));
    AddUsed(static_cast<std::int64_t>(size));
    return ptr;
}

void StackAllocator::RaisePeak()
{
    m_Peak += static_cast<std::uint32_t>(-m_Headroom);
    m_Headroom = 0;
}

int StackAllocator::GetAllocationCount() const
{
    // Each step goes down inside the block, so a reader on another thread
    // that meets a header being rewritten stops instead of leaving it.
    int count = 0;
    const unsigned char* top = m_Top;
    while (top != nullptr)
    {
        const Header* record = HeaderOf(top);
        if (!record->IsFreed())
            ++count;
        const unsigned char* below = record->previous;
        if (below != nullptr && (below >= top || below < m_Block + kHeaderSize))
            break;
        top = below;
    }
    return count;
}

void StackAllocator::AfterIrregularPop(const Header* popped)
{
    if (popped->Padding() != 0)
    {
        m_Free -= popped->Padding();
        --m_Irregular;
    }
    while (m_Top != nullptr && HeaderOf(m_Top)->IsFreed())
    {
        const Header* record = HeaderOf(m_Top);
        m_Free = m_Top - kHeaderSize - record->Padding();
        m_Irregular -= record->Padding() != 0 ? 2 : 1;
        m_Top = record->previous;
    }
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
    // Out of order: the space comes back when everything above is freed.
    record->sizeAndPadding |= kFreedBit;
    ++m_Irregular;
    m_Headroom += static_cast<std::int64_t>(record->Size());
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
    const std::size_t room = static_cast<std::size_t>(m_End - static_cast<unsigned char*>(ptr));
    const bool fits = isTop ? size <= room : size <= oldSize;
    if (reinterpret_cast<std::uintptr_t>(ptr) % align == 0 && fits && size <= kMaxBlockSize)
    {
        record->SetSize(size);
        if (isTop)
            m_Free = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(ptr) + size, 16));
        AddUsed(static_cast<std::int64_t>(size) - static_cast<std::int64_t>(oldSize));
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
