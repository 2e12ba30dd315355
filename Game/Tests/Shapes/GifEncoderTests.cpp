// The clip encoder: the file's bytes annotated field by field for one and two
// frames, the delay and size rules, comments, the calling order, refused
// frames, files replaced whole; the LZW data decoded back (code growth, the
// clear at 4096 codes, sub-block sizes); the managed NeuQuant; and a 3-frame
// clip read by gifsicle and ImageMagick when they are installed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Game/NativePlugins/FrameQuantiser.h"
#include "Game/Shapes/GifEncoder.h"
#include "Game/Shapes/LzwEncoder.h"
#include "Game/Shapes/NeuQuantizer.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"

namespace GameTests::gif_encoder_tests
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using GameTests::LogCapture;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

// Runs the GIF and LZW encoders into memory or a temporary file and checks the bytes in three
// ways: at fixed offsets, through a small decoder written here, and through external programs.
// Small helpers move bytes between standard vectors and managed arrays and build frames in the
// bottom-up order the encoder takes. A clip is made in a fixed order: settings, Start or
// StartFile, frames and comments, then Finish. The quantiser tests compare the managed palette and
// index mapping with the native routine's output.
Bytes BytesOf(const Ref<quarn::MemoryStream>& stream)
{
    const auto bytes = stream->Bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// The range at to at + count must lie within the vector, as the iterators are not checked.
Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// The managed array is a copy of its own, and an empty vector gives an array of length 0, not
// null.
Ref<quarn::Array<std::uint8_t>> ManagedBytes(const Bytes& bytes)
{
    auto array = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return array;
}

// Pixels bottom row first, as GetPixels32 gives them, from a colour per
// (column, row from the top).
template <class ColourAt>
Game::GifEncoder::Pixels PixelsOf(std::int32_t width, std::int32_t height, ColourAt colourAt)
{
    auto pixels = quarn::Array<Color32>::New(width * height);
    // Row 0 is the top one and goes last: in a 60 x 40 frame, column 5 of row 0 lands at 39 * 60 +
    // 5 = 2345.
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t column = 0; column < width; ++column)
            pixels->Data()[(height - 1 - row) * width + column] = colourAt(column, row);
    return pixels;
}

Game::GifEncoder::Pixels Solid(std::int32_t width, std::int32_t height, Color32 colour)
{
    return PixelsOf(width, height, [&](std::int32_t, std::int32_t) { return colour; });
}

// Codes packed least significant bit first at a fixed width.
Bytes Pack(const std::vector<std::int32_t>& codes, std::int32_t bits)
{
    Bytes bytes;
    std::uint32_t buffer = 0;
    std::int32_t count = 0;
    for (std::int32_t code : codes)
    {
        buffer |= static_cast<std::uint32_t>(code) << count;
        // At most 7 bits wait between codes, so a 9-bit code needs 16 bits of the buffer and
        // cannot overflow it. Code 256 sends the byte 0x00 and leaves a single 1 bit, which
        // becomes bit 0 of the next byte.
        for (count += bits; count >= 8; count -= 8, buffer >>= 8)
            bytes.push_back(static_cast<std::uint8_t>(buffer));
    }
    // The last bits go out in a byte padded with zeros at the top.
    if (count > 0)
        bytes.push_back(static_cast<std::uint8_t>(buffer));
    return bytes;
}

// A GIF LZW decoder of one image-data section starting at `at`: the indices,
// the sub-block sizes and the code widths met, in order. Returns false on
// malformed data.
struct Decoded
{
    Bytes indices;
    std::vector<std::size_t> blocks;
    // One entry per code read, clear and end codes included, so a test can see the width at which
    // a clear was sent.
    std::vector<std::int32_t> widths;
    // Offset just past the empty block that ends the data, where the next block of the file
    // begins.
    std::size_t end = 0;
};

