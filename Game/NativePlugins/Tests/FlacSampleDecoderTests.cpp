// The sample-bank slice decoder: mono and doubled output from the
// destination offset on, the refused output lengths, streams that are not
// one 16-bit channel or longer than the slice (with their exact texts on the
// standard error stream), an empty record, a short stream, and records or
// destinations that do not fit their memory. The fixture streams are made
// with libFLAC's encoder and checked with `flac -t`.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/NativePlugins/FlacSampleDecoder.h"
#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/Tests/FlacFixtures.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"

namespace flac_sample_decoder_tests
{

using flac_fixtures::Bytes;
using flac_fixtures::Encode;
using flac_fixtures::Record;
using Samples = std::vector<std::int16_t>;

// Small values of both signs, all different, so that a wrong order, a lost sign or a missing
// repeat shows in the output.
const std::vector<std::int32_t> kFour = {1, -1, 2, -2};

using plugin_report_capture::Reports;

// A bank of a 4-byte header and the records of the streams, and where each
// record starts.
struct Bank
{
    // The header keeps the first record away from offset 0: it starts at 4, so a decoder that
    // ignored the source offset would fail.
    Bytes bytes = {'T', 'E', 'S', 'T'};
    std::vector<std::int32_t> offsets;

    // Appends the stream as a record and returns the offset of its length field, not of the first
    // stream byte. That is the source offset the decoder takes.
    std::int32_t Add(const Bytes& stream)
    {
        offsets.push_back(static_cast<std::int32_t>(bytes.size()));
        const Bytes record = Record(stream);
        bytes.insert(bytes.end(), record.begin(), record.end());
        return offsets.back();
    }
};

// Builds the expected error text from the decoder's own pattern, which must take exactly two ints.
// Text beyond 255 characters would be cut.
std::string Format(const char* pattern, int a, int b)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Decodes the record into a zeroed array of `capacity` samples from the
// byte offset on, and what went to stderr.
struct Decoded
{
    bool ok = false;
    Samples samples;
    std::string errors;
};

// Capacity and output length count samples, while the destination offset counts bytes; the
// capacity is doubled on the way because the decoder takes the destination's size in bytes. The
// array starts zeroed, so samples that were not written read as 0.
Decoded Decode(const Bank& bank, std::int32_t offset, std::int32_t frameCount, std::int32_t outputSamples,
               std::int32_t capacity, std::int32_t destinationOffset = 0)
{
    Decoded result;
    result.samples.assign(std::size_t(capacity), 0);
    // Capturing has to begin before the call and end right after it: gtest allows one stderr
    // capture at a time, so each Decode must close its own.
    testing::internal::CaptureStderr();
    result.ok = decompressAudioSampleFLAC(reinterpret_cast<std::uint8_t*>(result.samples.data()), destinationOffset,
                                          frameCount, outputSamples, capacity * 2, bank.bytes.data(), offset,
                                          static_cast<std::int32_t>(bank.bytes.size()));
    result.errors = testing::internal::GetCapturedStderr();
    return result;
}

TEST(FlacSampleDecoder, FixtureStreamsPassTheReferenceTest)
{
    OMBRA_REQUIRE_PROGRAMS("flac");
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-flac-fixtures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Stereo input is interleaved, so its four values make two frames. 1 << 20 does not fit in 16
    // bits and needs the 24-bit stream. 1000 samples in blocks of 256 give three full blocks and a
    // last one of 232.
    const struct
    {
        const char* name;
        Bytes stream;
    } fixtures[] = {
        {"mono", Encode(kFour)},
        {"stereo", Encode({1, 1, -1, -1}, 2)},
        {"twentyfour", Encode({1 << 20, -(1 << 20)}, 1, 24)},
        {"blocks", Encode(std::vector<std::int32_t>(1000, 7), 1, 16, 24000, 256)},
    };
    for (const auto& fixture : fixtures)
    {
        const std::filesystem::path path = folder / (std::string(fixture.name) + ".flac");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command below reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(fixture.stream.data()), std::streamsize(fixture.stream.size()));
        const std::string command = "flac -s -t '" + path.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << fixture.name;
    }
    std::filesystem::remove_all(folder);
}

