#pragma once
// The stored archive format: the records every archive layout decodes into,
// and the parser that reads a layout's header, block table and directory.
//
// Layouts ("signatures"): "OmbraFS" (current, read and written), "OmbraWeb"
// (one LZMA-streamed payload), "OmbraRaw" (one plain payload) and
// "OmbraArchive" (older table form); the last three are read only. Every
// integer is big-endian, every string NUL-terminated without padding.
//
// Whatever the layout, an archive is a data stream (the uncompressed bytes of
// its blocks in order) described by block records, and a directory of nodes,
// each a byte range of that stream.
//
// The parser treats its input as hostile: every count is checked against the
// bytes of its section before anything is allocated or read, every string must
// end inside its section, offsets must ascend, node ranges must lie inside the
// data stream and decoded sizes are capped (kMaxArchiveDecodedSize). Results:
// kArchiveParseOk; kArchiveParseReadFailure when the source could not deliver
// bytes that should be there (a truncated file); kArchiveParseInvalid for
// anything that is not a valid archive.
//
// Sections: constants; records; byte sources and the field reader; parsing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class DecompressorTable;

// ---------------------------------------------------------------------------
// Constants

#define OMBRA_ARCHIVE_SIGNATURE_FS "OmbraFS"
#define OMBRA_ARCHIVE_SIGNATURE_WEB "OmbraWeb"
#define OMBRA_ARCHIVE_SIGNATURE_RAW "OmbraRaw"
#define OMBRA_ARCHIVE_SIGNATURE_ARCHIVE "OmbraArchive"

constexpr uint32_t kArchiveFormatVersion = 6;       // written; "OmbraFS" above it is refused
constexpr uint32_t kArchiveOldFormatVersion = 5;    // the only "OmbraArchive" version
extern const char* const kArchiveGeneratorVersion;  // "5.x.x"
extern const char* const kArchiveEngineVersion;     // this engine's version text

// Archive flags of the "OmbraFS" header.
enum ArchiveFlags : uint32_t
{
    kArchiveBlockInfoCompressionMask = 0x3f,
    kArchiveDirectoryInBlockInfo = 0x40,
    kArchiveBlockInfoAtEnd = 0x80,
    // Set by the reader only: an "OmbraWeb" file of format version 6, read as
    // "OmbraFS" with a 9-byte signature.
    kArchiveNineByteSignature = 0x100,
};

// Block flags: compression type in bits 0-5 (CompressionType), and the
// streamed bit (the block is one stream decoded front to back in windows).
enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionMask = 0x3f,
    kArchiveBlockStreamed = 0x40,
};

// Node flags; other bits are carried unchanged.
enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

// Sizes of stored records.
constexpr size_t kArchiveHashSize = 16;
constexpr size_t kArchiveBlockRecordSize = 10;      // u32, u32, u16
constexpr size_t kArchiveMinNodeRecordSize = 21;    // u64, u64, u32, at least a NUL
constexpr size_t kArchiveMinOldNodeRecordSize = 9;  // at least a NUL, u32, u32
constexpr size_t kArchiveEmptyBlockInfoSize = 24;   // hash, block count, node count

// Largest block (or block-info section) the reader decodes into memory at
// once. Larger whole blocks are refused; streamed blocks are decoded in
// windows and are not limited by this.
constexpr uint64_t kMaxArchiveDecodedSize = 256ull * 1024 * 1024;
// The most a whole block (or the block-info section) of a compression type can
// decode to from storedSize bytes, so that a corrupt size claim is refused
// before its buffer is sized: LZ4 cannot expand beyond about 255:1; LZMA
// reaches a few thousand to one on the most repetitive data, far below
// 65536:1. Never above kMaxArchiveDecodedSize.
uint64_t MaxArchiveDecodedSize(uint32_t compressionType, uint64_t storedSize);
// Longest signature, version string and path the parser accepts (a path as
// long as the file system takes).
constexpr size_t kMaxArchiveSignatureLength = 15;
constexpr size_t kMaxArchiveVersionLength = 255;
constexpr size_t kMaxArchivePathLength = kMaxPathLength;

enum ArchiveParseResult : int
{
    kArchiveParseOk = 0,
    kArchiveParseReadFailure = 1,
    kArchiveParseInvalid = -1,
};

// ---------------------------------------------------------------------------
// Records

struct ArchiveStorageHeader
{
    ArchiveStorageHeader();

    core::string signature;
    uint32_t version;
    core::string generatorVersion;
    core::string engineVersion;
    uint64_t archiveSize;
    uint32_t storedBlockInfoSize;
    uint32_t uncompressedBlockInfoSize;
    uint32_t flags;

    // Stored size of an "OmbraFS" header: the three strings + 27 bytes, or the
    // two version strings + 36 with kArchiveNineByteSignature.
    uint64_t GetHeaderSize() const;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize;
    uint32_t storedSize;
    uint16_t flags;

