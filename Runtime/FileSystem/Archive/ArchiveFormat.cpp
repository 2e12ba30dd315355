/*
 * Parses the header, block list and, where it can be read directly, the directory of an archive
 * into one ArchiveLayout. ParseArchive reads the signature and passes the same ArchiveFieldReader
 * on to ParseFs, ParseWeb or ParseOldArchive, which continue behind it. The reader keeps its first
 * failure, so a chain of reads needs one test and one Result(). Counts and sizes in the file are
 * treated as claims and compared with the bytes or the stream length available. After any result
 * but kArchiveParseOk the layout may be partly filled.
 */
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"

#include "Runtime/CoreServices/Utilities/EngineVersion.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/FileSystem/Compression/DecompressorTable.h"

// Sections: records; field reader; "OmbraFS"; "OmbraWeb" and "OmbraRaw";
// "OmbraArchive"; entry point.

const char* const kArchiveGeneratorVersion = "5.x.x";
const char* const kArchiveEngineVersion = kEngineVersionString;

// ---------------------------------------------------------------------------
// Records

ArchiveStorageHeader::ArchiveStorageHeader()
    : signature(OMBRA_ARCHIVE_SIGNATURE_FS), version(kArchiveFormatVersion), generatorVersion(kArchiveGeneratorVersion),
      engineVersion(kArchiveEngineVersion), archiveSize(0), storedBlockInfoSize(0), uncompressedBlockInfoSize(0),
      flags(0)
{
}

uint64_t ArchiveStorageHeader::GetHeaderSize() const
{
    // Three NULs and 4 + 8 + 4 + 4 + 4 bytes of integers; a 9-byte signature
    // ("OmbraWeb" and its NUL) replaces the recorded "OmbraFS".
    if (flags & kArchiveNineByteSignature)
        return generatorVersion.size() + engineVersion.size() + 36;
    // The string sizes leave out their NULs, which the 27 includes. "OmbraFS" and "5.x.x" give 7 +
    // 5 + 27 = 39 bytes, plus the length of the engine version.
    return signature.size() + generatorVersion.size() + engineVersion.size() + 27;
}

// Compares whole strings, so a text that merely begins with a known signature does not match.
bool IsArchiveSignature(const char* signature)
{
    static const char* const kSignatures[] = {OMBRA_ARCHIVE_SIGNATURE_FS, OMBRA_ARCHIVE_SIGNATURE_WEB,
                                              OMBRA_ARCHIVE_SIGNATURE_RAW, OMBRA_ARCHIVE_SIGNATURE_ARCHIVE};
    for (const char* known : kSignatures)
        if (std::strcmp(signature, known) == 0)
            return true;
    return false;
}

// Old directory records carry no flags, so they are derived from the file name. A name without an
// extension counts as serialized, as do "assets" and "sharedAssets": "data/level0" gets the flag,
// "level0.resource" gets 0. The comparison is case-sensitive.
uint32_t GetOldDirectoryNodeFlags(const char* path)
{
    const char* name = std::strrchr(path, '/');
    // Looking for the dot only behind the last slash keeps a dot in a folder name, as in
    // "v1.2/level0", from being taken for an extension.
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    const char* extension = dot ? dot + 1 : "";
    const bool serialized =
        *extension == 0 || std::strcmp(extension, "assets") == 0 || std::strcmp(extension, "sharedAssets") == 0;
    return serialized ? uint32_t(kArchiveNodeSerializedFile) : 0u;
}

bool NodesInsideStream(const ArchiveNodeList& nodes, uint64_t streamSize)
{
    // The offset is tested first so that the subtraction cannot wrap, and offset + size, which
    // could overflow, is never formed. In a stream of 100 bytes, offset 90 with size 20 fails
    // because 20 > 10; an empty node at offset 100 passes.
    for (const ArchiveNode& node : nodes)
        if (node.offset > streamSize || node.size > streamSize - node.offset)
            return false;
    return true;
}

uint64_t GetUncompressedDataSize(const ArchiveBlockInfo& blockInfo)
{
    // Summed in 64 bits because several 32-bit block sizes together can pass 4 GiB. The total is
    // the length of the decoded stream that node offsets are checked against.
    uint64_t total = 0;
    for (const ArchiveBlock& block : blockInfo.blocks)
        total += block.uncompressedSize;
    return total;
}

