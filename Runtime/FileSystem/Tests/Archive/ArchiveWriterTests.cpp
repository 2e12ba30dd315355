#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveReadBack.h"
#include "Runtime/FileSystem/Tests/MemoryFiles/MemoryFileSystemFixture.h"

namespace archive_writer_tests
{
using ArchiveFixtures::Bytes;

using ArchiveReadBack::ExpectSameNodes;
using ArchiveReadBack::NodeSpec;

// How a test hands its data to the writer.
enum class Feed
{
    Whole,        // one AddData
    ByteByByte,   // one AddData per byte
    RandomPieces  // pieces of 1 to 70000 bytes
};

class ArchiveWriterTest : public FileSystemTestSupport::MemoryFileSystemTest
{
protected:
    static bool AddAll(ArchiveWriter& writer, const Bytes& data, Feed feed)
    {
        if (feed == Feed::Whole)
            return writer.AddData(data.data(), data.size());
        std::mt19937 random(7);
        for (size_t at = 0; at < data.size();)
        {
            const size_t piece = feed == Feed::ByteByByte ? 1 : 1 + random() % 70000;
            const size_t take = std::min(piece, data.size() - at);
            if (!writer.AddData(data.data() + at, take))
                return false;
            at += take;
        }
        return true;
    }

    // Writes one block of data and the nodes; the archive's bytes, or empty on failure.
    static Bytes Write(const char* path, const Bytes& data, const std::vector<NodeSpec>& nodes, bool inFront,
                       bool streamed, uint32_t type, uint32_t chunkSize, Feed feed = Feed::Whole,
                       uint32_t* crc = nullptr)
    {
        ArchiveWriter writer;
        if (!writer.Create(path, inFront) || !writer.BeginBlock(streamed, type, 1, chunkSize) ||
            !AddAll(writer, data, feed))
            return Bytes();
        for (const NodeSpec& node : nodes)
            if (!writer.AddNode(node.path.c_str(), node.flags, node.offset, node.size))
                return Bytes();
        if (!writer.Finalize(crc))
            return Bytes();
        return ReadFile(path);
    }

    static ArchiveReadBack::Contents Read(const char* path) { return ArchiveReadBack::Read(path); }

    static Bytes Noise(size_t size, uint32_t seed)
    {
        std::mt19937 random(seed);
        Bytes bytes(size);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    }
};

// 300000 bytes in 131072-byte LZ4 chunks: three records, the last one short,
// whatever piece sizes the data came in, with identical archive bytes.
TEST_F(ArchiveWriterTest, ChunkedBlockCutsRecordsAtTheChunkSizeWhateverThePieces)
{
    const Bytes data = ArchiveFixtures::MakeData(300000);
    const std::vector<NodeSpec> nodes = {{"level0", 0, 200000, 4}, {"rest", 200000, 100000, 0}};
    const Bytes whole = Write("mem:/whole", data, nodes, false, false, kCompressionLz4, 131072, Feed::Whole);
    ASSERT_FALSE(whole.empty());

    for (Feed feed : {Feed::ByteByByte, Feed::RandomPieces})
        EXPECT_EQ(whole, Write("mem:/pieces", data, nodes, false, false, kCompressionLz4, 131072, feed));

    const ArchiveReadBack::Contents back = Read("mem:/whole");
    ASSERT_EQ(back.openResult, 0);
    ASSERT_EQ(back.blocks.size(), 3u);
    const uint32_t expectedSizes[] = {131072, 131072, 37856};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.blocks[i].uncompressedSize, expectedSizes[i]);
        EXPECT_EQ(back.blocks[i].flags, kCompressionLz4);
        EXPECT_LT(back.blocks[i].storedSize, back.blocks[i].uncompressedSize);
    }
    EXPECT_EQ(back.data, data);
    ExpectSameNodes(nodes, back.nodes);
}