// First joins the sub-blocks into one run of bytes, since codes may cross block borders, then
// reads codes from it. Only the end code gives true; data that runs out earlier is malformed.
bool DecodeImageData(const Bytes& file, std::size_t at, Decoded& out)
{
    const std::int32_t minimum = file.at(at++);
    Bytes data;
    // Reading the size has already moved past it, so adding the size lands on the next size byte.
    // When that is 0, the offset stands just after the terminator.
    for (std::size_t size; (size = file.at(at++)) != 0; at += size)
    {
        out.blocks.push_back(size);
        data.insert(data.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                    file.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    out.end = at;
    const std::int32_t clear = 1 << minimum, endCode = clear + 1;
    std::vector<Bytes> table;
    std::int32_t width = minimum + 1;
    std::size_t bit = 0;
    Bytes previous;
    auto reset = [&] {
        // The slots for the clear and end codes stay empty and only hold their places. With a
        // minimum size of 8 these are 256 and 257, so the first new string becomes 258.
        table.assign(static_cast<std::size_t>(clear + 2), Bytes{});
        for (std::int32_t i = 0; i < clear; ++i)
            table[static_cast<std::size_t>(i)] = Bytes{static_cast<std::uint8_t>(i)};
        width = minimum + 1;
        // The first code after a clear has nothing before it to extend, so it adds no string.
        previous.clear();
    };
    reset();
    while (bit + static_cast<std::size_t>(width) <= data.size() * 8)
    {
        std::int32_t code = 0;
        // Bits arrive lowest first and a code may span two or three bytes.
        for (std::int32_t b = 0; b < width; ++b, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << b;
        out.widths.push_back(width);
        if (code == clear)
        {
            reset();
            continue;
        }
        if (code == endCode)
            return true;
        Bytes entry;
        // A code may name the string about to be added, which the table does not hold yet; it is
        // then the previous string plus its own first index. For four equal indices k the codes
        // are 256, k, 258, k, 257, and 258 arrives while the table ends at 257, giving k k.
        if (code < static_cast<std::int32_t>(table.size()) &&
            (code < clear || !table[static_cast<std::size_t>(code)].empty()))
            entry = table[static_cast<std::size_t>(code)];
        else if (code == static_cast<std::int32_t>(table.size()) && !previous.empty())
            entry = previous, entry.push_back(previous[0]);
        else
            return false;
        out.indices.insert(out.indices.end(), entry.begin(), entry.end());
        // Codes have at most 12 bits, so the table stops at 4096 strings and stays as it is until
        // a clear.
        if (!previous.empty() && table.size() < 4096)
        {
            Bytes added = previous;
            added.push_back(entry[0]);
            table.push_back(added);
        }
        previous = entry;
        // With 512 strings held, the next code can be 512 itself, which needs ten bits. Widening
        // one code sooner or later would misread everything after it.
        if (static_cast<std::int32_t>(table.size()) == (1 << width) && width < 12)
            ++width;
    }
    return false;
}

Bytes Lzw(const Bytes& indices, std::int32_t width, std::int32_t height)
{
    auto stream = New<quarn::MemoryStream>();
    New<Game::LzwEncoder>(width, height, ManagedBytes(indices), 8)->Encode(stream);
    return BytesOf(stream);
}

TEST(LzwEncoderTest, OnePixelIsClearIndexEndAtNineBits)
{
    // Minimum size 8, one block of 4 bytes, then the terminator. Codes 256, 0 and 257 at 9 bits
    // make 27 bits, the number 0x04040100, stored lowest byte first.
    EXPECT_EQ(Lzw(Bytes{0}, 1, 1), (Bytes{0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00}));
}

TEST(LzwEncoderTest, DataDecodesBackWithGrowingCodesClearsAndFullSubBlocks)
{
    // The fixed seed gives the same noise on each run, and the remainder by 255 keeps index 255
    // out of it.
    std::mt19937 random(7);
    Bytes noise(300 * 300);
    for (auto& index : noise)
        index = static_cast<std::uint8_t>(random() % 255);
    struct Case
    {
        const char* name;
        Bytes indices;
        std::int32_t width, height;
    } const cases[] = {
        {"equal indices", Bytes(200 * 200, 9), 200, 200},
        {"noise", noise, 300, 300},
        {"every index",
         [] {
             Bytes b(256 * 3);
             for (std::size_t i = 0; i < b.size(); ++i)
                 b[i] = static_cast<std::uint8_t>(i);
             return b;
         }(),
         256, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes data = Lzw(c.indices, c.width, c.height);
        Decoded decoded;
        ASSERT_TRUE(DecodeImageData(data, 0, decoded));
        EXPECT_EQ(decoded.indices, c.indices);
        EXPECT_EQ(decoded.end, data.size());
        // Every block but the last must hold exactly 254 bytes, one fewer than the format allows.
        for (std::size_t i = 0; i + 1 < decoded.blocks.size(); ++i)
            ASSERT_EQ(decoded.blocks[i], 254u) << "block " << i;
        EXPECT_LE(decoded.blocks.back(), 254u);
    }

    // Equal indices: the width reaches 10 bits; noise fills the table, so a
    // clear comes at 12 bits and 9-bit codes follow it.
    Decoded equal, noisy;
    // Equal indices add a string one longer with each code, so n codes cover n(n + 1) / 2 pixels.
    // The 40000 pixels take 283 codes, which carries the table past 512 and the width to 10 bits.
    ASSERT_TRUE(DecodeImageData(Lzw(cases[0].indices, 200, 200), 0, equal));
    EXPECT_NE(std::find(equal.widths.begin(), equal.widths.end(), 10), equal.widths.end());
    ASSERT_TRUE(DecodeImageData(Lzw(noise, 300, 300), 0, noisy));
    const auto twelve = std::find(noisy.widths.begin(), noisy.widths.end(), 12);
    ASSERT_NE(twelve, noisy.widths.end());
    const auto nineAgain = std::find(twelve, noisy.widths.end(), 9);
    ASSERT_NE(nineAgain, noisy.widths.end());
    // The decoder notes a width before it acts on the code, so the entry just before the first 9
    // belongs to the clear code.
    EXPECT_EQ(*(nineAgain - 1), 12) << "the clear code itself is sent at 12 bits";
}

TEST(LzwEncoderTest, ReadsNoFurtherThanTheArray)
{
    // The size claims 16 pixels but the array holds 3; the three are encoded and the data still
    // ends properly.
    const Bytes data = Lzw(Bytes{1, 2, 3}, 4, 4);
    Decoded decoded;
    ASSERT_TRUE(DecodeImageData(data, 0, decoded));
    EXPECT_EQ(decoded.indices, (Bytes{1, 2, 3}));
}

// Encodes frames of one colour each into memory.
Bytes Clip(const std::vector<Color32>& colours, std::int32_t repeat, float frameRate, std::int32_t side = 2)
{
    // No size is set here, so the screen takes the first frame's. A repeat of 0 writes the looping
    // extension and -1 leaves it out, which moves everything after the global table by 19 bytes.
    auto encoder = New<Game::GifEncoder>();
    encoder->SetRepeat(repeat);
    encoder->SetFrameRate(frameRate);
    auto stream = New<quarn::MemoryStream>();
    EXPECT_TRUE(encoder->Start(stream));
    for (const Color32& colour : colours)
        EXPECT_TRUE(encoder->AddFramePixels(Solid(side, side, colour), side, side));
    EXPECT_TRUE(encoder->Finish());
    return BytesOf(stream);
}

constexpr std::size_t kGlobalTable = 13;  // after "GIF89a" and the screen descriptor
// The global table has 256 colours of 3 bytes, 768 in all.
constexpr std::size_t kAfterGlobal = 13 + 768;

TEST(GifEncoderTest, OneFrameFileLayout)
{
    const Color32 orange{200, 120, 40, 255};
    const Bytes file = Clip({orange}, 0, 3.0f);
    EXPECT_EQ(Slice(file, 0, 6), (Bytes{'G', 'I', 'F', '8', '9', 'a'}));
    // Screen: 2 x 2, global table of 256 entries (0xF7), background 0, aspect 0.
    EXPECT_EQ(Slice(file, 6, 7), (Bytes{0x02, 0x00, 0x02, 0x00, 0xF7, 0x00, 0x00}));
    // The table's last entry, 255, is black.
    EXPECT_EQ(Slice(file, kGlobalTable + 765, 3), (Bytes{0, 0, 0}));
    // Looping extension, count 0: loop for ever.
    EXPECT_EQ(Slice(file, kAfterGlobal, 19), (Bytes{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.',
                                                    '0', 0x03, 0x01, 0x00, 0x00, 0x00}));
    // Graphic control: no disposal, no transparency, delay 33, transparent index 255.
    EXPECT_EQ(Slice(file, kAfterGlobal + 19, 8), (Bytes{0x21, 0xF9, 0x04, 0x00, 0x21, 0x00, 0xFF, 0x00}));
    // Image descriptor: at (0, 0), 2 x 2, global table.
    EXPECT_EQ(Slice(file, kAfterGlobal + 27, 10), (Bytes{0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00}));
    // Image data: four equal indices k are codes clear, k, kk, k, end.
    const std::size_t data = kAfterGlobal + 37;
    ASSERT_EQ(file[data], 0x08);
    // Undoes the 9-bit packing to find which index the quantiser chose. The clear code fills the
    // first data byte and the lowest bit of the second, so k has its low 7 bits in the second and
    // its top 2 in the third.
    const std::int32_t k = file[data + 3] >> 1 | (file[data + 4] & 0x03) << 7;
    // Index 255 is kept for black and transparency, so no opaque colour may map to it.
    ASSERT_LT(k, 255);
    EXPECT_EQ(Slice(file, kGlobalTable + 3 * static_cast<std::size_t>(k), 3), (Bytes{200, 120, 40}));
    // The five codes take 45 bits, which fill 6 bytes; that is the block size here.
    Bytes expected{0x08, 0x06};
    for (std::uint8_t byte : Pack({256, k, 258, k, 257}, 9))
        expected.push_back(byte);
    expected.push_back(0x00);
    expected.push_back(0x3B);  // trailer
    EXPECT_EQ(Slice(file, data, file.size() - data), expected);
}

TEST(GifEncoderTest, LaterFramesAreDeltasWithALocalTable)
{
    const Color32 teal{20, 160, 150, 255};
    const Bytes file = Clip({teal, teal}, -1, 1.0f);
    // No looping extension: the first graphic control follows the table.
    ASSERT_EQ(Slice(file, kAfterGlobal, 4), (Bytes{0x21, 0xF9, 0x04, 0x00}));
    Decoded first;
    // The image data starts 18 bytes on: 8 of graphic control and 10 of image descriptor.
    ASSERT_TRUE(DecodeImageData(file, kAfterGlobal + 18, first));
    // Second frame: leave in place and index 255 transparent, delay 100.
    const std::size_t second = first.end;
    // The flags 0x05 hold disposal 1 in bits 2 to 4 and the transparency bit; 0x64 is the delay of
    // 100.
    EXPECT_EQ(Slice(file, second, 8), (Bytes{0x21, 0xF9, 0x04, 0x05, 0x64, 0x00, 0xFF, 0x00}));
    // In 0x87 the top bit announces a local table and the low bits, 7, give its size as 2^(7 + 1)
    // = 256 colours.
    EXPECT_EQ(Slice(file, second + 8, 10), (Bytes{0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x87}));
    EXPECT_EQ(Slice(file, second + 18 + 765, 3), (Bytes{0, 0, 0}));
    Decoded unchanged;
    ASSERT_TRUE(DecodeImageData(file, second + 18 + 768, unchanged));
    // The second frame equals the first, so all four pixels must be transparent and let the first
    // show through.
    EXPECT_EQ(unchanged.indices, Bytes(4, 255));
    EXPECT_EQ(Slice(file, unchanged.end, file.size() - unchanged.end), Bytes{0x3B});
}

// The delay written into a one-frame clip after the given settings.
std::int32_t DelayAfter(void (*set)(Game::GifEncoder&))
{
    auto encoder = New<Game::GifEncoder>();
    // A delay of 70 ms is written as 7, so a setting that should change nothing can be told from
    // one that resets the delay.
    encoder->SetDelay(70);
    set(*encoder);
    auto stream = New<quarn::MemoryStream>();
    encoder->Start(stream);
    encoder->AddFramePixels(Solid(1, 1, Color32{}), 1, 1);
    const Bytes file = BytesOf(stream);
    // The delay is the two bytes after the control's flags, low byte first. The offset counts on
    // there being no looping extension, so a negative repeat taken as a loop would also show up
    // here.
    return file[kAfterGlobal + 4] | file[kAfterGlobal + 5] << 8;
}

TEST(GifEncoderTest, DelaysRoundHalvesToEven)
{
    struct Case
    {
        const char* name;
        void (*set)(Game::GifEncoder&);
        std::int32_t delay;
    } const cases[] = {
        {"frame rate 0 keeps the delay", [](Game::GifEncoder& e) { e.SetFrameRate(0.0f); }, 7},
        {"3 fps", [](Game::GifEncoder& e) { e.SetFrameRate(3.0f); }, 33},
        {"1 fps", [](Game::GifEncoder& e) { e.SetFrameRate(1.0f); }, 100},
        {"25 ms", [](Game::GifEncoder& e) { e.SetDelay(25); }, 2},
        {"35 ms", [](Game::GifEncoder& e) { e.SetDelay(35); }, 4},
        {"negative repeat ignored", [](Game::GifEncoder& e) { e.SetRepeat(-3); }, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelayAfter(c.set), c.delay) << c.name;
}

TEST(GifEncoderTest, SizeDefaultsAndIsFixedByTheFirstFrame)
{
    auto encoder = New<Game::GifEncoder>();
    encoder->SetSize(0, -5);
    auto stream = New<quarn::MemoryStream>();
    ASSERT_TRUE(encoder->Start(stream));
    ASSERT_TRUE(encoder->AddFramePixels(Solid(320, 240, Color32{1, 2, 3, 255}), 320, 240));
    // The screen size is stored low byte first: 0x0140 is 320 and 0x00F0 is 240.
    EXPECT_EQ(Slice(BytesOf(stream), 6, 4), (Bytes{0x40, 0x01, 0xF0, 0x00}));
    // The first frame has already written the screen size, so this call must have no effect; if it
    // had, the next 320 x 240 frame would be refused.
    encoder->SetSize(5, 5);
    EXPECT_TRUE(encoder->AddFramePixels(Solid(320, 240, Color32{1, 2, 3, 255}), 320, 240));
    EXPECT_TRUE(encoder->Finish());
}

TEST(GifEncoderTest, RefusedFramesWriteNothing)
{
    LogCapture log;
    struct Case
    {
        const char* name;
        std::int32_t encoderWidth, encoderHeight, frameWidth, frameHeight, pixels;
    } const cases[] = {
        {"other size", 4, 4, 4, 5, 20},
        {"larger than the buffers", 611, 610, 611, 610, 611 * 610},
        {"too few pixels", 4, 4, 4, 4, 15},
    };
    for (const Case& c : cases)
    {
        auto encoder = New<Game::GifEncoder>();
        encoder->SetSize(c.encoderWidth, c.encoderHeight);
        auto stream = New<quarn::MemoryStream>();
        ASSERT_TRUE(encoder->Start(stream));
        auto pixels = quarn::Array<Color32>::New(c.pixels);
        EXPECT_FALSE(encoder->AddFramePixels(pixels, c.frameWidth, c.frameHeight)) << c.name;
        // Only the 6-byte signature is there: the screen descriptor waits for the first accepted
        // frame, so a refused one leaves no half-written header behind.
        EXPECT_EQ(stream->get_Length(), 6) << c.name;
    }
    auto unstarted = New<Game::GifEncoder>();
    EXPECT_FALSE(unstarted->AddFramePixels(Solid(1, 1, Color32{}), 1, 1));
    // Before a start the answer is false even for a null frame, with no exception.
    EXPECT_FALSE(unstarted->AddFrame(nullptr));
}

TEST(GifEncoderTest, CommentsAreCutIntoSubBlocks)
{
    auto encoder = New<Game::GifEncoder>();
    EXPECT_FALSE(encoder->AddComment(ManagedBytes(Bytes{1})));
    auto stream = New<quarn::MemoryStream>();
    ASSERT_TRUE(encoder->Start(stream));

    Bytes comment(300);
    // The step of 7 repeats no value within 256 bytes, so a lost, doubled or shifted byte at the
    // cut would show.
    for (std::size_t i = 0; i < comment.size(); ++i)
        comment[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(encoder->AddComment(ManagedBytes(comment)));
    ASSERT_TRUE(encoder->AddComment(ManagedBytes(Bytes{})));
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { encoder->AddComment(nullptr); }));

    // A sub-block holds at most 255 bytes, so 300 are cut into 255 and 45 (0x2D). The empty
    // comment is just its label and terminator, and the null one leaves no bytes at all.
    Bytes expected{'G', 'I', 'F', '8', '9', 'a', 0x21, 0xFE, 0xFF};
    expected.insert(expected.end(), comment.begin(), comment.begin() + 255);
    expected.push_back(0x2D);
    expected.insert(expected.end(), comment.begin() + 255, comment.end());
    expected.insert(expected.end(), {0x00, 0x21, 0xFE, 0x00});
    EXPECT_EQ(BytesOf(stream), expected);
}

TEST(GifEncoderTest, FinishAnswersOnlyOncePerStart)
{
    auto encoder = New<Game::GifEncoder>();
    EXPECT_FALSE(encoder->Finish());
    EXPECT_FALSE(encoder->Start(nullptr));
    auto stream = New<quarn::MemoryStream>();
    ASSERT_TRUE(encoder->Start(stream));
    // The first Finish writes the trailer and ends the clip. The second must write nothing, or the
    // bytes compared below would hold two trailers.
    EXPECT_TRUE(encoder->Finish());
    EXPECT_FALSE(encoder->Finish());
    EXPECT_FALSE(encoder->AddFramePixels(Solid(1, 1, Color32{}), 1, 1));
    EXPECT_EQ(BytesOf(stream), (Bytes{'G', 'I', 'F', '8', '9', 'a', 0x3B}));
}

// Gives each test a folder of its own for real files and removes it afterwards, also when an
// assertion has ended the test early.
class GifFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep runs that go on side by side out of each other's
        // files.
        folder = fs::temp_directory_path() / ("ombra-gif-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static Bytes Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
};

TEST_F(GifFileTest, StartFileReplacesTheWholeFile)
{
    const fs::path path = folder / "clip.gif";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the encoder opens the path. It is longer than the new clip, so a file that was not
    // cut back would still have 5000 bytes.
    std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
    auto encoder = New<Game::GifEncoder>();
    ASSERT_TRUE(encoder->StartFile(quarn::Str(path.string())));
    ASSERT_TRUE(encoder->AddFramePixels(Solid(2, 2, Color32{9, 9, 9, 255}), 2, 2));
    ASSERT_TRUE(encoder->Finish());
    const Bytes file = Read(path);
    ASSERT_LT(file.size(), 1000u);
    EXPECT_EQ(file.back(), 0x3B);

    // The folder does not exist and is not created. The failed start leaves no clip open, so
    // Finish has nothing to end.
    EXPECT_FALSE(encoder->StartFile(quarn::Str((folder / "missing" / "clip.gif").string())));
    EXPECT_FALSE(encoder->Finish());
}

// Collects what the command prints on standard output. The status is the raw value from pclose, 0
// only when the shell's last command succeeded, or -1 if no pipe could be opened.
std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        status = ::pclose(pipe);
    }
    else
        status = -1;
    return output;
}

TEST_F(GifFileTest, ThreeFrameClipReadsBackInRealDecoders)
{
    OMBRA_REQUIRE_PROGRAMS("gifsicle", "identify", "convert");
    constexpr std::int32_t kWidth = 60, kHeight = 40;
    // Flat bands like the game's map, then a square moving over them.
    auto frameColour = [](std::int32_t frame, std::int32_t column, std::int32_t row) {
        // The square covers columns 20 to 31 in frame 1 and 40 to 51 in frame 2. Frame 2 must
        // therefore also paint the bands back where the square was.
        const std::int32_t squareAt = frame * 20;
        if (frame > 0 && column >= squareAt && column < squareAt + 12 && row >= 10 && row < 22)
            return Color32{230, 40, 30, 255};
        static const Color32 kBands[] = {
            {240, 236, 226, 255}, {60, 120, 200, 255}, {40, 170, 90, 255}, {250, 200, 40, 255}, {30, 30, 40, 255}};
        return kBands[(column / 7 + row / 9) % 5];
    };
    const fs::path path = folder / "clip.gif";
    auto encoder = New<Game::GifEncoder>();
    encoder->SetFrameRate(3.0f);
    encoder->SetRepeat(0);
    ASSERT_TRUE(encoder->StartFile(quarn::Str(path.string())));
    for (std::int32_t frame = 0; frame < 3; ++frame)
    {
        // A new rate holds for frames added after it, so only the third frame gets the delay of
        // one second.
        if (frame == 2)
            encoder->SetFrameRate(1.0f);
        ASSERT_TRUE(encoder->AddFramePixels(
            PixelsOf(kWidth, kHeight, [&](std::int32_t c, std::int32_t r) { return frameColour(frame, c, r); }), kWidth,
            kHeight));
    }
    ASSERT_TRUE(encoder->AddComment(ManagedBytes(Bytes{'s', 'a', 'v', 'e'})));
    ASSERT_TRUE(encoder->Finish());

    // The quotes keep the shell from splitting the path.
    const std::string file = "'" + path.string() + "'";
    int status = 0;
    RunCommand("gifsicle " + file + " -o /dev/null 2>&1", status);
    EXPECT_EQ(status, 0);
    const std::string info = RunCommand("gifsicle --info " + file + " 2>&1", status);
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 0.33s"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 1.00s"), std::string::npos) << info;
    EXPECT_NE(info.find("transparent 255"), std::string::npos) << info;
    EXPECT_NE(info.find("3 images"), std::string::npos) << info;

    // identify prints one line per image. Its error output is dropped so that warnings are not
    // counted as frames.
    const std::string frames = RunCommand("identify " + file + " 2>/dev/null | wc -l", status);
    EXPECT_EQ(std::atoi(frames.c_str()), 3);

    const fs::path raw = folder / "frames.rgb";
    // Later frames hold only their changes, so -coalesce lays each over the ones before it to give
    // full pictures that can be compared with the source.
    RunCommand("convert " + file + " -coalesce -depth 8 'rgb:" + raw.string() + "' 2>&1", status);
    ASSERT_EQ(status, 0);
    const Bytes rgb = Read(raw);
    // Three frames of 60 x 40 pixels at 3 bytes each are 21600 bytes; the loops below index by
    // that size.
    ASSERT_EQ(rgb.size(), 3u * kWidth * kHeight * 3);
    std::int32_t worst = 0;
    for (std::int32_t frame = 0; frame < 3; ++frame)
        for (std::int32_t row = 0; row < kHeight; ++row)
            for (std::int32_t column = 0; column < kWidth; ++column)
            {
                const Color32 source = frameColour(frame, column, row);
                const std::uint8_t* got = &rgb[3 * ((frame * kHeight + row) * kWidth + column)];
                // The error of a pixel is the sum of its three channel differences, and the
                // largest over all frames counts.
                worst = std::max(worst, std::abs(got[0] - source.r) + std::abs(got[1] - source.g) +
                                            std::abs(got[2] - source.b));
            }
    EXPECT_LE(worst, 40) << "coalesced frames stray from the source beyond the palette error";
}

