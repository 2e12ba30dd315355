/*
 * Turns plain descriptions of archives into complete file images held in byte vectors. A small
 * writer appends big-endian fields, and the compression helpers and StoreBlocks produce the packed
 * payload those fields describe. Each archive builder packs its payload first, because the headers
 * and tables in front of it hold its sizes and offsets, and then writes the sections in file
 * order. The web and old-archive builders compute a section's size in advance and throw when the
 * bytes written disagree. Inconsistent block plans and failed compression also end in
 * std::runtime_error, so no half-built image is returned.
 */
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace ArchiveFixtures
{
ByteWriter& ByteWriter::U8(std::uint8_t value)
{
    m_Out.push_back(value);
    return *this;
}

// The wider writers split the value and pass the high half on first, so all byte order comes from
// this one line: U32(0x01020304) appends 01 02 03 04. Changing the order here changes U32 and U64
// too.
ByteWriter& ByteWriter::U16(std::uint16_t value)
{
    return U8(std::uint8_t(value >> 8)).U8(std::uint8_t(value));
}

ByteWriter& ByteWriter::U32(std::uint32_t value)
{
    return U16(std::uint16_t(value >> 16)).U16(std::uint16_t(value));
}

ByteWriter& ByteWriter::U64(std::uint64_t value)
{
    return U32(std::uint32_t(value >> 32)).U32(std::uint32_t(value));
}

ByteWriter& ByteWriter::String(const std::string& text)
{
    Raw(text.data(), text.size());
    return U8(0);
}

ByteWriter& ByteWriter::Raw(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_Out.insert(m_Out.end(), bytes, bytes + size);
    return *this;
}

ByteWriter& ByteWriter::Zeros(std::size_t count)
{
    // Byte by byte: GCC 12 at -O3 warns falsely about a bulk insert into an
    // empty vector.
    for (std::size_t i = 0; i < count; ++i)
        m_Out.push_back(0);
    return *this;
}

// Overwrites in place and never grows the vector: at() throws std::out_of_range if the field runs
// past the end. The shifts are 24, 16, 8 and 0, which matches the order ByteWriter uses.
void PatchU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = std::uint8_t(value >> (24 - 8 * i));
}

void PatchU64(Bytes& bytes, std::size_t offset, std::uint64_t value)
{
    PatchU32(bytes, offset, std::uint32_t(value >> 32));
    PatchU32(bytes, offset + 4, std::uint32_t(value));
}

// The same size and seed give the same bytes, and a shorter result is a prefix of a longer one
// with the same seed, because size only decides where the output stops.
Bytes MakeData(std::size_t size, std::uint32_t seed)
{
    static const char* const kWords[] = {"station ", "line ",     "train ", "passenger ", "tunnel ",
                                         "bridge ",  "carriage ", "river ", "week ",      "map "};
    Bytes out;
    out.reserve(size);
    std::uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size)
    {
        // Unsigned arithmetic wraps modulo 2^32, which keeps the sequence the same on every
        // platform.
        state = state * 1664525u + 1013904223u;
        // The top four bits choose the kind of output: values 0 to 2 out of 16 emit one noise
        // byte, the other 13 emit a word. Raising the 3 makes the data harder to compress.
        if ((state >> 28) < 3)
            out.push_back(std::uint8_t(state >> 16));  // noise
        else
            for (const char* c = kWords[(state >> 20) % 10]; *c && out.size() < size; ++c)
                out.push_back(std::uint8_t(*c));
    }
    return out;
}

namespace archive_fixture_builder
{
void* SdkAlloc(void*, size_t size)
{
    return std::malloc(size);
}
// The encoder may pass a null address here, which std::free accepts.
void SdkFree(void*, void* address)
{
    std::free(address);
}
// Holds no state, so the one instance serves as both the small-block and the large-block allocator
// of LzmaEncode.
ISzAlloc g_SdkAllocator = {SdkAlloc, SdkFree};

Bytes CompressLz4(const Bytes& raw, bool highCompression)
{
    // LZ4_compressBound gives the worst-case size, so incompressible input still fits. Lengths go
    // through int, so raw must be smaller than 2 GiB.
    Bytes out(LZ4_compressBound(int(raw.size())));
    const char* source = reinterpret_cast<const char*>(raw.data());
    char* destination = reinterpret_cast<char*>(out.data());
    int produced = highCompression
                       ? LZ4_compress_HC(source, destination, int(raw.size()), int(out.size()), LZ4HC_CLEVEL_DEFAULT)
                       : LZ4_compress_default(source, destination, int(raw.size()), int(out.size()));
    if (produced <= 0)
        throw std::runtime_error("LZ4 compression of a fixture failed");
    // An LZ4 block does not record its own length. The trimmed vector size is what callers store
    // as the block's size.
    out.resize(produced);
    return out;
}
}  // namespace archive_fixture_builder
using namespace archive_fixture_builder;

