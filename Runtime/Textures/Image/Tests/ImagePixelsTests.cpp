/*
 * Checks reading and writing of pixels in raw texture bytes, from one pixel up to rectangles,
 * against values worked out by hand. Small byte buffers go in, and the colours or bytes that come
 * out are compared, so channel order, rounding and addressing are pinned for the formats listed.
 * Refused calls must return false or leave the bytes alone, and a ReportCapture alive during the
 * call picks up the message. Compressed input goes through DecompressImageRegion, whose
 * block-aligned result is checked directly before the pixel calls that read compressed data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImagePixels.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

namespace image_pixels_tests
{
TEST(ImagePixels, SinglePixelReadsPerFormat)
{
    struct Row
    {
        const char* name;
        int32_t format;
        std::vector<uint8_t> bytes;
        ColorRGBAf expected;
    };
    // Half-float bits: exponent field 14 with a bias of 15 and mantissa 0 give 2^(14 - 15) = 0.5.
    const uint16_t half = 0x3800;  // 0.5
    // Stored order is alpha, red, green, blue, so the expected colour starts with the second
    // value, 1.0, and ends with 0.25.
    float argbFloat[4] = {0.25f, 1.0f, 0.5f, 0.0f};
    std::vector<uint8_t> argbFloatBytes(16);
    std::memcpy(argbFloatBytes.data(), argbFloat, 16);
    const uint32_t rgb9e5 = 256u | (0u << 9) | (128u << 18) | 24u << 27;
    std::vector<uint8_t> rgb9e5Bytes(4);
    std::memcpy(rgb9e5Bytes.data(), &rgb9e5, 4);
    // Byte tables are little endian: the ARGB4444 bytes 0x0F, 0xF0 form the word 0xF00F, whose
    // nibbles from the top are a = 15, r = 0, g = 0, b = 15. In BGRA32 the byte 51 is green, 51 /
    // 255 = 0.2.
    const Row rows[] = {
        {"Alpha8 is white with alpha", kTexFormatAlpha8, {51}, {1, 1, 1, 0.2f}},
        {"BGRA32 reorders", kTexFormatBGRA32, {0, 51, 255, 102}, {1, 0.2f, 0, 0.4f}},
        {"RGB565 uses 1/31 and 1/63", kTexFormatRGB565, {0xFF, 0xFF}, {1, 1, 1, 1}},
        {"ARGB4444 nibbles times 1/15", kTexFormatARGB4444, {0x0F, 0xF0}, {0, 0, 1, 1}},
        {"ARGBFloat reorders", kTexFormatARGBFloat, argbFloatBytes, {1, 0.5f, 0, 0.25f}},
        {"RHalf fills missing with 1", kTexFormatRHalf, {uint8_t(half), uint8_t(half >> 8)}, {0.5f, 1, 1, 1}},
        // exponent 24: scale 2^(24 - 24) = 1; mantissas 256, 0, 128
        {"RGB9e5 shared exponent", kTexFormatRGB9e5Float, rgb9e5Bytes, {256, 0, 128, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(CompareApproximately(GetPixelRGBAf(row.bytes.data(), row.format), row.expected, 1e-6f));
    }
    // Created after the loop, so it holds only what the refused R16 read reports.
    ReportCapture capture;
    const uint8_t r16[2] = {1, 2};
    ColorRGBAf out;
    EXPECT_FALSE(TryGetPixelRGBAf(r16, kTexFormatR16, out));
    EXPECT_TRUE(capture.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                 "RGBAFloat, RGBAHalf or one of supported compressed formats."));
}

TEST(ImagePixels, SinglePixelWritesRoundTrip)
{
    // These components are whole steps in both 8-bit and 4-bit channels (0.2 is 51 / 255 and 3 /
    // 15), so a swapped channel shows up as an error far above the tolerance.
    const ColorRGBAf color(0.2f, 0.4f, 0.6f, 0.8f);
    struct Row
    {
        int32_t format;
        float tolerance;
    };
    // Tolerances follow the precision of the format: half a step for integer channels, a small
    // margin for halves, and 0 for floats, which must come back bit for bit.
    const Row rows[] = {{kTexFormatRGBA32, 0.5f / 255},  {kTexFormatARGB32, 0.5f / 255},
                        {kTexFormatBGRA32, 0.5f / 255},  {kTexFormatARGB4444, 0.5f / 15},
                        {kTexFormatRGBA4444, 0.5f / 15}, {kTexFormatRGBAHalf, 1e-3f},
                        {kTexFormatRGBAFloat, 0},        {kTexFormatARGBFloat, 0}};
    for (const Row& row : rows)
    {
        // 16 bytes hold the widest pixel in the table, four 32-bit floats.
        uint8_t pixel[16] = {};
        SetPixelRGBAf(pixel, color, row.format);
        EXPECT_TRUE(CompareApproximately(GetPixelRGBAf(pixel, row.format), color, row.tolerance))
            << GetTextureFormatString(row.format);
    }
    uint8_t bytes[4];
    // Components outside 0 to 1 must be clamped before the conversion to a byte, or 2.0 and -1.0
    // would wrap. 0.5 x 255 = 127.5 rounds up to 128.
    SetPixelRGBAf(bytes, ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f), kTexFormatRGBA32);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 128);

    // Shared exponent: 1.0 packs as mantissa 256 with exponent 16 (2^(16-24) x 256 = 1).
    uint32_t packed;
    SetPixelRGBAf(reinterpret_cast<uint8_t*>(&packed), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), kTexFormatRGB9e5Float);
    EXPECT_EQ(packed & 0x1FF, 256u);
    // Green shares the step 2^-8 set by red, the largest component: 0.5 x 256 = 128.
    EXPECT_EQ((packed >> 9) & 0x1FF, 128u);
    EXPECT_EQ(packed >> 27, 16u);

    ReportCapture capture;
    // The fill value 7 makes a stray write visible; an unsupported format must report and leave
    // the pixel as it was.
    uint8_t untouched[2] = {7, 7};
    SetPixelRGBAf(untouched, color, kTexFormatYUY2);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_TRUE(capture.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of "
                                 "float formats"));
}

TEST(ImagePixels, Addressing)
{
    // Pixel i holds i x 10, so the value read names the column that was addressed.
    std::vector<uint8_t> row(8);
    for (int i = 0; i < 8; ++i)
        row[size_t(i)] = uint8_t(i * 10);
    struct Case
    {
        int32_t x;
        bool clamp;
        uint8_t expected;
    };
    // Repeat wraps with a non-negative remainder: -1 and -9 both land on column 7 (70), and 17 on
    // column 1 (10). A plain C++ remainder would give -1 for -9. Clamp stops at the ends: 9 reads
    // column 7 and -3 column 0.
    const Case cases[] = {{-1, false, 70}, {9, true, 70},   {-3, true, 0},
                          {8, false, 0},   {-9, false, 70}, {17, false, 10}};
    for (const Case& c : cases)
    {
        const ColorRGBAf color = GetImagePixel(row.data(), row.size(), 8, 1, kTexFormatAlpha8, c.clamp, c.x, 0);
        // Alpha comes back as byte / 255; scaling by 255 and adding 0.5 before the cut restores
        // the byte despite float error.
        EXPECT_EQ(uint8_t(color.a * 255.0f + 0.5f), c.expected) << c.x << (c.clamp ? " clamp" : " repeat");
    }
}

TEST(ImagePixels, RectangleChecksReportTheLastFailure)
{
    std::vector<uint8_t> pixels(16 * 4);
    std::vector<ColorRGBAf> out(64);
    struct Row
    {
        const char* name;
        int32_t x, y, w, h;
        const char* message;
    };
    // The first row breaks two rules at once, x < 0 and -1 + 6 = 5 > 4. One report is expected,
    // with the text of the later check.
    const Row rows[] = {
        {"x negative and past the right: the right edge wins", -1, 0, 6, 1,
         "Texture rectangle is out of bounds (-1 + 6 > 4)"},
        {"y negative", 0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {"past the top", 0, 3, 1, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {"empty", 0, 0, 0, 1, "Width and height must be positive"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A fresh capture per row keeps the count of 1 below from including reports of earlier
        // rows.
        ReportCapture capture;
        EXPECT_FALSE(GetImagePixels(pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, row.x, row.y, row.w, row.h,
                                    out.data()));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.message);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
}

TEST(ImagePixels, RectanglesAsFloatsAndBytes)
{
    // Four Alpha8 pixels of a 2x2 image; 51 reads as 0.2 in floats and stays 51 in bytes, with the
    // colour channels filled as white.
    const uint8_t alpha[4] = {0, 51, 102, 255};
    ColorRGBAf floats[4];
    ColorRGBA32 bytes[4];
    ASSERT_TRUE(GetImagePixels(alpha, 4, 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, floats));
    ASSERT_TRUE(GetImagePixels32(alpha, 4, 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, bytes));
    EXPECT_TRUE(CompareApproximately(floats[1], ColorRGBAf(1, 1, 1, 0.2f)));
    EXPECT_EQ(bytes[1], ColorRGBA32(255, 255, 255, 51));

    // Red and blue have 5 bits and green 6, so 1 / 31 and 2 / 63 of 255 are about 8.2 and 8.1,
    // both 8 as bytes.
    const uint16_t rgb565 = 0x0841;  // r = 1, g = 2, b = 1
    ASSERT_TRUE(
        GetImagePixels32(reinterpret_cast<const uint8_t*>(&rgb565), 2, 1, 1, kTexFormatRGB565, 0, 0, 1, 1, bytes));
    EXPECT_EQ(bytes[0], ColorRGBA32(8, 8, 8, 255));

    // RGBAHalf through the ColorRGBA32 rule.
    const uint16_t halves[4] = {0x3C00, 0x3800, 0x0000, 0x4000};
    ASSERT_TRUE(
        GetImagePixels32(reinterpret_cast<const uint8_t*>(halves), 8, 1, 1, kTexFormatRGBAHalf, 0, 0, 1, 1, bytes));
    EXPECT_EQ(bytes[0], ColorRGBA32(255, 128, 0, 255));

    ReportCapture capture;
    const uint8_t rg16[2] = {};
    EXPECT_FALSE(GetImagePixels(rg16, 2, 1, 1, kTexFormatRG16, 0, 0, 1, 1, floats));
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST(ImagePixels, SetRectangles)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> colors(12, ColorRGBAf(1, 0, 0, 1));
    struct Row
    {
        const char* name;
        int32_t format, x, y, w, h, arraySize;
        const char* message;
    };
    // Each row breaks one rule. The first needs 3 x 4 = 12 colours and offers 9; the second ends
    // at 2 + 3 = 5 in an image 4 wide. The bounds message carries no numbers here, unlike the one
    // for reading.
    const Row rows[] = {
        {"array too small", kTexFormatRGBA32, 0, 0, 3, 4, 9, "Array size must be at least width*height"},
        {"out of bounds", kTexFormatRGBA32, 2, 0, 3, 1, 12, "Texture rectangle is out of bounds"},
        {"compressed", kTexFormatDXT1, 0, 0, 1, 1, 12,
         "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"},
        {"BGRA32 is not writable by rectangle", kTexFormatBGRA32, 0, 0, 1, 1, 12,
         "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"},
        {"negative size", kTexFormatRGBA32, 0, 0, -1, 1, 12, "Width and height must be positive"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ReportCapture capture;
        EXPECT_FALSE(
            SetImagePixels(pixels.data(), 4, 4, row.format, row.x, row.y, row.w, row.h, row.arraySize, colors.data()));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.message);
    }
    // No refused call may have written part of its rectangle, so all 64 bytes are still 0.
    EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0));
    // Covers columns 1 to 3 of rows 2 and 3, using exactly 6 colours. The checks look at the first
    // red byte, the last alpha byte (offset 63) and a pixel one row before the rectangle, which
    // must stay 0.
    ASSERT_TRUE(SetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 3, 2, 6, colors.data()));
    EXPECT_EQ(pixels[(2 * 4 + 1) * 4], 255);
    EXPECT_EQ(pixels[(3 * 4 + 3) * 4 + 3], 255);
    EXPECT_EQ(pixels[(1 * 4 + 1) * 4], 0);
}

// 8x8 ETC2_RGB level whose 2x2 blocks are constant individual-mode colours
// (base n x 17 + 2) so every pixel tells its block.
std::vector<uint8_t> BlockColouredETC(int blocksX, int blocksY)
{
    // Each block takes 8 bytes. Leaving the rest 0 selects individual mode and the + 2 modifier
    // for all its pixels.
    std::vector<uint8_t> data(size_t(blocksX * blocksY) * 8, 0);
    for (int i = 0; i < blocksX * blocksY; ++i)
    {
        const uint8_t n = uint8_t(i + 1);
        // The first byte holds the 4-bit red bases of both block halves, so n goes in twice: block
        // 4 gets 0x55 and decodes to 5 x 17 + 2 = 87. n must stay below 16 to fit a nibble.
        data[size_t(i) * 8] = uint8_t(n << 4 | n);
    }
    return data;
}

TEST(ImagePixels, CompressedRectanglesDecodeWholeBlocks)
{
    // 12x12 image, 3x3 blocks. A 3x3 rectangle at (5, 6) needs the block
    // region from (4, 4), 4 wide and 8 high: blocks (1, 1) and (1, 2).
    const std::vector<uint8_t> data = BlockColouredETC(3, 3);
    DecompressedRegion region = DecompressImageRegion(data.data(), data.size(), 12, 12, kTexFormatETC2_RGB, 5, 6, 3, 3);
    ASSERT_NE(region.pixels, nullptr);
    // The origin is rounded down to a block corner, so a caller has to subtract it: pixel (5, 6)
    // is at column 1, row 2 of the region.
    EXPECT_EQ(region.originX, 4);
    EXPECT_EQ(region.originY, 4);
    EXPECT_EQ(region.rowLength, 4);
    region.Free();

    ColorRGBA32 out[9];
    ASSERT_TRUE(GetImagePixels32(data.data(), data.size(), 12, 12, kTexFormatETC2_RGB, 5, 6, 3, 3, out));
    EXPECT_EQ(out[0].r, 5 * 17 + 2);  // pixel (5, 6) lies in block 4 (column 1, row 1)
    EXPECT_EQ(out[8].r, 8 * 17 + 2);  // pixel (7, 8) lies in block 7 (column 1, row 2)

    // Column 11 of row 0 lies in block 2, so n = 3.
    const ColorRGBAf single = GetImagePixel(data.data(), data.size(), 12, 12, kTexFormatETC2_RGB, true, 11, 0);
    EXPECT_EQ(uint8_t(single.r * 255.0f + 0.5f), 3 * 17 + 2);
}

TEST(ImagePixels, PVRTCOnlyWholeAndCrunchNever)
{
    // 8x8 pixels at 4 bits each are 32 bytes, which is the level size in both formats used here.
    std::vector<uint8_t> data(32, 0);
    std::vector<ColorRGBAf> out(64);
    {
        ReportCapture capture;
        // A 4x4 part of a PVRTC image is refused although it lies inside; the same data read as a
        // whole succeeds below.
        EXPECT_FALSE(GetImagePixels(data.data(), data.size(), 8, 8, kTexFormatPVRTC_RGB4, 0, 0, 4, 4, out.data()));
        EXPECT_TRUE(capture.Contains("(such as Crunch)"));
    }
    EXPECT_TRUE(GetImagePixels(data.data(), data.size(), 8, 8, kTexFormatPVRTC_RGB4, 0, 0, 8, 8, out.data()));
    {
        // The separate scope gives a new capture, so the earlier PVRTC message cannot satisfy this
        // check.
        ReportCapture capture;
        EXPECT_FALSE(GetImagePixels(data.data(), data.size(), 8, 8, kTexFormatDXT1, 0, 0, 8, 8, out.data()));
        EXPECT_TRUE(capture.Contains("(such as Crunch)"));
        // GetImagePixel has no failure result; a pixel that cannot be decoded comes back as opaque
        // white.
        const ColorRGBAf white = GetImagePixel(data.data(), data.size(), 8, 8, kTexFormatDXT1, true, 0, 0);
        EXPECT_EQ(white, ColorRGBAf(1, 1, 1, 1));
    }
}
}  // namespace image_pixels_tests
