/*
 * Checks pixel conversion, scaling and clearing by putting known bytes into small images, running
 * one operation and comparing the result with values worked out by hand. Single-pixel conversions
 * go through ConvertPixel, while the scaling, overlap and clearing tests fill their own images.
 * Packed 16-bit pixels are listed as bytes with the low byte first, so the expected tables assume
 * a little-endian machine. Where an operation should be refused, a ReportCapture is opened
 * beforehand and its messages are read afterwards. The last tests look below the blits, at the
 * layout records and at the row converter with its scratch row. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Image/ImageBlitter.h"

namespace image_blitter_tests
{
// One pixel of `from` (given as bytes) converted to `to`.
std::vector<uint8_t> ConvertPixel(int32_t from, const std::vector<uint8_t>& bytes, int32_t to)
{
    // Both images are 1x1, so the copy covers exactly one pixel and no scaling or row order comes
    // into play.
    Image src(1, 1, from), dst(1, 1, to);
    // The length comes from the caller's bytes, so they must not exceed one pixel of the source
    // format.
    std::memcpy(src.GetImageData(), bytes.data(), bytes.size());
    // The 0xCC fill makes a destination byte that the blit fails to write show up as a mismatch,
    // instead of passing on whatever the memory held.
    std::memset(dst.GetImageData(), 0xCC, size_t(GetBytesFromTextureFormat(to)));
    dst.BlitImage(src, ImageBlitMode::Copy);
    return std::vector<uint8_t>(dst.GetImageData(), dst.GetImageData() + GetBytesFromTextureFormat(to));
}

// Gives the floats' in-memory bytes in the machine's own order, so that float pixels fit the same
// byte tables as integer ones and are compared bit for bit, without a tolerance.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(ImageBlitter, IntegerConversions)
{
    struct Row
    {
        const char* name;
        int32_t from;
        std::vector<uint8_t> in;
        int32_t to;
        std::vector<uint8_t> out;
    };
    // The packed words are easiest to check by hand. RGBA32 200, 100, 50 becomes 200 >> 3 = 25,
    // 100 >> 2 = 25 and 50 >> 3 = 6 in 565. The ARGB4444 word 0xF818 has red 8, green 1 and blue
    // 8; widening repeats the top bits, so red is 8 << 1 | 8 >> 3 = 17 and green is 1 << 2 | 1 >>
    // 2 = 4. Floats are clamped to 0..1 and rounded: 0.25 * 255 = 63.75 gives 64. Channels the
    // source lacks become 1 when it is a float format.
    const Row rows[] = {
        {"565 red to RGB24", kTexFormatRGB565, {0x00, 0xF8}, kTexFormatRGB24, {255, 0, 0}},
        {"RGBA32 to 565 keeps top bits",
         kTexFormatRGBA32,
         {200, 100, 50, 25},
         kTexFormatRGB565,
         {uint8_t((25 << 11 | 25 << 5 | 6) & 0xFF), uint8_t((25 << 11 | 25 << 5 | 6) >> 8)}},
        {"565 widens by bit repetition",
         kTexFormatRGB565,
         {0x41, 0x08},
         kTexFormatRGBA32,
         {8, 8, 8, 255}},  // r = 1, g = 2, b = 1
        {"4444 to 565",
         kTexFormatARGB4444,
         {0x18, 0xF8},
         kTexFormatRGB565,
         {uint8_t((17 << 11 | 4 << 5 | 17) & 0xFF), uint8_t((17 << 11 | 4 << 5 | 17) >> 8)}},
        {"565 to 4444 keeps top 4 bits and fills alpha",
         kTexFormatRGB565,
         {0xFF, 0xFF},
         kTexFormatARGB4444,
         {0xFF, 0xFF}},
        {"Alpha8 to ARGB32 is black with alpha", kTexFormatAlpha8, {77}, kTexFormatARGB32, {77, 0, 0, 0}},
        {"ARGB32 to Alpha8 keeps alpha", kTexFormatARGB32, {77, 1, 2, 3}, kTexFormatAlpha8, {77}},
        {"RGB24 to BGRA32 gets full alpha", kTexFormatRGB24, {1, 2, 3}, kTexFormatBGRA32, {3, 2, 1, 255}},
        {"BGRA32 to ABGR32", kTexFormatBGRA32, {3, 2, 1, 4}, kTexFormatABGR32, {4, 3, 2, 1}},
        {"RGBA4444 to RGBA32 repeats nibbles",
         kTexFormatRGBA4444,
         {0x3A, 0x12},
         kTexFormatRGBA32,
         {0x11, 0x22, 0x33, 0xAA}},
        {"BGR24 to RGB24", kTexFormatBGR24, {1, 2, 3}, kTexFormatRGB24, {3, 2, 1}},
        {"RFloat 0.5 to RGBAFloat fills 1", kTexFormatRFloat, FloatBytes({0.5f}), kTexFormatRGBAFloat,
         FloatBytes({0.5f, 1, 1, 1})},
        {"RFloat 0.5 to ARGB32", kTexFormatRFloat, FloatBytes({0.5f}), kTexFormatARGB32, {255, 128, 255, 255}},
        {"RGBAFloat clamps to bytes",
         kTexFormatRGBAFloat,
         FloatBytes({-1.0f, 2.0f, 0.25f, 1.0f}),
         kTexFormatRGB24,
         {0, 255, 64}},
        {"RGB24 to ARGBFloat keeps alpha first",
         kTexFormatRGB24,
         {255, 0, 51},
         kTexFormatARGBFloat,
         FloatBytes({1.0f, 1.0f, 0.0f, 51 * 0.003921569f})},
        {"RGHalf to RGBAHalf fills half 1.0",
         kTexFormatRGHalf,
         {0x00, 0x38, 0x00, 0xBC},
         kTexFormatRGBAHalf,
         {0x00, 0x38, 0x00, 0xBC, 0x00, 0x3C, 0x00, 0x3C}},
    };
    // SCOPED_TRACE adds the row's name to a failure, since the compared byte vectors alone do not
    // tell which conversion went wrong.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ConvertPixel(row.from, row.in, row.to), row.out);
    }
}

TEST(ImageBlitter, EveryIntegerPairRoundTripsThroughARGB32Exactly)
{
    // A full-range ARGB32 value survives ARGB32 -> X -> ARGB32 as X's top
    // bits repeated, the same whether X is reached directly or in two steps.
    const int32_t formats[] = {kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGB24,  kTexFormatARGB4444,
                               kTexFormatARGB32, kTexFormatBGR24,  kTexFormatABGR32, kTexFormatRGBA4444,
                               kTexFormatBGRA32, kTexFormatRGBA32};
    // Runs all 100 ordered pairs, those with a equal to b included. Example with a = RGB565 and b
    // = ARGB4444: red 0x5A is stored as 11, whose top four bits are 5; through ARGB32 the 11
    // widens back to 0x5A, and 0x5A >> 4 is 5 again.
    for (int32_t a : formats)
        for (int32_t b : formats)
        {
            const std::vector<uint8_t> argb = {0xC3, 0x5A, 0xA5, 0x3C};
            // The value is first reduced to what format a can hold, so the two routes below start
            // from the same pixel and may differ only by how they convert it.
            const std::vector<uint8_t> inA = ConvertPixel(kTexFormatARGB32, argb, a);
            const std::vector<uint8_t> direct = ConvertPixel(a, inA, b);
            const std::vector<uint8_t> twoStep =
                ConvertPixel(kTexFormatARGB32, ConvertPixel(a, inA, kTexFormatARGB32), b);
            EXPECT_EQ(direct, twoStep) << GetTextureFormatString(a) << " -> " << GetTextureFormatString(b);
        }
}

TEST(ImageBlitter, CopyConvertsTheBottomLeftOverlap)
{
    // The destination is smaller in both directions, 4 of 10 columns and 6 of 10 rows, so the copy
    // has to clip to the overlap rather than scale.
    Image src(10, 10, kTexFormatRGB24), dst(4, 6, kTexFormatRGBA32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            // Each source pixel stores its own x and y, so a copy taken from another corner or
            // with a wrong row step shows the wrong coordinates in the destination.
            uint8_t* p = src.GetRowPtr(y) + x * 3;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 9;
        }
    dst.BlitImage(src, ImageBlitMode::Copy);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = dst.GetRowPtr(y) + x * 4;
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], 9);
            EXPECT_EQ(p[3], 255);
        }
}

TEST(ImageBlitter, ScalingSamplesWhereTheFixedPointRulesSay)
{
    // Bilinear 8 -> 4 averages 2x2 blocks (samples at 0.5, 2.5, ...).
    Image big(8, 8, kTexFormatRGBA32), small(4, 4, kTexFormatRGBA32);
    // The largest value is (7 + 7) * 10 + 3 = 143, so nothing wraps in a byte. Adding c gives each
    // channel its own offset, which averaging must preserve.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c)
                big.GetRowPtr(y)[x * 4 + c] = uint8_t((x + y) * 10 + c);
    small.BlitImage(big, ImageBlitMode::BilinearScale);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Average of (2x + 2y), (2x+1 + 2y), (2x + 2y+1), (2x+1 + 2y+1), times 10.
            const int expected = ((2 * x + 2 * y) * 4 + 4) * 10 / 4;
            // For x = 1, y = 0 the block holds 20, 30, 30 and 40, whose average is exactly 30.
            // Each block averages to a whole number, so the check does not depend on how the
            // blitter rounds.
            EXPECT_EQ(small.GetRowPtr(y)[x * 4], expected) << x << "," << y;
            EXPECT_EQ(small.GetRowPtr(y)[x * 4 + 3], expected + 3) << x << "," << y;
        }

    // Enlarging 2x1 to 5x1: x step 0x4000, samples at 0, 0.25, 0.5, 0.75, 1.
    Image two(2, 1, kTexFormatAlpha8), five(5, 1, kTexFormatAlpha8);
    // The step is 0x4000 in 16.16 fixed point, a quarter of a pixel. The last sample lands exactly
    // on pixel 1 and has to give the full 200, without reading past the end of the row.
    two.GetImageData()[0] = 0;
    two.GetImageData()[1] = 200;
    five.BlitImage(two, ImageBlitMode::BilinearScale);
    const uint8_t grown[5] = {0, 50, 100, 150, 200};
    EXPECT_EQ(std::memcmp(five.GetImageData(), grown, 5), 0);

    // Point 4 -> 2 takes pixels 1 and 3.
    Image four(4, 1, kTexFormatAlpha8), half(2, 1, kTexFormatAlpha8);
    // With a step of 2 each output pixel covers two source pixels, and the point sampler takes the
    // second of each pair.
    const uint8_t row[4] = {10, 20, 30, 40};
    std::memcpy(four.GetImageData(), row, 4);
    half.BlitImage(four, ImageBlitMode::PointScale);
    EXPECT_EQ(half.GetImageData()[0], 20);
    EXPECT_EQ(half.GetImageData()[1], 40);
}

TEST(ImageBlitter, ScalingBetweenFormatsConvertsThroughTheWorkingFormat)
{
    // RGB565 2x2 into RGB24 1x1 bilinear: working format RGB24, so the 565
    // rows are widened first and then averaged in 8 bits.
    Image src(2, 2, kTexFormatRGB565), dst(1, 1, kTexFormatRGB24);
    // Red and black lie on opposite diagonals, so both rows average to the same value. Copying all
    // 8 bytes at once relies on the 4-byte rows lying back to back.
    const uint16_t words[4] = {0xF800, 0x0000, 0x0000, 0xF800};
    std::memcpy(src.GetImageData(), words, 8);
    dst.BlitImage(src, ImageBlitMode::BilinearScale);
    // The exact value shows the order of the steps: averaging 31 and 0 in 5 bits first would give
    // 15, which widens to 123 and not 127.
    EXPECT_EQ(dst.GetImageData()[0], 127);  // (255 + 0) / 2 then (127 + 127) / 2
    EXPECT_EQ(dst.GetImageData()[1], 0);

    // 565 bilinear within its own format uses 5-bit weights.
    Image a(2, 1, kTexFormatRGB565), b(3, 1, kTexFormatRGB565);
    // Only blue is set, 0 on the left and its maximum 31 on the right, so the middle word read
    // below is the interpolated blue itself.
    const uint16_t ends[2] = {0x0000, 0x001F};
    std::memcpy(a.GetImageData(), ends, 4);
    b.BlitImage(a, ImageBlitMode::BilinearScale);
    uint16_t middle;
    // Byte offset 2 is the second of the three 2-byte pixels, which samples halfway between the
    // ends with weight 16 out of 32.
    std::memcpy(&middle, b.GetImageData() + 2, 2);
    EXPECT_EQ(middle, 15);  // (31 * 16) >> 5
}

TEST(ImageBlitter, FloatScaling)
{
    Image src(2, 1, kTexFormatRGBAHalf), same(3, 1, kTexFormatRGBAHalf), other(1, 1, kTexFormatRGBAFloat);
    // As half floats, 0x3C00 is 1.0 and 0x4000 is 2.0, so the two pixels are (0, 0, 0, 1) and (2,
    // 2, 2, 1).
    const uint16_t halves[8] = {0x0000, 0x0000, 0x0000, 0x3C00, 0x4000, 0x4000, 0x4000, 0x3C00};
    std::memcpy(src.GetImageData(), halves, 16);
    same.BlitImage(src, ImageBlitMode::BilinearScale);
    uint16_t mid;
    // RGBAHalf takes 8 bytes per pixel, so offset 8 is the red channel of the middle pixel.
    std::memcpy(&mid, same.GetImageData() + 8, 2);
    EXPECT_EQ(mid, 0x3C00);  // halfway between 0 and 2

    // Opened after the blit that succeeds, so the first report read below belongs to the refused
    // one.
    ReportCapture capture;
    // The destination is compared with its own earlier contents, so the test needs no assumption
    // about what a new image holds.
    const std::vector<uint8_t> before(other.GetImageData(), other.GetImageData() + 16);
    other.BlitImage(src, ImageBlitMode::BilinearScale);
    EXPECT_TRUE(capture.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_EQ(std::vector<uint8_t>(other.GetImageData(), other.GetImageData() + 16), before);

    // Integer source into a larger float image: converted, then scaled.
    Image bytes(2, 1, kTexFormatAlpha8), floats(3, 1, kTexFormatRFloat);
    // The two alpha values differ, so if alpha leaked into the red channel, f[2] would come out as
    // 1 instead of 0.
    bytes.GetImageData()[0] = 0;
    bytes.GetImageData()[1] = 255;
    floats.BlitImage(bytes, ImageBlitMode::BilinearScale);
    float f[3];
    std::memcpy(f, floats.GetImageData(), 12);
    EXPECT_FLOAT_EQ(f[0], 0.0f);  // Alpha8 has no red: via ARGB32 red 0
    EXPECT_FLOAT_EQ(f[2], 0.0f);
}

TEST(ImageBlitter, ClearUsesChannelMasks)
{
    struct Row
    {
        const char* name;
        int32_t format;
        ColorRGBA32 color;
        uint32_t mask;
        std::vector<uint8_t> before, after;
    };
    // Mask bit 1 selects the colour channels and bit 2 the alpha, so 3 writes both. In the
    // ARGB4444 row each channel keeps its top four bits: alpha F, red F, green 8 and blue 1 make
    // the word 0xFF81, stored as 0x81, 0xFF.
    const Row rows[] = {
        {"565 white", kTexFormatRGB565, ColorRGBA32(255, 255, 255, 0), 3, {0, 0}, {0xFF, 0xFF}},
        {"565 alpha only changes nothing",
         kTexFormatRGB565,
         ColorRGBA32(255, 255, 255, 0),
         2,
         {0x12, 0x34},
         {0x12, 0x34}},
        {"RGBA32 colour only", kTexFormatRGBA32, ColorRGBA32(1, 2, 3, 4), 1, {9, 9, 9, 9}, {1, 2, 3, 9}},
        {"ARGB4444 keeps top bits", kTexFormatARGB4444, ColorRGBA32(0xF0, 0x80, 0x10, 0xFF), 3, {0, 0}, {0x81, 0xFF}},
        {"RGB24", kTexFormatRGB24, ColorRGBA32(7, 8, 9, 0), 3, {0, 0, 0}, {7, 8, 9}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Image image(1, 1, row.format);
        // The pixel gets known contents first, because a masked clear has to keep the channels it
        // does not select: colour only on {9, 9, 9, 9} must leave the last 9 alone.
        std::memcpy(image.GetImageData(), row.before.data(), row.before.size());
        image.ClearImage(row.color, row.mask);
        EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + row.after.size()), row.after);
    }

    ReportCapture capture;
    Image floats(1, 1, kTexFormatRGBAFloat);
    // A float image is refused with exactly one error report, whatever colour is passed.
    floats.ClearImage(ColorRGBA32(1, 1, 1, 1));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Clearing float images not supported in player");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
}

TEST(ImageBlitter, FormatsOutsideTheFamiliesAreRefusedWithoutTouchingMemory)
{
    ReportCapture capture;
    Image r8(2, 2, kTexFormatR8), rgba(2, 2, kTexFormatRGBA32);
    // A known fill in the destination lets the refused blit be told apart from one that wrote
    // something.
    std::memset(rgba.GetImageData(), 0x5A, 16);
    std::memset(r8.GetImageData(), 7, 4);
    rgba.BlitImage(r8, ImageBlitMode::Copy);
    EXPECT_EQ(rgba.GetImageData()[0], 0x5A);
    EXPECT_TRUE(capture.Contains("Image blit from R8 to RGBA32 is not supported"));

    // A same-format copy of such a format is a byte copy.
    Image r8b(2, 2, kTexFormatR8);
    r8b.BlitImage(r8, ImageBlitMode::Copy);
    EXPECT_EQ(r8b.GetImageData()[3], 7);
}

TEST(ImageBlitter, LayoutRecords)
{
    const PixelFormatDesc& rgb565 = GetPixelFormatDesc(kTexFormatRGB565);
    EXPECT_EQ(rgb565.red.mask, 0xF800u);
    EXPECT_EQ(rgb565.green.mask, 0x07E0u);
    EXPECT_EQ(rgb565.alpha.bits, 0u);
    const PixelFormatDesc& argbFloat = GetPixelFormatDesc(kTexFormatARGBFloat);
    EXPECT_TRUE(argbFloat.isFloat);
    EXPECT_EQ(argbFloat.alpha.shift, 0u);
    // In a float record the shift is the component's index and the mask is one bit at that index.
    // Blue is component 3 of ARGBFloat, which gives 1 << 3 = 8.
    EXPECT_EQ(argbFloat.blue.mask, 8u);
    // Formats without a record get RGBA32's.
    EXPECT_EQ(GetPixelFormatDesc(kTexFormatYUY2).red.shift, GetPixelFormatDesc(kTexFormatRGBA32).red.shift);
    // The bytes lie in the order A, B, G, R, so red is the highest byte of the little-endian word.
    EXPECT_EQ(GetPixelFormatDesc(kTexFormatABGR32).red.shift, 24u);
}

// The twenty layout records, as packed bits:shift or float and half component
// indices; every other code reads as RGBA32's record.
TEST(ImageBlitter, TheLayoutTableHoldsTwentyRecords)
{
    enum Kind
    {
        kPacked,
        kHalf,
        kFloat
    };
    struct Channel
    {
        int bits;   // packed: bits; float and half: 1 when present
        int shift;  // packed: shift; float and half: component index
    };
    struct Row
    {
        int32_t format;
        Kind kind;
        int32_t bytes;
        Channel alpha, red, green, blue;
    };
    const Channel no{0, 0};
    // The rows use the numeric format codes instead of the kTexFormat constants, so renumbering a
    // format breaks this test.
    const Row rows[] = {
        {1, kPacked, 1, {8, 0}, no, no, no},
        {2, kPacked, 2, {4, 12}, {4, 8}, {4, 4}, {4, 0}},
        {3, kPacked, 3, no, {8, 0}, {8, 8}, {8, 16}},
        {4, kPacked, 4, {8, 24}, {8, 0}, {8, 8}, {8, 16}},
        {5, kPacked, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24}},
        {7, kPacked, 2, no, {5, 11}, {6, 5}, {5, 0}},
        {8, kPacked, 3, no, {8, 16}, {8, 8}, {8, 0}},
        {13, kPacked, 2, {4, 0}, {4, 12}, {4, 8}, {4, 4}},
        {14, kPacked, 4, {8, 24}, {8, 16}, {8, 8}, {8, 0}},
        {62, kPacked, 2, no, {8, 8}, {8, 0}, no},
        {63, kPacked, 1, no, {8, 0}, no, no},
        {1000, kPacked, 4, {8, 0}, {8, 24}, {8, 16}, {8, 8}},
        {15, kHalf, 2, no, {1, 0}, no, no},
        {16, kHalf, 4, no, {1, 0}, {1, 1}, no},
        {17, kHalf, 8, {1, 3}, {1, 0}, {1, 1}, {1, 2}},
        {18, kFloat, 4, no, {1, 0}, no, no},
        {19, kFloat, 8, no, {1, 0}, {1, 1}, no},
        {23, kFloat, 12, no, {1, 0}, {1, 1}, {1, 2}},
        {20, kFloat, 16, {1, 3}, {1, 0}, {1, 1}, {1, 2}},
        {6, kFloat, 16, {1, 0}, {1, 1}, {1, 2}, {1, 3}},
    };
    auto expect = [](const PixelFormatChannel& actual, const Channel& expected, Kind kind, int32_t format,
                     const char* name) {
        // Rebuilds the mask from bits and shift, so the table need not list it. Packed {6, 5}
        // gives 63 << 5 = 0x07E0, float {1, 3} gives 1 << 3 = 8, and an absent channel has mask 0.
        const uint32_t mask = expected.bits == 0 ? 0u
                              : kind == kPacked  ? ((1u << expected.bits) - 1u) << expected.shift
                                                 : 1u << expected.shift;
        EXPECT_EQ(actual.bits, uint32_t(expected.bits)) << format << " " << name;
        EXPECT_EQ(actual.shift, uint32_t(expected.shift)) << format << " " << name;
        EXPECT_EQ(actual.mask, mask) << format << " " << name;
    };
    for (const Row& row : rows)
    {
        const PixelFormatDesc& desc = GetPixelFormatDesc(row.format);
        // Exactly one of the three kind flags must be set for each record.
        EXPECT_EQ(bool(desc.isInteger), row.kind == kPacked) << row.format;
        EXPECT_EQ(bool(desc.isHalf), row.kind == kHalf) << row.format;
        EXPECT_EQ(bool(desc.isFloat), row.kind == kFloat) << row.format;
        EXPECT_EQ(desc.bytesPerPixel, row.bytes) << row.format;
        expect(desc.alpha, row.alpha, row.kind, row.format, "alpha");
        expect(desc.red, row.red, row.kind, row.format, "red");
        expect(desc.green, row.green, row.kind, row.format, "green");
        expect(desc.blue, row.blue, row.kind, row.format, "blue");
    }
    const PixelFormatDesc& rgba32 = GetPixelFormatDesc(kTexFormatRGBA32);
    // 0, 9, 21, 64, 999 and 1001 are direct neighbours of listed codes, so a lookup that is off by
    // one would show here; -1 covers a negative code.
    for (int32_t unlisted : {0, 9, 10, 21, 64, 999, 1001, -1})
    {
        const PixelFormatDesc& desc = GetPixelFormatDesc(unlisted);
        // Comparing the raw bytes covers the whole record, including members this test never
        // names.
        EXPECT_EQ(std::memcmp(&desc, &rgba32, sizeof(desc)), 0) << unlisted;
    }
}

TEST(ImageBlitter, TheTwoStepConverterKeepsOneScratchRow)
{
    PixelRowConverter direct = MakePixelRowConverter(kTexFormatRGB24, kTexFormatRGBA32);
    ASSERT_TRUE(direct.IsValid());
    EXPECT_FALSE(direct.IsTwoStep());
    const uint8_t rgb[3] = {1, 2, 3};
    uint8_t rgba[4] = {};
    direct.Convert(rgba, rgb, 1);
    EXPECT_EQ(direct.GetScratch(), nullptr);  // a one-step converter never makes one
    // A pair without a conversion yields a converter that reports itself invalid, so callers have
    // to ask IsValid before converting.
    EXPECT_FALSE(MakePixelRowConverter(kTexFormatDXT1, kTexFormatRGBA32).IsValid());

    // Floats to RGB565 run through an ARGB32 row.
    PixelRowConverter converter = MakePixelRowConverter(kTexFormatRGBAFloat, kTexFormatRGB565);
    ASSERT_TRUE(converter.IsTwoStep());
    EXPECT_EQ(converter.GetScratch(), nullptr);
    EXPECT_EQ(converter.GetCapacity(), 0u);
    // Capacity is counted in pixels. Eight ARGB32 pixels take 32 bytes, and one zeroed pixel
    // follows them, which is read at offset 32 below.
    converter.EnsureScratch(8);
    ASSERT_NE(converter.GetScratch(), nullptr);
    EXPECT_EQ(converter.GetCapacity(), 8u);
    const uint8_t* scratch = converter.GetScratch();
    EXPECT_EQ(std::vector<uint8_t>(scratch + 32, scratch + 36), std::vector<uint8_t>(4, 0));  // the guard pixel
    converter.EnsureScratch(8);
    // A smaller or equal request must keep the buffer, so the pointer and the capacity stay as
    // they were.
    converter.EnsureScratch(3);
    EXPECT_EQ(converter.GetScratch(), scratch);
    EXPECT_EQ(converter.GetCapacity(), 8u);
    converter.EnsureScratch(9);
    EXPECT_EQ(converter.GetCapacity(), 9u);
    // The scratch pointer is fetched again here because growing may have moved the buffer, leaving
    // the earlier pointer stale.
    EXPECT_EQ(std::vector<uint8_t>(converter.GetScratch() + 36, converter.GetScratch() + 40),
              std::vector<uint8_t>(4, 0));

    // Three RGBA pixels: red, blue, and green with alpha 0.5. RGB565 has no alpha, so the half
    // alpha must not affect the green.
    const std::vector<uint8_t> floats = FloatBytes({1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0.5f});
    uint16_t out[3] = {};
    converter.Convert(reinterpret_cast<uint8_t*>(out), floats.data(), 3);
    EXPECT_EQ(out[0], 0xF800);
    EXPECT_EQ(out[1], 0x001F);
    EXPECT_EQ(out[2], 0x07E0);
    EXPECT_EQ(converter.GetCapacity(), 9u);  // the longest row so far
}
}  // namespace image_blitter_tests