TEST(FlacSampleDecoder, MonoAndDoubledOutputComeBackExactly)
{
    Bank bank;
    const std::int32_t offset = bank.Add(Encode(kFour));
    struct Case
    {
        const char* name;
        std::int32_t outputSamples, capacity, destinationOffset;
        Samples expected;
    };
    // An output length equal to the frame count gives each sample once, and twice the frame count
    // gives each sample twice. The offset is in bytes: 4 skips two samples and 2 skips one, and
    // the skipped samples must keep their zeros. With capacity 9 and offset 2, 16 of the 18 bytes
    // remain, just enough for 8 samples.
    const Case cases[] = {
        {"mono", 4, 4, 0, {1, -1, 2, -2}},
        {"mono after two samples", 4, 6, 4, {0, 0, 1, -1, 2, -2}},
        {"each sample twice", 8, 8, 0, {1, 1, -1, -1, 2, 2, -2, -2}},
        {"each sample twice after one sample", 8, 9, 2, {0, 1, 1, -1, -1, 2, 2, -2, -2}},
    };
    for (const Case& c : cases)
    {
        const Decoded decoded = Decode(bank, offset, 4, c.outputSamples, c.capacity, c.destinationOffset);
        EXPECT_TRUE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.samples, c.expected) << c.name;
        EXPECT_EQ(decoded.errors, "") << c.name;
    }
}

// At offset 1 the samples don't start on a 16-bit boundary, so the expectation is spelled out in
// bytes, low byte first: -1 is FF FF and -2 is FE FF. The sizes are 1 + 4 * 2 = 9 and 1 + 8 * 2 =
// 17 bytes.
TEST(FlacSampleDecoder, AnOddDestinationOffsetIsWrittenByteWise)
{
    Bank bank;
    const std::int32_t offset = bank.Add(Encode(kFour));
    const struct
    {
        std::int32_t outputSamples;
        Bytes expected;
    } cases[] = {
        {4, {0xEE, 0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0xFE, 0xFF}},
        {8, {0xEE, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x02, 0x00, 0xFE, 0xFF, 0xFE, 0xFF}},
    };
    for (const auto& c : cases)
    {
        // Filled with 0xEE so that the byte before the offset can be checked as untouched and a
        // skipped byte would show.
        Bytes destination(c.expected.size(), 0xEE);
        EXPECT_TRUE(decompressAudioSampleFLAC(destination.data(), 1, 4, c.outputSamples,
                                              static_cast<std::int32_t>(destination.size()), bank.bytes.data(), offset,
                                              static_cast<std::int32_t>(bank.bytes.size())));
        EXPECT_EQ(destination, c.expected) << c.outputSamples;
    }
}

TEST(FlacSampleDecoder, AnOutputThatIsNeitherOnceNorTwiceIsRefusedSilently)
{
    Bank bank;
    const std::int32_t offset = bank.Add(Encode(kFour));
    Reports reports;
    // 12 is three times the 4 frames. The array has room for all 12 samples, so the refusal comes
    // from the ratio alone.
    const Decoded decoded = Decode(bank, offset, 4, 12, 12);
    EXPECT_FALSE(decoded.ok);
    EXPECT_EQ(decoded.errors, "");
    EXPECT_TRUE(reports.Messages().empty());
    EXPECT_EQ(decoded.samples, Samples(12, 0));
}

TEST(FlacSampleDecoder, StreamsTheSliceCannotHoldAreRefusedWithTheirTexts)
{
    // Ends each expected text: where the decoder rejects the stream itself, its specific message
    // comes first and this general one follows.
    const std::string process = NativePlugins::kFlacProcessMessage;
    struct Case
    {
        const char* name;
        Bytes stream;
        std::int32_t frameCount;
        std::string errors;
    };
    // The length message gives the slice's length, then the samples reached. In the two-block row
    // the first 256 samples fit into 300, and the second block brings the total to 512, so the
    // limit must be checked on the running total and not per block. Bytes that are no FLAC stream
    // yield no specific message.
    const Case cases[] = {
        {"a stereo stream", Encode({1, 1, -1, -1}, 2), 2, Format(NativePlugins::kFlacChannelMessage, 2, 16) + process},
        {"a 24-bit stream", Encode({1 << 20, -(1 << 20)}, 1, 24), 2,
         Format(NativePlugins::kFlacChannelMessage, 1, 24) + process},
        {"more samples than the slice's length", Encode(kFour), 3,
         Format(NativePlugins::kFlacLengthMessage, 3, 4) + process},
        {"the second block passes the length", Encode(std::vector<std::int32_t>(512, 5), 1, 16, 24000, 256), 300,
         Format(NativePlugins::kFlacLengthMessage, 300, 512) + process},
        {"bytes that are no FLAC stream", Bytes{'n', 'o', 't', ' ', 'f', 'l', 'a', 'c'}, 4, process},
    };
    for (const Case& c : cases)
    {
        Bank bank;
        const std::int32_t offset = bank.Add(c.stream);
        // The output length equals the frame count, and 1024 samples of room exceed every case, so
        // neither the ratio nor the destination can cause the refusal.
        const Decoded decoded = Decode(bank, offset, c.frameCount, c.frameCount, 1024);
        EXPECT_FALSE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.errors, c.errors) << c.name;
    }
}