    uint32_t GetCompressionType() const { return flags & kArchiveBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveBlockInfo
{
    // The engine's reader never looks at it; the archive tool checks the
    // data checksum kept there (below).
    uint8_t hash[kArchiveHashSize] = {};
    dynamic_array<ArchiveBlock> blocks;
};

// The data checksum archives written by this engine keep in the block info's
// data hash: the marker "OmC1", then the CRC-32 of the whole uncompressed data
// stream and the stream's length, big-endian. Archives written elsewhere carry
// 16 zero bytes there: nothing proves their data.
struct ArchiveDataChecksum
{
    uint32_t crc = 0;
    uint64_t size = 0;
};
void EncodeArchiveDataChecksum(const ArchiveDataChecksum& checksum, uint8_t (&hash)[kArchiveHashSize]);
// False when the hash holds no checksum of this form.
bool DecodeArchiveDataChecksum(const uint8_t (&hash)[kArchiveHashSize], ArchiveDataChecksum& checksum);

struct ArchiveNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    core::string path;
};

// Nodes hold engine strings, so they live in a standard vector (label "File").
typedef std::vector<ArchiveNode, stl_allocator<ArchiveNode, kMemFile>> ArchiveNodeList;

// Whether the signature names one of the four layouts.
bool IsArchiveSignature(const char* signature);

// Node flags of the old directory form: a serialized file when the extension
// of the last path component is empty, "assets" or "sharedAssets" (exactly).
uint32_t GetOldDirectoryNodeFlags(const char* path);

// ---------------------------------------------------------------------------
// Byte sources and the field reader

// Where the parser's bytes come from (an open file, a memory buffer).
class ArchiveByteSource
{
public:
    virtual ~ArchiveByteSource() {}
    // Copies up to size bytes at position; false on an I/O failure. Fewer
    // bytes than asked mean the source ends there.
    virtual bool ReadAt(uint64_t position, void* buffer, size_t size, size_t& bytesRead) = 0;
    virtual uint64_t Size() = 0;
};

class MemoryByteSource final : public ArchiveByteSource
{
public:
    MemoryByteSource(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    bool ReadAt(uint64_t position, void* buffer, size_t size, size_t& bytesRead) override;
    uint64_t Size() override { return m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

// Reads big-endian fields one after another from [position, end) of a
// source, through a small buffer. The first failure sticks: later reads fail
// too and Result() tells which kind it was. The source ending (or failing)
// before `end` is a read failure; a field crossing `end` gives pastEndResult
// (invalid for a section of known size, a read failure when `end` is just the
// end of the file); a count that cannot fit before `end` or a string longer
// than its limit is invalid.
class ArchiveFieldReader
{
public:
    ArchiveFieldReader(ArchiveByteSource& source, uint64_t position, uint64_t end,
                       ArchiveParseResult pastEndResult = kArchiveParseInvalid);

    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool U64(uint64_t& value);
    bool Bytes(void* buffer, size_t size);
    bool Skip(uint64_t size);
    // A NUL-terminated string of at most maxLength characters.
    bool String(core::string& text, size_t maxLength);
    // Moves to an absolute position inside [0, end].
    bool Seek(uint64_t position);

    uint64_t Position() const { return m_Position; }
    uint64_t End() const { return m_End; }
    uint64_t Remaining() const { return m_End - m_Position; }
    // A count of records of at least recordSize bytes fits in what remains.
    bool CountFits(uint64_t count, uint64_t recordSize);
    bool Failed() const { return m_Result != kArchiveParseOk; }
    ArchiveParseResult Result() const { return m_Result; }
    bool Fail(ArchiveParseResult result);

private:
    bool Fill(size_t wanted);

    ArchiveByteSource& m_Source;
    uint64_t m_Position;
    uint64_t m_End;
    ArchiveParseResult m_PastEndResult;
    ArchiveParseResult m_Result;
    // Buffered bytes [m_BufferStart, m_BufferStart + m_BufferSize) of the source.
    uint64_t m_BufferStart;
    size_t m_BufferSize;
    uint8_t m_Buffer[512];
};

// ---------------------------------------------------------------------------
// Parsing

// Everything the header and tables of one archive say.
struct ArchiveLayout
{
    ArchiveStorageHeader header;
    ArchiveBlockInfo blockInfo;
    ArchiveNodeList nodes;
    bool directoryLoaded = false;
    uint64_t dataStart = 0;    // archive offset of block 0
    bool webSizeSkip = false;  // "OmbraWeb": the payload's 8-byte size field is skipped
};

// Reads the header and tables of the archive that starts at archiveStart of
// the source, following the signature; decompresses a compressed block-info
// section with the table's decompressors. Does not report: the caller does.
ArchiveParseResult ParseArchive(ArchiveByteSource& source, uint64_t archiveStart, DecompressorTable& decompressors,
                                ArchiveLayout& layout);

// Reads a directory from the start of a data stream of streamSize bytes in
// the form the signature selects: the old form (count; path, u32 offset, u32
// size) for "OmbraWeb" and "OmbraRaw". Node ranges must lie in the stream.
ArchiveParseResult ParseOldDirectory(ArchiveFieldReader& reader, uint64_t streamSize, ArchiveNodeList& nodes);

// Reads a directory found at the start of a data stream (an archive whose
// header does not hold it): the "OmbraFS" node-record form for "OmbraFS",
// the old form otherwise.
ArchiveParseResult ParseStreamDirectory(ArchiveFieldReader& reader, const core::string& signature, uint64_t streamSize,
                                        ArchiveNodeList& nodes);

// Checks that every node's range lies inside a stream of streamSize bytes.
bool NodesInsideStream(const ArchiveNodeList& nodes, uint64_t streamSize);

// Sum of the blocks' uncompressed sizes.
uint64_t GetUncompressedDataSize(const ArchiveBlockInfo& blockInfo);
