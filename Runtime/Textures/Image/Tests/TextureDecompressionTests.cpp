/*
 * Checks the software texture decoders against blocks assembled by hand, so that expected pixels
 * follow from the bits of each block. The first tests call the single-block decoders, which fill a
 * 4x4 RGBA buffer read through PixelAt. Later tests pass whole levels to
 * DecompressNativeTextureFormat and look at cropping, short data and refused input. Output buffers
 * are filled with a marker byte where a test must show that a region is left alone. One gradient
 * is compressed with astcenc first and compared within a tolerance. The last test fixes the
 * console line printed for a format family.
 */
#include <gtest/gtest.h>

#include <astcenc.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace texture_decompression_tests
{
using Block8 = std::array<uint8_t, 8>;
using Pixels = std::array<uint8_t, 64>;

// Block decoders write pixels row by row, four bytes per pixel, although the block stores its
// indices column by column. Pixel (1, 3) therefore starts at byte (3 * 4 + 1) * 4 = 52.
std::array<uint8_t, 4> PixelAt(const Pixels& pixels, int x, int y)
{
    const uint8_t* p = pixels.data() + (y * 4 + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Puts bits 56-63 of v in byte 0, the order in which the decoders load a block. A test can then
// build fields with the same bit numbers the decoder uses: uint64_t(200) << 56 gives a first byte
// of 200.
Block8 BigEndian(uint64_t v)
{
    Block8 b;
    for (int i = 0; i < 8; ++i)
        b[size_t(i)] = uint8_t(v >> (56 - 8 * i));
    return b;
}

struct PixelCheck
{
    int x, y;
    std::array<uint8_t, 4> rgba;
};

// Each row: a hand-assembled block of one mode and pixels it must give.
TEST(TextureDecompression, ETC2ColorBlockModes)
{
    struct Row
    {
        const char* name;
        Block8 block;
        std::vector<PixelCheck> checks;
    };
    // In the individual row, byte 0x81 splits into nibbles 8 and 1, so the bases are 136 and 17.
    // Byte 0x1C selects tables 0 and 7, and index 0 adds the small modifier: 136 + 2 = 138 and 17
    // + 47 = 64. In the differential row, red 0x81 is 16 with delta +1, blue 0xFF is 31 with delta
    // -1, and table 1 applies to both halves. Pixel (0, 0) has index 3, so red is 132 - 17 = 115,
    // while pixel (0, 3) lies in the lower half and gets 140 + 5 = 145.
    const Row rows[] = {
        {"individual: bases 8 and 1 (x17), tables 0 and 7, side by side",
         {0x81, 0x81, 0x81, 0x1C, 0, 0, 0, 0},
         {{0, 0, {138, 138, 138, 255}},
          {1, 3, {138, 138, 138, 255}},
          {2, 0, {64, 64, 64, 255}},
          {3, 3, {64, 64, 64, 255}}}},
        {"differential, flipped, indices 3, 1 and 0",
         {0x81, 0x00, 0xFF, 0x27, 0x00, 0x01, 0x00, 0x11},
         {{0, 0, {115, 0, 238, 255}}, {1, 0, {149, 17, 255, 255}}, {0, 3, {145, 5, 252, 255}}}},
        {"T mode: paint colours c1, c2 + 11, c2, c2 - 11",
         {0x04, 0xF0, 0x88, 0x86, 0x04, 0x20, 0x04, 0x01},
         {{0, 0, {147, 147, 147, 255}},
          {1, 1, {136, 136, 136, 255}},
          {2, 2, {125, 125, 125, 255}},
          {3, 0, {0, 255, 0, 255}}}},
        {"H mode: distance 16, c1 >= c2 sets the low distance bit",
         {0x44, 0x04, 0x00, 0x7B, 0x80, 0x00, 0x80, 0x00},
         {{0, 0, {152, 152, 16, 255}}, {3, 3, {0, 0, 239, 255}}}},
        {"planar: red grows along x, blue along y",
         {0x00, 0x00, 0x04, 0x7F, 0x00, 0x00, 0x00, 0x3F},
         {{0, 0, {0, 0, 0, 255}},
          {1, 0, {64, 0, 0, 255}},
          {3, 0, {191, 0, 0, 255}},
          {0, 2, {0, 0, 128, 255}},
          {3, 3, {191, 0, 191, 255}}}},
    };
    // The last three rows reach their modes through a channel sum outside 0-31. In each case a
    // base plus delta of 0 - 4 overflows: red for T, green for H, blue for planar. In the planar
    // row the red of the horizontal colour is 63, widened to 255, so x = 1 gives (255 + 2) >> 2 =
    // 64 and x = 3 gives (765 + 2) >> 2 = 191.
    for (const Row& row : rows)
    {
        // Adds the row name to a failure message, since the checks below report just a coordinate.
        SCOPED_TRACE(row.name);
        Pixels pixels{};
        DecodeETC2ColorBlock(row.block.data(), pixels.data());
        for (const PixelCheck& check : row.checks)
            EXPECT_EQ(PixelAt(pixels, check.x, check.y), check.rgba) << check.x << "," << check.y;
    }
}

// The differential bit (bit 33, value 2 in byte 3) acts as the opaque flag here. The blocks below
// differ in that bit, 0x24 against 0x26, to show its effect on index 0.
TEST(TextureDecompression, ETC2PunchThrough)
{
    Pixels pixels{};
    // Opaque flag clear, every index 2: all transparent black.
    DecodeETC2PunchThroughBlock(Block8{0, 0, 0, 0, 0xFF, 0xFF, 0, 0}.data(), pixels.data());
    // All 16 pixels are checked because the high index bits are all set and the low ones all
    // clear, giving index 2 everywhere. Colour must be zero too, not just alpha.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PixelAt(pixels, i % 4, i / 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // Opaque flag clear, index 0: the small modifier is 0, the base colour stays.
    // Base (16, 16, 16) -> 132; table 1.
    DecodeETC2PunchThroughBlock(Block8{0x80, 0x80, 0x80, 0x24, 0, 0, 0, 0}.data(), pixels.data());
    // Pixel (0, 0) has index 0, the small positive modifier, which would be 5 for table 1.
    EXPECT_EQ(PixelAt(pixels, 0, 0), (std::array<uint8_t, 4>{132, 132, 132, 255}));
    // The same block opaque adds the small modifier 5.
    DecodeETC2PunchThroughBlock(Block8{0x80, 0x80, 0x80, 0x26, 0, 0, 0, 0}.data(), pixels.data());
    EXPECT_EQ(PixelAt(pixels, 0, 0), (std::array<uint8_t, 4>{137, 137, 137, 255}));
}

TEST(TextureDecompression, EACAlpha)
{
    // Base 100 goes in bits 56-63, multiplier 2 in bits 52-55 and modifier table 0 in bits 48-51.
    // The low 48 bits are left for sixteen 3-bit indices.
    uint64_t value = uint64_t(100) << 56 | uint64_t(2) << 52 | uint64_t(0) << 48;
    for (int i = 0; i < 16; ++i)
    {
        // Table 0 holds 14 at index 7, -15 at index 3 and 2 at index 4, so the first two pixels
        // take the extremes and the rest a small step.
        const uint64_t index = i == 0 ? 7 : (i == 1 ? 3 : 4);
        // The first index sits in the highest three bits (45-47) and the last, i = 15, in bits
        // 0-2.
        value |= index << (45 - 3 * i);
    }
    Pixels pixels{};
    // The buffer starts zeroed, so a colour byte that is still 0 afterwards shows that the alpha
    // decoder wrote nothing there.
    DecodeEACAlphaBlock(BigEndian(value).data(), pixels.data());
    EXPECT_EQ(pixels[3], 128);                 // pixel (0, 0): 100 + 14 x 2
    EXPECT_EQ(PixelAt(pixels, 0, 1)[3], 70);   // pixel i = 1 is (0, 1): 100 - 15 x 2
    EXPECT_EQ(PixelAt(pixels, 1, 0)[3], 104);  // 100 + 2 x 2
    EXPECT_EQ(pixels[0], 0);                   // colour bytes untouched

    // Multiplier 0 gives the base codeword everywhere; clamping at 255.
    DecodeEACAlphaBlock(BigEndian(uint64_t(250) << 56 | uint64_t(0xFFFFFFFFFFFF)).data(), pixels.data());
    // The low 48 bits are all ones, so each pixel has index 7; with multiplier 0 its modifier 14
    // adds nothing to 250.
    EXPECT_EQ(PixelAt(pixels, 3, 3)[3], 250);
    DecodeEACAlphaBlock(BigEndian(uint64_t(250) << 56 | uint64_t(15) << 52 | uint64_t(0xFFFFFFFFFFFF)).data(),
                        pixels.data());
    // With multiplier 15 the same index gives 250 + 14 * 15 = 460, which must stop at 255 instead
    // of wrapping to a byte.
    EXPECT_EQ(PixelAt(pixels, 3, 3)[3], 255);
}

TEST(TextureDecompression, FormatsWithoutDecoderWriteNothing)
{
    const uint8_t data[64] = {};
    // These are compressed formats that HasSoftwareDecoder refuses. The call has to return false
    // before it touches the output.
    for (int32_t format : {kTexFormatDXT5, kTexFormatATC_RGB4, kTexFormatEAC_R, kTexFormatEAC_RG_SIGNED, kTexFormatBC6H,
                           kTexFormatCrunchedA})
    {
        // A marker value other than 0 or 255 makes stray writes of black, white or cleared pixels
        // visible.
        std::vector<uint8_t> out(64, 0x77);
        EXPECT_FALSE(
            DecompressNativeTextureFormat(format, kTexFormatRGBA32, 4, 4, data, sizeof(data), 4, 4, out.data()))
            << GetTextureFormatString(format);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0x77));
    }
}

TEST(TextureDecompression, PartialETCLevelsWriteOnlyTheirPixelsAndReadOnlyTheirBytes)
{
    // 6x6 ETC2_RGB: 2x2 blocks, but the stored level holds 18 bytes. Blocks 0
    // and 1 are whole; block 2 has 2 bytes and block 3 none: both read as
    // zero-padded blocks, never past the data.
    std::vector<uint8_t> data = {0x81, 0x81, 0x81, 0x1C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0, 0x11, 0x11};
    // Guards the premise of the test: the level takes 6 * 6 / 2 = 18 bytes, fewer than the 32 that
    // four whole blocks would need.
    ASSERT_EQ(data.size(), CalculateImageSize(6, 6, kTexFormatETC2_RGB));
    const int32_t outW = 6, outH = 6;
    // The 16 extra marker bytes sit directly behind the last output row, where a decoder that
    // writes whole 4x4 blocks would spill.
    std::vector<uint8_t> out(size_t(outW * outH * 4) + 16, 0x77);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, kTexFormatRGBA32, 6, 6, data.data(), data.size(),
                                              outW, outH, out.data()));
    // Returns the red byte of a pixel, which is enough to tell the four blocks apart.
    auto at = [&](int x, int y) { return out[size_t((y * outW + x) * 4)]; };
    EXPECT_EQ(at(0, 0), 138);
    EXPECT_EQ(at(5, 0), 255);     // block 1: bases 15 x 17 + 2, clamped
    // Pixel (0, 5) is row 1 of block 2. Its red byte 0x11 gives base 1, widened to 17, and the
    // zero padding selects table 0 with index 0, which adds 2.
    EXPECT_EQ(at(0, 5), 17 + 2);  // block 2: bases 1 and 1 from the two bytes present
    EXPECT_EQ(at(5, 5), 2);       // block 3: all zero, +2
    // Nothing beyond the 6x6 output is written.
    for (size_t i = size_t(outW * outH * 4); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0x77);
}

