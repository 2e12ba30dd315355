// The run-length decoders: packet kinds on small images, the shared buffer's
// life, empty and oversized images, and input that ends too early (memory
// and file), which is refused without reading past it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/RleDecoder.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"

namespace rle_decoder_tests
{

using Bytes = std::vector<std::uint8_t>;

// The image header: width and height, little-endian.
Bytes Image(std::int32_t width, std::int32_t height, const Bytes& packets)
{
    Bytes bytes;
    // Four bytes for each value, lowest first: 2049 becomes 1, 8, 0, 0. The cast to unsigned comes
    // before the shift so that a negative size keeps its bit pattern: -2 becomes 254, 255, 255,
    // 255.
    for (std::int32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    bytes.insert(bytes.end(), packets.begin(), packets.end());
    return bytes;
}

using plugin_report_capture::Reports;

class RleDecoderTest : public ::testing::Test
{
protected:
    // The decode buffer outlives the calls, so it is freed after each test and the next one starts
    // without old pixels.
    void TearDown() override { FreeRleBuffer(); }
};

TEST_F(RleDecoderTest, PacketsProduceTheirPixels)
{
    struct Case
    {
        const char* name;
        std::int32_t width, height;
        Bytes packets;
        Bytes pixels;
    };
    // A header below 128 is followed by that many literal bytes; above 128, by header minus 128
    // pairs of value and count. So 3, 10, 20, 30 copies three bytes and 129, 40, 1 adds one 40.
    // 130, 7, 3, 9, 0 holds two pairs: three times 7, then 9 no times. In the last row the image
    // needs one pixel, but the packet is finished before decoding stops.
    const Case cases[] = {
        {"a literal packet, then a run", 2, 2, {3, 10, 20, 30, 129, 40, 1}, {10, 20, 30, 40}},
        {"a run of two pairs, the second empty", 3, 1, {130, 7, 3, 9, 0}, {7, 7, 7}},
        {"headers 0 and 128 produce nothing and decoding goes on", 2, 1, {0, 128, 2, 5, 6}, {5, 6}},
        {"several runs in one packet", 5, 1, {131, 1, 2, 2, 2, 3, 1}, {1, 1, 2, 2, 3}},
        {"the last packet is written whole past the image", 1, 1, {3, 9, 8, 7}, {9, 8, 7}},
    };
    for (const Case& c : cases)
    {
        const Bytes image = Image(c.width, c.height, c.packets);
        std::int32_t width = 0, height = 0;
        const std::uint8_t* pixels =
            DecodeRleFromMemory(&width, &height, image.data(), static_cast<std::int32_t>(image.size()));
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        // Compares as many bytes as the row lists, not width times height, so the last row can see
        // the two bytes written behind its single pixel. They lie inside the decode buffer, which
        // is far larger than the image.
        EXPECT_EQ(Bytes(pixels, pixels + c.pixels.size()), c.pixels) << c.name;
    }
}

TEST_F(RleDecoderTest, TheBufferIsSharedUntilFreed)
{
    const Bytes first = Image(1, 1, {1, 11});
    const Bytes second = Image(1, 1, {1, 22});
    std::int32_t width = 0, height = 0;
    std::uint8_t* a = DecodeRleFromMemory(&width, &height, first.data(), static_cast<std::int32_t>(first.size()));
    std::uint8_t* b = DecodeRleFromMemory(&width, &height, second.data(), static_cast<std::int32_t>(second.size()));
    ASSERT_NE(a, nullptr);
    // Both decodes return the same address, so the second overwrites the first: the pixel read
    // through a is now 22. A caller must be done with one image before decoding the next.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 22);

    // A fresh buffer after FreeRleBuffer: the decode writes it anew (the
    // address may repeat, the content is the new image's).
    FreeRleBuffer();
    std::uint8_t* c = DecodeRleFromMemory(&width, &height, first.data(), static_cast<std::int32_t>(first.size()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0], 11);
}

// With a zero or negative side there are no pixels to fill, so a header without packets is
// complete input. The result is a buffer and not null, which sets an empty image apart from a
// refused one.
TEST_F(RleDecoderTest, EmptyImagesReadNoPacket)
{
    for (const auto& [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-2, 3}})
    {
        const Bytes image = Image(w, h, {});
        // Starts from values no row uses, to show that the sizes are written, and written as they
        // stand in the header, even -2.
        std::int32_t width = 99, height = 99;
        EXPECT_NE(DecodeRleFromMemory(&width, &height, image.data(), static_cast<std::int32_t>(image.size())), nullptr);
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
    }
}

TEST_F(RleDecoderTest, ShortOrOversizedInputIsRefusedWithAReport)
{
    struct Case
    {
        const char* name;
        Bytes image;
        const char* report;
    };
    // The literal row promises four bytes and brings two; the run row has a value without its
    // count. 2049 x 2048 is 4196352, just 2048 above the limit. 65536 x 65536 is 2 to the power of
    // 32, which wraps to 0 in 32 bits, so the size check must use a wider product or this image
    // would pass as empty.
    const Case cases[] = {
        {"no header", {1, 0, 0}, "DecodeRle: the image ends inside its header"},
        {"no packet", Image(2, 2, {}), "DecodeRle: the image ends before its 2 x 2 pixels"},
        {"a literal packet cut short", Image(2, 2, {4, 1, 2}), "DecodeRle: the image ends before its 2 x 2 pixels"},
        {"a run packet cut inside a pair", Image(2, 2, {129, 5}), "DecodeRle: the image ends before its 2 x 2 pixels"},
        {"larger than the buffer", Image(2049, 2048, {0}),
         "DecodeRle: the image is 2049 x 2048 pixels, more than the 4194304 the decode buffer holds"},
        {"an overflowing product", Image(65536, 65536, {0}),
         "DecodeRle: the image is 65536 x 65536 pixels, more than the 4194304 the decode buffer holds"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row: its constructor empties the shared message list, so the
        // comparison below demands exactly one report from this row.
        Reports reports;
        // The input is copied into a buffer of exactly its size, so reading
        // past it would show under the address sanitizer.
        std::vector<std::uint8_t> exact(c.image);
        std::int32_t width = 0, height = 0;
        EXPECT_EQ(DecodeRleFromMemory(&width, &height, exact.data(), static_cast<std::int32_t>(exact.size())), nullptr)
            << c.name;
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{c.report}) << c.name;
    }
}

TEST_F(RleDecoderTest, RunsThatPassTheBufferEndAreClipped)
{
    // 2048 x 2048 fills the buffer exactly; the last run packet asks for 255
    // pixels more than there is room for.
    Bytes packets;
    std::int64_t left = std::int64_t{2048} * 2048;
    while (left > 0)
    {
        // One pair per packet: the value 3, 255 times. 16448 such packets fill 4194240 bytes, and
        // the 16449th finds room for 64 of its 255.
        packets.insert(packets.end(), {129, 3, 255});
        left -= 255;
    }
    const Bytes image = Image(2048, 2048, packets);
    std::int32_t width = 0, height = 0;
    const std::uint8_t* pixels =
        DecodeRleFromMemory(&width, &height, image.data(), static_cast<std::int32_t>(image.size()));
    ASSERT_NE(pixels, nullptr);
    // The very last byte is written, so the final run is cut at the end of the buffer and not
    // dropped as a whole.
    EXPECT_EQ(pixels[NativePlugins::kRleBufferBytes - 1], 3);
}

TEST_F(RleDecoderTest, FilesDecodeAsMemoryDoes)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-rle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const Bytes good = Image(2, 2, {3, 10, 20, 30, 129, 40, 1});
    // Of the 15 bytes the last three go, which is the whole run packet. The literal packet stays
    // intact, so the file ends between packets with three of its four pixels.
    const Bytes cut(good.begin(), good.end() - 3);
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before it is decoded.
    std::ofstream(folder / "good.rle", std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
    std::ofstream(folder / "cut.rle", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), cut.size());