namespace archive_fixture_builder
{
Bytes EncodeLzma(const Bytes& raw, std::uint32_t dictionarySize, bool endMark, int literalContextBits,
                 int literalPositionBits)
{
    CLzmaEncProps props;
    // Must come before the assignments below, since it resets every property to its default
    // marker; a field left at -1 is later filled in by the encoder.
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize;
    props.lc = literalContextBits;
    props.lp = literalPositionBits;
    // Leaves room for data that grows when compressed: 1000 input bytes get 2524 bytes, of which 5
    // are for the properties and 2519 for the stream.
    Bytes out(raw.size() + raw.size() / 2 + 1024);
    SizeT propsSize = LZMA_PROPS_SIZE;
    // Capacity on entry, bytes produced on return; the resize below depends on the updated value.
    SizeT destLength = out.size() - LZMA_PROPS_SIZE;
    SRes result = LzmaEncode(out.data() + LZMA_PROPS_SIZE, &destLength, raw.data(), raw.size(), &props, out.data(),
                             &propsSize, endMark ? 1 : 0, nullptr, &g_SdkAllocator, &g_SdkAllocator);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        throw std::runtime_error("LZMA compression of a fixture failed");
    out.resize(LZMA_PROPS_SIZE + destLength);
    return out;
}
}  // namespace archive_fixture_builder

Bytes CompressLzma(const Bytes& raw, std::uint32_t dictionarySize, bool endMark)
{
    // -1: the encoder's defaults (lc 3, lp 0).
    return archive_fixture_builder::EncodeLzma(raw, dictionarySize, endMark, -1, -1);
}

Bytes CompressLzmaWithLiterals(const Bytes& raw, int literalContextBits, int literalPositionBits)
{
    return archive_fixture_builder::EncodeLzma(raw, 1u << 16, false, literalContextBits, literalPositionBits);
}

// Expects the bare type number, so callers holding block flags mask them with 0x3f first; a
// streamed LZ4 block, 0x42, would otherwise reach the throwing default.
Bytes CompressBlock(std::uint32_t type, const Bytes& raw)
{
    switch (type)
    {
    case 0: return raw;
    case 1: return CompressLzma(raw);
    case 2: return CompressLz4(raw, false);
    case 3: return CompressLz4(raw, true);
    default: throw std::runtime_error("fixture compression type not known");
    }
}

namespace archive_fixture_builder
{
// Compresses through CompressBlock; the level is not used.
class FixtureCompressor final : public ICompressor
{
public:
    explicit FixtureCompressor(CompressionType type) : m_Type(type) {}
    CompressionType GetCompressionType() const override { return m_Type; }
    // The same formula as the output buffer in EncodeLzma, so an LZMA result fits in a destination
    // of this size.
    size_t GetMaxCompressedSize(size_t inputSize) const override { return inputSize + inputSize / 2 + 1024; }
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t& destinationSize,
                  int level) const override
    {
        const std::uint8_t* in = static_cast<const std::uint8_t*>(source);
        // Relies on the CompressionType values being the same numbers that CompressBlock switches
        // on. A compression failure leaves here as an exception, not as a false return.
        const Bytes packed = CompressBlock(m_Type, Bytes(in, in + sourceSize));
        // destinationSize is the capacity on entry and the packed size on success. When the result
        // does not fit, neither it nor the destination is changed.
        if (packed.size() > destinationSize)
            return false;
        std::memcpy(destination, packed.data(), packed.size());
        destinationSize = packed.size();
        return true;
    }
    // Streaming is refused, so only the whole-buffer Compress produces data.
    bool CreateStreamContext(void*&, int) const override { return false; }
    void ReleaseStreamContext(void*) const override {}
    bool CompressStream(void*, const void*, size_t&, void*, size_t&, bool) const override { return false; }

private:
    CompressionType m_Type;
};
}  // namespace archive_fixture_builder