// Reading at or past the end is a success with 0 bytes, and a read across the end is a short one.
// Callers must therefore compare bytesRead with what they need, as Fill and ReadExactly do.
bool MemoryByteSource::ReadAt(uint64_t position, void* buffer, size_t size, size_t& bytesRead)
{
    bytesRead = 0;
    if (position >= m_Size)
        return true;
    bytesRead = size < m_Size - position ? size : size_t(m_Size - position);
    std::memcpy(buffer, m_Data + position, bytesRead);
    return true;
}

// ---------------------------------------------------------------------------
// Field reader

ArchiveFieldReader::ArchiveFieldReader(ArchiveByteSource& source, uint64_t position, uint64_t end,
                                       ArchiveParseResult pastEndResult)
    : m_Source(source), m_Position(position), m_End(end), m_PastEndResult(pastEndResult), m_Result(kArchiveParseOk),
      m_BufferStart(0), m_BufferSize(0)
{
    // A start behind the end fails at once, so the subtraction of the two is never relied on.
    // ParseWeb can get here when the header size it read points past the end of the file.
    if (m_Position > m_End)
        Fail(m_PastEndResult);
}

// Only the first failure is kept, since later ones are mere consequences of it. The return value
// is always false, which lets callers write "return Fail(...)" or "test || Fail(...)".
bool ArchiveFieldReader::Fail(ArchiveParseResult result)
{
    if (m_Result == kArchiveParseOk)
        m_Result = result;
    return false;
}

// Makes the `wanted` bytes at m_Position available in m_Buffer. The caller must have checked that
// they lie before m_End and that they fit the buffer.
bool ArchiveFieldReader::Fill(size_t wanted)
{
    // The lower bound matters after a Seek backwards: Seek and Skip move only m_Position, and the
    // buffered range is judged here on the next read.
    if (m_Position >= m_BufferStart && m_Position + wanted <= m_BufferStart + m_BufferSize)
        return true;
    // Limited to the section, so bytes behind m_End never enter the buffer and String cannot find
    // a NUL there.
    const size_t toRead = Remaining() < sizeof(m_Buffer) ? size_t(Remaining()) : sizeof(m_Buffer);
    size_t got = 0;
    if (!m_Source.ReadAt(m_Position, m_Buffer, toRead, got))
        return Fail(kArchiveParseReadFailure);
    m_BufferStart = m_Position;
    m_BufferSize = got;
    // A short read is accepted as long as it covers what was asked for; less means that the source
    // ends before the section claims to.
    return got >= wanted || Fail(kArchiveParseReadFailure);
}

bool ArchiveFieldReader::Bytes(void* buffer, size_t size)
{
    if (Failed())
        return false;
    if (size > Remaining())
        return Fail(m_PastEndResult);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Large reads go straight to the caller's memory. The buffer and its recorded range stay as
    // they are and remain valid for later reads.
    if (size >= sizeof(m_Buffer))
    {
        size_t got = 0;
        if (!m_Source.ReadAt(m_Position, out, size, got) || got != size)
            return Fail(kArchiveParseReadFailure);
        m_Position += size;
        return true;
    }
    if (!Fill(size))
        return false;
    std::memcpy(out, m_Buffer + (m_Position - m_BufferStart), size);
    m_Position += size;
    return true;
}

bool ArchiveFieldReader::U8(uint8_t& value)
{
    return Bytes(&value, 1);
}

bool ArchiveFieldReader::U16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!Bytes(bytes, 2))
        return false;
    // Integers are stored with the high byte first: 01 02 reads as 258.
    value = uint16_t(bytes[0] << 8 | bytes[1]);
    return true;
}

bool ArchiveFieldReader::U32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!Bytes(bytes, 4))
        return false;
    // Each byte is widened to uint32_t before the shift, because a promoted int would overflow
    // when a byte of 0x80 or more moves up 24 bits.
    value = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
    return true;
}

bool ArchiveFieldReader::U64(uint64_t& value)
{
    uint32_t high = 0, low = 0;
    if (!U32(high) || !U32(low))
        return false;
    value = uint64_t(high) << 32 | low;
    return true;
}

