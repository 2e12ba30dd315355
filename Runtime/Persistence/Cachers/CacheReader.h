#pragma once
// Cachers: fixed-size blocks of a data source, handed to the stream reader and
// writer (BlockCacheReader.h, BlockCacheWriter.h) that walk a byte position
// over them.
//
// Reader cachers: FileCacherRead (a file through the file-system front, two
// block slots with read-ahead), MemoryCacheReader (one byte array),
// MemoryCacherReadBlocks (a list of equal memory blocks). Writer cachers:
// MemoryCacheWriter (one byte array). Block positions and lengths are 64-bit.
//
// Contract:
// - A cacher and the stream over it belong to one thread at a time.
// - LockBlock returns the bytes of a block as [begin, end); a block at or
//   beyond the source's length yields an empty range (both null). Every lock
//   is paired with an UnlockBlock of the same index before the next lock.
// - Memory cachers do not own their arrays or blocks: keep them alive (and
//   unmoved, for the readers) while the cacher lives.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/FileAccessor.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies `size` bytes at an absolute position without using the blocks.
    virtual void ReadUncached(void* destination, uint64_t position, uint64_t size) = 0;
    virtual void LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end) = 0;
    virtual void UnlockBlock(uint64_t block) = 0;
    virtual uint32_t GetBlockSize() const = 0;
    // Names the source in messages (a file's path).
    virtual core::string GetSourceName() const = 0;
    virtual uint64_t GetLength() const = 0;
    // The whole source when it lies in memory in one piece; the default
    // reports that it is unsupported and returns null.
    virtual const void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Completes the destination at `size` bytes; false when that fails.
    virtual bool FinishWriting(uint64_t size) = 0;
    // Bytes already handed on to a destination outside memory; memory
    // writers answer 0.
    virtual uint64_t GetCommittedLength() const { return 0; }
    // Makes the block writable, growing the destination as needed.
    virtual void LockBlock(uint64_t block, uint8_t*& begin, uint8_t*& end) = 0;
    virtual void UnlockBlock(uint64_t block) = 0;
    virtual uint32_t GetBlockSize() const = 0;
    virtual core::string GetSourceName() const = 0;
    // The default reports that it is unsupported and returns null.
    virtual void* GetAddressOfMemory();
};

// Copies [position, position + size) block by block through LockBlock.
// Bytes past the source's length are zero-filled.
void ReadThroughCache(CacheReaderBase& cacher, void* destination, uint64_t position, uint64_t size);

// --- memory ----------------------------------------------------------------------

class MemoryCacheReader final : public CacheReaderBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data) {}

    void ReadUncached(void* destination, uint64_t position, uint64_t size) override;
    void LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end) override;
    void UnlockBlock(uint64_t block) override;
    uint32_t GetBlockSize() const override { return kBlockSize; }
    core::string GetSourceName() const override { return core::string("MemoryStream"); }
    uint64_t GetLength() const override { return m_Data.size(); }
    const void* GetAddressOfMemory() override { return m_Data.data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Data;
    int m_LockCount = 0;
};

class MemoryCacherReadBlocks final : public CacheReaderBase
{
public:
    // `blocks` holds ceil(length / blockSize) pointers to blocks of blockSize bytes.
    MemoryCacherReadBlocks(uint8_t* const* blocks, uint64_t length, uint32_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }

    void ReadUncached(void* destination, uint64_t position, uint64_t size) override
    {
        ReadThroughCache(*this, destination, position, size);
    }
    void LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end) override;
    void UnlockBlock(uint64_t) override {}
    uint32_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return core::string("none"); }
    uint64_t GetLength() const override { return m_Length; }
    const void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    uint64_t m_Length;
    uint32_t m_BlockSize;
};

class MemoryCacheWriter final : public CacheWriterBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}

    // Sets the array's size to exactly `size` and, when it owns its memory,
    // its capacity too. Always succeeds.
    bool FinishWriting(uint64_t size) override;
    void LockBlock(uint64_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(uint64_t block) override;
    uint32_t GetBlockSize() const override { return kBlockSize; }
    core::string GetSourceName() const override { return core::string("MemoryStream"); }

    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Data;
    int m_LockCount = 0;
};

// --- files -----------------------------------------------------------------------

// Reads a file through the file-system front in blocks of a size given at
// construction (7168 for serialized files), with two block slots: locking a
// block also fills the other slot with the next block, so sequential readers
// always find their next block ready.
class FileCacherRead final : public CacheReaderBase
{
public:
    static constexpr uint32_t kSerializedFileBlockSize = 7168;

    FileCacherRead(const char* path, uint32_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    // A range past the file's end is reported (mode 0x8011) and the missing
    // bytes arrive as zeros.
    void ReadUncached(void* destination, uint64_t position, uint64_t size) override;
    void LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end) override;
    void UnlockBlock(uint64_t block) override;
    uint32_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return m_Path; }
    uint64_t GetLength() const override { return m_FileSize; }

    // Whether the file could be opened.
    bool IsOpen() const { return m_IsOpen; }

private:
    static constexpr int kSlotCount = 2;
    static constexpr uint64_t kNoBlock = ~uint64_t(0);

    struct Slot
    {
        uint8_t* buffer = nullptr;
        uint64_t block = kNoBlock;
        uint64_t length = 0;  // bytes the read delivered
        bool locked = false;
    };

    int FindSlot(uint64_t block) const;
    int ChooseSlotFor(uint64_t block) const;
    void FillSlot(Slot& slot, uint64_t block);
    uint64_t ReadFile(void* destination, uint64_t position, uint64_t size);

    uint32_t m_BlockSize;
    uint64_t m_FileSize = 0;
    core::string m_Path;
    FileAccessor m_File;
    bool m_IsOpen = false;
    Slot m_Slots[kSlotCount];
};
