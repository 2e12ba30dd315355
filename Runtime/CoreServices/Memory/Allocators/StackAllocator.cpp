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
    // The padding is a multiple of 16: room for the record that lets a walk
    // step over it to the header.
    if (padding != 0)
        reinterpret_cast<Header*>(m_Free)->sizeAndPadding = kPaddingRecord | padding;
    record->sizeAndPadding = padding << 32 | std::uint64_t(size) << 1;
    m_Free = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(ptr) + size, 16));
    Count(kOneAllocation + size);
    return ptr;
}

void StackAllocator::PopFreedBelow()
{
    while (m_FreedBelow != nullptr && EndOf(m_FreedBelow) == m_Free)
    {
        const Header* record = HeaderOf(m_FreedBelow);
        m_Free = reinterpret_cast<unsigned char*>(HeaderOf(m_FreedBelow)) - record->Padding();
        m_FreedBelow = record->nextFreed;
    }
}

// Marks an allocation below the top freed and links it in, highest first (an
// out-of-order free usually lands above the ones before it: at the head).
void StackAllocator::FreeBelowTop(unsigned char* ptr)
{
    Header* record = HeaderOf(ptr);
    record->sizeAndPadding |= kFreedBit;
    unsigned char** link = &m_FreedBelow;
    while (*link != nullptr && *link > ptr)
        link = &HeaderOf(*link)->nextFreed;
    record->nextFreed = *link;
    *link = ptr;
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
    unsigned char* at = static_cast<unsigned char*>(ptr);
    if (!IsInBlock(ptr))
    {
        // Anything outside the block came from the fallback label; the
        // manager finds the owner if it did not.
        BaseAllocator* fallback = Fallback();
        if (fallback == nullptr || !fallback->TryDeallocate(ptr))
            m_Manager.FreeAnywhere(ptr);
        return;
    }
    // At or above the free position is space already given back: a second
    // free, ignored; so is a second free below the top.
    if (at >= m_Free || at < m_Block + kHeaderSize)
        return;
    Header* record = HeaderOf(at);
    if (record->IsFreed())
        return;
    // Out of order: the space comes back when everything above is freed.
    m_CountAndUsed -= kOneAllocation + record->Size();
    FreeBelowTop(at);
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
    unsigned char* at = static_cast<unsigned char*>(ptr);
    // At or above the free position, or marked freed: not a live allocation.
    if (at >= m_Free || at < m_Block + kHeaderSize || HeaderOf(ptr)->IsFreed())
        return nullptr;
    Header* record = HeaderOf(ptr);
    const std::size_t oldSize = record->Size();
    const bool isTop = EndOf(at) == m_Free;
    // In place: the top may grow into the free space behind it (counted
    // exactly, never past the block), any allocation may shrink.
    const std::size_t room = static_cast<std::size_t>(m_End - at);
    const bool fits = isTop ? size <= room : size <= oldSize;
    if (reinterpret_cast<std::uintptr_t>(ptr) % align == 0 && fits && size <= kMaxBlockSize)
    {
        unsigned char* oldEnd = EndOf(at);
        record->SetSize(size);
        if (isTop)
            m_Free = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(ptr) + size, 16));
        else if (EndOf(at) != oldEnd)
            FillGap(EndOf(at), oldEnd);
        Count(size - oldSize);
        return ptr;
    }
    return MoveToNewBlock(ptr, oldSize, size, alignment);
}

// The space a shrunk allocation below the top no longer covers becomes an
// allocation of its own, freed at once: it comes back with the allocation
// above it, as the space behind any freed allocation does.
void StackAllocator::FillGap(unsigned char* start, unsigned char* end)
{
    unsigned char* filler = start + kHeaderSize;
    HeaderOf(filler)->sizeAndPadding = std::uint64_t(end - filler) << 1;
    FreeBelowTop(filler);
}

bool StackAllocator::Contains(const void* ptr) const
{
    // Inside the block: the stack's while it holds anything.
    if (IsInBlock(ptr))
        return m_Free != m_Block;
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

const void* StackAllocator::GetTop() const
{
    const unsigned char* top = nullptr;
    for (unsigned char* at = m_Block; at < m_Free;)
    {
        const std::uint64_t word = reinterpret_cast<const Header*>(at)->sizeAndPadding;
        if ((word & kPaddingRecord) != 0)
        {
            at += static_cast<std::uint32_t>(word);
            continue;
        }
        unsigned char* ptr = at + kHeaderSize;
        if ((word & kFreedBit) == 0)
            top = ptr;
        at = EndOf(ptr);
    }
    return top;
}
