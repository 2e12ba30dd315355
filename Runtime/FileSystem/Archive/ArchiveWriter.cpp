/*
 * Builds an archive on disk from blocks of data and a list of nodes, which name byte ranges of the
 * uncompressed stream. Create comes first, then BeginBlock and AddData for each block, with
 * AddNode anywhere in between, and Finalize last. Chunked data goes through WriteChunk and
 * streamed data through WriteStreamPiece; both append block records and keep the totals and
 * checksums that Finalize turns into directory and header. m_TemporaryPath selects the layout
 * throughout: while empty, data goes straight into the final file behind a reserved header,
 * otherwise into a temporary file copied in behind the block info.
 */
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"

#include <cstring>

#include "Runtime/CoreServices/Hashing/Checksum.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"

// Sections: stored-form helpers; life cycle; blocks and data; nodes; finalizing.

namespace
{
// Writes big-endian fields into a buffer sized beforehand for exactly them.
class BigEndianBuffer
{
public:
    // Holds a reference to out, so the array must outlive this object. The bytes start
    // uninitialized and the fields overwrite them from the front; a size computed too small trips
    // the assert in Raw, one too large makes IsFull false.
    BigEndianBuffer(dynamic_array<uint8_t>& out, size_t size) : m_Out(out), m_At(0)
    {
        m_Out.resize_uninitialized(size, true);
    }

    void U16(uint16_t value)
    {
        // Shifting makes the order independent of the machine: 0x1234 is stored as 0x12, 0x34. U32
        // and U64 reach this through their upper half first.
        const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
        Raw(bytes, 2);
    }
    void U32(uint32_t value)
    {
        U16(uint16_t(value >> 16));
        U16(uint16_t(value));
    }
    void U64(uint64_t value)
    {
        U32(uint32_t(value >> 32));
        U32(uint32_t(value));
    }
    // The added byte is the terminating NUL. No length is stored, so a reader finds the end of the
    // text by it.
    void String(const core::string& text) { Raw(text.c_str(), text.size() + 1); }
    void Raw(const void* bytes, size_t size)
    {
        AssertMsg(m_At + size <= m_Out.size(), "BigEndianBuffer: more fields than the size given");
        std::memcpy(m_Out.data() + m_At, bytes, size);
        m_At += size;
    }
    bool IsFull() const { return m_At == m_Out.size(); }

private:
    dynamic_array<uint8_t>& m_Out;
    size_t m_At;
};
}  // namespace

// Must count exactly the bytes WriteDirectory emits: the hash, two 4-byte counts, 10 bytes per
// block (4 + 4 + 2) and, per node, 21 bytes (8 + 8 + 4 and the NUL) plus the path. A node with the
// path "abc" therefore takes 24. A field added there has to be added here too.
uint64_t ArchiveWriter::GetBlockInfoSize(size_t blockCount, const ArchiveNodeList& nodes)
{
    uint64_t size = kArchiveHashSize + 4 + kArchiveBlockRecordSize * uint64_t(blockCount) + 4;
    for (const ArchiveNode& node : nodes)
        size += kArchiveMinNodeRecordSize + node.path.size();
    return size;
}

// ---------------------------------------------------------------------------
// Life cycle

ArchiveWriter::ArchiveWriter(CompressorFactory createCompressor)
    : m_CreateCompressor(createCompressor != nullptr ? createCompressor : &CreateCompressor),
      m_Output(nullptr), m_Block{0, 0, 0}, m_BlockOpen(false), m_ChunkSize(0), m_Level(kDefaultLevel),
      m_Compressor(nullptr), m_StreamContext(nullptr), m_StreamRecordLimit(kMaxArchiveBlockSize),
      m_ChunkStorage(kMemFile), m_Chunk(nullptr), m_ChunkFill(0), m_CompressedBuffer(kMemFile),
      m_UncompressedWritten(0), m_StoredWritten(0), m_Crc(0)
{
}