ICompressor* CreateFixtureCompressor(std::uint32_t type, MemoryLabel label)
{
    if (type == kCompressionLzma || type == kCompressionLz4HC)
        return OMBRA_NEW(archive_fixture_builder::FixtureCompressor, label)(CompressionType(type));
    return CreateCompressor(type, label);
}

// 10 bytes in blocks of 4 give sizes 4, 4 and 2; a total of 0 gives no blocks. blockSize must be
// above zero, since the loop advances by it.
std::vector<Block> SplitBlocks(std::uint64_t total, std::uint32_t blockSize, std::uint16_t flags)
{
    std::vector<Block> blocks;
    for (std::uint64_t at = 0; at < total; at += blockSize)
        blocks.push_back({std::uint32_t(std::min<std::uint64_t>(blockSize, total - at)), flags});
    return blocks;
}

StoredBlocks StoreBlocks(const Bytes& data, const std::vector<Block>& plan, bool storePlainWhenLarger)
{
    StoredBlocks stored;
    std::size_t at = 0;
    // Each block is a copy, so a flag change below reaches the stored list but not the caller's
    // plan.
    for (Block block : plan)
    {
        if (at + block.uncompressedSize > data.size())
            throw std::runtime_error("fixture block plan is larger than its data");
        Bytes raw(data.begin() + at, data.begin() + at + block.uncompressedSize);
        at += block.uncompressedSize;
        Bytes packed = block.storeAsIs ? raw : CompressBlock(block.flags & 0x3f, raw);
        // Equal size counts as not shrunk. A storeAsIs block therefore also becomes type 0 when
        // storePlainWhenLarger is set; it keeps its compressed type over plain bytes only when
        // that is off.
        if (storePlainWhenLarger && packed.size() >= raw.size())
        {
            packed = raw;
            // Clears only the type bits: 0x43 becomes 0x40, so the streamed bit survives.
            block.flags &= ~0x3f;
        }
        stored.blocks.push_back(block);
        stored.storedSizes.push_back(std::uint32_t(packed.size()));
        stored.payload.insert(stored.payload.end(), packed.begin(), packed.end());
    }
    if (at != data.size())
        throw std::runtime_error("fixture block plan does not cover its data");
    return stored;
}

// Layout: 16 zero bytes, the block count, 10 bytes per block, then optionally the nodes. One block
// without nodes takes 30 bytes. storedSizes needs an entry for every block, as it is indexed
// without a check.
Bytes BuildFsBlockInfo(const std::vector<Block>& blocks, const std::vector<std::uint32_t>& storedSizes,
                       const std::vector<Node>* nodes)
{
    Bytes info;
    ByteWriter out(info);
    out.Zeros(16).U32(std::uint32_t(blocks.size()));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        out.U32(blocks[i].uncompressedSize).U32(storedSizes[i]).U16(blocks[i].flags);
    // A null list ends the section after the block records, while an empty list still writes a
    // node count of 0.
    if (nodes)
    {
        out.U32(std::uint32_t(nodes->size()));
        for (const Node& node : *nodes)
            out.U64(node.offset).U64(node.size).U32(node.flags).String(node.path);
    }
    return info;
}

