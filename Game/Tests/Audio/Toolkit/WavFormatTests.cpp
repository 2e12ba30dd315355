// The WAV header byte for byte (annotated), read back by soxi from a real
// file; the tags, the constants and the comparison of byte arrays.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/WavFormat.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"

namespace GameTests::toolkit
{
namespace
{

using Game::WavFormat;
using Bytes = WavFormat::Bytes;

// Copies the managed array into a vector, so a failed comparison with a literal prints both byte
// lists. The reference is dereferenced at once, so it must not be null.
std::vector<std::uint8_t> ByteVector(const Ref<Bytes>& bytes)
{
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

Ref<Bytes> BytesOf(std::initializer_list<std::uint8_t> values)
{
    return Bytes::From(values);
}

TEST(WavFormat, StereoHeaderWithoutSamples)
{
    // A length of 44 is the header alone, hence a data size of 0. Numbers are stored low byte
    // first: 48000 is 0xBB80 and becomes 80 BB 00 00, and 48000 * 2 channels * 2 bytes = 192000 =
    // 0x2EE00 becomes 00 EE 02 00.
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  // RIFF tag
        36,   0,    0,    0,    // RIFF size: 44 - 8
        'W',  'A',  'V',  'E',  // WAVE tag
        'f',  'm',  't',  ' ',  // format tag
        16,   0,    0,    0,    // format chunk size
        1,    0,                // PCM
        2,    0,                // channels
        0x80, 0xBB, 0,    0,    // 48000 Hz
        0x00, 0xEE, 0x02, 0,    // 192000 bytes per second
        4,    0,                // 4 bytes per frame
        16,   0,                // 16 bits
        'd',  'a',  't',  'a',  // data tag
        0,    0,    0,    0,    // data size: 44 - 44
    };
    EXPECT_EQ(ByteVector(WavFormat::BuildHeader(2, 48000, 44)), expected);
}

TEST(WavFormat, SizesFollowTheFileLength)
{
    // BuildHeader takes the length of the whole file, header included, so 1000 bytes of samples
    // are passed as 1044.
    Ref<Bytes> header = WavFormat::BuildHeader(1, 22050, 44 + 1000);
    // Puts a little-endian field back together from its four bytes. Each byte is widened to an
    // unsigned 32-bit value before the shift, so a high top byte cannot run into a sign bit.
    auto u32 = [&](int at) {
        return std::uint32_t{(*header)[at]} | std::uint32_t{(*header)[at + 1]} << 8 |
               std::uint32_t{(*header)[at + 2]} << 16 | std::uint32_t{(*header)[at + 3]} << 24;
    };
    // Offset 4 holds the length less 8 (1044 - 8), offset 40 the length less the header (1044 -
    // 44), and offset 28 the bytes per second: 22050 * 1 channel * 2 bytes = 44100.
    EXPECT_EQ(u32(4), 1036u);
    EXPECT_EQ(u32(40), 1000u);
    EXPECT_EQ(u32(28), 44100u);
    // Bytes per frame: one channel of 16 bits. It must agree with the byte rate checked above.
    EXPECT_EQ((*header)[32], 2);
    // The template is copied, never changed.
    EXPECT_EQ((*WavFormat::get_HeaderTemplate())[22], 1);
}

TEST(WavFormat, RefusesHeadersThatCannotDescribeAFile)
{
    // Each call breaks one rule and keeps the others valid, so a failure points at a single check:
    // no channels, no rate, a file one byte shorter than its header, and a file one byte over the
    // limit.
    EXPECT_TRUE(Raises<Game::ToolkitException>([] { WavFormat::BuildHeader(0, 48000, 44); }));
    EXPECT_TRUE(Raises<Game::ToolkitException>([] { WavFormat::BuildHeader(2, 0, 44); }));
    EXPECT_TRUE(Raises<Game::ToolkitException>([] { WavFormat::BuildHeader(2, 48000, 43); }));
    EXPECT_TRUE(Raises<Game::ToolkitException>([] { WavFormat::BuildHeader(2, 48000, WavFormat::MaxFileLength + 1); }));
}

// Lengths past 2 GiB keep their sizes (they once passed through a signed
// 32-bit count); the longest file fills both fields to their last value.
TEST(WavFormat, SizesOfFilesPastTwoGigabytes)
{
    struct Case
    {
        // Must be 64 bits wide, because the first length in the table, 2^31, is already one more
        // than a signed 32-bit integer can hold.
        std::int64_t length;
        std::uint32_t riff;
        std::uint32_t data;
    };
    // The sizes are the length less 8 and less 44. For 2^31 = 0x80000000 that gives 0x7FFFFFF8 and
    // 0x7FFFFFD4; 44 bytes more bring the data size to exactly 0x80000000, the first value with
    // the top bit set.
    const Case cases[] = {
        {std::int64_t{1} << 31, 0x7FFFFFF8u, 0x7FFFFFD4u},
        {(std::int64_t{1} << 31) + 44, 0x80000024u, 0x80000000u},
        {WavFormat::MaxFileLength, 0xFFFFFFF8u, 0xFFFFFFD4u},
    };
    for (const Case& c : cases)
    {
        Ref<Bytes> header = WavFormat::BuildHeader(2, 48000, c.length);
        auto u32 = [&](int at) {
            return std::uint32_t{(*header)[at]} | std::uint32_t{(*header)[at + 1]} << 8 |
                   std::uint32_t{(*header)[at + 2]} << 16 | std::uint32_t{(*header)[at + 3]} << 24;
        };
        // The length is streamed into the message because the rows share these lines and a failure
        // would not otherwise name its row.
        EXPECT_EQ(u32(4), c.riff) << c.length;
        EXPECT_EQ(u32(40), c.data) << c.length;
    }
}

TEST(WavFormat, TagsAndConstants)
{
    EXPECT_EQ(ByteVector(WavFormat::get_RiffTag()), (std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
    EXPECT_EQ(ByteVector(WavFormat::get_WaveTag()), (std::vector<std::uint8_t>{'W', 'A', 'V', 'E'}));
    // The format tag ends in a space, which fills it up to the four bytes a chunk tag must have.
    EXPECT_EQ(ByteVector(WavFormat::get_FormatTag()), (std::vector<std::uint8_t>{'f', 'm', 't', ' '}));
    EXPECT_EQ(ByteVector(WavFormat::get_DataTag()), (std::vector<std::uint8_t>{'d', 'a', 't', 'a'}));
    EXPECT_EQ(WavFormat::HeaderSize, 44);
    EXPECT_EQ(WavFormat::MaxSample, 32767);
    EXPECT_FLOAT_EQ(WavFormat::SampleScale, 3.0518509e-05f);
    // An exact comparison, unlike the rounded decimal above: the scale has to be the float nearest
    // 1/32767, the counterpart of MaxSample, so that a full-scale sample of 32767 maps to about
    // 1.0.
    EXPECT_EQ(WavFormat::SampleScale, 1.0f / 32767.0f);
}

TEST(WavFormat, BytesEqual)
{
    EXPECT_TRUE(WavFormat::BytesEqual(WavFormat::get_DataTag(), BytesOf({'d', 'a', 't', 'a'})));
    // Only the last byte differs, and only in case, so a comparison that stopped early or ignored
    // case would be caught here.
    EXPECT_FALSE(WavFormat::BytesEqual(WavFormat::get_DataTag(), BytesOf({'d', 'a', 't', 'A'})));
    EXPECT_TRUE(WavFormat::BytesEqual(BytesOf({}), BytesOf({})));
    // Arrays of different lengths are an error, not merely unequal: a caller has to cut out a
    // piece of the tag's length before comparing.
    EXPECT_TRUE(Raises<Game::ToolkitException>([] {
        WavFormat::BytesEqual(WavFormat::get_RiffTag(), BytesOf({'R', 'I', 'F'}));
    }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { WavFormat::BytesEqual(nullptr, BytesOf({})); }));
}

// A file the toolkit's writer would leave: the header, then 16-bit frames.
TEST(WavFormat, SoxiReadsTheHeaderBack)
{
    OMBRA_REQUIRE_PROGRAMS("soxi");
    const std::int32_t channels = 2;
    const std::int32_t rate = 48000;
    const std::int32_t frames = 4800;
    // 44 + 4800 frames * 2 channels * 2 bytes = 19244, which must match the bytes written below or
    // the header would describe another file.
    const std::int32_t length = WavFormat::HeaderSize + frames * channels * 2;
    // The process id and the test's name keep the folders of test runs side by side from
    // colliding.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-wav-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / "tone.wav";
    {
        // The stream lives in a block of its own, so that it is flushed and closed before soxi
        // opens the file.
        std::ofstream out(file, std::ios::binary);
        Ref<Bytes> header = WavFormat::BuildHeader(channels, rate, length);
        out.write(reinterpret_cast<const char*>(header->Data()), header->Length());
        // One entry per sample, not per frame: 4800 * 2 = 9600 entries, written as 19200 bytes.
        // The value 1000 is arbitrary, since only the header's fields are queried.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels), 1000);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
    // The quotes keep a temporary path with spaces together as one shell argument.
    std::string quoted = "'" + file.string() + "'";
    EXPECT_EQ(CommandOutput("soxi -c " + quoted), "2");
    EXPECT_EQ(CommandOutput("soxi -r " + quoted), "48000");
    EXPECT_EQ(CommandOutput("soxi -b " + quoted), "16");
    // Here soxi counts samples per channel, that is frames: 19200 data bytes / 4 bytes per frame =
    // 4800.
    EXPECT_EQ(CommandOutput("soxi -s " + quoted), "4800");
    EXPECT_EQ(CommandOutput("soxi -e " + quoted), "Signed Integer PCM");
    // The checks above are EXPECTs, which carry on after a mismatch, so the folder is removed then
    // too.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace GameTests::toolkit