bool ArchiveFieldReader::Skip(uint64_t size)
{
    if (Failed())
        return false;
    if (size > Remaining())
        return Fail(m_PastEndResult);
    m_Position += size;
    return true;
}

bool ArchiveFieldReader::Seek(uint64_t position)
{
    if (Failed())
        return false;
    if (position > m_End)
        return Fail(m_PastEndResult);
    m_Position = position;
    return true;
}

// Tests whether `count` records of at least recordSize bytes can still follow, so that a false
// count is refused before it sizes an array. Dividing avoids the overflow a product could have:
// with 100 bytes left and 16-byte records, 100 / 16 = 6, so a count of 7 fails. The failure is
// kArchiveParseInvalid whatever the reader's past-end result is. recordSize must not be 0.
bool ArchiveFieldReader::CountFits(uint64_t count, uint64_t recordSize)
{
    if (Failed())
        return false;
    return count <= Remaining() / recordSize || Fail(kArchiveParseInvalid);
}

// Reads up to a NUL, which is consumed but not stored. A text may span several buffer fills: each
// round appends what the buffer holds and moves on. Exactly maxLength characters are accepted, one
// more is invalid, and on failure `text` may hold the part read so far.
bool ArchiveFieldReader::String(core::string& text, size_t maxLength)
{
    if (Failed())
        return false;
    text.clear();
    for (;;)
    {
        if (m_Position >= m_End)
            return Fail(m_PastEndResult);  // no NUL inside the section
        if (!Fill(1))
            return false;
        const uint8_t* begin = m_Buffer + (m_Position - m_BufferStart);
        const size_t available = size_t(m_BufferStart + m_BufferSize - m_Position);
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(begin, 0, available));
        const size_t take = nul ? size_t(nul - begin) : available;
        // Checked before appending, so a section without a NUL cannot grow the string beyond the
        // limit.
        if (text.size() + take > maxLength)
            return Fail(kArchiveParseInvalid);
        text.append(reinterpret_cast<const char*>(begin), take);
        m_Position += take;
        if (nul)
        {
            m_Position += 1;
            return true;
        }
    }
}

namespace
{
// ---------------------------------------------------------------------------
// "OmbraFS"

ArchiveParseResult Invalid()
{
    return kArchiveParseInvalid;
}

// The order of the calls is the order of the fields in the record; && stops at the first one that
// fails.
bool ReadNodeRecord(ArchiveFieldReader& reader, ArchiveNode& node)
{
    return reader.U64(node.offset) && reader.U64(node.size) && reader.U32(node.flags) &&
           reader.String(node.path, kMaxArchivePathLength);
}

// Node lists grow with the records actually read, never from the count
// alone: a section's end can itself be a claim (a stored size, a stream size)
// that the bytes behind it do not back.
constexpr uint32_t kNodeReserveLimit = 4096;

// Appends to `nodes` without clearing it, so callers pass an empty list. Each failure comes from
// the reader, which is why Result() is the right answer throughout.
ArchiveParseResult ReadNodeRecords(ArchiveFieldReader& reader, ArchiveNodeList& nodes)
{
    uint32_t count = 0;
    if (!reader.U32(count) || !reader.CountFits(count, kArchiveMinNodeRecordSize))
        return reader.Result();
    // A count of 1000000 reserves 4096 entries; the rest grow as records arrive.
    nodes.reserve(std::min(count, kNodeReserveLimit));
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode& node = nodes.emplace_back();
        if (!ReadNodeRecord(reader, node))
            return reader.Result();
    }
    return kArchiveParseOk;
}

ArchiveParseResult ParseFsBlockInfo(ArchiveFieldReader& reader, bool withDirectory, ArchiveLayout& layout)
{
    uint32_t count = 0;
    if (!reader.Bytes(layout.blockInfo.hash, kArchiveHashSize) || !reader.U32(count) ||
        !reader.CountFits(count, kArchiveBlockRecordSize))
        return reader.Result();
    // Sizing for the full count at once is fine here: the section is already decoded in memory,
    // and CountFits has shown that its bytes can hold that many records.
    layout.blockInfo.blocks.resize_uninitialized(count, true);
    for (ArchiveBlock& block : layout.blockInfo.blocks)
        if (!reader.U32(block.uncompressedSize) || !reader.U32(block.storedSize) || !reader.U16(block.flags))
            return reader.Result();
    if (!withDirectory)
        return kArchiveParseOk;
    return ReadNodeRecords(reader, layout.nodes);
}

