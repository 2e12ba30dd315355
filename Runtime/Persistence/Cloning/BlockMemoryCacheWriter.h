#pragma once
// BlockMemoryCacheWriter: a cache writer over a growable list of 256-byte
// memory blocks, for copying objects through the transfers without one large
// buffer. The bytes are read back with MemoryCacherReadBlocks over
// GetBlocks() and GetFileLength().
//
// Contract:
// - Blocks are allocated with the writer's label (alignment 16) as they are
//   locked and kept until the writer goes or InitWriting shrinks the list, so
//   one writer serves every object of one clone operation.
// - The blocks' addresses stay fixed while they exist.
// - One thread.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"

class BlockMemoryCacheWriter final : public CacheWriterBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records `length` and sizes the list to length / 256 + 1 blocks.
    bool InitWriting(uint64_t length);

    // --- CacheWriterBase -------------------------------------------------------------------
    // Records the written length.
    bool FinishWriting(uint64_t size) override;
    // Grows the list to block + 1 blocks when needed.
    void LockBlock(uint64_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(uint64_t block) override;
    uint32_t GetBlockSize() const override { return kBlockSize; }
    core::string GetSourceName() const override { return core::string("MemoryStream"); }

    uint64_t GetFileLength() const { return m_Length; }
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Length = 0;
    int m_LockCount = 0;
};
