/*
 * Hands out contiguous blocks of one buffer in first-in, first-out order, tracking them only by a
 * read and a write position. Allocate advances the write position and Release the read position. A
 * block that does not fit in the tail goes to the front, and the end mark records where the used
 * tail stops.
 */
#include "Runtime/Textures/Upload/AsyncUploadRing.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

uint64_t AsyncUploadRing::NextPowerOfTwo(uint64_t value)
{
    uint64_t result = 1;
    // 5 gives 8, and 0 or 1 gives 1. The cap keeps the shift from running out to 0, which would
    // loop forever.
    while (result < value && result < (uint64_t(1) << 62))
        result <<= 1;
    return result;
}

bool AsyncUploadRing::Resize(uint64_t wantedSize)
{
    if (!IsEmpty())
        return false;
    // The old buffer goes first, so a failed allocation leaves the ring with no buffer at all.
    Free();
    if (wantedSize == 0)
        return true;
    const uint64_t size = NextPowerOfTwo(wantedSize);
    void* memory = AllocateMemory(std::size_t(size), 16, kMemGfxDevice, kAllocateOptionsCanFail, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    m_Base = static_cast<uint8_t*>(memory);
    m_Size = size;
    return true;
}

void AsyncUploadRing::Free()
{
    if (m_Base != nullptr)
        FreeMemory(m_Base, kMemGfxDevice);
    m_Base = nullptr;
    m_Size = m_Read = m_Write = m_EndMark = 0;
    m_Wrapped = false;
}

uint64_t AsyncUploadRing::GetLargestFreeBlock() const
{
    if (m_Base == nullptr)
        return 0;
    if (IsEmpty())
        return m_Size;
    if (m_Wrapped)
        return m_Read - m_Write - 1;
    // A block cannot span the end, so the larger of tail and head counts, not their sum.
    return std::max(m_Size - m_Write, m_Read > 0 ? m_Read - 1 : 0);
}

uint8_t* AsyncUploadRing::Allocate(uint64_t size)
{
    if (m_Base == nullptr || size == 0 || size > m_Size)
        return nullptr;
    // A drained ring may stand mid-buffer: at 10 of 16, a block of 12 would fit neither side
    // without this reset.
    if (IsEmpty())
        m_Read = m_Write = 0;
    if (m_Wrapped)
    {
        // The spare byte keeps the write position below the read position, so this unsigned
        // subtraction cannot underflow.
        if (size > m_Read - m_Write - 1)
            return nullptr;
    }
    else if (m_Size - m_Write < size)
    {
        // The head before the read position, keeping one byte between them.
        if (m_Read == 0 || size > m_Read - 1)
            return nullptr;
        // Size 16, read 6, write 12: a block of 5 misses the tail of 4, so the mark becomes 12 and
        // the block starts at 0.
        m_EndMark = m_Write;
        m_Write = 0;
        m_Wrapped = true;
    }
    uint8_t* block = m_Base + m_Write;
    m_Write += size;
    return block;
}

void AsyncUploadRing::Release(uint64_t size)
{
    m_Read += size;
    if (m_Wrapped && m_Read >= m_EndMark)
    {
        // Subtracting keeps the part of a release that runs past the mark into the front blocks:
        // read 15 with mark 12 becomes 3.
        m_Read -= m_EndMark;
        m_Wrapped = false;
    }
}