// A chunk that LZ4 cannot shrink is stored as type 0; its neighbours keep LZ4.
TEST_F(ArchiveWriterTest, IncompressibleChunkIsStoredAsTypeZero)
{
    Bytes data = ArchiveFixtures::MakeData(1000);
    const Bytes noise = Noise(1000, 3);
    data.insert(data.end(), noise.begin(), noise.end());
    const Bytes more = ArchiveFixtures::MakeData(1000, 2);
    data.insert(data.end(), more.begin(), more.end());

    ASSERT_FALSE(Write("mem:/a", data, {{"all", 0, 3000, 0}}, false, false, kCompressionLz4, 1000).empty());
    const ArchiveReadBack::Contents back = Read("mem:/a");
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_EQ(back.blocks[0].flags, kCompressionLz4);
    EXPECT_EQ(back.blocks[1].flags, kCompressionNone);
    EXPECT_EQ(back.blocks[1].storedSize, 1000u);
    EXPECT_EQ(back.blocks[2].flags, kCompressionLz4);
    EXPECT_EQ(back.data, data);
}

// Every block kind the engine writes, with the block info at either end,
// reads back node for node.
TEST_F(ArchiveWriterTest, WrittenArchivesReadBackThroughTheReader)
{
    struct Case
    {
        const char* name;
        bool streamed;
        uint32_t type;
        uint32_t chunkSize;
    };
    const Case cases[] = {
        {"plain chunks", false, kCompressionNone, 4096},
        {"lz4 chunks", false, kCompressionLz4, 4096},
        {"lz4 one chunk", false, kCompressionLz4, 1 << 20},
        {"plain stream", true, kCompressionNone, 0},
    };
    const Bytes data = ArchiveFixtures::MakeData(50000, 4);
    const std::vector<NodeSpec> nodes = {
        {"Data", 0, 0, 1}, {"Data/a", 0, 10, 0}, {"Data/b.assets", 10, 49980, 4}, {"tail", 49990, 10, 0}};
    for (const Case& test : cases)
        for (bool inFront : {false, true})
        {
            SCOPED_TRACE(std::string(test.name) + (inFront ? ", info in front" : ", info at end"));
            ASSERT_FALSE(Write("mem:/rt", data, nodes, inFront, test.streamed, test.type, test.chunkSize).empty());
            const ArchiveReadBack::Contents back = Read("mem:/rt");
            ASSERT_EQ(back.openResult, 0);
            EXPECT_EQ(back.data, data);
            ExpectSameNodes(nodes, back.nodes);
            EXPECT_FALSE(FileEntryData("mem:/rt.tmp").Exists());
        }
}

// The empty archive: header and a 24-byte block info, byte for byte.
TEST_F(ArchiveWriterTest, EmptyArchiveIsAHeaderAndTwentyFourBytesOfBlockInfo)
{
    for (bool inFront : {false, true})
    {
        SCOPED_TRACE(inFront);
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create("mem:/empty", inFront));
        uint32_t crc = 1;
        ASSERT_TRUE(writer.Finalize(&crc));
        EXPECT_EQ(crc, 0u);  // at the end, and the CRC-32 of no data in front

        Bytes expected;
        ArchiveFixtures::ByteWriter out(expected);
        const std::string engine = kArchiveEngineVersion;
        const uint64_t headerSize = 7 + 5 + engine.size() + 27;
        out.String("OmbraFS")            // signature
            .U32(6)                      // format version
            .String("5.x.x")             // generator version
            .String(engine)              // engine version
            .U64(headerSize + 24)        // archive size
            .U32(24)                     // stored block-info size
            .U32(24)                     // uncompressed block-info size
            .U32(inFront ? 0x40 : 0xC0)  // directory in block info (+ block info at end)
            .Raw("OmC1", 4)              // data hash: the data checksum's marker,
            .U32(0)                      //   the CRC-32 of no data,
            .U64(0)                      //   and its length
            .U32(0)                      // block count
            .U32(0);                     // node count
        EXPECT_EQ(ReadFile("mem:/empty"), expected);
    }
}

// The CRC covers the data only when the block info goes in front.
TEST_F(ArchiveWriterTest, CrcIsTheDataCrcWithBlockInfoInFrontAndZeroAtTheEnd)
{
    const std::string text = "123456789";
    const Bytes data(text.begin(), text.end());
    for (bool streamed : {false, true})
    {
        uint32_t crc = 1;
        ASSERT_FALSE(Write("mem:/crc", data, {}, true, streamed, kCompressionNone, 4, Feed::Whole, &crc).empty());
        EXPECT_EQ(crc, 0xCBF43926u);  // the standard CRC-32 check value
        ASSERT_FALSE(Write("mem:/crc", data, {}, false, streamed, kCompressionNone, 4, Feed::Whole, &crc).empty());
        EXPECT_EQ(crc, 0u);
    }
}

