#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Platform/Metal/MetalPixelFormats.h"

namespace metal_pixel_format_tests
{

using namespace metal;

TEST(MetalPixelFormat, RowAndImageSizesFollowTheBlocks)
{
    struct Case
    {
        MTLPixelFormat format;
        uint32_t width, height, row;
        uint64_t image;
    } cases[] = {
        {MTLPixelFormat::RGBA8Unorm, 5, 3, 20, 60},
        {MTLPixelFormat::R8Unorm, 7, 2, 7, 14},
        {MTLPixelFormat::RGBA32Float, 2, 2, 32, 64},
        {MTLPixelFormat::PVRTC_RGBA_4BPP, 8, 8, 16, 32},  // 4x4 blocks of 8 bytes
        {MTLPixelFormat::PVRTC_RGB_2BPP, 16, 8, 16, 32},  // 8x4 blocks of 8 bytes
        {MTLPixelFormat::ETC2_RGB8, 6, 6, 16, 32},        // partial blocks round up
        {MTLPixelFormat::EAC_RGBA8, 4, 4, 16, 16},
        {MTLPixelFormat::ASTC_5x5_LDR, 10, 11, 32, 96},  // 2 x 3 blocks of 16 bytes
        {MTLPixelFormat::Depth32Float_Stencil8, 3, 1, 24, 24},
        {MTLPixelFormat::Invalid, 4, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetPixelFormatInfo(c.format).name);
        EXPECT_EQ(PixelFormatBytesPerRow(c.format, c.width), c.row);
        EXPECT_EQ(PixelFormatBytesPerImage(c.format, c.width, c.height), c.image);
    }
}

TEST(MetalPixelFormat, ColoursSurviveEncodingWithinOneStep)
{
    const TexelColor color{0.25f, 0.5f, 0.75f, 1.0f};
    struct Case
    {
        MTLPixelFormat format;
        float tolerance;
        bool hasAlpha;
        int channels;
    } cases[] = {
        {MTLPixelFormat::RGBA8Unorm, 1 / 255.0f, true, 4},   {MTLPixelFormat::RGBA8Unorm_sRGB, 0.01f, true, 4},
        {MTLPixelFormat::BGRA8Unorm, 1 / 255.0f, true, 4},   {MTLPixelFormat::RG8Unorm, 1 / 255.0f, false, 2},
        {MTLPixelFormat::RGBA16Float, 0.001f, true, 4},      {MTLPixelFormat::RGBA32Float, 0.0f, true, 4},
        {MTLPixelFormat::RG16Unorm, 1 / 65535.0f, false, 2}, {MTLPixelFormat::B5G6R5Unorm, 1 / 31.0f, false, 3},
        {MTLPixelFormat::ABGR4Unorm, 1 / 15.0f, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetPixelFormatInfo(c.format).name);
        uint8_t texel[16] = {};
        ASSERT_TRUE(EncodeColor(c.format, color, texel));
        TexelColor back;
        ASSERT_TRUE(DecodeColor(c.format, texel, back));
        EXPECT_NEAR(back.r, color.r, c.tolerance);
        EXPECT_NEAR(back.g, color.g, c.tolerance);
        if (c.channels >= 3)
        {
            EXPECT_NEAR(back.b, color.b, c.tolerance);
        }
        if (c.hasAlpha)
        {
            EXPECT_NEAR(back.a, color.a, c.tolerance);
        }
    }
}

TEST(MetalPixelFormat, ByteOrderAndTheSrgbCurveAreTheFormats)
{
    uint8_t texel[4];
    ASSERT_TRUE(EncodeColor(MTLPixelFormat::BGRA8Unorm, TexelColor{1, 0, 0, 1}, texel));
    EXPECT_EQ(texel[0], 0);  // blue first
    EXPECT_EQ(texel[2], 255);
    ASSERT_TRUE(EncodeColor(MTLPixelFormat::RGBA8Unorm_sRGB, TexelColor{0.5f, 0.5f, 0.5f, 0.5f}, texel));
    EXPECT_EQ(texel[0], 188);  // linear 0.5 is sRGB 0.735
    EXPECT_EQ(texel[3], 128);  // alpha stays linear
    EXPECT_FALSE(EncodeColor(MTLPixelFormat::PVRTC_RGBA_4BPP, TexelColor{}, texel));
    EXPECT_FALSE(HasTexelCodec(MTLPixelFormat::ETC2_RGB8));
}

TEST(MetalPixelFormat, DepthAndStencilHalvesOfACombinedTexelAreKeptApart)
{
    for (MTLPixelFormat format : {MTLPixelFormat::Depth24Unorm_Stencil8, MTLPixelFormat::Depth32Float_Stencil8})
    {
        SCOPED_TRACE(GetPixelFormatInfo(format).name);
        uint8_t texel[8] = {};
        ASSERT_TRUE(EncodeStencil(format, 0xA5, texel));
        ASSERT_TRUE(EncodeDepth(format, 0.25, texel));
        double depth = 0;
        uint32_t stencil = 0;
        ASSERT_TRUE(DecodeDepth(format, texel, depth));
        ASSERT_TRUE(DecodeStencil(format, texel, stencil));
        EXPECT_NEAR(depth, 0.25, 1e-6);
        EXPECT_EQ(stencil, 0xA5u);
    }
    uint8_t texel[4] = {};
    EXPECT_FALSE(EncodeStencil(MTLPixelFormat::Depth32Float, 1, texel));
}

TEST(MetalPixelFormat, HalfFloatsRoundToNearestEven)
{
    struct Case
    {
        float value;
        uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {1e6f, 0x7C00},
        {5.9604645e-8f, 0x0001},
        {1.0f + 1.0f / 2048, 0x3C00},  // ties go to even
        {INFINITY, 0x7C00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToHalf(c.value), c.half);
        if (c.half != 0x7C00 && c.value != 1.0f + 1.0f / 2048)
        {
            EXPECT_FLOAT_EQ(HalfToFloat(c.half), c.value);
        }
    }
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(NAN))));
}

}  // namespace metal_pixel_format_tests