// An image whose bytes, read as a bottom-up RGBA frame, give the same three
// bytes per pixel top-down.
TEST(NeuQuantizerTest, SameCoreAsTheFrameQuantiser)
{
    constexpr std::int32_t kWidth = 30, kHeight = 20;
    Bytes image;
    auto colourAt = [](std::int32_t column, std::int32_t row) {
        // The product reaches 29 * 19 = 551, so it is wrapped to fit a byte; the other two
        // channels stay at 232 or below.
        return Color32{static_cast<std::uint8_t>(column * 8), static_cast<std::uint8_t>(row * 12),
                       static_cast<std::uint8_t>((column * row) % 256), 255};
    };
    for (std::int32_t row = 0; row < kHeight; ++row)
        for (std::int32_t column = 0; column < kWidth; ++column)
        {
            const Color32 c = colourAt(column, row);
            image.insert(image.end(), {c.r, c.g, c.b});
        }
    auto quantizer = New<Game::NeuQuantizer>(ManagedBytes(image), static_cast<std::int32_t>(image.size()), 10);
    const auto colourMap = quantizer->Process();
    // The map holds 255 colours of 3 bytes, leaving index 255 free.
    ASSERT_EQ(colourMap->Length(), 765);

    const auto frame = PixelsOf(kWidth, kHeight, colourAt);
    Bytes indices(kWidth * kHeight), palette(765);
    QuantiseFrameNeuQuant(indices.data(), palette.data(), reinterpret_cast<const std::uint8_t*>(frame->Data()), kWidth,
                          kHeight, true);
    EXPECT_EQ(Bytes(colourMap->Data(), colourMap->Data() + 765), palette);
    // Both sides count pixels from the top row, so index i means the same pixel in the image and
    // in the native result. Equal palettes alone would not show that both search them alike.
    for (std::int32_t i = 0; i < kWidth * kHeight; ++i)
        ASSERT_EQ(quantizer->Map(image[3 * i], image[3 * i + 1], image[3 * i + 2]), indices[i]) << "pixel " << i;
}

