#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Compression/DecompressorTable.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"

namespace archive_format_tests
{
using namespace ArchiveFixtures;

ArchiveParseResult Parse(const Bytes& file, ArchiveLayout& layout, uint64_t archiveStart = 0)
{
    MemoryByteSource source(file.data(), file.size());
    DecompressorTable decompressors;
    return ParseArchive(source, archiveStart, decompressors, layout);
}

std::string PathOf(const ArchiveNode& node)
{
    return std::string(node.path.c_str(), node.path.size());
}

// The smallest useful "OmbraFS" archive, byte by byte: one 5-byte block, one
// node, block info in front and holding the directory.
const uint8_t kGoldenFs[] = {
    'O',
    'm',
    'b',
    'r',
    'a',
    'F',
    'S',
    0,  // signature and NUL
    0,
    0,
    0,
    6,  // format version 6
    '5',
    '.',
    'x',
    '.',
    'x',
    0,  // generator version
    '1',
    '.',
    '0',
    0,  // engine version
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    103,  // archive size: 42 header + 56 block info + 5 data
    0,
    0,
    0,
    56,  // stored block-info size
    0,
    0,
    0,
    56,  // uncompressed block-info size
    0,
    0,
    0,
    0x40,  // flags: directory in block info, uncompressed, in front
    // block info (offset 42 = 7 + 5 + 3 + 27)
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  // data hash
    0,
    0,
    0,
    1,  // block count
    0,
    0,
    0,
    5,
    0,
    0,
    0,
    5,
    0,
    0,  // block: 5 bytes, stored 5, flags 0 (10 bytes, no padding)
    0,
    0,
    0,
    1,  // node count
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  // node offset
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    5,  // node size
    0,
    0,
    0,
    4,  // node flags: serialized file
    'a',
    0,  // path
    // data (offset 98)
    'h',
    'e',
    'l',
    'l',
    'o',
};

TEST(ArchiveFormat, GoldenFsArchive)
{
    FsArchive archive;
    archive.engineVersion = "1.0";
    archive.data = Bytes{'h', 'e', 'l', 'l', 'o'};
    archive.nodes = {{"a", 0, 5, 4}};
    FsLayout layout;
    const Bytes built = BuildFs(archive, &layout);
    EXPECT_EQ(built, Bytes(std::begin(kGoldenFs), std::end(kGoldenFs)));

    ArchiveLayout parsed;
    ASSERT_EQ(Parse(Bytes(std::begin(kGoldenFs), std::end(kGoldenFs)), parsed), kArchiveParseOk);
    EXPECT_EQ(parsed.header.signature, "OmbraFS");
    EXPECT_EQ(parsed.header.version, 6u);
    EXPECT_EQ(parsed.header.generatorVersion, "5.x.x");
    EXPECT_EQ(parsed.header.engineVersion, "1.0");
    EXPECT_EQ(parsed.header.archiveSize, 103u);
    EXPECT_EQ(parsed.header.flags, 0x40u);
    EXPECT_EQ(parsed.header.GetHeaderSize(), 42u);
    EXPECT_EQ(parsed.dataStart, 98u);
    ASSERT_EQ(parsed.blockInfo.blocks.size(), 1u);
    EXPECT_EQ(parsed.blockInfo.blocks[0].uncompressedSize, 5u);
    EXPECT_EQ(parsed.blockInfo.blocks[0].storedSize, 5u);
    EXPECT_EQ(parsed.blockInfo.blocks[0].flags, 0u);
    ASSERT_EQ(parsed.nodes.size(), 1u);
    EXPECT_EQ(PathOf(parsed.nodes[0]), "a");
    EXPECT_EQ(parsed.nodes[0].flags, 4u);
    EXPECT_TRUE(parsed.directoryLoaded);
}

TEST(ArchiveFormat, HeaderSizeCountsTheStringsAndTheNineByteSignature)
{
    ArchiveStorageHeader header;
    EXPECT_EQ(header.signature, "OmbraFS");
    EXPECT_EQ(header.version, 6u);
    EXPECT_EQ(header.generatorVersion, "5.x.x");
    header.engineVersion = "2.1.0f3";
    EXPECT_EQ(header.GetHeaderSize(), 7u + 5 + 7 + 27);
    header.flags = kArchiveNineByteSignature;
    EXPECT_EQ(header.GetHeaderSize(), 5u + 7 + 36);
}

TEST(ArchiveFormat, EmptyArchiveHasA24ByteBlockInfo)
{
    FsArchive archive;
    FsLayout layout;
    ArchiveLayout parsed;
    ASSERT_EQ(Parse(BuildFs(archive, &layout), parsed), kArchiveParseOk);
    EXPECT_EQ(layout.blockInfoSize, kArchiveEmptyBlockInfoSize);
    EXPECT_TRUE(parsed.blockInfo.blocks.empty());
    EXPECT_TRUE(parsed.nodes.empty());
    EXPECT_TRUE(parsed.directoryLoaded);
}

// Every "OmbraFS" variant parses to the same blocks and nodes.
TEST(ArchiveFormat, FsVariants)
{
    const Bytes data = MakeData(300000);
    const struct
    {
        const char* name;
        uint32_t blockInfoCompression;
        bool atEnd;
        size_t padding;
        uint16_t blockFlags;
    } variants[] = {
        {"plain", 0, false, 0, 0},
        {"block info at end", 0, true, 0, 2},
        {"LZ4 block info", 2, false, 0, 2},
        {"LZ4HC block info at end", 3, true, 0, 3},
        {"LZMA block info", 1, false, 0, 1},
        {"inside a larger file", 2, true, 1000, 2},
        {"streamed LZMA blocks", 0, false, 17, 0x41},
    };
    for (const auto& variant : variants)
    {
        SCOPED_TRACE(variant.name);
        FsArchive archive;
        archive.data = data;
        archive.blocks = SplitBlocks(data.size(), 131072, variant.blockFlags);
        archive.nodes = {{"CAB-1/level0", 0, 1000, 4}, {"CAB-1/big.resource", 1000, data.size() - 1000, 0}};
        archive.blockInfoCompression = variant.blockInfoCompression;
        archive.blockInfoAtEnd = variant.atEnd;
        archive.startPadding = variant.padding;
        FsLayout layout;
        const Bytes file = BuildFs(archive, &layout);

        ArchiveLayout parsed;
        ASSERT_EQ(Parse(file, parsed, variant.padding), kArchiveParseOk);
        EXPECT_EQ(parsed.dataStart + variant.padding, layout.dataStart);
        ASSERT_EQ(parsed.blockInfo.blocks.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(parsed.blockInfo.blocks[i].uncompressedSize, archive.blocks[i].uncompressedSize);
            EXPECT_EQ(parsed.blockInfo.blocks[i].storedSize, layout.storedSizes[i]);
            EXPECT_EQ(parsed.blockInfo.blocks[i].flags, variant.blockFlags);
        }
        ASSERT_EQ(parsed.nodes.size(), 2u);
        EXPECT_EQ(PathOf(parsed.nodes[1]), "CAB-1/big.resource");
        EXPECT_EQ(parsed.nodes[1].offset, 1000u);
        EXPECT_EQ(parsed.nodes[1].size, data.size() - 1000);
    }
}

TEST(ArchiveFormat, FsWithoutDirectoryLeavesItUnloaded)
{
    FsArchive archive;
    archive.data = MakeData(100);
    archive.directoryInBlockInfo = false;
    ArchiveLayout parsed;
    ASSERT_EQ(Parse(BuildFs(archive), parsed), kArchiveParseOk);
    EXPECT_FALSE(parsed.directoryLoaded);
    EXPECT_EQ(parsed.blockInfo.blocks.size(), 1u);
}

TEST(ArchiveFormat, WebVersionSixIsReadAsFsWithANineByteSignature)
{
    FsArchive archive;
    archive.signature = "OmbraWeb";
    archive.data = MakeData(5000);
    archive.nodes = {{"a", 0, 5000, 0}};
    FsLayout layout;
    const Bytes file = BuildFs(archive, &layout);
    ArchiveLayout parsed;
    ASSERT_EQ(Parse(file, parsed), kArchiveParseOk);
    EXPECT_EQ(parsed.header.signature, "OmbraFS");
    EXPECT_EQ(parsed.header.flags & kArchiveNineByteSignature, uint32_t(kArchiveNineByteSignature));
    EXPECT_EQ(parsed.header.GetHeaderSize(), layout.headerSize);
    EXPECT_EQ(parsed.dataStart, layout.dataStart);
    EXPECT_EQ(parsed.nodes.size(), 1u);
}

TEST(ArchiveFormat, WebAndRawHeaders)
{
    const std::vector<WebFile> files = {{"level0", MakeData(3000, 1)},
                                        {"sharedassets0.assets", MakeData(500, 2)},
                                        {"big.resource", MakeData(70000, 3)}};
    for (bool compressed : {true, false})
        for (uint32_t version : {1u, 2u, 3u, 4u, 5u})
        {
            SCOPED_TRACE(testing::Message() << (compressed ? "OmbraWeb" : "OmbraRaw") << " version " << version);
            WebArchive archive;
            archive.compressed = compressed;
            archive.version = version;
            archive.levelCount = 3;
            archive.files = files;
            WebLayout layout;
            const Bytes file = BuildWeb(archive, &layout);
            ArchiveLayout parsed;
            ASSERT_EQ(Parse(file, parsed), kArchiveParseOk);
            EXPECT_EQ(parsed.header.signature, compressed ? "OmbraWeb" : "OmbraRaw");
            EXPECT_EQ(parsed.header.version, version);
            EXPECT_EQ(parsed.dataStart, layout.headerSize);
            EXPECT_EQ(parsed.header.archiveSize, version >= 2 ? file.size() : 0u);
            ASSERT_EQ(parsed.blockInfo.blocks.size(), 1u);
            const ArchiveBlock& block = parsed.blockInfo.blocks[0];
            EXPECT_EQ(block.uncompressedSize, layout.payload.size());
            EXPECT_EQ(block.flags, compressed ? 0x41u : 0x40u);
            // The 8-byte size field of the LZMA payload is skipped.
            EXPECT_EQ(parsed.webSizeSkip, compressed);
            EXPECT_EQ(block.storedSize, file.size() - layout.headerSize - (compressed ? 8 : 0));
            // Only the raw payload's directory can be read from the header.
            EXPECT_EQ(parsed.directoryLoaded, !compressed);
            if (!compressed)
            {
                ASSERT_EQ(parsed.nodes.size(), 3u);
                EXPECT_EQ(PathOf(parsed.nodes[2]), "big.resource");
                EXPECT_EQ(parsed.nodes[2].offset, layout.nodes[2].offset);
                EXPECT_EQ(parsed.nodes[2].size, 70000u);
                EXPECT_EQ(parsed.nodes[0].flags, 4u);
                EXPECT_EQ(parsed.nodes[1].flags, 4u);
                EXPECT_EQ(parsed.nodes[2].flags, 0u);
            }
        }
}

TEST(ArchiveFormat, OldArchiveTables)
{
    const Bytes data = MakeData(200000);
    for (uint64_t baseOffset : {21u, 64u})
    {
        SCOPED_TRACE(baseOffset);
        OldArchive archive;
        archive.baseOffset = baseOffset;
        archive.data = data;
        archive.blocks = SplitBlocks(data.size(), 65536, 2);
        archive.blocks[1].flags = 0x41;
        archive.blocks[3].flags = 0;
        archive.nodes = {{"CAB-x", 0, data.size(), 4}};
        ArchiveLayout parsed;
        ASSERT_EQ(Parse(BuildOldArchive(archive), parsed), kArchiveParseOk);
        EXPECT_EQ(parsed.header.signature, "OmbraArchive");
        EXPECT_EQ(parsed.header.version, 5u);
        ASSERT_EQ(parsed.blockInfo.blocks.size(), 4u);
        EXPECT_EQ(parsed.blockInfo.blocks[1].flags, 0x41u);
        EXPECT_EQ(parsed.blockInfo.blocks[3].flags, 0u);
        EXPECT_EQ(parsed.blockInfo.blocks[3].uncompressedSize, data.size() - 3 * 65536);
        EXPECT_EQ(GetUncompressedDataSize(parsed.blockInfo), data.size());
        ASSERT_EQ(parsed.nodes.size(), 1u);
        EXPECT_TRUE(parsed.directoryLoaded);
    }

    OldArchive empty;
    ArchiveLayout parsed;
    EXPECT_EQ(Parse(BuildOldArchive(empty), parsed), kArchiveParseOk);
    EXPECT_TRUE(parsed.blockInfo.blocks.empty());
}

TEST(ArchiveFormat, OldDirectoryNodeFlagsFollowTheExtension)
{
    const struct
    {
        const char* path;
        uint32_t flags;
    } cases[] = {
        {"level0", 4},       {"sharedassets0.assets", 4}, {"a/b.sharedAssets", 4}, {"x.resource", 0},
        {"x.ASSETS", 0},      // the test is case-sensitive
        {"dir.d/level1", 4},  // only the last component counts
        {"mainData.", 4},     // an empty extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetOldDirectoryNodeFlags(c.path), c.flags) << c.path;
}

TEST(ArchiveFormat, SignaturesAreKnownExactly)
{
    for (const char* known : {"OmbraFS", "OmbraWeb", "OmbraRaw", "OmbraArchive"})
        EXPECT_TRUE(IsArchiveSignature(known)) << known;
    for (const char* unknown : {"", "Ombra", "OmbraFS2", "ombrafs", "OtherFS"})
        EXPECT_FALSE(IsArchiveSignature(unknown)) << unknown;
}

// Damaged or hostile archives: each is refused with the right result and
// without reading or allocating past what is there.
struct BadArchive
{
    const char* name;
    std::function<Bytes()> make;
    ArchiveParseResult expected;
};

Bytes FsWith(const std::function<void(FsArchive&)>& change,
             const std::function<void(Bytes&, const FsLayout&)>& patch = {})
{
    FsArchive archive;
    archive.data = MakeData(1000);
    archive.nodes = {{"node", 0, 1000, 4}};
    change(archive);
    FsLayout layout;
    Bytes file = BuildFs(archive, &layout);
    if (patch)
        patch(file, layout);
    return file;
}

Bytes WebWith(const std::function<void(WebArchive&)>& change)
{
    WebArchive archive;
    archive.files = {{"level0", MakeData(100)}};
    change(archive);
    return BuildWeb(archive);
}

Bytes OldWith(const std::function<void(OldArchive&)>& change, const std::function<void(Bytes&)>& patch = {})
{
    OldArchive archive;
    archive.data = MakeData(3000);
    archive.blocks = SplitBlocks(3000, 1000, 0);
    archive.nodes = {{"n", 0, 3000, 4}};
    change(archive);
    Bytes file = BuildOldArchive(archive);
    if (patch)
        patch(file);
    return file;
}

void NoChange(FsArchive&) {}

TEST(ArchiveFormat, DamagedArchivesAreRefused)
{
    const BadArchive cases[] = {
        {"empty file", [] { return Bytes(); }, kArchiveParseInvalid},
        {"text file", [] { return Bytes{'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3}; }, kArchiveParseInvalid},
        {"signature without NUL", [] { return Bytes(40, 'O'); }, kArchiveParseInvalid},
        {"unknown O signature", [] { return Bytes{'O', 'm', 'b', 'r', 'a', 0, 0, 0, 0, 6}; }, kArchiveParseInvalid},
        {"version 7", [] { return FsWith([](FsArchive& a) { a.version = 7; }); }, kArchiveParseInvalid},
        {"stored block info larger than uncompressed",
         [] { return FsWith(NoChange, [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoSizesOffset, 200); }); },
         kArchiveParseInvalid},
        {"block info at end in an archive of size 0",
         [] {
             return FsWith([](FsArchive& a) { a.blockInfoAtEnd = true; },
                           [](Bytes& f, const FsLayout& l) { PatchU64(f, l.archiveSizeOffset, 0); });
         },
         kArchiveParseInvalid},
        {"block info at end larger than the archive",
         [] {
             return FsWith([](FsArchive& a) { a.blockInfoAtEnd = true; },
                           [](Bytes& f, const FsLayout& l) { PatchU64(f, l.archiveSizeOffset, 10); });
         },
         kArchiveParseInvalid},
        {"block count beyond the section",
         [] {
             return FsWith(NoChange,
                           [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 16, 0x10000000); });
         },
         kArchiveParseInvalid},
        {"node count beyond the section",
         [] {
             return FsWith(NoChange,
                           [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 30, 0xffffffff); });
         },
         kArchiveParseInvalid},
        {"path without its NUL in the section",
         [] {
             return FsWith(NoChange, [](Bytes& f, const FsLayout& l) {
                 f[l.blockInfoStart + l.blockInfoSize - 1] = 'x';  // the path's NUL
             });
         },
         kArchiveParseInvalid},
        {"node beyond the data", [] { return FsWith([](FsArchive& a) { a.nodes[0].size = 1001; }); },
         kArchiveParseInvalid},
        {"node range wrapping around",
         [] { return FsWith([](FsArchive& a) {
                  a.nodes[0] = {"n", 10, ~0ull - 5, 0};
              }); }, kArchiveParseInvalid},
        {"block info of an unsupported compression",
         [] { return FsWith(NoChange, [](Bytes& f, const FsLayout& l) { PatchU32(f, l.flagsOffset, 0x40 | 5); }); },
         kArchiveParseInvalid},
        {"block info larger than any archive needs",
         [] {
             return FsWith([](FsArchive& a) { a.blockInfoCompression = 2; },
                           [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoSizesOffset + 4, 0x7fffffff); });
         },
         kArchiveParseInvalid},
        {"header cut short",
         [] {
             Bytes f = FsWith(NoChange);
             f.resize(30);
             return f;
         },
         kArchiveParseReadFailure},
        {"block info cut short",
         [] {
             Bytes f = FsWith(NoChange);
             f.resize(60);
             return f;
         },
         kArchiveParseReadFailure},
        {"compressed block info of the wrong size",
         [] {
             return FsWith([](FsArchive& a) { a.blockInfoCompression = 2; },
                           [](Bytes& f, const FsLayout& l) {
                               PatchU32(f, l.blockInfoSizesOffset + 4, uint32_t(l.blockInfoSize + 1));
                           });
         },
         kArchiveParseReadFailure},
        {"web level count 0", [] { return WebWith([](WebArchive& a) { a.levelCount = 0; }); }, kArchiveParseInvalid},
        {"web levels before streaming above the count",
         [] { return WebWith([](WebArchive& a) { a.levelsBeforeStreaming = 2; }); }, kArchiveParseInvalid},
        {"web level count beyond the file",
         [] {
             Bytes f = WebWith([](WebArchive&) {});
             // signature 9, version 4, "5.x.x" 6, "5.6.3f1" 8, then 3 u32: level count at 39
             PatchU32(f, 39, 0x20000000);
             return f;
         },
         kArchiveParseInvalid},
        {"raw node beyond its payload",
         [] {
             WebArchive archive;
             archive.compressed = false;
             archive.files = {{"level0", MakeData(100)}};
             WebLayout layout;
             Bytes f = BuildWeb(archive, &layout);
             // count, "level0" and its NUL, offset, then the size
             PatchU32(f, layout.headerSize + 4 + 7 + 4, 1000);
             return f;
         },
         kArchiveParseInvalid},
        {"raw directory count that only the claimed sizes could hold",
         [] {
             WebArchive archive;
             archive.compressed = false;
             archive.files = {{"level0", MakeData(100)}};
             WebLayout layout;
             Bytes f = BuildWeb(archive, &layout);
             // signature 9, version 4, "5.x.x" 6, "5.6.3f1" 8, 4 u32, then the level's two ends
             PatchU32(f, 43, 0xfffffff0);
             PatchU32(f, 47, 0xfffffff0);
             PatchU32(f, layout.headerSize, 0x0fffffff);
             return f;
         },
         kArchiveParseInvalid},
        {"old archive version 4", [] { return OldWith([](OldArchive& a) { a.version = 4; }); }, kArchiveParseInvalid},
        {"old archive base offset beyond the file",
         [] { return OldWith([](OldArchive&) {}, [](Bytes& f) { PatchU64(f, 13, 1u << 30); }); }, kArchiveParseInvalid},
        {"old archive offsets that go back",
         [] {
             return OldWith(
                 [](OldArchive&) {},
                 [](Bytes& f) {
                     // The uncompressed offsets follow the node record; the second of them is the
                     // fourth u64 before the stored records (4 blocks + 1 entries of 24 bytes after the count).
                     const size_t offsets = f.size() - 3000 - 4 * 24;
                     PatchU64(f, offsets + 8, 5000);
                 });
         },
         kArchiveParseInvalid},
        {"old archive block count beyond the file",
         [] {
             return OldWith([](OldArchive&) {},
                            [](Bytes& f) { PatchU32(f, f.size() - 3000 - 4 * 24 - 4, 0x0fffffff); });
         },
         kArchiveParseInvalid},
    };
    for (const BadArchive& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        ArchiveLayout parsed;
        EXPECT_EQ(Parse(c.make(), parsed), c.expected);
    }
}

TEST(ArchiveFormat, VersionZeroIsAccepted)
{
    ArchiveLayout parsed;
    EXPECT_EQ(Parse(FsWith([](FsArchive& a) { a.version = 0; }), parsed), kArchiveParseOk);
}

TEST(ArchiveFormat, OldDirectoryFromAPrefixIsAReadFailureUntilComplete)
{
    WebLayout layout;
    WebArchive archive;
    archive.compressed = false;
    archive.files = {{"level0", MakeData(10)}, {"level1", MakeData(10)}};
    BuildWeb(archive, &layout);
    for (size_t prefix = 0; prefix < layout.directorySize; ++prefix)
    {
        MemoryByteSource source(layout.payload.data(), prefix);
        ArchiveFieldReader reader(source, 0, layout.payload.size());
        ArchiveNodeList nodes;
        EXPECT_EQ(ParseOldDirectory(reader, layout.payload.size(), nodes), kArchiveParseReadFailure) << prefix;
    }
    MemoryByteSource source(layout.payload.data(), layout.directorySize);
    ArchiveFieldReader reader(source, 0, layout.payload.size());
    ArchiveNodeList nodes;
    EXPECT_EQ(ParseOldDirectory(reader, layout.payload.size(), nodes), kArchiveParseOk);
    EXPECT_EQ(nodes.size(), 2u);
}
}  // namespace archive_format_tests