bool ReadExactly(ArchiveByteSource& source, uint64_t position, void* buffer, size_t size)
{
    // An empty section may come with no buffer at all: there is nothing to read.
    if (size == 0)
        return true;
    size_t got = 0;
    return source.ReadAt(position, buffer, size, got) && got == size;
}

// Reads the stored block-info section and decodes it to its uncompressed
// size; a result of the wrong size is a read failure.
ArchiveParseResult LoadBlockInfo(ArchiveByteSource& source, uint64_t position, const ArchiveStorageHeader& header,
                                 DecompressorTable& decompressors, dynamic_array<uint8_t>& decoded)
{
    const uint64_t sourceSize = source.Size();
    // Both sizes are compared with the source before the stored size is used for an allocation.
    // Testing the position first keeps the subtraction from wrapping.
    if (position > sourceSize || header.storedBlockInfoSize > sourceSize - position)
        return kArchiveParseReadFailure;
    const uint32_t type = header.flags & kArchiveBlockInfoCompressionMask;
    IDecompressor* decompressor = nullptr;
    // An unknown compression type is a format violation, while sections that cannot be read or
    // decoded in full are read failures.
    if (type != kCompressionNone && (decompressor = decompressors.Get(type)) == nullptr)
        return kArchiveParseInvalid;

    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.resize_uninitialized(header.storedBlockInfoSize, true);
    if (!ReadExactly(source, position, stored.data(), stored.size()))
        return kArchiveParseReadFailure;
    if (decompressor == nullptr)
    {
        // Without compression the two sizes describe the same bytes and must agree. The buffer is
        // then handed over by a swap instead of a copy.
        if (header.storedBlockInfoSize != header.uncompressedBlockInfoSize)
            return kArchiveParseReadFailure;
        decoded.swap(stored);
        return kArchiveParseOk;
    }
    // The buffer is sized only for what the stored bytes can decode to.
    if (header.uncompressedBlockInfoSize > MaxArchiveDecodedSize(type, header.storedBlockInfoSize))
        return kArchiveParseReadFailure;
    decoded.resize_uninitialized(header.uncompressedBlockInfoSize, true);
    size_t storedSize = stored.size();
    size_t decodedSize = decoded.size();
    // The decompressor receives decodedSize as the capacity, and the value is compared again
    // afterwards because a stream that yields fewer bytes would leave uninitialized memory at the
    // end of the buffer.
    if (!decompressor->Decompress(stored.data(), storedSize, decoded.data(), decodedSize) ||
        decodedSize != header.uncompressedBlockInfoSize)
        return kArchiveParseReadFailure;
    return kArchiveParseOk;
}

bool ReadFsHeaderFields(ArchiveFieldReader& reader, ArchiveStorageHeader& header)
{
    return reader.U32(header.version) && reader.String(header.generatorVersion, kMaxArchiveVersionLength) &&
           reader.String(header.engineVersion, kMaxArchiveVersionLength) && reader.U64(header.archiveSize) &&
           reader.U32(header.storedBlockInfoSize) && reader.U32(header.uncompressedBlockInfoSize) &&
           reader.U32(header.flags);
}