    std::int32_t width = 0, height = 0;
    const std::uint8_t* pixels = DecodeRleFromFile(&width, &height, (folder / "good.rle").c_str());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Bytes(pixels, pixels + 4), (Bytes{10, 20, 30, 40}));

    // Missing: null, no report, the sizes untouched.
    Reports reports;
    width = height = 5;
    EXPECT_EQ(DecodeRleFromFile(&width, &height, (folder / "missing.rle").c_str()), nullptr);
    EXPECT_EQ(width, 5);
    EXPECT_TRUE(reports.Messages().empty());

    // Unlike a missing file, a short one is reported, and by its path, where the memory decoder
    // says "the image".
    EXPECT_EQ(DecodeRleFromFile(&width, &height, (folder / "cut.rle").c_str()), nullptr);
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{"DecodeRle: " + (folder / "cut.rle").string() +
                                                           " ends before its 2 x 2 pixels"});
    std::filesystem::remove_all(folder);
}

// What may stand where a page should: nothing blocks, nothing but a regular
// file of a page's size is read, and each refusal says why.
TEST_F(RleDecoderTest, WhatIsNoPageFileIsRefusedWithoutBlocking)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-rle-hostile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "folder");
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a decoder
    // that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::ofstream(folder / "sparse") << "x";
    // Grows the one-byte file to 3 x 2^30 = 3221225472 bytes without writing them. That is more
    // than a signed 32-bit size can hold, so the report also shows that the length was not cut
    // short.
    std::filesystem::resize_file(folder / "sparse", std::uintmax_t(3) << 30);
    struct Row
    {
        const char* name;
        std::string path;
        std::string reason;
    };
    // /dev/zero never ends, so a decoder reading up to the end of the file would not return.
    const Row rows[] = {
        {"a FIFO", (folder / "fifo").string(), (folder / "fifo").string() + " is not a regular file"},
        {"a folder", (folder / "folder").string(), (folder / "folder").string() + " is not a regular file"},
        {"a device", "/dev/zero", "/dev/zero is not a regular file"},
        {"3 GB", (folder / "sparse").string(),
         (folder / "sparse").string() + " holds 3221225472 bytes, more than the " +
             std::to_string(NativePlugins::kRleMaxFileBytes) + " it may"},
    };
    for (const Row& row : rows)
    {
        Reports reports;
        std::int32_t width = 5, height = 5;
        EXPECT_EQ(DecodeRleFromFile(&width, &height, row.path.c_str()), nullptr) << row.name;
        // A refusal before the header is read leaves the caller's sizes alone.
        EXPECT_EQ(width, 5) << row.name;
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{"DecodeRle: " + row.reason}) << row.name;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace rle_decoder_tests