Bytes BuildFs(const FsArchive& archive, FsLayout* layoutOut)
{
    std::vector<Block> plan = archive.blocks;
    if (plan.empty() && !archive.data.empty())
        plan.push_back({std::uint32_t(archive.data.size()), 0});
    StoredBlocks stored = StoreBlocks(archive.data, plan);

    Bytes info =
        BuildFsBlockInfo(stored.blocks, stored.storedSizes, archive.directoryInBlockInfo ? &archive.nodes : nullptr);
    Bytes storedInfo = CompressBlock(archive.blockInfoCompression, info);

    FsLayout layout;
    layout.archiveStart = archive.startPadding;
    // A format-6 header behind the 9-byte "OmbraWeb" signature counts as
    // 36 + the version strings: one byte more than its fields take.
    const bool nineByteSignature = archive.signature == "OmbraWeb";
    // The constant 27 is three NULs, the 4-byte version, the 8-byte archive size, two 4-byte
    // block-info sizes and the 4-byte flags. With the default strings the header is 7 + 5 + 7 + 27
    // = 46 bytes.
    layout.headerSize = nineByteSignature ? archive.generatorVersion.size() + archive.engineVersion.size() + 36
                                          : archive.signature.size() + archive.generatorVersion.size() +
                                                archive.engineVersion.size() + 27;
    layout.blockInfoStoredSize = storedInfo.size();
    layout.blockInfoSize = info.size();
    layout.storedSizes = stored.storedSizes;
    // Leaves out startPadding, whereas the offsets recorded in the layout below include it because
    // they are taken from the whole file's size.
    std::uint64_t archiveSize = layout.headerSize + storedInfo.size() + stored.payload.size();

    std::uint32_t flags = archive.blockInfoCompression & 0x3f;
    if (archive.directoryInBlockInfo)
        flags |= 0x40;
    if (archive.blockInfoAtEnd)
        flags |= 0x80;

    Bytes file(archive.startPadding, 0xEE);
    ByteWriter out(file);
    out.String(archive.signature);
    layout.versionOffset = out.Size();
    out.U32(archive.version).String(archive.generatorVersion).String(archive.engineVersion);
    layout.archiveSizeOffset = out.Size();
    out.U64(archiveSize);
    layout.blockInfoSizesOffset = out.Size();
    out.U32(std::uint32_t(storedInfo.size())).U32(std::uint32_t(info.size()));
    layout.flagsOffset = out.Size();
    out.U32(flags);
    // Writes nothing for ordinary signatures and one zero byte for "OmbraWeb", bringing the
    // position up to headerSize.
    out.Zeros(archive.startPadding + layout.headerSize - out.Size());
    if (archive.blockInfoAtEnd)
    {
        layout.dataStart = out.Size();
        out.Raw(stored.payload);
        layout.blockInfoStart = out.Size();
        out.Raw(storedInfo);
    }
    else
    {
        layout.blockInfoStart = out.Size();
        out.Raw(storedInfo);
        layout.dataStart = out.Size();
        out.Raw(stored.payload);
    }
    if (layoutOut)
        *layoutOut = layout;
    return file;
}

void PackFiles(const std::vector<WebFile>& files, Bytes& data, std::vector<Node>& nodes, std::uint32_t flags)
{
    for (const WebFile& file : files)
    {
        // The offset is read before the contents are appended. Existing data and nodes are kept,
        // so repeated calls continue the same stream: files of 3 and 5 bytes packed into empty
        // data land at offsets 0 and 3.
        nodes.push_back({file.path, data.size(), file.contents.size(), flags});
        data.insert(data.end(), file.contents.begin(), file.contents.end());
    }
}

Bytes BuildWeb(const WebArchive& archive, WebLayout* layoutOut)
{
    WebLayout layout;
    // The directory's size does not depend on the offsets' values.
    std::size_t directorySize = 4;
    for (const WebFile& file : archive.files)
        directorySize += file.path.size() + 1 + 8;
    layout.directorySize = directorySize;

    Bytes payload;
    ByteWriter directory(payload);
    directory.U32(std::uint32_t(archive.files.size()));
    std::uint64_t at = directorySize;
    for (const WebFile& file : archive.files)
    {
        directory.String(file.path).U32(std::uint32_t(at)).U32(std::uint32_t(file.contents.size()));
        layout.nodes.push_back({file.path, at, file.contents.size(), 0});
        at += file.contents.size();
    }
    // Must follow the same order as the loop above, which has already assigned the offsets.
    for (const WebFile& file : archive.files)
        directory.Raw(file.contents);

    Bytes stored;
    if (archive.compressed)
    {
        Bytes lzma = CompressLzma(payload, archive.lzmaDictionarySize, false);
        ByteWriter out(stored);
        // The size field goes between the 5 property bytes and the compressed data, so the stream
        // is split here and gets a 13-byte head.
        out.Raw(lzma.data(), 5);
        // The 8-byte uncompressed-size field of the stream, little-endian as the LZMA tools write it.
        for (int i = 0; i < 8; ++i)
            out.U8(std::uint8_t(std::uint64_t(payload.size()) >> (8 * i)));
        out.Raw(lzma.data() + 5, lzma.size() - 5);
    }
    else
        stored = payload;

    Bytes file;
    ByteWriter out(file);
    out.String(archive.compressed ? "OmbraWeb" : "OmbraRaw").U32(archive.version);
    out.String(archive.generatorVersion).String(archive.engineVersion);
    if (archive.version >= 4)
        out.Zeros(16).U32(0);
    // Counts the four fixed fields, 8 bytes per level and the version-dependent fields still to
    // come, because the header stores its own size. The defaults give 27 + 16 + 8 + 4 + 4 = 59. A
    // field added below must be added here too, or the check after it throws.
    std::size_t headerSize = out.Size() + 4 + 4 + 4 + 4 + 8 * archive.levelCount + (archive.version >= 2 ? 4 : 0) +
                             (archive.version >= 3 ? 4 : 0);
    out.U32(0).U32(std::uint32_t(headerSize)).U32(archive.levelsBeforeStreaming).U32(archive.levelCount);
    for (std::uint32_t i = 0; i < archive.levelCount; ++i)
        out.U32(std::uint32_t(stored.size())).U32(std::uint32_t(payload.size()));
    if (archive.version >= 2)
        out.U32(std::uint32_t(headerSize + stored.size()));
    if (archive.version >= 3)
        out.U32(0);
    if (out.Size() != headerSize)
        throw std::runtime_error("web fixture header size mismatch");
    out.Raw(stored);

    layout.headerSize = headerSize;
    layout.payload = payload;
    if (layoutOut)
        *layoutOut = layout;
    return file;
}

