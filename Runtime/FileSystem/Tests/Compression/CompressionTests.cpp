/*
 * These tests cover the factories that turn a compression type number into a compressor or
 * decompressor, the table that keeps decompressors for reuse, and the LZ4 and LZMA code behind
 * them. Size arguments go both ways: the caller passes how much is available and reads back how
 * much was used, which is why the tests keep them in variables. LZ4 works on whole blocks only,
 * while LZMA also decodes a stream in pieces through a context that is created, used, perhaps
 * reset for another stream, and released. Test data and packed blocks come from the archive
 * fixtures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/Compression/DecompressorTable.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"

namespace compression_tests
{
using ArchiveFixtures::Bytes;

// One type number and what a factory should do with it; reportedType is compared only when an
// object is made.
struct FactoryCase
{
    uint32_t type;
    bool made;
    CompressionType reportedType;  // of the object made
};

// Builds the exact text a factory reports, so a change of wording there has to be made here too.
std::string Unsupported(const char* verb, uint32_t type)
{
    return std::string(verb) + " this format (" + std::to_string(type) + ") is not supported on this platform.";
}

TEST(CompressionFactory, CompressorsExistOnlyForLz4)
{
    // LZ4HC (3) is refused here although it can be decompressed, and 4 and 63 stand for numbers
    // without a known format.
    const FactoryCase cases[] = {
        {0, false, kCompressionNone}, {1, false, kCompressionNone}, {2, true, kCompressionLz4},
        {3, false, kCompressionNone}, {4, false, kCompressionNone}, {63, false, kCompressionNone},
    };
    for (const FactoryCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A new capture for each case, so a report from one type is not counted against the next.
        ReportCapture reports;
        ICompressor* compressor = CreateCompressor(c.type, kMemFile);
        EXPECT_EQ(compressor != nullptr, c.made);
        if (compressor != nullptr)
        {
            EXPECT_EQ(compressor->GetCompressionType(), c.reportedType);
        }
        // Type 0 is "no compression", not an unsupported one.
        if (c.type == 0 || c.made)
        {
            EXPECT_EQ(reports.Reports().size(), 0u);
        }
        else
        {
            EXPECT_EQ(reports.Messages(), std::vector<std::string>{Unsupported("Compressing", c.type)});
        }
        // Also reached with null for the types that make nothing, so destroying null has to be
        // harmless.
        DestroyCompressor(compressor, kMemFile);
    }
}

TEST(CompressionFactory, DecompressorsReadLzmaLz4AndLz4HC)
{
    // Type 3 gives an object that calls itself LZ4, so the reported type can differ from the one
    // asked for.
    const FactoryCase cases[] = {
        {0, false, kCompressionNone}, {1, true, kCompressionLzma},
        {2, true, kCompressionLz4},   {3, true, kCompressionLz4},  // LZ4HC blocks are LZ4 blocks
        {4, false, kCompressionNone}, {63, false, kCompressionNone},
    };
    for (const FactoryCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        ReportCapture reports;
        IDecompressor* decompressor = CreateDecompressor(c.type, kMemFile);
        EXPECT_EQ(decompressor != nullptr, c.made);
        if (decompressor != nullptr)
        {
            EXPECT_EQ(decompressor->GetCompressionType(), c.reportedType);
        }
        if (c.type == 0 || c.made)
        {
            EXPECT_EQ(reports.Reports().size(), 0u);
        }
        else
        {
            EXPECT_EQ(reports.Messages(), std::vector<std::string>{Unsupported("Decompressing", c.type)});
        }
        DestroyDecompressor(decompressor, kMemFile);
    }
}

TEST(DecompressorTable, MakesEachTypeOnceAndReportsAnUnsupportedTypeOnce)
{
    ReportCapture reports;
    DecompressorTable table;
    EXPECT_EQ(table.Get(0), nullptr);
    IDecompressor* lz4 = table.Get(2);
    ASSERT_NE(lz4, nullptr);
    // The same pointer shows that the table kept the first object instead of making another.
    EXPECT_EQ(table.Get(2), lz4);
    // 2 | 0x40 is 66, which must find the entry for type 2.
    EXPECT_EQ(table.Get(2 | 0x40), lz4);  // flag bits above the type are ignored
    EXPECT_EQ(table.Get(4), nullptr);
    EXPECT_EQ(table.Get(4), nullptr);
    // One message for two requests of type 4: the table remembers the failure as well. Type 0 gave
    // null without any report.
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{Unsupported("Decompressing", 4)});
}

// Gives each LZ4 test its own compressor and decompressor, destroyed with the same memory label
// they were created with.
class Lz4Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        compressor = CreateCompressor(kCompressionLz4, kMemFile);
        decompressor = CreateDecompressor(kCompressionLz4, kMemFile);
    }
    void TearDown() override
    {
        DestroyCompressor(compressor, kMemFile);
        DestroyDecompressor(decompressor, kMemFile);
    }

    ICompressor* compressor = nullptr;
    IDecompressor* decompressor = nullptr;
};

TEST_F(Lz4Test, RoundTrip)
{
    const Bytes data = ArchiveFixtures::MakeData(100000);
    // Room for the worst case, as data that does not shrink can come out slightly larger than it
    // went in.
    Bytes packed(compressor->GetMaxCompressedSize(data.size()));
    // Holds the capacity going in and the packed length coming out; the decompression below must
    // use the latter, not packed.size().
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor->Compress(data.data(), data.size(), packed.data(), packedSize, 5));
    EXPECT_LT(packedSize, data.size());

    Bytes unpacked(data.size());
    size_t sourceSize = packedSize;
    size_t unpackedSize = unpacked.size();
    ASSERT_TRUE(decompressor->Decompress(packed.data(), sourceSize, unpacked.data(), unpackedSize));
    EXPECT_EQ(unpackedSize, data.size());
    EXPECT_EQ(sourceSize, packedSize);  // left as given
    EXPECT_EQ(unpacked, data);
}

TEST_F(Lz4Test, HighCompressionBlocksDecodeWithTheSameDecompressor)
{
    const Bytes data = ArchiveFixtures::MakeData(70000, 3);
    // Packed by the fixture, because the factory makes no compressor for type 3.
    const Bytes packed = ArchiveFixtures::CompressBlock(kCompressionLz4HC, data);
    IDecompressor* hc = CreateDecompressor(kCompressionLz4HC, kMemFile);
    Bytes unpacked(data.size());
    size_t sourceSize = packed.size(), unpackedSize = unpacked.size();
    EXPECT_TRUE(hc->Decompress(packed.data(), sourceSize, unpacked.data(), unpackedSize));
    EXPECT_EQ(unpacked, data);
    DestroyDecompressor(hc, kMemFile);
}

TEST_F(Lz4Test, SizesAboveTheLimitFailWithoutTouchingTheDestination)
{
    uint8_t destination[16];
    std::memset(destination, 0xAB, sizeof(destination));
    // Only 4 bytes exist behind the size claimed below, so any code that trusted the size would
    // read far past them.
    const uint8_t source[4] = {1, 2, 3, 4};
    size_t destinationSize = sizeof(destination);
    // The source is never read: the size check comes first.
    EXPECT_FALSE(compressor->Compress(source, 2147483647u, destination, destinationSize, 0));
    size_t sourceSize = 2147483647u;
    EXPECT_FALSE(decompressor->Decompress(source, sourceSize, destination, destinationSize));
    // The 0xAB fill shows any write: a single changed byte means that output began before the size
    // was refused.
    for (uint8_t byte : destination)
        EXPECT_EQ(byte, 0xAB);
}

TEST_F(Lz4Test, CorruptOrTruncatedBlocksFailInsideTheirBuffers)
{
    const Bytes data = ArchiveFixtures::MakeData(20000, 5);
    const Bytes packed = ArchiveFixtures::CompressBlock(kCompressionLz4, data);
    Bytes unpacked(data.size());
    size_t unpackedSize = unpacked.size();
    size_t truncated = packed.size() / 2;
    EXPECT_FALSE(decompressor->Decompress(packed.data(), truncated, unpacked.data(), unpackedSize));

    // A destination one byte short of the block fails instead of overflowing.
    size_t sourceSize = packed.size();
    // 19999 bytes of room for a block that decodes to 20000.
    size_t shortCapacity = data.size() - 1;
    EXPECT_FALSE(decompressor->Decompress(packed.data(), sourceSize, unpacked.data(), shortCapacity));
}

TEST_F(Lz4Test, StreamingIsNotOffered)
{
    // Stays null, as neither call creates a context; the stream functions must then refuse it
    // instead of using it.
    void* context = nullptr;
    EXPECT_FALSE(compressor->CreateStreamContext(context, 0));
    EXPECT_FALSE(decompressor->CreateStreamContext(context, 0));
    size_t in = 0, out = 0;
    EXPECT_FALSE(decompressor->DecompressStream(context, nullptr, in, nullptr, out, true));
    EXPECT_FALSE(compressor->CompressStream(context, nullptr, in, nullptr, out, true));
}

class LzmaTest : public ::testing::Test
{
protected:
    void SetUp() override { decompressor = CreateDecompressor(kCompressionLzma, kMemFile); }
    void TearDown() override { DestroyDecompressor(decompressor, kMemFile); }

    // Decodes a whole stream, feeding at most inputPiece bytes and asking for
    // at most outputPiece bytes per call, as the archive reader does.
    bool DecodeStream(void*& context, const Bytes& stream, size_t expectedSize, size_t inputPiece, size_t outputPiece,
                      Bytes& out)
    {
        // The whole output is allocated at once and filled piece by piece, so the decoder always
        // writes at a fixed place inside it.
        out.assign(expectedSize, 0);
        size_t consumed = 0, produced = 0;
        // Ends when the expected number of bytes is out, even if input is left, for example an end
        // mark. With pieces of 1 and 65536, the first call offers 5 bytes and later ones 1 byte
        // each, many of them giving little or no output.
        while (produced < expectedSize)
        {
            // The first call must bring the 5 property bytes.
            size_t in =
                std::min(consumed == 0 ? std::max<size_t>(inputPiece, 5) : inputPiece, stream.size() - consumed);
            size_t wanted = std::min(outputPiece, expectedSize - produced);
            // True only when this call offers the last input and also asks for the last output;
            // running out of input alone is not enough, as output may still be due.
            const bool finalInput = consumed + in == stream.size() && produced + wanted == expectedSize;
            // With all input used, the call passes null and size 0, since the decoder can still
            // have output to give from what it took in earlier. Afterwards both sizes hold what
            // was really used and written.
            if (!decompressor->DecompressStream(context, in ? stream.data() + consumed : nullptr, in,
                                                out.data() + produced, wanted, finalInput))
                return false;
            // Nothing taken and nothing written means the next call would be the same again, so
            // the loop would never end.
            if (in == 0 && wanted == 0)
                return false;
            consumed += in;
            produced += wanted;
        }
        return true;
    }

    IDecompressor* decompressor = nullptr;
};

TEST_F(LzmaTest, WholeBlockDecodesAndCountsThePropertyBytes)
{
    const Bytes data = ArchiveFixtures::MakeData(50000, 7);
    const Bytes packed = ArchiveFixtures::CompressLzma(data, 1u << 16, true);
    Bytes unpacked(data.size() + 100);  // room to spare: the end mark stops the decoder
    size_t sourceSize = packed.size(), unpackedSize = unpacked.size();
    ASSERT_TRUE(decompressor->Decompress(packed.data(), sourceSize, unpacked.data(), unpackedSize));
    EXPECT_EQ(unpackedSize, data.size());
    // The amount used equals the whole packed size, so it includes the 5 property bytes in front
    // of the compressed data.
    EXPECT_EQ(sourceSize, packed.size());
    unpacked.resize(unpackedSize);
    EXPECT_EQ(unpacked, data);
}

TEST_F(LzmaTest, WholeBlockFailsOnShortOrTruncatedInput)
{
    const Bytes data = ArchiveFixtures::MakeData(50000, 8);
    const Bytes packed = ArchiveFixtures::CompressLzma(data);
    Bytes unpacked(data.size());
    size_t unpackedSize = unpacked.size();
    // One byte fewer than the properties need, so decoding cannot even be set up.
    size_t fourBytes = 4;
    EXPECT_FALSE(decompressor->Decompress(packed.data(), fourBytes, unpacked.data(), unpackedSize));
    size_t half = packed.size() / 2;
    // Set again because the failed call above was free to change it.
    unpackedSize = unpacked.size();
    EXPECT_FALSE(decompressor->Decompress(packed.data(), half, unpacked.data(), unpackedSize));
}

TEST_F(LzmaTest, StreamDecodesInAnyPieceSizes)
{
    const Bytes data = ArchiveFixtures::MakeData(150000, 9);
    const Bytes packed = ArchiveFixtures::CompressLzma(data);
    // The pairs strain one side at a time: {1, 65536} starves the input, {7, 1} takes the output
    // byte by byte, and the last hands over everything in one call.
    const struct
    {
        size_t input, output;
    } pieces[] = {{1, 65536}, {7, 1}, {4096, 100}, {65536, 65536}, {packed.size(), data.size()}};
    for (const auto& piece : pieces)
    {
        SCOPED_TRACE(testing::Message() << piece.input << " in, " << piece.output << " out");
        void* context = nullptr;
        // A null context asks for a new one; the size passed is that of the unpacked data.
        ASSERT_TRUE(decompressor->CreateStreamContext(context, data.size()));
        Bytes out;
        EXPECT_TRUE(DecodeStream(context, packed, data.size(), piece.input, piece.output, out));
        EXPECT_EQ(out, data);
        decompressor->ReleaseStreamContext(context);
    }
}

TEST_F(LzmaTest, ContextIsResetForTheNextStream)
{
    const Bytes first = ArchiveFixtures::MakeData(30000, 10);
    const Bytes second = ArchiveFixtures::MakeData(20000, 11);
    void* context = nullptr;
    ASSERT_TRUE(decompressor->CreateStreamContext(context, first.size()));
    Bytes out;
    ASSERT_TRUE(DecodeStream(context, ArchiveFixtures::CompressLzma(first, 1u << 20), first.size(), 4096, 65536, out));
    EXPECT_EQ(out, first);

    // The context is not released between the streams. Creating again with a context already set
    // must reset that one in place, and the unchanged pointer proves it.
    void* const reused = context;
    ASSERT_TRUE(decompressor->CreateStreamContext(context, second.size()));
    EXPECT_EQ(context, reused);
    ASSERT_TRUE(
        DecodeStream(context, ArchiveFixtures::CompressLzma(second, 1u << 12), second.size(), 4096, 65536, out));
    // The second stream is shorter and holds different data, so state left from the first would
    // spoil the result.
    EXPECT_EQ(out, second);
    decompressor->ReleaseStreamContext(context);
}

TEST_F(LzmaTest, OneContextDecodesStreamsOfEveryLiteralContextInTurn)
{
    // The probability table is kept at the largest size a context has needed
    // and handed to smaller streams again: every stream must still decode
    // exactly, whichever larger or smaller one came before it.
    const struct
    {
        // The literal settings of LZMA: the decoder keeps 0x300 << (lc + lp) literal
        // probabilities, which is 768 for {0, 0}, 6144 for {3, 0} and 3145728 for {8, 4}. The
        // order moves up and down between these sizes so that a large table is reused for small
        // streams and the other way round.
        int lc, lp;
    } streams[] = {{3, 0}, {8, 4}, {0, 0}, {8, 4}, {4, 2}, {0, 4}, {3, 0}};
    void* context = nullptr;
    uint32_t seed = 20;
    for (const auto& stream : streams)
    {
        SCOPED_TRACE(testing::Message() << "lc " << stream.lc << ", lp " << stream.lp);
        // A new seed for each stream gives different data, so leftovers of the previous output
        // cannot pass as a correct result.
        const Bytes data = ArchiveFixtures::MakeData(20000, ++seed);
        ASSERT_TRUE(decompressor->CreateStreamContext(context, data.size()));
        Bytes out;
        ASSERT_TRUE(DecodeStream(context, ArchiveFixtures::CompressLzmaWithLiterals(data, stream.lc, stream.lp),
                                 data.size(), 4096, 65536, out));
        EXPECT_EQ(out, data);
    }
    // One release is enough for all seven rounds, since they share a single context.
    decompressor->ReleaseStreamContext(context);
}

TEST_F(LzmaTest, StreamNeedsItsFivePropertyBytesAndAContext)
{
    const Bytes packed = ArchiveFixtures::CompressLzma(ArchiveFixtures::MakeData(1000));
    uint8_t out[64];
    // Four bytes of input are one short of the properties, and the first call has to bring all
    // five; the decoder does not collect them over several calls.
    size_t in = 4, produced = sizeof(out);
    void* context = nullptr;
    ASSERT_TRUE(decompressor->CreateStreamContext(context, 1000));
    EXPECT_FALSE(decompressor->DecompressStream(context, packed.data(), in, out, produced, false));
    decompressor->ReleaseStreamContext(context);

    in = packed.size();
    produced = sizeof(out);
    // Here the input is complete, so only the missing context can make the call fail.
    EXPECT_FALSE(decompressor->DecompressStream(nullptr, packed.data(), in, out, produced, false));
}

TEST_F(LzmaTest, HugeDictionaryInTheHeaderIsClampedToTheOutput)
{
    // A stream whose header asks for a 4 GiB dictionary: the decoder must not
    // try to allocate it, since the stream can never produce more than its size.
    const Bytes data = ArchiveFixtures::MakeData(40000, 12);
    // In an LZMA header, byte 0 packs the literal and position settings and bytes 1 to 4 hold the
    // dictionary size, lowest byte first. Only those four are overwritten, so the compressed data
    // itself stays valid.
    Bytes packed = ArchiveFixtures::CompressLzma(data);
    for (int i = 1; i <= 4; ++i)
        packed[i] = 0xFF;
    // With the output size known, and without it (the engine's ceiling applies).
    for (uint64_t limit : {uint64_t(data.size()), uint64_t(0)})
    {
        // A new context for each limit, so that memory kept from the first round cannot hide a
        // failure in the second.
        void* context = nullptr;
        ASSERT_TRUE(decompressor->CreateStreamContext(context, limit));
        Bytes out;
        EXPECT_TRUE(DecodeStream(context, packed, data.size(), 65536, 65536, out)) << limit;
        EXPECT_EQ(out, data);
        decompressor->ReleaseStreamContext(context);
    }
}
}  // namespace compression_tests
