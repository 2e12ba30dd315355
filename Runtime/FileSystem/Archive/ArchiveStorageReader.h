#pragma once
// ArchiveStorageReader: one opened archive. Parses the header, block table and
// directory (ArchiveFormat.h) and serves reads of byte ranges of the archive's
// uncompressed data stream, decoding blocks on demand.
//
// Contract:
// - Reference counted and shared between threads: the count is 1 after
//   construction; Retain adds one, Release gives one back and the last one
//   destroys the reader, which must have been made with OMBRA_NEW under
//   kMemFile.
// - Open / Initialize parse the archive and, on success, leave one file
//   reference taken: the caller gives it back with ReleaseFile when it no
//   longer reads. Results: 0 success; -1 the file cannot be opened ("Unable
//   to open archive file: %s") or is not a valid archive ("Unable to read
//   header from archive file: %s"); 1 a read failure while parsing (a
//   truncated file), not reported. A failed Initialize holds no reference.
// - The archive file is open while file references are held (AcquireFile /
//   ReleaseFile, always paired, also when AcquireFile fails). Read needs one.
//   Dropping the last reference closes the file and frees the block cache.
// - Read may be called from any number of threads at once. Blocks read in
//   part stay decoded in the cache while the file is open and are shared: a
//   block is decoded once, and a thread that finds it being decoded waits for
//   that decode. A read that takes a whole block not in the cache has it
//   decoded straight into its buffer, without caching it. Streamed blocks are decoded in windows of at most 64 KiB by one
//   reader at a time; a read that continues where the last one stopped
//   continues the stream, a read behind it starts another decode.
// - Read copies exactly the bytes asked for, or fewer only where the data
//   stream ends; a block that cannot deliver its bytes (corrupt, truncated,
//   unsupported compression) fails the whole Read. A failed block is retried
//   on the next Read.
// - An "OmbraWeb" archive (or an "OmbraFS" one whose block info holds no
//   directory) has no directory until the start of its data has been read:
//   the first reads collect it (IsDirectoryLoaded tells when).
// - The header, block info, nodes and data start do not change after a
//   successful Initialize; the nodes are complete once IsDirectoryLoaded.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Compression/DecompressorTable.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class FileAccessor;
class MemoryFile;

class ArchiveStorageReader : public SharedObject
{
public:
    static constexpr uint32_t kStreamWindowSize = 65536;
    static constexpr uint32_t kStreamReadSize = 65536;
    static constexpr uint32_t kMinReadAheadSize = 65536;

    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    void Retain() { AddRef(); }
    void Release() { ReleaseSharedObject(this, kMemFile); }

    int Open(const char* path, uint64_t archiveStart);
    int Initialize(const FileEntryData& entry, uint64_t archiveStart);

    bool AcquireFile();
    void ReleaseFile();

    // Copies size bytes of the data stream from offset into buffer. Fails when
    // there are no blocks, when offset is at or past the end of the data, and
    // when a block fails; bytesRead counts the bytes copied.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t& bytesRead);

    bool HasStreamedCompressedBlocks() const;

    const ArchiveStorageHeader& GetHeader() const { return m_Layout.header; }
    const ArchiveBlockInfo& GetBlockInfo() const { return m_Layout.blockInfo; }
    const ArchiveNodeList& GetNodes() const { return m_Layout.nodes; }
    bool IsDirectoryLoaded() const { return m_DirectoryLoaded.load(std::memory_order_acquire); }
    // Absolute file offset of block 0.
    uint64_t GetDataStart() const { return m_DataStart; }
    uint64_t GetDataSize() const;
    // Start of block i in the data stream (i = block count gives the total),
    // and relative to the data start in the file.
    uint64_t GetBlockUncompressedStart(size_t block) const { return m_UncompressedStarts[block]; }
    uint64_t GetBlockStoredStart(size_t block) const { return m_StoredStarts[block]; }
    uint32_t GetReadAheadSize() const { return m_ReadAheadSize; }
    const FileEntryData& GetFileEntry() const { return m_Entry; }
    int GetFileOpenCount();
    // Cache entries currently allocated (they grow with concurrent readers).
    size_t GetCachedBlockCount();
    // Whole blocks and stream windows decoded so far.
    uint64_t GetDecodeCount() const { return m_DecodeCount.load(std::memory_order_relaxed); }