TEST(FlacSampleDecoder, AnEmptyRecordWritesNoSample)
{
    Bank bank;
    // The record is just a length field of zero: it lies fully inside the bank, so it gets as far
    // as libFLAC, unlike the records that are refused for their bounds.
    const std::int32_t offset = bank.Add({});
    const Decoded decoded = Decode(bank, offset, 4, 4, 4);
    // The stream ends before its marker: libFLAC gives up on it.
    EXPECT_FALSE(decoded.ok);
    EXPECT_EQ(decoded.errors, NativePlugins::kFlacProcessMessage);
    EXPECT_EQ(decoded.samples, Samples(4, 0));
}

TEST(FlacSampleDecoder, AShortStreamLeavesSilenceAfterItsSamples)
{
    Bank bank;
    const std::int32_t offset = bank.Add(Encode({3, 4}));
    // Two samples in a slice of 6 frames still count as success. Doubled, they fill 4 of the 12
    // places, and the rest must stay silent.
    for (const std::int32_t output : {6, 12})
    {
        const Decoded decoded = Decode(bank, offset, 6, output, output);
        EXPECT_TRUE(decoded.ok) << output;
        const Samples expected = output == 6 ? Samples{3, 4, 0, 0, 0, 0} : Samples{3, 3, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(decoded.samples, expected) << output;
    }
}

TEST(FlacSampleDecoder, RecordsAndDestinationsOutsideTheirMemoryAreRefused)
{
    Bank bank;
    const std::int32_t offset = bank.Add(Encode(kFour));
    const auto size = static_cast<std::int32_t>(bank.bytes.size());
    struct Case
    {
        const char* name;
        std::int32_t sourceOffset, sourceBytes, destinationOffset, destinationBytes;
    };
    // The bank holds a single record, so its size is also the record's end and one byte less cuts
    // the stream. At size - 2 only two of the length field's four bytes remain. Four samples need
    // 8 bytes: 6 are too few, and so are 8 with an offset of 2.
    const Case cases[] = {
        {"the record ends after the bank", offset, size - 1, 0, 8},
        {"the length field lies past the bank", size - 2, size, 0, 8},
        {"a negative source offset", -4, size, 0, 8},
        {"a destination of one sample too few", offset, size, 0, 6},
        {"a destination offset that leaves too little room", offset, size, 2, 8},
        {"a negative destination offset", offset, size, -2, 8},
    };
    for (const Case& c : cases)
    {
        Reports reports;
        // The array really has 16 bytes, more than any case declares, and the fill pattern reveals
        // any write made before the refusal.
        Samples destination(8, 0x55);
        testing::internal::CaptureStderr();
        const bool ok =
            decompressAudioSampleFLAC(reinterpret_cast<std::uint8_t*>(destination.data()), c.destinationOffset, 4, 4,
                                      c.destinationBytes, bank.bytes.data(), c.sourceOffset, c.sourceBytes);
        // Bounds refusals go to the plug-in's report, one per call, and not to the standard error
        // stream, where the stream errors go.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(reports.Messages().size(), 1u) << c.name;
        EXPECT_EQ(destination, Samples(8, 0x55)) << c.name << ": nothing is written";
    }
}

TEST(FlacSampleDecoder, TheSpanWrappersTakeTheirLengthsFromTheSpans)
{
    Bank bank;
    const std::int32_t offset = bank.Add(Encode(kFour));
    Samples twice(8, 0);
    // Eight samples of room for 4 frames select the doubled output, since the span's size serves
    // as the output length.
    EXPECT_TRUE(NativePlugins::DecodeFlacSlice(twice, 4, bank.bytes, offset));
    EXPECT_EQ(twice, (Samples{1, 1, -1, -1, 2, 2, -2, -2}));

    Reports reports;
    Samples mono(4, 0);
    // One byte short, so the length field promises more than the span holds.
    const std::span<const std::uint8_t> cut(bank.bytes.data(), bank.bytes.size() - 1);
    EXPECT_FALSE(NativePlugins::DecodeFlacSlice(mono, 4, cut, offset));
    EXPECT_EQ(reports.Messages().size(), 1u);

    // Only the bank's 4-byte header is missing from the size, so the returned span includes the
    // record's length field. A record that doesn't fit, or a negative offset, gives an empty span.
    EXPECT_EQ(NativePlugins::SliceRecord(bank.bytes, offset).size(), bank.bytes.size() - 4);
    EXPECT_TRUE(NativePlugins::SliceRecord(cut, offset).empty());
    EXPECT_TRUE(NativePlugins::SliceRecord(bank.bytes, -1).empty());
}

}  // namespace flac_sample_decoder_tests
