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
    // The base's header comes first: the system heap gives 16-byte aligned
    // blocks, so the block after it and every next position stay multiples
    // of 16.
    unsigned char* memory = static_cast<unsigned char*>(LowLevelAllocator::Malloc(kHeaderSize + blockSize));
    if (memory == nullptr)
    {
        memory = reinterpret_cast<unsigned char*>(&m_EmptyBase);
        blockSize = 0;
    }
    m_Block = memory + kHeaderSize;
    Header* base = HeaderOf(m_Block);
    base->previous = m_Block;
    base->word = 0;
    m_Top = m_Block;
    m_Next = m_Block + kHeaderSize;
    m_End = m_Block + (blockSize & ~std::size_t(15)) + kHeaderSize;
    m_BlockSize = blockSize;
    m_ReservedBytes = blockSize;
}

StackAllocator::~StackAllocator()
{
    if (HeaderOf(m_Block) != &m_EmptyBase)
        LowLevelAllocator::Free(HeaderOf(m_Block));
}

BaseAllocator* StackAllocator::Fallback() const
{
    return m_Manager.GetAllocator(m_FallbackLabel);
}

void* StackAllocator::AllocateAligned(std::size_t size, std::uintptr_t alignment)
{
    unsigned char* const free = m_Next - kHeaderSize;
    const std::uintptr_t blockEnd = reinterpret_cast<std::uintptr_t>(m_End - kHeaderSize);
    const std::uintptr_t position = RoundUp(reinterpret_cast<std::uintptr_t>(free), alignment);
    if (position >= blockEnd || size > kMaxBlockSize)
        return nullptr;
    // The header takes 16 bytes rounded up to the alignment, so the
    // caller's memory is aligned; the request needs its size plus that
    // header, rounded up to the alignment.
    const std::uintptr_t header = RoundUp(kHeaderSize, alignment);
    if (blockEnd - position < RoundUp(size + header, alignment))
        return nullptr;
    unsigned char* ptr = reinterpret_cast<unsigned char*>(position + header);
    const std::uint64_t total = HeaderOf(m_Top)->Total() + size;
    const bool padded = ptr != m_Next;
    Header* record = HeaderOf(ptr);
    record->previous = m_Top;
    record->word = total | (padded ? kPaddedBit : 0);
    if (padded)
        ++m_Irregular;
    m_Top = ptr;
    m_Next = NextAbove(ptr);
    if (total > m_PeakMark)
        RaisePeak(static_cast<std::uint32_t>(total));
    return ptr;
}

int StackAllocator::GetAllocationCount() const
{
    // Each step goes down inside the block, so a reader on another thread
    // that meets a header being rewritten stops instead of leaving it.
    int count = 0;
    const unsigned char* top = m_Top;
    while (top != m_Block)
    {
        const Header* record = HeaderOf(top);
        if (!record->IsFreed())
            ++count;
        const unsigned char* below = record->previous;
        if (below >= top || below < m_Block)
            break;
        top = below;
    }
    return count;
}

void StackAllocator::AfterIrregularPop(const unsigned char* popped)
{
    std::uint32_t unused = m_Unused;
    const Header* record = HeaderOf(popped);
    if (record->IsPadded())
        --m_Irregular;
    if (record->ShrunkSizeField() != 0)
    {
        unused -= ShareOf(popped) - SizeOf(popped);
        --m_Irregular;
    }
    while (HeaderOf(m_Top)->IsFreed())
    {
        const Header* freed = HeaderOf(m_Top);
        // Freed counts once, shrunk before it was freed once more.
        unused -= ShareOf(m_Top);
        m_Irregular -= 1 + (freed->IsPadded() ? 1 : 0) + (freed->ShrunkSizeField() != 0 ? 1 : 0);
        m_Top = freed->previous;
    }
    m_Next = NextAbove(m_Top);
    SetUnused(unused);
}

void* StackAllocator::AllocateFromFallback(std::size_t size, int alignment)
{
    BaseAllocator* fallback = Fallback();
    return fallback ? fallback->Allocate(size, static_cast<int>(RoundUp(static_cast<std::uintptr_t>(alignment), 16)))
                    : nullptr;
}

void StackAllocator::DeallocateOther(void* ptr)
{
    if (ptr == nullptr || ptr == m_Block)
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
    // Above the top is space already given back: a second free, ignored
    // (on the empty stack every address of the block is). The block's
    // first 16 bytes are never handed out.
    unsigned char* at = static_cast<unsigned char*>(ptr);
    if (!IsAtOrBelowTop(at))
        return;
    Header* record = HeaderOf(ptr);
    if (record->IsFreed())
        return;
    // Out of order: the space comes back when everything above is freed;
    // its bytes stay in the running total until then.
    const std::uint32_t size = SizeOf(at);
    ++m_Irregular;
    record->word |= kFreedBit;
    SetUnused(m_Unused + size);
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
    // Above the top, in the block's first 16 bytes (never handed out) or
    // marked freed: not a live allocation.
    unsigned char* at = static_cast<unsigned char*>(ptr);
    if (!IsAtOrBelowTop(at) || HeaderOf(ptr)->IsFreed())
        return nullptr;
    Header* record = HeaderOf(ptr);
    const std::size_t oldSize = SizeOf(at);
    const bool isTop = at == m_Top;
    // In place: the top may grow into the free space behind it (counted
    // exactly, never past the block), any allocation may shrink.
    const std::size_t room = static_cast<std::size_t>(m_End - kHeaderSize - at);
    const bool fits = isTop ? size <= room : size <= oldSize;
    if (reinterpret_cast<std::uintptr_t>(ptr) % align == 0 && fits && size <= kMaxBlockSize)
    {
        if (isTop)
        {
            // Nothing above counts on the top's total: it follows the size.
            const std::uint32_t total =
                record->Total() - static_cast<std::uint32_t>(oldSize) + static_cast<std::uint32_t>(size);
            record->SetTotal(total);
            if (record->ShrunkSizeField() != 0)
                record->SetShrunkSize(size);
            m_Next = NextAbove(at);
            if (total > m_PeakMark)
                RaisePeak(total);
        }
        else if (size != oldSize)
        {
            // The totals above keep counting the old size: the difference
            // is unused until this allocation goes.
            if (record->ShrunkSizeField() == 0)
                ++m_Irregular;
            record->SetShrunkSize(size);
            SetUnused(m_Unused + static_cast<std::uint32_t>(oldSize - size));
        }
        return ptr;
    }
    return MoveToNewBlock(ptr, oldSize, size, alignment);
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (IsInBlock(ptr))
        return m_Top != m_Block;
    BaseAllocator* fallback = Fallback();
    return fallback != nullptr && fallback->Contains(ptr);
}

std::size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (IsInBlock(ptr))
    {
        // Only a live allocation has a size; anything else reads as 0
        // rather than following a header that is not one.
        const unsigned char* at = static_cast<const unsigned char*>(ptr);
        if (!IsAtOrBelowTop(at))
            return 0;
        const unsigned char* below = HeaderOf(at)->previous;
        if (below >= at || below < m_Block)
            return 0;
        return SizeOf(at);
    }
    BaseAllocator* fallback = Fallback();
    return fallback ? fallback->GetPtrSize(ptr) : 0;
}
