/*
 * Pins down the numbers behind the texture format helpers: bytes per level and per mip chain,
 * block sizes, format classes and the copying of block rows. Most checks are tables of literal
 * results, so a changed format value or size rule shows up as a specific row. The class tests scan
 * the whole range of format values, which also catches a format that joins a set by mistake.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Textures/Image/TextureFormat.h"

namespace texture_format_tests
{
TEST(TextureFormat, LevelSizesFollowEachSizeRule)
{
    struct Row
    {
        const char* name;
        int32_t width, height, format;
        uint64_t bytes;
    };
    // Three size rules appear here. DXT and ASTC round up to whole blocks, so 6x6 DXT5 is 2 * 2 *
    // 16 = 64 bytes. PVRTC and ETC raise a side to a minimum and then count bits, so 1x1
    // PVRTC_RGB2 is 16 * 8 / 4 = 32 and 6x6 ETC2_RGB is 36 / 2 = 18. Uncompressed formats multiply
    // pixels by bytes. The last row is 2^32 pixels of 16 bytes, which needs 64-bit arithmetic
    // before the multiplication, not after it.
    const Row rows[] = {
        {"1x1 DXT1 is one 8-byte block", 1, 1, kTexFormatDXT1, 8},
        {"1x1 PVRTC_RGB2 pads to 16x8", 1, 1, kTexFormatPVRTC_RGB2, 32},
        {"1x1 PVRTC_RGBA4 pads to 8x8", 1, 1, kTexFormatPVRTC_RGBA4, 32},
        {"1x1 ETC_RGB4 pads to 4x4", 1, 1, kTexFormatETC_RGB4, 8},
        {"1x1 ETC2_RGBA8", 1, 1, kTexFormatETC2_RGBA8, 16},
        {"6x6 ETC2_RGB is not rounded to whole blocks", 6, 6, kTexFormatETC2_RGB, 18},
        {"6x6 EAC_RG is not rounded either", 6, 6, kTexFormatEAC_RG, 36},
        {"6x6 DXT5 is four 16-byte blocks", 6, 6, kTexFormatDXT5, 64},
        {"13x13 ASTC 12x12 is 2x2 blocks", 13, 13, kTexFormatASTC_RGB_12x12, 64},
        {"5x5 ASTC 4x4 is 2x2 blocks", 5, 5, kTexFormatASTC_RGBA_4x4, 64},
        {"5x5 ASTC 5x5 is one block", 5, 5, kTexFormatASTC_RGBA_5x5, 16},
        {"CrunchedA has no size", 256, 256, kTexFormatCrunchedA, 0},
        {"RGBA32 of width 0", 0, 4, kTexFormatRGBA32, 0},
        {"negative height", 4, -1, kTexFormatRGBA32, 0},
        {"RGB24 rows are packed", 3, 2, kTexFormatRGB24, 18},
        {"YUY2 is two bytes per pixel", 3, 3, kTexFormatYUY2, 18},
        {"unassigned value 38", 4, 4, 38, 0},
        {"value 64 is outside the table", 4, 4, 64, 0},
        {"BlockRGBA8 sizes like ETC8", 2, 2, kTexFormatBlockRGBA8, 16},
        {"large sizes do not overflow 32 bits", 65536, 65536, kTexFormatRGBAFloat, 68719476736ull},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CalculateImageSize(row.width, row.height, row.format), row.bytes);
    }
}

TEST(TextureFormat, MipChainSizesAndCounts)
{
    // The largest dimension decides the count: 256 halves eight times down to 1, which makes 9
    // levels, and 5 gives 5, 2, 1. Zero sizes have no levels at all.
    EXPECT_EQ(CalculateMipMapCount3D(256, 256, 1), 9);
    // Nine levels from 65536 pixels down to 1 add up to 87381 pixels of 4 bytes.
    EXPECT_EQ(CalculateCompleteImageSize(256, 256, kTexFormatRGBA32), 349524u);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(256, 128, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(5, 3, 3), 3);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    // Level offsets inside a chain: level 2 of 8x8 RGBA32 starts after 256 + 64 bytes.
    EXPECT_EQ(CalculateImageMipMapSize(8, 8, kTexFormatRGBA32, 2), 320u);
    // Level 3 of 8x8 is a single pixel.
    EXPECT_EQ(CalculateMipLevelSize(8, 8, kTexFormatRGBA32, 3), 4u);
    // Compressed chains keep the minimum block size at every level.
    EXPECT_EQ(CalculateCompleteImageSize(8, 8, kTexFormatDXT1), 32u + 8u + 8u + 8u);
}

TEST(TextureFormat, MipLevelForSize)
{
    // The axis that needs more halvings wins: 1024 to 256 takes two while 512 to 256 takes one. A
    // target larger than the image stays at level 0.
    EXPECT_EQ(CalculateMipLevelForSize(1024, 512, 256, 256), 2);
    EXPECT_EQ(CalculateMipLevelForSize(100, 100, 200, 200), 0);
    EXPECT_EQ(CalculateMipLevelForSize(100, 100, 32, 64), 2);  // 128 -> 32 on x
}

TEST(TextureFormat, ValidityAndClasses)
{
    // Covers the gaps inside the value range as well as both ends, 0 and -1 below, 64 and 1000
    // above.
    for (int32_t format : {0, 28, 29, 37, 38, 39, 40, 64, 1000, -1})
        EXPECT_FALSE(IsValidTextureFormat(format)) << format;
    for (int32_t format : {1, 27, 30, 36, 41, 47, 48, 59, 60, 61, 62, 63})
        EXPECT_TRUE(IsValidTextureFormat(format)) << format;

    // The compressed set leaves out 60 and 61 although they size like blocks.
    std::vector<int32_t> compressed;
    // Scanning every value and comparing complete lists makes an extra member fail as surely as a
    // missing one.
    for (int32_t f = 0; f < kTexFormatCount; ++f)
        if (IsCompressedTextureFormat(f))
            compressed.push_back(f);
    std::vector<int32_t> expected;
    for (int32_t f : {10, 11, 12})
        expected.push_back(f);
    for (int32_t f = 24; f <= 36; ++f)
        expected.push_back(f);
    for (int32_t f = 41; f <= 59; ++f)
        expected.push_back(f);
    EXPECT_EQ(compressed, expected);

    std::vector<int32_t> alpha;
    for (int32_t f = 0; f < kTexFormatCount; ++f)
        if (HasAlphaTextureFormat(f))
            alpha.push_back(f);
    EXPECT_EQ(alpha, (std::vector<int32_t>{1,  2,  4,  5,  6,  9,  11, 12, 13, 14, 17, 20, 25,
                                           31, 33, 36, 46, 47, 54, 55, 56, 57, 58, 59, 61}));
    // RGB9e5Float counts as HDR but not as a float format, so neither class can stand in for the
    // other.
    EXPECT_TRUE(IsHDRTextureFormat(kTexFormatBC6H));
    EXPECT_TRUE(IsHDRTextureFormat(kTexFormatRGB9e5Float));
    EXPECT_FALSE(IsFloatTextureFormat(kTexFormatRGB9e5Float));
    EXPECT_TRUE(IsFloatTextureFormat(kTexFormatRGBFloat));
    EXPECT_TRUE(IsHalfTextureFormat(kTexFormatRGHalf));
}

TEST(TextureFormat, BlockAndMinimumSizes)
{
    struct Row
    {
        int32_t format;
        int32_t block, minimum;
    };
    // Block and minimum size are independent. PVRTC reports block 1 with a minimum of 16 or 8,
    // CrunchedA the reverse pattern of 4 and 1, and ASTC reports 1 for both although its real
    // blocks are larger.
    const Row rows[] = {
        {kTexFormatRGBA32, 1, 1},       {kTexFormatDXT1, 4, 4},
        {kTexFormatBC6H, 4, 4},         {kTexFormatCrunchedA, 4, 1},
        {kTexFormatPVRTC_RGB2, 1, 16},  {kTexFormatPVRTC_RGBA4, 1, 8},
        {kTexFormatETC_RGB4, 4, 4},     {kTexFormatEAC_RG_SIGNED, 4, 4},
        {kTexFormatASTC_RGB_6x6, 1, 1}, {kTexFormatBlockRGB4, 1, 8},
        {kTexFormatR8, 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(GetTextureFormatString(row.format));
        EXPECT_EQ(GetTextureFormatBlockSize(row.format), row.block);
        EXPECT_EQ(GetTextureFormatMinimumSize(row.format), row.minimum);
    }
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatABGR32), 4);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatBlockRGB4), 0);
    EXPECT_STREQ(GetTextureFormatString(kTexFormatETC2_RGBA8), "ETC2_RGBA8");
    // An unassigned value gives an empty string, not a null pointer.
    EXPECT_STREQ(GetTextureFormatString(39), "");
}

TEST(TextureFormat, CopyCompressedRowsBetweenSizes)
{
    // DXT1 8x8 (2x2 blocks of 8 bytes) into 12x4 (3x1 blocks), clearing the rest.
    std::vector<uint8_t> src(32);
    // Numbers the bytes from 1, so that a copied byte can't be confused with a cleared one.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i + 1);
    // The destination starts as 0xEE, which makes the zeroed third block the work of the copy
    // itself.
    std::vector<uint8_t> dst(24, 0xEE);
    CopyCompressedImageRows(kTexFormatDXT1, src.data(), 8, 8, dst.data(), 12, 4, true);
    std::vector<uint8_t> expected(24, 0);
    for (int i = 0; i < 16; ++i)
        expected[size_t(i)] = uint8_t(i + 1);  // first block row; the third block zeroed
    EXPECT_EQ(dst, expected);

    // A larger source never writes past a smaller destination.
    std::vector<uint8_t> small(8 + 4, 0xAA);
    CopyCompressedImageRows(kTexFormatDXT1, src.data(), 8, 8, small.data(), 4, 4, false);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[7], 8);
    EXPECT_EQ(small[8], 0xAA);

    // ASTC 6x6 blocks: 16 bytes each, side 6.
    EXPECT_EQ(GetCompressedBlockSide(kTexFormatASTC_RGBA_6x6), 6);
    EXPECT_EQ(GetCompressedBlockBytes(kTexFormatASTC_RGBA_6x6), 16);
    EXPECT_EQ(GetCompressedBlockBytes(kTexFormatETC2_RGBA1), 8);
    EXPECT_EQ(GetCompressedBlockBytes(kTexFormatETC2_RGBA8), 16);
}

TEST(TextureFormat, RenderTextureAndDepthFormats)
{
    EXPECT_EQ(GetBytesFromRenderTextureFormat(RenderTextureFormat::RGBAHalf), 8);
    EXPECT_EQ(GetBytesFromRenderTextureFormat(RenderTextureFormat::RG8), 2);
    // Casts a value outside the valid range to check that the size falls back to 0.
    EXPECT_EQ(GetBytesFromRenderTextureFormat(RenderTextureFormat(26)), 0);
    EXPECT_FALSE(IsValidRenderTextureFormat(26));
    EXPECT_TRUE(IsDepthRenderTextureFormat(RenderTextureFormat::ShadowMap));
    EXPECT_FALSE(IsDepthRenderTextureFormat(RenderTextureFormat::RGBA8));
    EXPECT_TRUE(IsHDROrDepthRenderTextureFormat(RenderTextureFormat::RG11B10Float));
    EXPECT_FALSE(IsHDROrDepthRenderTextureFormat(RenderTextureFormat::RGBA16));
    EXPECT_EQ(DepthBufferFormatFromBits(0), DepthBufferFormat::None);
    EXPECT_EQ(DepthBufferFormatFromBits(16), DepthBufferFormat::Depth16);
    EXPECT_EQ(DepthBufferFormatFromBits(24), DepthBufferFormat::Depth24);
    EXPECT_TRUE(IsReadPixelsFormatSupported(kTexFormatAlpha8, 11));
    // Alpha8 is accepted with 11 and refused with 4, while RGB565 is refused with 11, so both
    // arguments count.
    EXPECT_FALSE(IsReadPixelsFormatSupported(kTexFormatAlpha8, 4));
    EXPECT_FALSE(IsReadPixelsFormatSupported(kTexFormatRGB565, 11));
}
}  // namespace texture_format_tests
