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
    // Never an address handed out: allocations start 16 bytes into the
    // block, and without a block no address is in it.
    m_Bottom = m_Block != nullptr ? m_Block : reinterpret_cast<unsigned char*>(this);
    m_Top = m_Bottom;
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
    // Both the free position and the header are multiples of 16, so any
    // padding has room for its own size in its last 8 bytes.
    const std::uint64_t padding = static_cast<std::uint64_t>(reinterpret_cast<unsigned char*>(record) - m_Free);
    record->SetPreviousAndSize(static_cast<std::uint32_t>(m_Top - m_Bottom), size);
    record->countAndUsedBelow = m_CountAndUsed;
    if (padding != 0)
    {
        reinterpret_cast<std::uint64_t*>(record)[-1] = padding;
        record->previous |= kPaddedBit;
        ++m_Irregular;
    }
    m_Top = ptr;
    m_Free = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(ptr) + size, 16));
    Count(kOneAllocation + size);
    return ptr;
}

void StackAllocator::PopIrregular(const Header* popped)
{
    // The copies in the headers may be stale: subtract instead (allocations
    // freed below the top were subtracted when they were freed).
    m_CountAndUsed -= kOneAllocation + popped->Size();
    m_Free -= popped->Padding();
    m_Irregular -= IrregularWeight(popped);
    m_Top = m_Bottom + popped->PreviousOffset();
    while (m_Top != m_Bottom && HeaderOf(m_Top)->IsFreed())
    {
        const Header* record = HeaderOf(m_Top);
        m_Free = m_Top - kHeaderSize - record->Padding();
        m_Irregular -= IrregularWeight(record);
        m_Top = m_Bottom + record->PreviousOffset();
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
    if (m_Top == m_Bottom || ptr > m_Top)
        return;
    Header* record = HeaderOf(ptr);
    if (record->IsFreed())
        return;
    // Out of order: the space comes back when everything above is freed.
    record->sizeWord |= kFreedBit;
    ++m_Irregular;
    m_CountAndUsed -= kOneAllocation + record->Size();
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
    if (m_Top == m_Bottom || ptr > m_Top || HeaderOf(ptr)->IsFreed())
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
        // Shrinking below the top makes the copies of the used bytes above it
        // stale until it is popped.
        if (!isTop && size != oldSize && !record->IsShrunk())
        {
            record->previous |= kShrunkBit;
            ++m_Irregular;
        }
        record->SetSize(size);
        if (isTop)
            m_Free = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(ptr) + size, 16));
        Count(size - oldSize);
        return ptr;
    }
    return MoveToNewBlock(ptr, oldSize, size, alignment);
}

bool StackAllocator::Contains(const void* ptr) const
{
    // In the block: live allocations exist (the top is in the block).
    if (IsInBlock(ptr))
        return m_Top != m_Bottom;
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