    // Set by the code that mounts the archive; empty otherwise.
    const core::string& GetMountPoint() const { return m_MountPoint; }
    void SetMountPoint(const core::string& mountPoint) { m_MountPoint = mountPoint; }
    // The directory part of the archive's path.
    const core::string& GetArchiveDirectory() const { return m_ArchiveDirectory; }

private:
    struct CachedBlock;

    enum FillResult : int
    {
        kFillOk = 0,
        kFillShort = 1,  // a short read (whole block) or no more input (streamed)
        kFillDecodeFailed = -1,
        kFillReadFailed = -2,
    };

    void ComputeOffsets();
    void ComputeReadAheadSize();
    bool RawRead(uint64_t storedOffset, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool StoredBytesPresent(uint64_t storedOffset, uint64_t size);
    int64_t ReadFromBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* out);
    int64_t ReadPlainBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* out);
    int64_t CopyFromEntry(CachedBlock& entry, uint32_t offset, uint32_t length, uint8_t* out);
    CachedBlock* FindCachedBlock(uint32_t block, uint32_t offset);
    CachedBlock* AcquireCachedBlock(uint32_t block, uint32_t offset, bool& mustFill);
    CachedBlock* ClaimFreeEntry(uint32_t block);
    void ReleaseCachedBlock(CachedBlock* entry);
    void DropFailedEntry(CachedBlock& entry);
    void ResetCachedBlock(CachedBlock& entry, uint32_t block);
    void WaitUntilIdle(CachedBlock& entry);
    int FillCachedBlock(CachedBlock& entry);
    int DecodeWholeBlock(CachedBlock& entry);
    // Whether the block's type has a decoder and its size claim is one the
    // type can reach from its stored size.
    bool CanDecodeWholeBlock(uint32_t blockIndex);
    // Decodes a whole block into out (its uncompressed size), reading the
    // stored bytes into input when it is compressed; a FillResult.
    int DecodeWholeBlockInto(uint32_t blockIndex, uint8_t* out, dynamic_array<uint8_t>& input);
    bool IsBlockCached(uint32_t block);
    int64_t DecodeBlockInto(uint32_t block, uint8_t* out);
    int AdvanceWindow(CachedBlock& entry);
    bool RefillInput(CachedBlock& entry);
    void FreeCache();
    void DestroyCachedBlock(CachedBlock* entry);
    void ReleaseStreamContext(CachedBlock& entry);
    int NextStamp();
    void CollectDirectory(uint64_t offset, const void* bytes, uint64_t size);
    bool ParseDirectoryFrom(MemoryFile& file);

    ArchiveLayout m_Layout;
    std::atomic<bool> m_DirectoryLoaded;
    dynamic_array<uint64_t> m_UncompressedStarts;
    dynamic_array<uint64_t> m_StoredStarts;
    uint32_t m_ReadAheadSize;

    FileEntryData m_Entry;
    FileAccessor* m_Accessor;  // while the file is open
    uint64_t m_ArchiveStart;
    uint64_t m_DataStart;
    // When the file was opened; atomic so that the block cache (under its own
    // mutex) can bound a stream by it without the file mutex.
    std::atomic<uint64_t> m_FileSize;
    int m_FileOpenCount;
    Mutex m_FileMutex;

    core::string m_MountPoint;
    core::string m_ArchiveDirectory;

    Mutex m_DirectoryMutex;
    MemoryFile* m_DirectoryCollector;

    dynamic_array<CachedBlock*> m_Cache;
    Mutex m_CacheMutex;
    int m_NextStamp;
    std::atomic<uint64_t> m_DecodeCount;

    DecompressorTable m_Decompressors;
};

// Reads a NUL-terminated string at the accessor's position and tells whether
// it is one of the four archive signatures.
bool IsArchiveFile(FileAccessor& accessor);