// A 16-byte block has its alpha half first and its colour half second. The 2x2 level also shows
// that a 4x4 block is cropped to the level's size.
TEST(TextureDecompression, ETC2RGBA8CombinesColourAndAlpha)
{
    std::vector<uint8_t> data(16);
    // Multiplier and indices are zero, so alpha is the base value 200 for the whole block.
    const Block8 alpha = BigEndian(uint64_t(200) << 56);
    std::memcpy(data.data(), alpha.data(), 8);
    const uint8_t color[8] = {0x81, 0x81, 0x81, 0x1C, 0, 0, 0, 0};
    std::memcpy(data.data() + 8, color, 8);
    std::vector<uint8_t> out(2 * 2 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 2, 2, data.data(), data.size(), 2,
                                              2, out.data()));
    // Columns 0 and 1 belong to the left sub-block, base 136 plus 2, so the right half with its
    // value 64 must not appear.
    EXPECT_EQ(out,
              (std::vector<uint8_t>{138, 138, 138, 200, 138, 138, 138, 200, 138, 138, 138, 200, 138, 138, 138, 200}));
}

// Builds a level of identical blocks. With equal colours everywhere the interpolation between
// blocks returns the same colour, and the storage order of the blocks cannot influence the result,
// so a test sees the modulation alone.
std::vector<uint8_t> PVRTCBlocks(int count, uint32_t modulation, uint32_t colors)
{
    std::vector<uint8_t> data(size_t(count) * 8);
    for (int i = 0; i < count; ++i)
    {
        // The modulation goes in the low word and the colours in the high word; bit 0 of the
        // colours is the mode flag.
        const uint64_t block = uint64_t(colors) << 32 | modulation;
        std::memcpy(data.data() + i * 8, &block, 8);
    }
    return data;
}