TEST(NeuQuantizerTest, TinyImagesAndBadArguments)
{
    auto single = New<Game::NeuQuantizer>(ManagedBytes(Bytes{10, 200, 30}), 3, 10);
    const auto colourMap = single->Process();
    const std::int32_t index = single->Map(10, 200, 30);
    EXPECT_EQ(Bytes(colourMap->Data() + 3 * index, colourMap->Data() + 3 * index + 3), (Bytes{10, 200, 30}));
    // Colours the image never held must also find one of the 255 entries, never the reserved index
    // 255.
    for (std::int32_t c = 0; c < 256; c += 5)
        ASSERT_LT(single->Map(c, 255 - c, c / 2), 255);

    struct Case
    {
        const char* name;
        std::int32_t length, factor;
    } const cases[] = {{"negative length", -3, 1}, {"past the array", 9, 1}, {"part pixel", 4, 1}, {"factor 0", 6, 0}};
    // The array has 6 bytes. A length of 4 fits but is no whole number of pixels, and factor 0
    // comes with a good length, so each row has a single cause. The constructor itself must raise,
    // before Process is called.
    for (const Case& c : cases)
        EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentOutOfRangeException>([&] {
            New<Game::NeuQuantizer>(ManagedBytes(Bytes(6)), c.length, c.factor);
        })) << c.name;
}

}  // namespace GameTests::gif_encoder_tests
