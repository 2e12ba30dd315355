/*
 * Bytes fill one block at a time, and an append too long for the last block is split: it tops that
 * block up before another is allocated. So every block but the last is full, and m_CompletedBytes
 * grows only when a new block follows. ToString sizes its output from that total.
 */
#include "Runtime/CoreServices/Strings/BlockStringBuilder.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// A block size of 0 becomes 1; zero-capacity blocks would keep AppendAcrossBlocks looping forever.
BlockStringBuilder::BlockStringBuilder(size_t blockSize, MemoryLabel label)
    : m_BlockSize(std::max<size_t>(blockSize, 1)), m_Label(label), m_Blocks(label)
{
}

BlockStringBuilder::~BlockStringBuilder()
{
    // Freed newest first: a temporary label's stack pops them in order.
    for (size_t i = m_Blocks.size(); i-- > 0;)
        OMBRA_FREE(m_Label, m_Blocks[i].start);
}

BlockStringBuilder::Block& BlockStringBuilder::BlockWithRoom()
{
    if (!m_Blocks.empty() && m_Blocks.back().used != m_Blocks.back().capacity)
        return m_Blocks.back();
    char* start = static_cast<char*>(OMBRA_MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
    // Must precede push_back, while back() is still the full block.
    if (!m_Blocks.empty())
        m_CompletedBytes += m_Blocks.back().used;
    m_Blocks.push_back(Block{start, 0, m_BlockSize});
    return m_Blocks.back();
}

void BlockStringBuilder::AppendAcrossBlocks(const char* bytes, size_t length)
{
    while (length > 0)
    {
        Block& block = BlockWithRoom();
        // With 500 of 512 bytes used, a 30-byte append puts 12 here and 18 in the next block.
        const size_t count = std::min(length, block.capacity - block.used);
        std::memcpy(block.start + block.used, bytes, count);
        block.used += count;
        bytes += count;
        length -= count;
    }
}

core::string BlockStringBuilder::ToString() const
{
    core::string text(m_Label);
    ToString(text);
    return text;
}

void BlockStringBuilder::ToString(core::string& out) const
{
    out.resize_uninitialized(GetLength());
    char* at = out.data();
    for (const Block& block : m_Blocks)
    {
        std::memcpy(at, block.start, block.used);
        at += block.used;
    }
}