TEST(TextureDecompression, PVRTCModulationWeights)
{
    struct Row
    {
        const char* name;
        int32_t format;
        uint32_t modulation, colors;
        std::array<uint8_t, 4> pixel;
    };
    // Colour A opaque black (0x8000), colour B opaque white (0xFFFF).
    const Row rows[] = {
        {"4 bpp value 0 is colour A", kTexFormatPVRTC_RGB4, 0x00000000, 0xFFFF8000, {0, 0, 0, 255}},
        {"4 bpp value 1 weighs 3/8", kTexFormatPVRTC_RGB4, 0x55555555, 0xFFFF8000, {95, 95, 95, 255}},
        {"4 bpp value 2 weighs 5/8", kTexFormatPVRTC_RGB4, 0xAAAAAAAA, 0xFFFF8000, {159, 159, 159, 255}},
        {"4 bpp value 3 is colour B", kTexFormatPVRTC_RGB4, 0xFFFFFFFF, 0xFFFF8000, {255, 255, 255, 255}},
        {"4 bpp punch-through value 2 is transparent",
         kTexFormatPVRTC_RGBA4,
         0xAAAAAAAA,
         0xFFFF8001,
         {127, 127, 127, 0}},
        {"2 bpp direct bit set is colour B", kTexFormatPVRTC_RGB2, 0xFFFFFFFF, 0xFFFF8000, {255, 255, 255, 255}},
        {"2 bpp interpolated mode, every stored value 3",
         kTexFormatPVRTC_RGB2,
         0xFFFFFFFE,
         0xFFFF8001,
         {255, 255, 255, 255}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> data = PVRTCBlocks(4, row.modulation, row.colors);
        // Four blocks serve both depths: 8x8 at 4 bpp is 32 bytes, and 2 bpp is padded to 16x8,
        // again 32 bytes.
        ASSERT_EQ(data.size(), CalculateImageSize(8, 8, row.format));
        std::vector<uint8_t> out(8 * 8 * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(row.format, kTexFormatRGBA32, 8, 8, data.data(), data.size(), 8, 8,
                                                  out.data()));
        // Every pixel must match, because uniform blocks leave no position with a different
        // weight.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ((std::array<uint8_t, 4>{out[size_t(i * 4)], out[size_t(i * 4 + 1)], out[size_t(i * 4 + 2)],
                                              out[size_t(i * 4 + 3)]}),
                      row.pixel)
                << "pixel " << i;
    }
}