// Reads the remaining header fields, locates and decodes the block-info section, then parses that
// section with a second reader over the decoded bytes. The offsets computed here are relative to
// the start of the archive; archiveStart is added only for reading.
ArchiveParseResult ParseFs(ArchiveFieldReader& reader, ArchiveByteSource& source, uint64_t archiveStart,
                           bool nineByteSignature, DecompressorTable& decompressors, ArchiveLayout& layout)
{
    ArchiveStorageHeader& header = layout.header;
    // Also set when the file began with the web signature, so that ParseStreamDirectory, given
    // this signature, picks the newer record layout.
    header.signature = OMBRA_ARCHIVE_SIGNATURE_FS;
    if (!ReadFsHeaderFields(reader, header))
        return reader.Result();
    // Must come before GetHeaderSize, which chooses its formula by this flag.
    if (nineByteSignature)
        header.flags |= kArchiveNineByteSignature;
    // Rejects headers newer than the known format, and sizes no valid section has, before anything
    // is allocated.
    if (header.version > kArchiveFormatVersion || header.storedBlockInfoSize > header.uncompressedBlockInfoSize ||
        header.uncompressedBlockInfoSize > kMaxArchiveDecodedSize)
        return Invalid();

    const uint64_t headerSize = header.GetHeaderSize();
    uint64_t blockInfoOffset = headerSize;
    // By default the section follows the header and the data follows the section: a 60-byte header
    // and 80 stored bytes put the data at 140. With the section at the end of a 1000-byte archive,
    // it starts at 920 and the data at 60.
    layout.dataStart = headerSize + header.storedBlockInfoSize;
    if (header.flags & kArchiveBlockInfoAtEnd)
    {
        // The section ends the archive; its start must not wrap below 0.
        if (header.archiveSize == 0 || header.archiveSize < header.storedBlockInfoSize)
            return Invalid();
        blockInfoOffset = header.archiveSize - header.storedBlockInfoSize;
        layout.dataStart = headerSize;
    }
    // archiveSize is a 64-bit value from the file, so adding archiveStart could wrap to a small,
    // plausible position.
    if (blockInfoOffset > std::numeric_limits<uint64_t>::max() - archiveStart)
        return Invalid();

    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    ArchiveParseResult result = LoadBlockInfo(source, archiveStart + blockInfoOffset, header, decompressors, decoded);
    if (result != kArchiveParseOk)
        return result;
    MemoryByteSource section(decoded.data(), decoded.size());
    ArchiveFieldReader sectionReader(section, 0, decoded.size(), kArchiveParseInvalid);
    const bool withDirectory = (header.flags & kArchiveDirectoryInBlockInfo) != 0;
    result = ParseFsBlockInfo(sectionReader, withDirectory, layout);
    if (result != kArchiveParseOk)
        return result;
    // Without a directory the node list is empty and passes. directoryLoaded then stays false,
    // which tells the caller that the nodes are still to be read.
    if (!NodesInsideStream(layout.nodes, GetUncompressedDataSize(layout.blockInfo)))
        return Invalid();
    layout.directoryLoaded = withDirectory;
    return kArchiveParseOk;
}

// ---------------------------------------------------------------------------
// "OmbraWeb" and "OmbraRaw"

