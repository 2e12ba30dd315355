/*
 * Splits a stream of writes over the blocks of a writer cacher, holding one locked block and a
 * cursor into it. Writes that fit are copied inline; larger ones go through WriteLarge, which
 * feeds WriteSlow pieces of at most one block. Init must come first, since it sets the cacher and
 * locks block 0.
 */
#include "Runtime/Persistence/Cachers/BlockCacheWriter.h"

#include <algorithm>

BlockCacheWriter::~BlockCacheWriter()
{
    if (m_HasLockedBlock)
        m_Cacher->UnlockBlock(m_Block);
}

void BlockCacheWriter::LockBlock(uint64_t block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Cacher->LockBlock(block, begin, end);
    m_HasLockedBlock = true;
    m_Block = block;
    m_BlockBegin = begin;
    m_BlockEnd = end;
    m_Cursor = begin;
}

void BlockCacheWriter::Init(CacheWriterBase& cacher)
{
    if (m_HasLockedBlock)
        m_Cacher->UnlockBlock(m_Block);
    m_Cacher = &cacher;
    m_BlockSize = std::max<uint64_t>(cacher.GetBlockSize(), 1);
    LockBlock(0);
}

void BlockCacheWriter::WriteSlow(const void* source, uint64_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint64_t inBlock = std::min(size, uint64_t(m_BlockEnd - m_Cursor));
    std::memcpy(m_Cursor, in, inBlock);
    m_Cursor += inBlock;
    if (inBlock == size)
        return;
    // Taken before LockBlock resets the cursor and block start. With 256-byte blocks, 10 bytes at
    // position 250 put 6 in block 0 and 4 in block 1.
    const uint64_t position = GetPosition();
    m_Cacher->UnlockBlock(m_Block);
    m_HasLockedBlock = false;
    LockBlock(position / m_BlockSize);
    m_Cursor = m_BlockBegin + (position - m_Block * m_BlockSize);
    std::memcpy(m_Cursor, in + inBlock, size - inBlock);
    m_Cursor += size - inBlock;
}

void BlockCacheWriter::WriteLarge(const void* source, uint64_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size != 0)
    {
        // WriteSlow crosses at most one boundary per call, so a piece must not exceed a block.
        const uint64_t piece = std::min(size, m_BlockSize);
        WriteSlow(in, piece);
        in += piece;
        size -= piece;
    }
}

void BlockCacheWriter::Align()
{
    const uint8_t zero = 0;
    while (GetPosition() % 4 != 0)
        Write(&zero, 1);
}

bool BlockCacheWriter::FinishWriting()
{
    // The cursor, not the block's end, sets the final length, as the last block may be
    // part-filled.
    const uint64_t position = GetPosition();
    if (m_HasLockedBlock)
        m_Cacher->UnlockBlock(m_Block);
    m_HasLockedBlock = false;
    return m_Cacher->FinishWriting(position);
}