TEST(TextureDecompression, PVRTCTwoBitInterpolatedPixelsAverageTheirNeighbours)
{
    // Horizontal and vertical mode (bit 0 clear); stored values 2 (weight 5)
    // except the first of each block, whose low bit copies its high bit: 3.
    const std::vector<uint8_t> data = PVRTCBlocks(4, 0xAAAAAAAA, 0xFFFF8001);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 8, 8, data.data(), data.size(), 8,
                                              8, out.data()));
    // Colour A is black and colour B white, so red shows the weight directly as 255 * weight / 8.
    auto red = [&](int x, int y) { return out[size_t((y * 8 + x) * 4)]; };
    EXPECT_EQ(red(0, 0), 255);  // stored 3
    EXPECT_EQ(red(2, 0), 159);  // stored 2
    // Pixel (1, 0) is not stored, as x + y is odd. Its left neighbour is the first value of the
    // block with weight 8, and the neighbour above wraps round to row 7 with weight 5.
    EXPECT_EQ(red(1, 0), 191);  // (8 + 5 + 5 + 5 + 2) / 4 = 6
    EXPECT_EQ(red(3, 0), 159);  // (5 + 5 + 5 + 5 + 2) / 4 = 5
}

TEST(TextureDecompression, PVRTCTranslucentColoursAndBadSizes)
{
    // Colour A translucent: alpha 3 bits 7 -> 14 of 15, red 4 bits 15 -> 31;
    // colour B the same bits at the top. Every pixel: (255, 0, 0, 238).
    const uint32_t a = (7u << 12) | (15u << 8);
    const std::vector<uint8_t> data = PVRTCBlocks(4, 0, (a << 16) | a);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 8, 8, data.data(), data.size(),
                                              8, 8, out.data()));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    // Alpha 14 of 15 widens by repeating its bits: 14 * 16 + 14 = 238. Both colours are equal, so
    // the modulation has no effect.
    EXPECT_EQ(out[3], 238);

    ReportCapture capture;
    // A width of 12 is not a power of two. The decoder must report it once and leave the marker
    // bytes alone.
    std::vector<uint8_t> untouched(12 * 8 * 4, 0x55);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 12, 8, data.data(), data.size(),
                                               12, 8, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(12 * 8 * 4, 0x55));
    EXPECT_EQ(capture.Reports().size(), 1u);

    // A short buffer reads missing blocks as zeros instead of past its end.
    std::vector<uint8_t> shortData(data.begin(), data.begin() + 8);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 8, 8, shortData.data(),
                                              shortData.size(), 8, 8, out.data()));
}

