#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveReadBack.h"
#include "Runtime/FileSystem/Tests/MemoryFiles/MemoryFileSystemFixture.h"

namespace archive_storage_converter_tests
{
using ArchiveFixtures::Bytes;
using ArchiveReadBack::NodeSpec;

// Chooses the output as soon as the reader is ready; counts the calls.
class OutputChooser final : public IArchiveStorageConverterListener
{
public:
    OutputChooser(uint32_t type, uint32_t chunkSize) : m_Type(type), m_ChunkSize(chunkSize) {}

    bool ReaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++readerReadyCalls;
        return converter.SetOutput("mem:/out", m_Type, m_ChunkSize);
    }
    bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader& reader) override
    {
        ++directoryReadyCalls;
        nodesWhenReady = reader.GetNodes().size();
        return !refuseDirectory;
    }

    std::atomic<int> readerReadyCalls{0};
    std::atomic<int> directoryReadyCalls{0};
    std::atomic<size_t> nodesWhenReady{0};
    bool refuseDirectory = false;

private:
    uint32_t m_Type;
    uint32_t m_ChunkSize;
};

enum class Feed
{
    Whole,
    ByteByByte,
    RandomPieces
};

const char* FeedName(Feed feed)
{
    return feed == Feed::Whole ? "whole" : feed == Feed::ByteByByte ? "byte by byte" : "random pieces";
}

struct Outcome
{
    bool ended = false;
    int worstStep = 0;  // the lowest ProcessData result
    uint32_t crc = 1;
    bool copied = false;
    Bytes output;
};

class ArchiveConverterTest : public FileSystemTestSupport::MemoryFileSystemTest
{
public:
    // Writes an archive with the engine's writer: one block kind, nodes over
    // consecutive files of the data.
    Bytes WriteArchive(const Bytes& data, const std::vector<NodeSpec>& nodes, uint32_t type, uint32_t chunkSize,
                       bool inFront = true)
    {
        ArchiveWriter writer(&ArchiveFixtures::CreateFixtureCompressor);
        EXPECT_TRUE(writer.Create("mem:/in", inFront));
        EXPECT_TRUE(writer.BeginBlock(false, type, 5, chunkSize));
        EXPECT_TRUE(writer.AddData(data.data(), data.size()));
        for (const NodeSpec& node : nodes)
            EXPECT_TRUE(writer.AddNode(node.path.c_str(), node.flags, node.offset, node.size));
        EXPECT_TRUE(writer.Finalize(nullptr));
        return ReadFile("mem:/in");
    }

    static Outcome Convert(const Bytes& input, OutputChooser& listener, bool background, Feed feed)
    {
        testsupport::DeadlockGuard guard("archive conversion");
        Outcome outcome;
        {
            ArchiveStorageConverter converter(&listener, background, &ArchiveFixtures::CreateFixtureCompressor);
            std::mt19937 random(11);
            for (size_t at = 0; at < input.size();)
            {
                const size_t piece = feed == Feed::Whole        ? input.size()
                                     : feed == Feed::ByteByByte ? 1
                                                                : 1 + random() % 50000;
                const size_t take = std::min(piece, input.size() - at);
                outcome.worstStep = std::min(outcome.worstStep, converter.ProcessData(input.data() + at, take));
                at += take;
            }
            outcome.ended = converter.End(&outcome.crc);
            outcome.copied = converter.IsCopying();
            if (outcome.ended)
            {
                EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
            }
        }
        outcome.output = ReadFile("mem:/out");
        return outcome;
    }

    static std::vector<NodeSpec> SomeNodes(uint64_t size)
    {
        return {{"CAB-1", 0, size / 2, 4}, {"CAB-1.resS", size / 2, size - size / 2, 0}};
    }
};

// Blocks that already have the requested compression are copied as they are.
TEST_F(ArchiveConverterTest, ArchiveInTheRequestedCompressionIsCopiedByteForByte)
{
    struct Case
    {
        const char* name;
        uint32_t storedType;
        uint32_t requestedType;
    };
    const Case cases[] = {
        {"lz4 for lz4", kCompressionLz4, kCompressionLz4},
        {"lz4hc for lz4", kCompressionLz4HC, kCompressionLz4},
        {"plain for plain", kCompressionNone, kCompressionNone},
    };
    const Bytes data = ArchiveFixtures::MakeData(120000, 2);
    for (const Case& test : cases)
    {
        const Bytes input = WriteArchive(data, SomeNodes(data.size()), test.storedType, 16384);
        for (Feed feed : {Feed::Whole, Feed::RandomPieces})
        {
            SCOPED_TRACE(std::string(test.name) + ", " + FeedName(feed));
            OutputChooser listener(test.requestedType, 131072);
            const Outcome outcome = Convert(input, listener, false, feed);
            ASSERT_TRUE(outcome.ended);
            EXPECT_TRUE(outcome.copied);
            EXPECT_EQ(outcome.crc, 0u);
            EXPECT_EQ(outcome.output, input);
            EXPECT_EQ(listener.readerReadyCalls, 1);
            EXPECT_EQ(listener.directoryReadyCalls, 1);
        }
    }
}