// Whichever side the block info is on and however the data is fed, the
// block info carries the CRC-32 and length of the whole data stream.
TEST_F(ArchiveWriterTest, BlockInfoCarriesTheDataChecksum)
{
    const std::string text = "123456789";
    const Bytes data(text.begin(), text.end());
    for (bool inFront : {false, true})
        for (bool streamed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "in front " << inFront << ", streamed " << streamed);
            ASSERT_FALSE(Write("mem:/sum", data, {}, inFront, streamed, kCompressionNone, 4, Feed::Whole).empty());
            ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
            ASSERT_EQ(reader->Open("mem:/sum", 0), 0);
            ArchiveDataChecksum checksum;
            ASSERT_TRUE(DecodeArchiveDataChecksum(reader->GetBlockInfo().hash, checksum));
            EXPECT_EQ(checksum.crc, 0xCBF43926u);
            EXPECT_EQ(checksum.size, data.size());
            reader->ReleaseFile();
            reader->Release();
        }
    const uint8_t zeros[kArchiveHashSize] = {};
    ArchiveDataChecksum none;
    EXPECT_FALSE(DecodeArchiveDataChecksum(zeros, none));
}

TEST_F(ArchiveWriterTest, NodesThatRepeatAPathOrOverlapAreRefused)
{
    struct Case
    {
        const char* name;
        NodeSpec node;
        const char* error;  // null: accepted
    };
    // Registered first: "first" at [0, 100) and the empty "marker" at 200.
    const Case cases[] = {
        {"inside", {"second", 50, 10}, "Node 'second' overlaps with existing node 'first' in the archive"},
        {"straddles the start", {"second", 0, 1}, "Node 'second' overlaps with existing node 'first' in the archive"},
        {"covers it", {"second", 0, 300}, "Node 'second' overlaps with existing node 'first' in the archive"},
        {"empty inside", {"second", 99, 0}, "Node 'second' overlaps with existing node 'first' in the archive"},
        {"around the marker",
         {"second", 150, 100},
         "Node 'second' overlaps with existing node 'marker' in the archive"},
        {"same path", {"first", 500, 10}, "Node 'first' already exists in the archive"},
        {"right behind", {"second", 100, 10}, nullptr},
        {"empty at the end", {"second", 100, 0}, nullptr},
        {"empty at the start", {"second", 0, 0}, nullptr},
        {"up to the marker", {"second", 150, 50}, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ReportCapture reports;
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create("mem:/nodes", false));
        ASSERT_TRUE(writer.AddNode("first", 0, 0, 100));
        ASSERT_TRUE(writer.AddNode("marker", 0, 200, 0));
        const bool added = writer.AddNode(test.node.path.c_str(), 0, test.node.offset, test.node.size);
        EXPECT_EQ(added, test.error == nullptr);
        if (test.error != nullptr)
        {
            ASSERT_EQ(reports.Reports().size(), 1u);
            EXPECT_EQ(reports.Reports()[0].message, test.error);
            EXPECT_EQ(reports.Reports()[0].mode, kModeError);
            EXPECT_EQ(writer.GetNodes().size(), 2u);
        }
    }
}

// A refused node is not registered: the same path can come back with a good range.
TEST_F(ArchiveWriterTest, RefusedNodeCanBeAddedAgainElsewhere)
{
    ReportCapture reports;
    ArchiveWriter writer;
    const Bytes data = ArchiveFixtures::MakeData(110);
    ASSERT_TRUE(writer.Create("mem:/nodes", false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionNone, 0, 4096));
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.AddNode("a", 0, 0, 100));
    EXPECT_FALSE(writer.AddNode("b", 0, 50, 10));
    EXPECT_TRUE(writer.AddNode("b", 0, 100, 10));
    ASSERT_TRUE(writer.Finalize(nullptr));
    ExpectSameNodes({{"a", 0, 100, 0}, {"b", 100, 10, 0}}, Read("mem:/nodes").nodes);
}