ArchiveParseResult ParseWeb(ArchiveFieldReader& reader, ArchiveByteSource& source, uint64_t archiveStart,
                            bool compressed, ArchiveLayout& layout)
{
    ArchiveStorageHeader& header = layout.header;
    header.signature = compressed ? OMBRA_ARCHIVE_SIGNATURE_WEB : OMBRA_ARCHIVE_SIGNATURE_RAW;
    uint32_t minimumStreamedBytes = 0, headerSize = 0, levelsBeforeStreaming = 0, levelCount = 0;
    if (!reader.U32(header.version) || !reader.String(header.generatorVersion, kMaxArchiveVersionLength) ||
        !reader.String(header.engineVersion, kMaxArchiveVersionLength))
        return reader.Result();
    // The result can be ignored because the reader remembers a failure, and the next U32 returns
    // false.
    if (header.version >= 4)
        reader.Skip(kArchiveHashSize + 4);  // data hash and checksum
    if (!reader.U32(minimumStreamedBytes) || !reader.U32(headerSize) || !reader.U32(levelsBeforeStreaming) ||
        !reader.U32(levelCount))
        return reader.Result();
    // A level count of 0 must be refused here, since levelCount - 1 below would wrap.
    if (levelCount == 0 || levelsBeforeStreaming > levelCount)
        return Invalid();

    // Only the last level record describes the whole payload.
    uint32_t storedEnd = 0, uncompressedEnd = 0, completeFileSize = 0, fileInfoHeaderSize = 0;
    // Each level record is two 32-bit ends, 8 bytes. With 3 levels, 16 bytes are skipped and the
    // third pair is read.
    if (!reader.CountFits(levelCount, 8) || !reader.Skip(uint64_t(levelCount - 1) * 8) || !reader.U32(storedEnd) ||
        !reader.U32(uncompressedEnd))
        return reader.Result();
    if (header.version >= 2 && !reader.U32(completeFileSize))
        return reader.Result();
    if (header.version >= 3 && !reader.U32(fileInfoHeaderSize))
        return reader.Result();
    // Stays 0 for version 1, which has no such field.
    header.archiveSize = completeFileSize;

    // The whole payload becomes a single block, as the ends in the last record are its total
    // stored and decoded sizes.
    ArchiveBlock block;
    block.uncompressedSize = uncompressedEnd;
    block.storedSize = storedEnd;
    block.flags = uint16_t(uint32_t(kArchiveBlockStreamed) | (compressed ? uint32_t(kCompressionLzma) : 0u));
    layout.dataStart = headerSize;
    // With 9 bytes or more the reduced size stays at least 1: a stored size of 1000 becomes 992,
    // one of 9 becomes 1.
    if (compressed && block.storedSize >= 9)
    {
        // The decoder sees the 5 property bytes and the compressed data; the
        // 8-byte size field between them is skipped by the raw reads.
        layout.webSizeSkip = true;
        block.storedSize -= 8;
    }
    layout.blockInfo.blocks.push_back(block);
    if (compressed)
        return kArchiveParseOk;  // the directory comes with the payload's first decoded bytes

    const uint64_t payloadStart = archiveStart + headerSize;
    // The claimed end is cut to the real size of the source, so the directory's counts are
    // measured against bytes that can exist.
    const uint64_t payloadEnd = std::min<uint64_t>(payloadStart + storedEnd, source.Size());
    ArchiveFieldReader payload(source, payloadStart, payloadEnd, kArchiveParseInvalid);
    // An uncompressed payload is already the decoded stream, and its directory lies at the very
    // start, so it can be read now.
    const ArchiveParseResult result = ParseOldDirectory(payload, uncompressedEnd, layout.nodes);
    layout.directoryLoaded = result == kArchiveParseOk;
    return result;
}

// ---------------------------------------------------------------------------
// "OmbraArchive"

// Reads n + 1 ascending u64 offsets; the differences (the block sizes) must fit 32 bits.
bool ReadAscendingOffsets(ArchiveFieldReader& reader, uint32_t blockCount, dynamic_array<uint64_t>& offsets,
                          dynamic_array<uint32_t>* types)
{
    // n blocks need n + 1 offsets, each block lying between two neighbours: 0, 100, 250 describe
    // blocks of 100 and 150 bytes. The caller must have bounded blockCount by CountFits first.
    offsets.resize_uninitialized(size_t(blockCount) + 1, true);
    for (size_t i = 0; i <= blockCount; ++i)
    {
        uint32_t type = 0, streamed = 0;
        if (!reader.U64(offsets[i]))
            return false;
        if (types && (!reader.U32(type) || !reader.U32(streamed)))
            return false;
        // Packs the compression type and the streamed bit into one value in the form of
        // ArchiveBlock flags. The list gets n + 1 entries like the offsets; the last one belongs
        // to no block.
        if (types)
            types->push_back((type & kCompressionTypeMask) | ((streamed & 1) ? uint32_t(kArchiveBlockStreamed) : 0u));
        if (i > 0 && (offsets[i] < offsets[i - 1] || offsets[i] - offsets[i - 1] > 0xffffffffull))
            return reader.Fail(kArchiveParseInvalid);
    }
    return true;
}