TEST(TextureDecompression, ASTCConstantBlock)
{
    // A void-extent (constant colour) LDR block: colour as 16-bit UNORM.
    uint8_t block[16];
    // In little-endian order these are the first eight bytes of the block; the four 16-bit colour
    // channels follow in the second half.
    const uint64_t low = 0xFFFFFFFFFFFFFDFCull;
    const uint16_t rgba[4] = {0xFFFF, 0x0000, 0x8080, 0xFFFF};
    std::memcpy(block, &low, 8);
    std::memcpy(block + 8, rgba, 8);
    std::vector<uint8_t> out(5 * 3 * 4, 0);
    // The 5x3 level is smaller than its single 6x6 block, so this also covers cropping in both
    // directions.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, 5, 3, block, sizeof(block), 5,
                                              3, out.data()));
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(out[size_t(i * 4)], 255);
        EXPECT_EQ(out[size_t(i * 4 + 1)], 0);
        // 0x8080 is 128 when reduced to 8 bits, and the tolerance of 1 allows for rounding inside
        // the library.
        EXPECT_NEAR(out[size_t(i * 4 + 2)], 128, 1);
        EXPECT_EQ(out[size_t(i * 4 + 3)], 255);
    }
}

TEST(TextureDecompression, ASTCImagesKeepTheirGeometry)
{
    // A gradient compressed by the same library, 13x10 in 6x6 blocks (3x2
    // blocks, partial on the right and top), decodes close to the original.
    const int w = 13, h = 10, side = 6;
    // The source is tightly packed at 13 pixels per row, while the decoded image further down has
    // 16, so the comparison needs two different strides.
    std::vector<uint8_t> source(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = source.data() + (y * w + x) * 4;
            // The factors keep the gradient inside a byte: at most 12 * 19 = 228 for red and 9 *
            // 25 = 225 for green. Different slopes along x and y reveal swapped axes or misplaced
            // blocks.
            p[0] = uint8_t(x * 19);
            p[1] = uint8_t(y * 25);
            p[2] = 40;
            p[3] = 255;
        }
    astcenc_config config;
    ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, side, side, 1, ASTCENC_PRE_MEDIUM, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    void* slices[1] = {source.data()};
    astcenc_image image = {unsigned(w), unsigned(h), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // 3 x 2 blocks of 16 bytes, 96 in total. The compressor needs room for whole blocks even where
    // the image covers them partly.
    std::vector<uint8_t> blocks(CalculateImageSize(w, h, kTexFormatASTC_RGBA_6x6));
    ASSERT_EQ(astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    // The decoder keeps a context of its own, so the compressing one can go before decoding.
    astcenc_context_free(context);

    // Output wider than the image: the extra columns stay untouched.
    const int outW = 16;
    std::vector<uint8_t> out(size_t(outW * h * 4), 0x33);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, w, h, blocks.data(),
                                              blocks.size(), outW, h, out.data()));
    for (int y = 0; y < h; ++y)
    {
        // The tolerance of 12 absorbs the loss of compression but is less than one gradient step
        // of 19 or 25, so an image shifted by a pixel fails.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(out[size_t((y * outW + x) * 4 + c)], source[size_t((y * w + x) * 4 + c)], 12)
                    << x << "," << y << " channel " << c;
        // Column 13 is the first one past the image and must still hold the marker.
        EXPECT_EQ(out[size_t((y * outW + w) * 4)], 0x33);
    }
}

