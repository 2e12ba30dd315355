/*
 * Keeps written bytes in separately allocated fixed-size blocks, so growing the list never moves
 * data already written. InitWriting and LockBlock both reach their block count through
 * ResizeBlocks, and the destructor frees everything by resizing to zero. FinishWriting only
 * records the length and leaves the blocks in place for reading.
 */
#include "Runtime/Persistence/Cloning/BlockMemoryCacheWriter.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label) {}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        FreeMemory(m_Blocks[i], m_Label);
    const size_t old = m_Blocks.size();
    // Grows at least twofold: with capacity 4 and count 5 the list reserves 8, so locking one
    // block after another seldom reallocates it.
    if (count > m_Blocks.capacity())
        m_Blocks.reserve(std::max(count, 2 * m_Blocks.capacity()));
    m_Blocks.resize_uninitialized(count);
    for (size_t i = old; i < count; ++i)
        m_Blocks[i] = static_cast<uint8_t*>(AllocateMemory(kBlockSize, 16, m_Label, 0, __FILE__, __LINE__));
}

bool BlockMemoryCacheWriter::InitWriting(uint64_t length)
{
    m_Length = length;
    ResizeBlocks(size_t(length / kBlockSize + 1));
    return true;
}

bool BlockMemoryCacheWriter::FinishWriting(uint64_t size)
{
    m_Length = size;
    return true;
}

void BlockMemoryCacheWriter::LockBlock(uint64_t block, uint8_t*& begin, uint8_t*& end)
{
    if (block >= m_Blocks.size())
        ResizeBlocks(size_t(block + 1));
    begin = m_Blocks[size_t(block)];
    end = begin != nullptr ? begin + kBlockSize : nullptr;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::UnlockBlock(uint64_t)
{
    --m_LockCount;
}
