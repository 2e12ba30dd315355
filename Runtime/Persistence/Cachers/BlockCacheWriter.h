#pragma once
// BlockCacheWriter: a byte position walking over the blocks of a writer
// cacher (CacheReader.h), growing the destination block by block.
//
// Contract: Init, then any number of writes, then FinishWriting, which hands
// the final length to the cacher. One thread at a time.

#include <cstdint>
#include <cstring>

#include "Runtime/Persistence/Cachers/CacheReader.h"

class BlockCacheWriter
{
public:
    BlockCacheWriter() = default;
    ~BlockCacheWriter();
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    void Init(CacheWriterBase& cacher);

    void Write(const void* source, uint64_t size)
    {
        if (size <= uint64_t(m_BlockEnd - m_Cursor))
        {
            std::memcpy(m_Cursor, source, size);
            m_Cursor += size;
            return;
        }
        WriteLarge(source, size);
    }
    template <class T>
    void Write(const T& value)
    {
        Write(&value, sizeof(T));
    }

    // Writes at most one block's worth across a block boundary.
    void WriteSlow(const void* source, uint64_t size);
    // Writes zero bytes until the position is a multiple of 4.
    void Align();

    uint64_t GetPosition() const { return uint64_t(m_Cursor - m_BlockBegin) + m_Block * m_BlockSize; }
    // Unlocks the current block and completes the cacher at the current position.
    bool FinishWriting();
    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    void WriteLarge(const void* source, uint64_t size);
    void LockBlock(uint64_t block);

    CacheWriterBase* m_Cacher = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    uint64_t m_Block = 0;
    uint64_t m_BlockSize = 1;
    bool m_HasLockedBlock = false;
};