Bytes BuildOldArchive(const OldArchive& archive)
{
    // No default block is supplied here, unlike in BuildFs: non-empty data with an empty block
    // list throws.
    StoredBlocks stored = StoreBlocks(archive.data, archive.blocks);

    Bytes file;
    ByteWriter out(file);
    out.String("OmbraArchive").U64(archive.baseOffset);
    // The signature with its NUL and this 8-byte field take 21 bytes; a smaller base would make
    // the unsigned subtraction below wrap around.
    if (archive.baseOffset < out.Size())
        throw std::runtime_error("old archive base offset inside the signature");
    out.Zeros(archive.baseOffset - out.Size());
    out.U32(archive.version).String(archive.generatorVersion).String(archive.engineVersion);
    out.Zeros(16).U32(0).U32(0);
    std::size_t tableOffsetField = out.Size();
    out.U32(0);
    // Patched after the field has been appended, so it gives the position just behind itself,
    // counted from baseOffset: 46 with the default strings.
    PatchU32(file, tableOffsetField, std::uint32_t(out.Size() - archive.baseOffset));

    std::size_t tableSize = 4 + 4 + 4;
    for (const Node& node : archive.nodes)
        tableSize += 21 + node.path.size();
    if (!stored.blocks.empty())
        tableSize += (stored.blocks.size() + 1) * (8 + 16);
    // Counted from the start of the file, unlike the table offset above, which is relative to
    // baseOffset.
    std::uint32_t dataOffset = std::uint32_t(out.Size() + tableSize);

    out.U32(dataOffset).U32(std::uint32_t(archive.nodes.size()));
    for (const Node& node : archive.nodes)
        out.U64(node.offset).U64(node.size).U32(node.flags).String(node.path);
    out.U32(std::uint32_t(stored.blocks.size()));
    if (!stored.blocks.empty())
    {
        std::uint64_t uncompressed = 0;
        for (const Block& block : stored.blocks)
        {
            out.U64(uncompressed);
            uncompressed += block.uncompressedSize;
        }
        // The closing entry is the total size, so each block's length is the difference between
        // neighbours: blocks of 10 and 6 bytes give 0, 10, 16.
        out.U64(uncompressed);
        std::uint64_t storedAt = 0;
        for (std::size_t i = 0; i < stored.blocks.size(); ++i)
        {
            // Offsets are relative to the start of the payload. The combined flags are split into
            // two fields, the type and a 0 or 1 for the streamed bit.
            out.U64(storedAt).U32(stored.blocks[i].flags & 0x3f).U32((stored.blocks[i].flags & kStreamedBit) ? 1 : 0);
            storedAt += stored.storedSizes[i];
        }
        out.U64(storedAt).U32(0).U32(0);
    }
    if (out.Size() != dataOffset)
        throw std::runtime_error("old archive table size mismatch");
    out.Raw(stored.payload);
    return file;
}
}  // namespace ArchiveFixtures
