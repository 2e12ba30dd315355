#pragma once
// BlockCacheReader: a byte position walking over the blocks of a reader
// cacher (CacheReader.h), within a window [start, end) of the source -- one
// object's bytes, for the transfer backends.
//
// Contract:
// - Reads inside the current block are a copy and a step. Everything else
//   (block changes, bounds tests, zero-filling) is on the slow path.
// - Every read is bounds-tested against the cacher's length and the window.
//   The first failure reports "The file '<source>' is corrupted! Remove it and
//   launch ombra again!\n[Position out of bounds!]" with mode 0x8011 and marks
//   the reader failed: from then on every read delivers zeros, the position
//   never moves again (it stays where it was, inside the window), and no
//   further message is raised. Positions and counts use overflow-safe
//   arithmetic.
// - At most one block is locked at a time; End() unlocks it.
// - One thread at a time.

#include <cstdint>
#include <cstring>

#include "Runtime/Persistence/Cachers/CacheReader.h"

class BlockCacheReader
{
public:
    BlockCacheReader() = default;
    ~BlockCacheReader();
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    // Reads `size` bytes from `start` of the cacher's source.
    void Init(CacheReaderBase& cacher, uint64_t start, uint64_t size);
    // Unlocks the current block; returns the final position.
    uint64_t End();

    void SetPosition(uint64_t position);
    uint64_t GetPosition() const { return m_Block * m_BlockSize + m_Offset; }
    uint64_t GetStartPosition() const { return m_Start; }
    uint64_t GetEndPosition() const { return m_End; }
    // Bytes from `position` to the end of the window (0 past it).
    uint64_t GetBytesLeftFrom(uint64_t position) const { return position < m_End ? m_End - position : 0; }
    bool HasFailed() const { return m_Failed; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    void Read(void* destination, uint64_t size)
    {
        if (m_Offset <= m_BlockLength && size <= m_BlockLength - m_Offset)
        {
            std::memcpy(destination, m_BlockBegin + m_Offset, size);
            m_Offset += size;
            return;
        }
        ReadLarge(destination, size);
    }
    template <class T>
    void Read(T& value)
    {
        Read(&value, sizeof(T));
    }

    // Moves to `position`, then reads `size` bytes (1, 2, 4 or 8 for values).
    void ReadAt(uint64_t position, void* destination, uint64_t size);
    // Reads at most one block's worth across a block boundary.
    void ReadSlow(void* destination, uint64_t size);

    void Skip(uint64_t size);
    // Moves on to the next multiple of 4 of the absolute position.
    void Align();

    // Fails the reader as a failed bounds test does (one report), for callers
    // that find a count in the data which the remaining bytes cannot hold.
    void FailBoundsTest();
    // True when [position, position + size) lies in the source and the
    // window; otherwise fails the reader (unless it failed already).
    bool BoundsTest(uint64_t position, uint64_t size);

private:
    void MoveToBlock(uint64_t block);
    void ReadLarge(void* destination, uint64_t size);
    static constexpr uint64_t kNoBlock = ~uint64_t(0);

    CacheReaderBase* m_Cacher = nullptr;
    const uint8_t* m_BlockBegin = nullptr;
    uint64_t m_BlockLength = 0;  // bytes of the block usable here (clipped to the window)
    uint64_t m_Offset = 0;       // cursor within the block; may run past its end
    uint64_t m_Block = 0;
    bool m_HasLockedBlock = false;
    uint64_t m_BlockSize = 1;
    uint64_t m_Start = 0;
    uint64_t m_End = 0;
    bool m_Failed = false;
};