// Anything else is re-packed, and the result reads back node for node,
// whatever the pieces the input came in and whether a thread converts it.
TEST_F(ArchiveConverterTest, OtherArchivesAreRepackedAndReadBack)
{
    struct Case
    {
        const char* name;
        std::function<Bytes(ArchiveConverterTest&, std::vector<NodeSpec>&, Bytes&)> build;
        uint32_t requestedType;
    };
    auto web = [](bool compressed) {
        return [compressed](ArchiveConverterTest&, std::vector<NodeSpec>& nodes, Bytes& data) {
            ArchiveFixtures::WebArchive archive;
            archive.compressed = compressed;
            archive.files = {{"CAB-2", ArchiveFixtures::MakeData(90000, 3)},
                             {"CAB-2.resource", ArchiveFixtures::MakeData(40000, 4)}};
            ArchiveFixtures::WebLayout layout;
            const Bytes bytes = ArchiveFixtures::BuildWeb(archive, &layout);
            data = layout.payload;
            nodes.clear();
            for (const ArchiveFixtures::Node& node : layout.nodes)
                nodes.push_back({node.path, node.offset, node.size, node.path == "CAB-2" ? 4u : 0u});
            return bytes;
        };
    };
    auto written = [](uint32_t type, bool inFront) {
        return [type, inFront](ArchiveConverterTest& test, std::vector<NodeSpec>& nodes, Bytes& data) {
            data = ArchiveFixtures::MakeData(150000, 5);
            nodes = SomeNodes(data.size());
            return test.WriteArchive(data, nodes, type, 32768, inFront);
        };
    };
    const Case cases[] = {
        {"stream-compressed web archive to lz4", web(true), kCompressionLz4},
        {"plain-stream raw archive to lz4", web(false), kCompressionLz4},
        {"lzma blocks to lz4", written(kCompressionLzma, true), kCompressionLz4},
        {"lz4 blocks to a plain stream", written(kCompressionLz4, true), kCompressionNone},
        {"plain blocks, info at the end, to lz4", written(kCompressionNone, false), kCompressionLz4},
    };
    for (const Case& test : cases)
    {
        std::vector<NodeSpec> nodes;
        Bytes data;
        const Bytes input = test.build(*this, nodes, data);
        Bytes first;
        for (bool background : {false, true})
            for (Feed feed : {Feed::Whole, Feed::ByteByByte, Feed::RandomPieces})
            {
                if (background && feed == Feed::ByteByByte)
                    continue;  // one wake-up per byte: slow, and the random pieces cover it
                SCOPED_TRACE(std::string(test.name) + ", " + FeedName(feed) + (background ? ", thread" : ""));
                OutputChooser listener(test.requestedType, 65536);
                const Outcome outcome = Convert(input, listener, background, feed);
                ASSERT_TRUE(outcome.ended);
                EXPECT_EQ(outcome.worstStep, 0);
                EXPECT_FALSE(outcome.copied);
                EXPECT_EQ(listener.directoryReadyCalls, 1);
                EXPECT_EQ(listener.nodesWhenReady, nodes.size());
                if (first.empty())
                {
                    first = outcome.output;
                    const ArchiveReadBack::Contents back = ArchiveReadBack::Read("mem:/out");
                    ASSERT_EQ(back.openResult, 0);
                    EXPECT_EQ(back.signature, "OmbraFS");
                    EXPECT_EQ(back.data, data);
                    ArchiveReadBack::ExpectSameNodes(nodes, back.nodes);
                    for (const ArchiveBlock& block : back.blocks)
                        EXPECT_TRUE(test.requestedType == kCompressionNone
                                        ? block.flags == kArchiveBlockStreamed
                                        : (block.flags == test.requestedType || block.flags == kCompressionNone));
                }
                else
                    EXPECT_EQ(outcome.output, first);  // the same bytes however the input came
            }
    }
}

TEST_F(ArchiveConverterTest, BytesThatAreNotAnArchiveFail)
{
    struct Case
    {
        const char* name;
        Bytes input;
    };
    Bytes longJunk(40000, 'j');
    Bytes oldLayout;
    ArchiveFixtures::ByteWriter(oldLayout).String("OmbraArchive").U64(21).Zeros(40000);
    const std::string shortText = "not an archive";
    const Case cases[] = {
        {"junk", longJunk},
        {"the old table layout", oldLayout},
        {"a few bytes of junk", Bytes(shortText.begin(), shortText.end())},
        {"a signature cut short", Bytes({'O', 'm', 'b'})},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ReportCapture reports;
        OutputChooser listener(kCompressionLz4, 65536);
        ArchiveStorageConverter converter(&listener, false);
        // Bytes reach the conversion a ring block at a time: a whole block of
        // junk fails at once, a short input when it ends.
        const int result = converter.ProcessData(test.input.data(), test.input.size());
        EXPECT_EQ(result, test.input.size() >= 32768 ? -1 : 1);
        EXPECT_FALSE(converter.End(nullptr));
        EXPECT_EQ(converter.ProcessData("x", 1), -1);  // a failed converter refuses more
        EXPECT_EQ(listener.readerReadyCalls, 0);
    }
}