TEST(TextureDecompression, OneWarningLinePerFamily)
{
    struct Row
    {
        int32_t format;
        const char* family;
    };
    // One format stands for each family; the names must match the printed text exactly.
    const Row rows[] = {
        {kTexFormatDXT3, "DXT"},          {kTexFormatPVRTC_RGBA2, "PVRTC"}, {kTexFormatETC_RGB4, "ETC"},
        {kTexFormatATC_RGBA8, "ATC"},     {kTexFormatEAC_RG, "EAC"},        {kTexFormatETC2_RGBA1, "ETC2"},
        {kTexFormatASTC_RGB_8x8, "ASTC"}, {kTexFormatBC7, "BC6H/BC7"},      {kTexFormatBC4, "BC4/BC5"},
        {kTexFormatCrunchedB, "Crunch"},
    };
    for (const Row& row : rows)
    {
        // A new capture per row keeps lines of earlier rows out of the count.
        ReportCapture capture;
        PrintDecompressionWarning(row.format);
        ASSERT_EQ(capture.ConsoleLines().size(), 1u) << row.family;
        EXPECT_EQ(capture.ConsoleLines()[0],
                  std::string("WARNING: ") + row.family + " texture format is not supported, decompressing texture\n");
    }
    // An uncompressed format has no warning text.
    EXPECT_EQ(GetDecompressionWarning(kTexFormatRGBA32), nullptr);
}
}  // namespace texture_decompression_tests