// Follows two jumps: the base offset leads to the header, and the table offset, counted from that
// base, leads to the data offset, the node records and the block tables.
ArchiveParseResult ParseOldArchive(ArchiveFieldReader& reader, uint64_t archiveStart, ArchiveLayout& layout)
{
    ArchiveStorageHeader& header = layout.header;
    header.signature = OMBRA_ARCHIVE_SIGNATURE_ARCHIVE;
    uint64_t baseOffset = 0;
    uint32_t tableOffset = 0, dataOffset = 0, blockCount = 0;
    if (!reader.U64(baseOffset))
        return reader.Result();
    // The signature has been read from archiveStart, so the end cannot lie before it and the
    // subtraction holds. With this test passed, the sum given to Seek cannot overflow; the table
    // offset is treated the same way below.
    if (baseOffset > reader.End() - archiveStart)
        return Invalid();
    if (!reader.Seek(archiveStart + baseOffset) || !reader.U32(header.version))
        return reader.Result();
    if (header.version != kArchiveOldFormatVersion)
        return Invalid();
    if (!reader.String(header.generatorVersion, kMaxArchiveVersionLength) ||
        !reader.String(header.engineVersion, kMaxArchiveVersionLength) || !reader.Skip(kArchiveHashSize + 8) ||
        !reader.U32(tableOffset))
        return reader.Result();
    if (tableOffset > reader.End() - archiveStart - baseOffset)
        return Invalid();
    if (!reader.Seek(archiveStart + baseOffset + tableOffset) || !reader.U32(dataOffset))
        return reader.Result();
    ArchiveParseResult result = ReadNodeRecords(reader, layout.nodes);
    // ReadNodeRecords fails only through the reader, so Result() covers both halves of the
    // condition.
    if (result != kArchiveParseOk || !reader.U32(blockCount))
        return reader.Result();

    if (blockCount > 0)
    {
        dynamic_array<uint64_t> uncompressed(kMemTempAlloc), stored(kMemTempAlloc);
        dynamic_array<uint32_t> flags(kMemTempAlloc);
        // Each of the n + 1 entries takes 8 bytes in the first table and 16 in the second (offset,
        // type, streamed), so one test covers both.
        if (!reader.CountFits(uint64_t(blockCount) + 1, 8 + 16) ||
            !ReadAscendingOffsets(reader, blockCount, uncompressed, nullptr) ||
            !ReadAscendingOffsets(reader, blockCount, stored, &flags))
            return reader.Result();
        layout.blockInfo.blocks.resize_uninitialized(blockCount, true);
        for (uint32_t i = 0; i < blockCount; ++i)
        {
            ArchiveBlock& block = layout.blockInfo.blocks[i];
            block.uncompressedSize = uint32_t(uncompressed[i + 1] - uncompressed[i]);
            block.storedSize = uint32_t(stored[i + 1] - stored[i]);
            block.flags = uint16_t(flags[i]);
        }
    }
    layout.dataStart = dataOffset;
    // With no blocks the stream is 0 bytes long, and only empty nodes at offset 0 pass.
    if (!NodesInsideStream(layout.nodes, GetUncompressedDataSize(layout.blockInfo)))
        return Invalid();
    layout.directoryLoaded = true;
    return kArchiveParseOk;
}
}  // namespace

// ---------------------------------------------------------------------------
// Entry points

ArchiveParseResult ParseOldDirectory(ArchiveFieldReader& reader, uint64_t streamSize, ArchiveNodeList& nodes)
{
    nodes.clear();
    uint32_t count = 0;
    if (!reader.U32(count) || !reader.CountFits(count, kArchiveMinOldNodeRecordSize))
        return reader.Result();
    nodes.reserve(std::min(count, kNodeReserveLimit));
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode& node = nodes.emplace_back();
        uint32_t offset = 0, size = 0;
        if (!reader.String(node.path, kMaxArchivePathLength) || !reader.U32(offset) || !reader.U32(size))
            return reader.Result();
        node.offset = offset;
        node.size = size;
        node.flags = GetOldDirectoryNodeFlags(node.path.c_str());
    }
    return NodesInsideStream(nodes, streamSize) ? kArchiveParseOk : Invalid();
}

// Reads a directory that stands in the data stream itself. streamSize is the decoded length,
// against which each node is checked.
ArchiveParseResult ParseStreamDirectory(ArchiveFieldReader& reader, const core::string& signature, uint64_t streamSize,
                                        ArchiveNodeList& nodes)
{
    if (signature != OMBRA_ARCHIVE_SIGNATURE_FS)
        return ParseOldDirectory(reader, streamSize, nodes);
    nodes.clear();
    const ArchiveParseResult result = ReadNodeRecords(reader, nodes);
    if (result != kArchiveParseOk)
        return result;
    return NodesInsideStream(nodes, streamSize) ? kArchiveParseOk : Invalid();
}

