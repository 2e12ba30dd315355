#pragma once
// Builds archive files byte by byte for the tests, the benchmark and the fuzz
// seeds, in all four stored layouts the reader understands ("OmbraFS",
// "OmbraWeb", "OmbraRaw", "OmbraArchive"). It is deliberately independent of
// the engine's reader: it writes the layout from its own description, so a
// reader fault cannot hide behind a matching writer fault.
//
// Every integer is written big-endian, every string with its NUL and without
// padding. Fixtures are plain std::vector bytes; corrupt variants are made by
// changing the description (counts, sizes, flags) or by patching the bytes at
// the offsets the builders report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Compression/Compression.h"

namespace ArchiveFixtures
{
using Bytes = std::vector<std::uint8_t>;

// Appends big-endian fields to a byte vector.
class ByteWriter
{
public:
    explicit ByteWriter(Bytes& out) : m_Out(out) {}

    ByteWriter& U8(std::uint8_t value);
    ByteWriter& U16(std::uint16_t value);
    ByteWriter& U32(std::uint32_t value);
    ByteWriter& U64(std::uint64_t value);
    ByteWriter& String(const std::string& text);  // the characters and a NUL
    ByteWriter& Raw(const void* data, std::size_t size);
    ByteWriter& Raw(const Bytes& data) { return Raw(data.data(), data.size()); }
    ByteWriter& Zeros(std::size_t count);

    std::size_t Size() const { return m_Out.size(); }

private:
    Bytes& m_Out;
};

// Writes `value` big-endian over 4 bytes at `offset` of existing bytes.
void PatchU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void PatchU64(Bytes& bytes, std::size_t offset, std::uint64_t value);

// Deterministic, moderately compressible test data (text-like runs mixed with
// noise from a fixed-seed generator).
Bytes MakeData(std::size_t size, std::uint32_t seed = 1);

// Block payloads as the archive stores them: type 0 the bytes themselves,
// 1 the 5 LZMA property bytes then the compressed data (no size field, no end
// mark), 2 an LZ4 block, 3 an LZ4 block made by the high-compression encoder.
Bytes CompressBlock(std::uint32_t type, const Bytes& raw);
Bytes CompressLzma(const Bytes& raw, std::uint32_t dictionarySize = 1u << 16, bool endMark = false);
// The same with the literal context and position bits given (lc 0-8, lp 0-4).
Bytes CompressLzmaWithLiterals(const Bytes& raw, int literalContextBits, int literalPositionBits);

// A compressor factory for the archive writer (ArchiveWriter.h) that makes
// LZMA and LZ4HC blocks with the functions above, which the engine's own
// factory refuses; every other type comes from the engine's factory.
ICompressor* CreateFixtureCompressor(std::uint32_t type, MemoryLabel label);

constexpr std::uint16_t kStreamedBit = 0x40;

struct Node
{
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t flags = 0;
};

struct Block
{
    std::uint32_t uncompressedSize = 0;
    std::uint16_t flags = 0;  // compression type in bits 0-5, kStreamedBit
    bool storeAsIs = false;   // keep the bytes uncompressed whatever the type says
};

// Cuts `total` bytes into blocks of `blockSize` (the last one shorter).
std::vector<Block> SplitBlocks(std::uint64_t total, std::uint32_t blockSize, std::uint16_t flags);

// Stores the blocks of `data` as the block plan says (their sizes must add up
// to data.size()). A block whose compression does not shrink it is still
// stored compressed; set `storePlainWhenLarger` to store such a block as
// type 0, as the archive writer does.
struct StoredBlocks
{
    std::vector<Block> blocks;               // flags possibly changed to type 0
    std::vector<std::uint32_t> storedSizes;  // per block
    Bytes payload;                           // all stored blocks, in order
};
StoredBlocks StoreBlocks(const Bytes& data, const std::vector<Block>& plan, bool storePlainWhenLarger = false);

// "OmbraFS": header, block info (front or end), blocks.
struct FsArchive
{
    std::string signature = "OmbraFS";
    std::uint32_t version = 6;
    std::string generatorVersion = "5.x.x";
    std::string engineVersion = "5.6.3f1";
    std::uint32_t blockInfoCompression = 0;  // compression type of the block-info section
    bool directoryInBlockInfo = true;
    bool blockInfoAtEnd = false;

    Bytes data;                 // the uncompressed data stream
    std::vector<Block> blocks;  // empty: one type-0 block over all of data (none when data is empty)
    std::vector<Node> nodes;

    std::size_t startPadding = 0;  // bytes of 0xEE before the archive (archive start offset)
};

struct FsLayout
{
    std::size_t archiveStart = 0;
    std::size_t headerSize = 0;
    std::size_t blockInfoStart = 0;  // file offset of the stored block-info section
    std::size_t blockInfoStoredSize = 0;
    std::size_t blockInfoSize = 0;  // uncompressed
    std::size_t dataStart = 0;      // file offset of block 0
    // Offsets (in the file) of the header's integer fields, for patching.
    std::size_t versionOffset = 0;
    std::size_t archiveSizeOffset = 0;
    std::size_t blockInfoSizesOffset = 0;  // stored size, then uncompressed size
    std::size_t flagsOffset = 0;
    std::vector<std::uint32_t> storedSizes;
};

Bytes BuildFs(const FsArchive& archive, FsLayout* layout = nullptr);

// The uncompressed block-info section of an "OmbraFS" archive.
Bytes BuildFsBlockInfo(const std::vector<Block>& blocks, const std::vector<std::uint32_t>& storedSizes,
                       const std::vector<Node>* nodes);

// "OmbraWeb" (LZMA payload) and "OmbraRaw" (plain payload): the old header
// with level records, one payload whose first part is the old directory
// (count, then path, u32 offset, u32 size per node).
struct WebFile
{
    std::string path;
    Bytes contents;
};

struct WebArchive
{
    bool compressed = true;     // "OmbraWeb" when true, else "OmbraRaw"
    std::uint32_t version = 3;  // 4 and above add the hash and checksum fields
    std::string generatorVersion = "5.x.x";
    std::string engineVersion = "5.6.3f1";
    std::uint32_t levelsBeforeStreaming = 1;
    std::uint32_t levelCount = 1;  // every level record repeats the payload's ends
    std::uint32_t lzmaDictionarySize = 1u << 16;
    std::vector<WebFile> files;
};

struct WebLayout
{
    std::size_t headerSize = 0;     // file offset of the payload
    std::size_t directorySize = 0;  // bytes of the old directory at the payload's start
    std::vector<Node> nodes;        // offsets relative to the payload's start
    Bytes payload;                  // the uncompressed payload
};

Bytes BuildWeb(const WebArchive& archive, WebLayout* layout = nullptr);

// "OmbraArchive": signature, base offset, header at the base, then the tables
// (data offset, nodes, block count, uncompressed offsets, stored records).
struct OldArchive
{
    std::uint32_t version = 5;
    std::uint64_t baseOffset = 21;  // where the header continues (>= 21: after signature and the offset)
    std::string generatorVersion = "5.x.x";
    std::string engineVersion = "5.6.3f1";
    Bytes data;
    std::vector<Block> blocks;
    std::vector<Node> nodes;
};

Bytes BuildOldArchive(const OldArchive& archive);

// One node per file, packed in order, and the data stream holding them.
void PackFiles(const std::vector<WebFile>& files, Bytes& data, std::vector<Node>& nodes, std::uint32_t flags = 4);
}  // namespace ArchiveFixtures