TEST_F(ArchiveWriterTest, MisuseAndFailuresAreReported)
{
    struct Case
    {
        const char* name;
        std::function<bool(ArchiveWriter&)> run;
        std::string error;
    };
    const char byte = 'x';
    const Case cases[] = {
        {"data before a block",
         [&](ArchiveWriter& writer) { return writer.Create("mem:/m", false) && writer.AddData(&byte, 1); },
         "BeginBlock must be called before adding any data to the archive 'mem:/m'!"},
        {"compression the engine cannot write",
         [](ArchiveWriter& writer) {
             return writer.Create("mem:/m", false) && writer.BeginBlock(false, kCompressionLz4HC, 9, 1024);
         },
         "Compressing this format (3) is not supported on this platform."},
        {"a zero chunk size",
         [](ArchiveWriter& writer) { return writer.Create("mem:/m", false) && writer.BeginBlock(false, 2, 1, 0); },
         "Archive block chunk size 0 is outside 1 to 268435456 bytes in the archive 'mem:/m'"},
        {"an output that cannot be opened",
         [](ArchiveWriter& writer) { return writer.Create("/nonexistent-folder/out.ombra3d", false); },
         "Unable to open archive file for writing: '/nonexistent-folder/out.ombra3d'"},
        {"a temporary output that cannot be opened",
         [](ArchiveWriter& writer) { return writer.Create("/nonexistent-folder/out.ombra3d", true); },
         "Unable to open archive file for writing: '/nonexistent-folder/out.ombra3d.tmp'"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ReportCapture reports;
        ArchiveWriter writer;
        EXPECT_FALSE(test.run(writer));
        ASSERT_FALSE(reports.Reports().empty());
        EXPECT_EQ(reports.Reports().back().message, test.error);
        EXPECT_EQ(reports.Reports().back().mode, kModeError);
    }
}

// A stream longer than a record can count goes on in further records, all
// streamed, and still reads back as one data stream.
TEST_F(ArchiveWriterTest, LongStreamContinuesInFurtherRecords)
{
    const Bytes data = ArchiveFixtures::MakeData(2500, 6);
    ArchiveWriter writer;
    writer.SetStreamRecordLimit(1000);
    ASSERT_TRUE(writer.Create("mem:/stream", false));
    ASSERT_TRUE(writer.BeginBlock(true, kCompressionNone, 0, 0xFFFFFFFF));
    ASSERT_TRUE(writer.AddData(data.data(), 1500));
    ASSERT_TRUE(writer.AddData(data.data() + 1500, 1000));
    ASSERT_TRUE(writer.AddNode("all", 0, 0, data.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));

    const ArchiveReadBack::Contents back = Read("mem:/stream");
    ASSERT_EQ(back.blocks.size(), 3u);
    const uint32_t sizes[] = {1000, 1000, 500};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.blocks[i].uncompressedSize, sizes[i]);
        EXPECT_EQ(back.blocks[i].storedSize, sizes[i]);
        EXPECT_EQ(back.blocks[i].flags, kArchiveBlockStreamed);
    }
    EXPECT_EQ(back.data, data);
}

// Blocks of different kinds follow each other in one archive.
TEST_F(ArchiveWriterTest, BlocksOfDifferentKindsFollowEachOther)
{
    const Bytes first = ArchiveFixtures::MakeData(5000, 8);
    const Bytes second = ArchiveFixtures::MakeData(3000, 9);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create("mem:/mixed", true));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 2048));
    ASSERT_TRUE(writer.AddData(first.data(), first.size()));
    ASSERT_TRUE(writer.BeginBlock(true, kCompressionNone, 0, 0));
    ASSERT_TRUE(writer.AddData(second.data(), second.size()));
    ASSERT_TRUE(writer.EndBlock(true));
    ASSERT_TRUE(writer.EndBlock(true));  // ending again writes nothing
    ASSERT_TRUE(writer.Finalize(nullptr));

    const ArchiveReadBack::Contents back = Read("mem:/mixed");
    ASSERT_EQ(back.blocks.size(), 4u);
    EXPECT_EQ(back.blocks[2].uncompressedSize, 904u);
    EXPECT_EQ(back.blocks[3].flags, kArchiveBlockStreamed);
    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(back.data, all);
}
}  // namespace archive_writer_tests
