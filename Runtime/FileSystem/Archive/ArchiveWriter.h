#pragma once
// ArchiveWriter: writes an "OmbraFS" archive (ArchiveFormat.h).
//
// Use: Create, then for each block BeginBlock and AddData (any piece sizes),
// AddNode for every file at any time, then Finalize. The data written is the
// archive's uncompressed data stream; nodes are byte ranges of it.
//
// Contract:
// - One thread at a time. A failed call reports the reason (error mode) and
//   returns false; the output file may then be left half written, for the
//   caller to remove.
// - Chunked blocks: the data is cut into chunks of the block's chunk size;
//   every chunk becomes one block record, compressed on its own, or stored
//   as type 0 when compression does not make it smaller. A whole chunk handed
//   over in one AddData is compressed from the caller's memory, without a
//   copy. Chunk sizes are 1 to kMaxArchiveDecodedSize (what the reader
//   decodes at once).
// - Streamed blocks: the data is written as one stream (type 0 in practice:
//   no compressor of the engine streams). A stream longer than a block record
//   can count (kMaxArchiveBlockSize) continues in further records.
// - The block-info section is written uncompressed with the directory in it,
//   at the end of the archive, or in front of the blocks (the data then goes
//   to "<path>.tmp" first, and is copied behind the block info by Finalize).
// - Finalize's CRC is the CRC-32 of all data added when the block info is in
//   front, and 0 when it is at the end.
// - Compressors come from CreateCompressor (Compression.h) unless the writer
//   is given another factory: the engine compresses LZ4 only; the archive
//   tool adds its LZ4HC and LZMA encoders that way.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Compression/Compression.h"

class FileAccessor;

using CompressorFactory = ICompressor* (*)(uint32_t type, MemoryLabel label);

// Largest uncompressed size one block record holds.
constexpr uint64_t kMaxArchiveBlockSize = 0xFFFFFFFFull;

class ArchiveWriter
{
public:
    static constexpr uint32_t kDefaultLevel = 5;
    static constexpr size_t kStreamOutputSize = 131072;
    static constexpr size_t kCopyPieceSize = 32768;

    explicit ArchiveWriter(CompressorFactory createCompressor = &CreateCompressor);
    ~ArchiveWriter();

    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Starts a new archive at path (any earlier one is forgotten).
    bool Create(const char* path, bool blockInfoInFront);
    // Ends the open block (as EndBlock(true)) and opens a new one. A streamed
    // block needs a compressor that streams (or type 0); chunkSize is only
    // used by chunked blocks.
    bool BeginBlock(bool streamed, uint32_t compressionType, uint32_t level, uint32_t chunkSize);
    bool AddData(const void* bytes, size_t size);
    // Writes what the open block still buffers; the block stays open, so a
    // second EndBlock writes nothing. final closes a streamed block's record.
    bool EndBlock(bool final);
    // Registers a node. Refused (reported) when the path exists or the range
    // overlaps a node already registered; ranges are not checked against the
    // data written.
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // Completes the archive; crc (may be null) receives the CRC (above).
    bool Finalize(uint32_t* crc);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockInfo& GetBlockInfo() const { return m_BlockInfo; }
    const ArchiveNodeList& GetNodes() const { return m_Nodes; }
    uint64_t GetUncompressedBytesWritten() const { return m_UncompressedWritten; }
    uint64_t GetStoredBytesWritten() const { return m_StoredWritten; }

    // Lowers the size at which a streamed block's record is closed and the
    // next one started (tests: a real record limit needs 4 GiB of data).
    void SetStreamRecordLimit(uint64_t limit) { m_StreamRecordLimit = limit; }

    // Size of the block-info section for the given blocks and nodes.
    static uint64_t GetBlockInfoSize(size_t blockCount, const ArchiveNodeList& nodes);

private:
    bool ReserveHeader(FileAccessor& file, const core::string& path);
    bool WriteBytes(const void* bytes, uint64_t size);
    bool WriteChunk();
    bool WriteStreamPiece(const uint8_t* bytes, size_t size, bool final);
    bool WriteStreamRecordPiece(const uint8_t* bytes, size_t size, bool final);
    void CloseStreamRecord();
    bool FindOverlap(uint64_t offset, uint64_t size, size_t& existing) const;
    bool WriteDirectory();
    bool CopyTemporaryData();
    bool WriteHeader();
    void ReleaseCompressor();
    void CloseOutput();

    CompressorFactory m_CreateCompressor;

    core::string m_Path;
    core::string m_TemporaryPath;  // empty unless the block info goes in front
    FileAccessor* m_Output;

    ArchiveStorageHeader m_Header;
    ArchiveBlockInfo m_BlockInfo;
    ArchiveNodeList m_Nodes;
    std::map<core::string, size_t, std::less<core::string>,
             stl_allocator<std::pair<const core::string, size_t>, kMemFile>>
        m_NodeByPath;
    // Node indices by offset, for the overlap test.
    std::multimap<uint64_t, size_t, std::less<uint64_t>, stl_allocator<std::pair<const uint64_t, size_t>, kMemFile>>
        m_NodeByOffset;

    ArchiveBlock m_Block;  // the open block's current record
    bool m_BlockOpen;
    uint32_t m_ChunkSize;
    uint32_t m_Level;
    ICompressor* m_Compressor;
    void* m_StreamContext;
    uint64_t m_StreamRecordLimit;

    // The chunk being gathered: either m_ChunkStorage or, for a whole chunk
    // handed over at once, the caller's bytes.
    dynamic_array<uint8_t> m_ChunkStorage;
    const uint8_t* m_Chunk;
    size_t m_ChunkFill;
    dynamic_array<uint8_t> m_CompressedBuffer;

    uint64_t m_UncompressedWritten;
    uint64_t m_StoredWritten;
    uint32_t m_Crc;
    // The data checksum kept in the block info (ArchiveFormat.h), whichever
    // side the block info is on.
    uint32_t m_DataCrc = 0;
    uint64_t m_DataSize = 0;
};