ArchiveParseResult ParseArchive(ArchiveByteSource& source, uint64_t archiveStart, DecompressorTable& decompressors,
                                ArchiveLayout& layout)
{
    layout = ArchiveLayout();
    // Running off the end of the file while reading a header is a read
    // failure (a truncated file), not a format violation.
    ArchiveFieldReader reader(source, archiveStart, source.Size(), kArchiveParseReadFailure);
    core::string signature;
    // A start beyond the end of the source ends here as well, as the reader has then failed from
    // the outset.
    if (!reader.String(signature, kMaxArchiveSignatureLength))
        return kArchiveParseInvalid;  // no signature: not an archive

    if (signature == OMBRA_ARCHIVE_SIGNATURE_FS)
        return ParseFs(reader, source, archiveStart, false, decompressors, layout);
    if (signature.empty() || signature[0] != 'O')
        return kArchiveParseInvalid;
    if (signature == OMBRA_ARCHIVE_SIGNATURE_ARCHIVE)
        return ParseOldArchive(reader, archiveStart, layout);
    if (signature == OMBRA_ARCHIVE_SIGNATURE_RAW)
        return ParseWeb(reader, source, archiveStart, false, layout);
    if (signature == OMBRA_ARCHIVE_SIGNATURE_WEB)
    {
        // Format version 6 behind a web signature is an "OmbraFS" header.
        const uint64_t afterSignature = reader.Position();
        uint32_t version = 0;
        // Looks ahead at the version and goes back, because ParseFs and ParseWeb both read that
        // field themselves.
        if (!reader.U32(version) || !reader.Seek(afterSignature))
            return reader.Result();
        if (version == kArchiveFormatVersion)
            return ParseFs(reader, source, archiveStart, true, decompressors, layout);
        return ParseWeb(reader, source, archiveStart, true, layout);
    }
    return kArchiveParseInvalid;
}

// Gives the most bytes that storedSize bytes are allowed to claim, so that a tiny section cannot
// ask for a huge buffer. 100 stored bytes allow 100 * 255 + 64 = 25564 for LZ4 and 6619136 for
// LZMA. Other types get the general limit, which also caps these two.
uint64_t MaxArchiveDecodedSize(uint32_t compressionType, uint64_t storedSize)
{
    uint64_t bound = kMaxArchiveDecodedSize;
    if (compressionType == kCompressionLz4 || compressionType == kCompressionLz4HC)
        bound = storedSize * 255 + 64;
    else if (compressionType == kCompressionLzma)
        bound = storedSize * 65536 + 65536;
    return bound < kMaxArchiveDecodedSize ? bound : kMaxArchiveDecodedSize;
}

// ---------------------------------------------------------------------------
// The data checksum

namespace
{
constexpr uint8_t kDataChecksumMarker[4] = {'O', 'm', 'C', '1'};
}

// Layout of the field: the marker in bytes 0-3, the CRC in 4-7 and the size in 8-15, both high
// byte first. A CRC of 0x12345678 is stored as 12 34 56 78.
void EncodeArchiveDataChecksum(const ArchiveDataChecksum& checksum, uint8_t (&hash)[kArchiveHashSize])
{
    std::memcpy(hash, kDataChecksumMarker, 4);
    for (int i = 0; i < 4; ++i)
        hash[4 + i] = uint8_t(checksum.crc >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i)
        hash[8 + i] = uint8_t(checksum.size >> (56 - 8 * i));
}

bool DecodeArchiveDataChecksum(const uint8_t (&hash)[kArchiveHashSize], ArchiveDataChecksum& checksum)
{
    // The marker tells a stored checksum from other contents of the field. Without it the function
    // returns false and leaves `checksum` untouched.
    if (std::memcmp(hash, kDataChecksumMarker, 4) != 0)
        return false;
    checksum = ArchiveDataChecksum();
    // Each step moves the bytes read so far up by 8 bits and adds the next, which undoes the
    // high-byte-first order of the encoder.
    for (int i = 0; i < 4; ++i)
        checksum.crc = (checksum.crc << 8) | hash[4 + i];
    for (int i = 0; i < 8; ++i)
        checksum.size = (checksum.size << 8) | hash[8 + i];
    return true;
}