// The block info at the end is the last thing to arrive: nothing can be
// prepared before it.
TEST_F(ArchiveConverterTest, BlockInfoAtTheEndWaitsForTheWholeArchive)
{
    const Bytes data = ArchiveFixtures::MakeData(100000, 6);
    const Bytes input = WriteArchive(data, SomeNodes(data.size()), kCompressionNone, 8192, false);
    OutputChooser listener(kCompressionLz4, 65536);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.ProcessData(input.data(), input.size() - 1), 1);
    EXPECT_FALSE(converter.IsReaderReady());
    EXPECT_EQ(converter.GetProgress(), 0.0f);
    EXPECT_EQ(converter.GetOutputSize(), 0u);
    EXPECT_EQ(converter.ProcessData(input.data() + input.size() - 1, 1), 1);  // not visible before End
    EXPECT_TRUE(converter.End(nullptr));
    EXPECT_EQ(listener.readerReadyCalls, 1);
    EXPECT_EQ(ArchiveReadBack::Read("mem:/out").data, data);
}

// A node that the writer refuses (it overlaps another) fails the conversion
// instead of leaving it out of the output.
TEST_F(ArchiveConverterTest, RefusedNodeFailsTheConversion)
{
    ArchiveFixtures::FsArchive archive;
    archive.data = ArchiveFixtures::MakeData(1000, 7);
    archive.nodes = {{"a", 0, 100, 4}, {"b", 50, 10, 0}};
    const Bytes input = ArchiveFixtures::BuildFs(archive);
    ReportCapture reports;
    OutputChooser listener(kCompressionLz4, 65536);
    const Outcome outcome = Convert(input, listener, false, Feed::Whole);
    EXPECT_FALSE(outcome.ended);
    EXPECT_TRUE(reports.Contains("Node 'b' overlaps with existing node 'a' in the archive"));
}

TEST_F(ArchiveConverterTest, RefusedDirectoryStopsTheConversion)
{
    const Bytes data = ArchiveFixtures::MakeData(1000, 8);
    const Bytes input = WriteArchive(data, SomeNodes(data.size()), kCompressionNone, 8192);
    OutputChooser listener(kCompressionLz4, 65536);
    listener.refuseDirectory = true;
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.ProcessData(input.data(), input.size()), 1);
    EXPECT_FALSE(converter.End(nullptr));
    EXPECT_EQ(listener.directoryReadyCalls, 1);
}

// Input that has to be held before it can be converted is capped.
TEST_F(ArchiveConverterTest, HeldInputIsCapped)
{
    const Bytes data = ArchiveFixtures::MakeData(200000, 9);
    const Bytes input = WriteArchive(data, SomeNodes(data.size()), kCompressionNone, 8192, false);
    for (bool background : {false, true})
    {
        SCOPED_TRACE(background);
        testsupport::DeadlockGuard guard("capped conversion");
        ReportCapture reports;
        OutputChooser listener(kCompressionLz4, 65536);
        ArchiveStorageConverter converter(&listener, background);
        converter.SetHeldInputLimit(65536);
        int worst = 0;
        for (size_t at = 0; at < input.size(); at += 10000)
            worst =
                std::min(worst, converter.ProcessData(input.data() + at, std::min<size_t>(10000, input.size() - at)));
        EXPECT_EQ(worst, -1);
        EXPECT_FALSE(converter.End(nullptr));
        ASSERT_EQ(reports.Count("Archive conversion refused"), 1);
        EXPECT_EQ(reports.Find("Archive conversion refused")->message,
                  "Archive conversion refused: it would hold more than 65536 bytes of input in memory");
    }
}

// With the background thread and the output chosen, the feeder waits for
// room instead of piling input up: a large plain archive converts while the
// input never holds much more than a few chunks.
TEST_F(ArchiveConverterTest, BackgroundConversionKeepsTheInputBounded)
{
    const Bytes data = ArchiveFixtures::MakeData(3000000, 10);
    const Bytes input = WriteArchive(data, SomeNodes(data.size()), kCompressionLz4, 65536);
    testsupport::DeadlockGuard guard("bounded conversion");
    OutputChooser listener(kCompressionNone, 65536);
    ArchiveStorageConverter converter(&listener, true);
    converter.SetHeldInputLimit(2 * 1024 * 1024);  // well below the archive's size
    // The first ring block holds the header and block info: once it is in,
    // the thread chooses the output and the input becomes bounded.
    const size_t head = 32768;
    ASSERT_EQ(converter.ProcessData(input.data(), head), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return converter.IsReaderReady(); }));
    for (size_t at = head; at < input.size(); at += 7000)
        ASSERT_EQ(converter.ProcessData(input.data() + at, std::min<size_t>(7000, input.size() - at)), 0);
    ASSERT_TRUE(converter.End(nullptr));
    EXPECT_EQ(ArchiveReadBack::Read("mem:/out").data, data);
}
}  // namespace archive_storage_converter_tests
