/*
 * Turns reads at arbitrary byte positions into block locks on a cacher and keeps them inside one
 * window. Init sets the window and locks the first block; the inline Read serves bytes from that
 * block, and ReadLarge and ReadSlow take over when a request reaches past it. MoveToBlock swaps
 * the lock and clips the block to the window. The cursor is the pair of block index and offset, so
 * the two must change together.
 */
#include "Runtime/Persistence/Cachers/BlockCacheReader.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"

BlockCacheReader::~BlockCacheReader()
{
    if (m_HasLockedBlock && m_Cacher != nullptr)
        m_Cacher->UnlockBlock(m_Block);
}

void BlockCacheReader::Init(CacheReaderBase& cacher, uint64_t start, uint64_t size)
{
    if (m_HasLockedBlock && m_Cacher != nullptr)
        m_Cacher->UnlockBlock(m_Block);
    m_HasLockedBlock = false;
    m_Cacher = &cacher;
    m_BlockSize = std::max<uint64_t>(cacher.GetBlockSize(), 1);
    m_Start = start;
    // A sum that would wrap is clamped to the largest value, so the end cannot land below the
    // start.
    m_End = size > ~uint64_t(0) - start ? ~uint64_t(0) : start + size;
    // Must be cleared before MoveToBlock, which gives a failed reader an empty block.
    m_Failed = false;
    MoveToBlock(start / m_BlockSize);
    m_Offset = start - m_Block * m_BlockSize;
}

uint64_t BlockCacheReader::End()
{
    const uint64_t position = GetPosition();
    // Align moves the cursor without a test, so an overrun it caused is reported here at the
    // latest.
    BoundsTest(position, 0);
    if (m_HasLockedBlock)
        m_Cacher->UnlockBlock(m_Block);
    m_HasLockedBlock = false;
    m_BlockBegin = nullptr;
    m_BlockLength = 0;
    return position;
}

void BlockCacheReader::MoveToBlock(uint64_t block)
{
    if (m_HasLockedBlock)
        m_Cacher->UnlockBlock(m_Block);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    m_Cacher->LockBlock(block, begin, end);
    m_HasLockedBlock = true;
    m_Block = block;
    m_BlockBegin = begin;
    uint64_t length = begin != nullptr ? uint64_t(end - begin) : 0;
    // Clip to the window so that the fast path never reads past the object.
    const uint64_t blockStart = block * m_BlockSize;
    // With 256-byte blocks and a window ending at 300, block 1 starts at 256 and keeps 44 usable
    // bytes.
    length = blockStart >= m_End ? 0 : std::min(length, m_End - blockStart);
    m_BlockLength = m_Failed ? 0 : length;
}

bool BlockCacheReader::BoundsTest(uint64_t position, uint64_t size)
{
    if (m_Failed)
        return false;
    const uint64_t length = m_Cacher != nullptr ? m_Cacher->GetLength() : 0;
    // The size is compared first so the subtraction cannot wrap. For length 100 and size 8,
    // position 92 passes and 93 fails.
    const bool pastSource = size > length || position > length - size;
    const bool pastWindow = size > m_End || position > m_End - size;
    const bool beforeWindow = position < m_Start;
    if (pastSource || pastWindow || beforeWindow)
    {
        FailBoundsTest();
        return false;
    }
    return true;
}

void BlockCacheReader::FailBoundsTest()
{
    if (m_Failed)
        return;
    m_Failed = true;
    m_BlockLength = 0;  // the fast path is closed for good
    const core::string source = m_Cacher != nullptr ? m_Cacher->GetSourceName() : core::string();
    ReportFormat(kModeSevereError, 0,
                 "The file '%s' is corrupted! Remove it and launch ombra again!\n[Position out of bounds!]",
                 source.c_str());
}

void BlockCacheReader::SetPosition(uint64_t position)
{
    if (!BoundsTest(position, 0))
        return;
    const uint64_t block = position / m_BlockSize;
    if (block != m_Block || !m_HasLockedBlock)
        MoveToBlock(block);
    m_Offset = position - block * m_BlockSize;
}

void BlockCacheReader::ReadSlow(void* destination, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (!BoundsTest(GetPosition(), size))
    {
        std::memset(out, 0, size);
        return;
    }
    while (size != 0)
    {
        // The cursor may have run into a later block, so block and offset are worked out again
        // from the absolute position.
        if (m_Offset >= m_BlockLength)
        {
            const uint64_t position = GetPosition();
            MoveToBlock(position / m_BlockSize);
            m_Offset = position - m_Block * m_BlockSize;
            if (m_Offset >= m_BlockLength)
            {
                // The cacher delivered less than its length promised.
                FailBoundsTest();
                std::memset(out, 0, size);
                return;
            }
        }
        const uint64_t piece = std::min(size, m_BlockLength - m_Offset);
        std::memcpy(out, m_BlockBegin + m_Offset, piece);
        m_Offset += piece;
        out += piece;
        size -= piece;
    }
}

void BlockCacheReader::ReadLarge(void* destination, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t position = GetPosition();
    if (!BoundsTest(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    // (1) up to the next block boundary
    const uint64_t intoBlock = position % m_BlockSize;
    // With 256-byte blocks, 600 bytes from position 250 split into a head of 6, two whole blocks
    // (512) and a tail of 82.
    if (intoBlock != 0)
    {
        const uint64_t head = std::min(size, m_BlockSize - intoBlock);
        ReadSlow(out, head);
        out += head;
        size -= head;
    }
    // (2) whole blocks straight into the destination
    const uint64_t wholeBlocks = size / m_BlockSize;
    // The head may have just failed the reader, and ReadUncached does not look at that state; the
    // loop below then zero-fills the rest.
    if (wholeBlocks != 0 && !m_Failed)
    {
        const uint64_t bytes = wholeBlocks * m_BlockSize;
        m_Cacher->ReadUncached(out, GetPosition(), bytes);
        m_Offset += bytes;  // the cursor runs past the block; the next read moves on
        out += bytes;
        size -= bytes;
    }
    // (3) the rest, a block at a time
    while (size != 0)
    {
        const uint64_t piece = std::min(size, m_BlockSize);
        ReadSlow(out, piece);
        out += piece;
        size -= piece;
    }
}

void BlockCacheReader::ReadAt(uint64_t position, void* destination, uint64_t size)
{
    const uint64_t blockStart = m_Block * m_BlockSize;
    // Positions within the clipped block need no bounds test. Its end is accepted too, since Read
    // then moves on by itself.
    if (m_HasLockedBlock && position >= m_Start && position >= blockStart && position - blockStart <= m_BlockLength)
        m_Offset = position - blockStart;
    else
        SetPosition(position);
    if (m_Failed)
    {
        std::memset(destination, 0, size);
        return;
    }
    Read(destination, size);
}

void BlockCacheReader::Skip(uint64_t size)
{
    if (m_Offset <= m_BlockLength && size <= m_BlockLength - m_Offset)
    {
        m_Offset += size;
        return;
    }
    const uint64_t position = GetPosition();
    // Without this check the sum could wrap round to a small position that passes the bounds test.
    if (size > ~uint64_t(0) - position)
    {
        FailBoundsTest();
        return;
    }
    SetPosition(position + size);
}

void BlockCacheReader::Align()
{
    if (m_Failed)
        return;
    // Rounds the offset within the block, so 5 becomes 8. This aligns the absolute position as
    // long as the block size is a multiple of 4.
    m_Offset = (m_Offset + 3) & ~uint64_t(3);
}
