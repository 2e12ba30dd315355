#pragma once
// BlockStringBuilder: assembles a long text from many small appends without
// moving what was already written. Bytes go into fixed-size blocks, one after
// the other; ToString joins them into one engine string at the end.
//
// Contract:
// - Appends never reallocate or move written bytes: a long text costs one
//   allocation per block and one copy when it is joined.
// - Blocks are allocated with alignment 16 and the builder's label, which the
//   block array and the joined text carry too. With a temporary label
//   (TempAlloc) build, join and destroy on one thread, in one function.
// - An empty append allocates nothing; ToString leaves the builder as it is.
// - One thread at a time; not copyable.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

class BlockStringBuilder
{
public:
    static constexpr size_t kDefaultBlockSize = 512;

    explicit BlockStringBuilder(size_t blockSize = kDefaultBlockSize, MemoryLabel label = kMemTempAlloc);
    ~BlockStringBuilder();
    BlockStringBuilder(const BlockStringBuilder&) = delete;
    BlockStringBuilder& operator=(const BlockStringBuilder&) = delete;

    void Append(const char* bytes, size_t length)
    {
        // Most appends fit the current block.
        if (!m_Blocks.empty())
        {
            Block& block = m_Blocks.back();
            if (block.capacity - block.used >= length)
            {
                std::memcpy(block.start + block.used, bytes, length);
                block.used += length;
                return;
            }
        }
        AppendAcrossBlocks(bytes, length);
    }
    // A zero-terminated text.
    void Append(const char* text)
    {
        if (text != nullptr)
            Append(text, std::strlen(text));
    }
    void Append(const core::string& text) { Append(text.c_str(), text.size()); }

    // All bytes appended so far, in order, in a string of the builder's label.
    core::string ToString() const;
    // The same into the caller's string (which keeps its own label), replacing
    // its contents: one copy of the bytes, straight from the blocks.
    void ToString(core::string& out) const;

    // Bytes appended so far.
    size_t GetLength() const { return m_CompletedBytes + (m_Blocks.empty() ? 0 : m_Blocks.back().used); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    // The used bytes of one block (index below GetBlockCount).
    size_t GetBlockUsed(size_t index) const { return m_Blocks[index].used; }

private:
    struct Block
    {
        char* start;
        size_t used;
        size_t capacity;
    };

    // The last block when it has room, else a new one.
    Block& BlockWithRoom();
    void AppendAcrossBlocks(const char* bytes, size_t length);

    size_t m_CompletedBytes = 0;  // bytes of every block but the last
    size_t m_BlockSize;
    MemoryLabel m_Label;
    dynamic_array<Block> m_Blocks;
};