// Closes the output without finalizing it: an archive on which Finalize was not called is left
// without its directory and header.
ArchiveWriter::~ArchiveWriter()
{
    ReleaseCompressor();
    CloseOutput();
}

void ArchiveWriter::ReleaseCompressor()
{
    // The stream context is given back through the compressor that made it, so this has to happen
    // before the compressor is destroyed.
    if (m_Compressor != nullptr && m_StreamContext != nullptr)
        m_Compressor->ReleaseStreamContext(m_StreamContext);
    m_StreamContext = nullptr;
    DestroyCompressor(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

// Discards the result of Close. Finalize, which needs to know whether closing worked, calls Close
// itself first and uses this only to let go of the accessor.
void ArchiveWriter::CloseOutput()
{
    if (m_Output != nullptr)
        m_Output->Close();
    OMBRA_DELETE(m_Output, kMemFile);
    m_Output = nullptr;
}

// Extends the file to the header size and moves to its end, so that whatever is written next lands
// behind the header. WriteHeader later overwrites the gap, which works only if GetHeaderSize gives
// the same value both times: the strings in m_Header must not change in between.
bool ArchiveWriter::ReserveHeader(FileAccessor& file, const core::string& path)
{
    if (!file.SetLength(m_Header.GetHeaderSize()) || !file.Seek(0, kFileSeekEnd))
    {
        ErrorString(Format("Unable to reserve header in the archive file: '%s'", path.c_str()));
        return false;
    }
    return true;
}

// Resets all state of an earlier archive, so one writer can produce several in turn. The
// compressor and its stream context are kept on purpose for reuse; BeginBlock decides whether they
// still fit.
bool ArchiveWriter::Create(const char* path, bool blockInfoInFront)
{
    CloseOutput();
    m_Nodes.clear();
    m_NodeByPath.clear();
    m_NodeByOffset.clear();
    m_BlockInfo = ArchiveBlockInfo();
    // This checksum covers the uncompressed data in both layouts and ends up in the block info.
    // m_Crc, which Finalize hands to the caller, is computed only with the block info in front and
    // is 0 otherwise.
    m_DataCrc = CRC32Begin();
    m_DataSize = 0;
    m_Header = ArchiveStorageHeader();
    m_UncompressedWritten = 0;
    m_StoredWritten = 0;
    m_BlockOpen = false;
    m_Block = ArchiveBlock{0, 0, 0};
    m_Chunk = nullptr;
    m_ChunkFill = 0;

    m_Path = path;
    if (!blockInfoInFront)
        m_Header.flags |= kArchiveBlockInfoAtEnd;
    m_Crc = blockInfoInFront ? CRC32Begin() : 0;
    // From here on a non-empty temporary path is the sign that the block info goes in front. Its
    // size depends on the number of blocks and nodes, known only at the end, so the data has to
    // wait in another file.
    m_TemporaryPath = blockInfoInFront ? m_Path + ".tmp" : core::string();

    const core::string& outputPath = blockInfoInFront ? m_TemporaryPath : m_Path;
    m_Output = OMBRA_NEW(FileAccessor, kMemFile)();
    if (!m_Output->Open(outputPath.c_str(), kFileOpenWrite))
    {
        ErrorString(Format("Unable to open archive file for writing: '%s'", outputPath.c_str()));
        CloseOutput();
        return false;
    }
    // The temporary file gets no header space: it holds nothing but stored block data, and
    // Finalize reserves the header in the final file instead.
    return blockInfoInFront || ReserveHeader(*m_Output, m_Path);
}

// A short write counts as a failure, as does a missing output, so callers can add the full size to
// their totals after success.
bool ArchiveWriter::WriteBytes(const void* bytes, uint64_t size)
{
    uint64_t written = 0;
    return m_Output != nullptr && m_Output->Write(size, bytes, written) && written == size;
}

// ---------------------------------------------------------------------------
// Blocks and data

bool ArchiveWriter::BeginBlock(bool streamed, uint32_t compressionType, uint32_t level, uint32_t chunkSize)
{
    // An open block is finished implicitly, so callers may go from one block to the next without
    // calling EndBlock.
    if (m_BlockOpen && !EndBlock(true))
        return false;
    // A chunk size of 0 would keep AddData looping without taking a byte. Streamed blocks have no
    // chunks, so their value is not checked.
    if (!streamed && (chunkSize == 0 || chunkSize > kMaxArchiveDecodedSize))
    {
        ErrorString(Format("Archive block chunk size %u is outside 1 to %u bytes in the archive '%s'", chunkSize,
                           uint32_t(kMaxArchiveDecodedSize), m_Path.c_str()));
        return false;
    }

    // A compressor of another type, or one whose stream state cannot be
    // reset for a streamed block, is let go.
    if (m_Compressor != nullptr)
    {
        const bool otherType = uint32_t(m_Compressor->GetCompressionType()) != compressionType;
        // CreateStreamContext also serves to reset an existing context. If that fails for a
        // compressor of the right type, only the context is dropped and a new one is made further
        // down.
        if (otherType || (streamed && !m_Compressor->CreateStreamContext(m_StreamContext, int(level))))
        {
            if (m_StreamContext != nullptr)
                m_Compressor->ReleaseStreamContext(m_StreamContext);
            m_StreamContext = nullptr;
            if (otherType)
                ReleaseCompressor();
        }
    }

    m_ChunkSize = chunkSize;
    m_Level = level;
    // For uncompressed blocks the compressor is null at this point, because one of another type
    // was released above. WriteChunk and WriteStreamRecordPiece rely on this and take a null
    // compressor to mean storing the bytes as they are.
    if (compressionType != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = m_CreateCompressor(compressionType, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamContext == nullptr &&
        !m_Compressor->CreateStreamContext(m_StreamContext, int(level)))
        return false;

    // For a streamed block this is the record being filled, its sizes growing with each piece. For
    // a chunked block it only supplies the flags, since each chunk gets a record of its own.
    m_Block = ArchiveBlock{
        0, 0, uint16_t((compressionType & kArchiveBlockCompressionMask) | (streamed ? kArchiveBlockStreamed : 0))};
    m_Chunk = nullptr;
    m_ChunkFill = 0;
    m_BlockOpen = true;
    return true;
}

bool ArchiveWriter::AddData(const void* bytes, size_t size)
{
    if (!m_BlockOpen)
    {
        ErrorString(Format("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    if (m_Block.IsStreamed())
    {
        if (m_ChunkFill != 0)
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return WriteStreamPiece(in, size, false);
    }

    // With a chunk size of 100, adding 250 bytes writes two chunks directly from the caller's
    // memory and buffers 50. Adding 70 more copies 50 to fill that chunk, writes it and buffers
    // the last 20.
    while (size > 0)
    {
        const size_t take = size < m_ChunkSize - m_ChunkFill ? size : m_ChunkSize - m_ChunkFill;
        if (m_ChunkFill == 0 && take == m_ChunkSize)
            m_Chunk = in;  // a whole chunk: compressed from the caller's memory
        else
        {
            if (m_ChunkStorage.size() < m_ChunkSize)
                m_ChunkStorage.resize_uninitialized(m_ChunkSize, true);
            std::memcpy(m_ChunkStorage.data() + m_ChunkFill, in, take);
            m_Chunk = m_ChunkStorage.data();
        }
        m_ChunkFill += take;
        in += take;
        size -= take;
        // A full chunk is written at once, so m_Chunk never points into the caller's memory after
        // AddData has returned successfully; what stays pending is in m_ChunkStorage.
        if (m_ChunkFill == m_ChunkSize && !WriteChunk())
            return false;
    }
    return true;
}

bool ArchiveWriter::WriteChunk()
{
    // Nothing pending is a success and adds no record, so ending a block on a chunk boundary
    // leaves no empty block behind.
    if (m_ChunkFill == 0)
        return true;
    const size_t fill = m_ChunkFill;
    m_ChunkFill = 0;
    if (!m_TemporaryPath.empty())
        m_Crc = CRC32Update(m_Crc, m_Chunk, fill);
    m_DataCrc = CRC32Update(m_DataCrc, m_Chunk, fill);
    m_DataSize += fill;

    const void* stored = m_Chunk;
    size_t storedSize = fill;
    uint16_t type = m_Block.GetCompressionType();
    if (m_Compressor != nullptr)
    {
        // The output buffer is offered only as many bytes as the input has, as a larger result
        // would not be used anyway.
        if (m_CompressedBuffer.size() < fill)
            m_CompressedBuffer.resize_uninitialized(fill, true);
        size_t produced = fill;
        // Compression has to save at least one byte. A 100-byte chunk that compresses to 99 is
        // stored compressed; at 100, or if the compressor fails, the original bytes are stored and
        // the record is marked uncompressed. Blocks of one BeginBlock can thus differ in type.
        if (m_Compressor->Compress(m_Chunk, fill, m_CompressedBuffer.data(), produced, int(m_Level)) && produced < fill)
        {
            stored = m_CompressedBuffer.data();
            storedSize = produced;
        }
        else
            type = kCompressionNone;
    }
    if (!WriteBytes(stored, storedSize))
    {
        ErrorString(Format("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str()));
        return false;
    }

    m_UncompressedWritten += fill;
    m_StoredWritten += storedSize;
    ArchiveBlock record = {uint32_t(fill), uint32_t(storedSize),
                           uint16_t((m_Block.flags & ~kArchiveBlockCompressionMask) | type)};
    m_BlockInfo.blocks.push_back(record);
    return true;
}

void ArchiveWriter::CloseStreamRecord()
{
    // A stream that neither took nor produced bytes gets no record. One with stored bytes but no
    // input is still recorded, because the stored sizes of the records must add up to the bytes in
    // the file. The flags stay, so a following record is of the same kind.
    if (m_Block.uncompressedSize != 0 || m_Block.storedSize != 0)
        m_BlockInfo.blocks.push_back(m_Block);
    m_Block.uncompressedSize = 0;
    m_Block.storedSize = 0;
}

bool ArchiveWriter::WriteStreamPiece(const uint8_t* bytes, size_t size, bool final)
{
    // A record counts at most m_StreamRecordLimit uncompressed bytes: a
    // longer stream closes the record there and goes on in a new one.
    while (uint64_t(m_Block.uncompressedSize) + size > m_StreamRecordLimit)
    {
        // With a limit of 100, 80 bytes in the record and 250 to add, pieces of 20 and 100 each
        // close a record and the remaining 130 yields another full 100, leaving 30 in an open
        // record. A record exactly at its limit stays open until more data comes.
        const size_t room = size_t(m_StreamRecordLimit - m_Block.uncompressedSize);
        if (!WriteStreamRecordPiece(bytes, room, true))
            return false;
        // Each record ends its compressed stream, so the next one must begin with fresh compressor
        // state.
        if (m_Compressor != nullptr && !m_Compressor->CreateStreamContext(m_StreamContext, int(m_Level)))
        {
            ErrorString(Format("Failed to compress stream when creating archive '%s'!", m_Path.c_str()));
            return false;
        }
        bytes += room;
        size -= room;
    }
    return WriteStreamRecordPiece(bytes, size, final);
}

bool ArchiveWriter::WriteStreamRecordPiece(const uint8_t* bytes, size_t size, bool final)
{
    if (!m_TemporaryPath.empty())
        m_Crc = CRC32Update(m_Crc, bytes, size);
    m_DataCrc = CRC32Update(m_DataCrc, bytes, size);
    m_DataSize += size;
    if (m_Compressor == nullptr)
    {
        if (size != 0 && !WriteBytes(bytes, size))
        {
            ErrorString(Format("Failed to write compressed stream to the archive '%s'!", m_Path.c_str()));
            return false;
        }
        m_UncompressedWritten += size;
        m_StoredWritten += size;
        m_Block.uncompressedSize += uint32_t(size);
        m_Block.storedSize += uint32_t(size);
    }
    else
    {
        if (m_CompressedBuffer.size() < kStreamOutputSize)
            m_CompressedBuffer.resize_uninitialized(kStreamOutputSize, true);
        // The end of the stream is signalled only once all input is consumed. A final piece with
        // data therefore takes at least two calls: one to consume it, then calls with no input
        // until the compressor produces nothing more.
        for (;;)
        {
            // Both values go in as limits and come back as the amounts used. A consumed count
            // above size is rejected, since subtracting it below would wrap around.
            size_t consumed = size;
            size_t produced = m_CompressedBuffer.size();
            if (!m_Compressor->CompressStream(m_StreamContext, bytes, consumed, m_CompressedBuffer.data(), produced,
                                              final && size == 0) ||
                consumed > size)
            {
                ErrorString(Format("Failed to compress stream when creating archive '%s'!", m_Path.c_str()));
                return false;
            }
            if (!WriteBytes(m_CompressedBuffer.data(), produced))
            {
                ErrorString(Format("Failed to write compressed stream to the archive '%s'!", m_Path.c_str()));
                return false;
            }
            m_UncompressedWritten += consumed;
            m_StoredWritten += produced;
            m_Block.uncompressedSize += uint32_t(consumed);
            m_Block.storedSize += uint32_t(produced);
            bytes += consumed;
            size -= consumed;
            // Done when the input is used up and, for the final piece, the
            // compressor has nothing more to give.
            if (size == 0 && (!final || produced == 0))
                break;
            // Input is left but the call neither took nor gave a byte; repeating it could go on
            // forever, so it counts as a failure.
            if (consumed == 0 && produced == 0 && size != 0)
            {
                ErrorString(Format("Failed to compress stream when creating archive '%s'!", m_Path.c_str()));
                return false;
            }
        }
    }
    if (final)
        CloseStreamRecord();
    return true;
}

// For a chunked block this writes the partly filled last chunk, and final makes no difference. For
// a streamed block, final ends the compressed stream and closes the record; without it the record
// stays open for more data.
bool ArchiveWriter::EndBlock(bool final)
{
    if (!m_BlockOpen)
    {
        ErrorString(Format("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    if (!m_Block.IsStreamed())
        return WriteChunk();
    // Streamed data is never buffered (AddData writes it through), so all
    // that is left is closing the record.
    return WriteStreamPiece(nullptr, 0, final);
}

// ---------------------------------------------------------------------------
// Nodes

bool ArchiveWriter::FindOverlap(uint64_t offset, uint64_t size, size_t& existing) const
{
    // Two ranges overlap when each starts before the other ends. Registered
    // ranges of non-zero size never overlap each other, so only the last of
    // them that starts at or before `offset` can reach into the new range;
    // every node starting inside the new range is a candidate too. The
    // earliest registered of the overlapping nodes is the one named.
    const uint64_t end = offset + size;
    // The caller must have made sure that offset + size does not wrap. Ranges that merely touch do
    // not overlap: next to a node covering 100 to 150, a new one may start at 150 but not at 140.
    // An empty range conflicts only strictly inside another, so at 120 but not at 100.
    bool found = false;
    auto consider = [&](size_t index) {
        const ArchiveNode& node = m_Nodes[index];
        if (node.offset < end && offset < node.offset + node.size && (!found || index < existing))
        {
            existing = index;
            found = true;
        }
    };
    auto after = m_NodeByOffset.upper_bound(offset);
    // Walks back from the last node starting at or before offset. Empty nodes and nodes starting
    // exactly at offset do not end the walk, as a longer node that reaches into the new range may
    // lie before them.
    for (auto it = after; it != m_NodeByOffset.begin();)
    {
        --it;
        consider(it->second);
        if (m_Nodes[it->second].size != 0 && it->first < offset)
            break;
    }
    for (auto it = after; it != m_NodeByOffset.end() && it->first < end; ++it)
        consider(it->second);
    return found;
}

bool ArchiveWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    const core::string key(path);
    if (m_NodeByPath.find(key) != m_NodeByPath.end())
    {
        ErrorString(Format("Node '%s' already exists in the archive", path));
        return false;
    }
    // Written as a subtraction because offset + size could itself wrap; FindOverlap depends on
    // this check coming first.
    if (size > UINT64_MAX - offset)
    {
        ErrorString(Format("Node '%s' has a range past the end of any archive", path));
        return false;
    }
    size_t existing = 0;
    if (FindOverlap(offset, size, existing))
    {
        ErrorString(
            Format("Node '%s' overlaps with existing node '%s' in the archive", path, m_Nodes[existing].path.c_str()));
        return false;
    }
    // Both lookup maps hold indices into m_Nodes, which stay valid when the array grows. The three
    // must change together, and nodes must not be removed or reordered on their own.
    m_Nodes.push_back(ArchiveNode{offset, size, flags, key});
    m_NodeByPath.emplace(key, m_Nodes.size() - 1);
    m_NodeByOffset.emplace(offset, m_Nodes.size() - 1);
    return true;
}

// ---------------------------------------------------------------------------
// Finalizing

bool ArchiveWriter::WriteDirectory()
{
    const uint64_t infoSize = GetBlockInfoSize(m_BlockInfo.blocks.size(), m_Nodes);
    // The header stores this size in 32-bit fields.
    if (infoSize > UINT32_MAX)
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // Closes the checksum on a copy, leaving m_DataCrc as it was, and must run before the hash is
    // written out below.
    EncodeArchiveDataChecksum({CRC32End(m_DataCrc), m_DataSize}, m_BlockInfo.hash);
    dynamic_array<uint8_t> info(kMemTempAlloc);
    BigEndianBuffer out(info, size_t(infoSize));
    out.Raw(m_BlockInfo.hash, kArchiveHashSize);
    out.U32(uint32_t(m_BlockInfo.blocks.size()));
    for (const ArchiveBlock& block : m_BlockInfo.blocks)
    {
        out.U32(block.uncompressedSize);
        out.U32(block.storedSize);
        out.U16(block.flags);
    }
    out.U32(uint32_t(m_Nodes.size()));
    for (const ArchiveNode& node : m_Nodes)
    {
        out.U64(node.offset);
        out.U64(node.size);
        out.U32(node.flags);
        out.String(node.path);
    }
    AssertMsg(out.IsFull(), "The block info came out shorter than its computed size");

    // Clears the low seven flag bits and marks the directory as part of the block info. The info
    // is written as it is, so its stored and uncompressed sizes are equal.
    m_Header.flags = (m_Header.flags & ~uint32_t(0x7f)) | kArchiveDirectoryInBlockInfo;
    m_Header.storedBlockInfoSize = uint32_t(info.size());
    m_Header.uncompressedBlockInfoSize = uint32_t(info.size());
    m_Header.archiveSize = m_Header.GetHeaderSize() + info.size() + m_StoredWritten;
    if (!WriteBytes(info.data(), info.size()))
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    return true;
}

// Appends the stored block data to the final file, directly behind the block info that
// WriteDirectory has just written.
bool ArchiveWriter::CopyTemporaryData()
{
    FileAccessor temporary;
    if (!temporary.Open(m_TemporaryPath.c_str(), kFileOpenRead))
    {
        ErrorString(Format("Unable to open temporary archive file for reading: '%s'", m_TemporaryPath.c_str()));
        return false;
    }
    dynamic_array<uint8_t> piece(kMemTempAlloc);
    piece.resize_uninitialized(kCopyPieceSize, true);
    uint64_t copied = 0;
    for (;;)
    {
        // End of file, a read error and a write error all leave the loop the same way; comparing
        // the copied count with the bytes stored earlier tells success from failure.
        uint64_t got = 0;
        if (!temporary.Read(piece.size(), piece.data(), got) || got == 0)
            break;
        if (!WriteBytes(piece.data(), got))
            break;
        copied += got;
    }
    if (copied != m_StoredWritten)
    {
        ErrorString(Format("Copying data failed when creating archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // Closed before deleting, since some platforms refuse to delete an open file.
    temporary.Close();
    GetFileSystem()->Delete(m_TemporaryPath.c_str(), false);
    return true;
}

// Has to run after WriteDirectory, which fills in the sizes and flags written here. The fields
// must match GetHeaderSize exactly, or they would run into the data behind the header or leave a
// gap.
bool ArchiveWriter::WriteHeader()
{
    if (!m_Output->Seek(0, kFileSeekBegin))
    {
        ErrorString(Format("Unable to seek archive file: '%s'", m_Path.c_str()));
        return false;
    }
    dynamic_array<uint8_t> header(kMemTempAlloc);
    BigEndianBuffer out(header, size_t(m_Header.GetHeaderSize()));
    out.String(m_Header.signature);
    out.U32(m_Header.version);
    out.String(m_Header.generatorVersion);
    out.String(m_Header.engineVersion);
    out.U64(m_Header.archiveSize);
    out.U32(m_Header.storedBlockInfoSize);
    out.U32(m_Header.uncompressedBlockInfoSize);
    out.U32(m_Header.flags);
    AssertMsg(out.IsFull(), "The header came out shorter than its computed size");
    if (!WriteBytes(header.data(), header.size()))
    {
        ErrorString(Format("Unable to write header to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    return true;
}

// Ends the open block and writes what depends on all the data. With the info in front, the file
// order is header space, block info, data; otherwise header space, data, block info. In both cases
// the header is filled in last. If a step fails while the output is open, it stays open until the
// next Create or the destructor.
bool ArchiveWriter::Finalize(uint32_t* crc)
{
    if (m_Output == nullptr || (m_BlockOpen && !EndBlock(true)))
    {
        ErrorString(Format("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    const bool inFront = !m_TemporaryPath.empty();
    if (inFront)
    {
        // The result is checked because buffered data may fail to reach the disk only on closing,
        // and the file is about to be read back.
        const bool closed = m_Output->Close();
        CloseOutput();
        if (!closed)
        {
            ErrorString(Format("Failed to close temporary archive file: '%s'", m_Path.c_str()));
            return false;
        }
        m_Output = OMBRA_NEW(FileAccessor, kMemFile)();
        if (!m_Output->Open(m_Path.c_str(), kFileOpenWrite))
        {
            ErrorString(Format("Unable to open final archive file for writing: %s", m_Path.c_str()));
            return false;
        }
        if (!ReserveHeader(*m_Output, m_Path))
            return false;
        m_Crc = CRC32End(m_Crc);
    }

    if (!WriteDirectory() || (inFront && !CopyTemporaryData()) || !WriteHeader())
        return false;

    // Checks the parts against the real file size: a header of 50 bytes, block info of 70 and 1000
    // stored bytes must give 1120.
    const uint64_t expected = m_StoredWritten + m_Header.GetHeaderSize() + m_Header.storedBlockInfoSize;
    const uint64_t actual = m_Output->Size();
    if (actual != expected)
    {
        ErrorString(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                           (unsigned long long)expected, (unsigned long long)actual));
        return false;
    }
    const bool closed = m_Output->Close();
    CloseOutput();
    if (!closed)
    {
        ErrorString(Format("Failed to close archive file: '%s'", m_Path.c_str()));
        return false;
    }
    m_BlockOpen = false;
    if (crc != nullptr)
        *crc = m_Crc;
    return true;
}
