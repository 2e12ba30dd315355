/*
 * Checks the filtered resize that BlitImage performs in FilteredResize mode, along with the
 * non-negative Mitchell kernel. The kernel is sampled numerically, while the resize is judged by
 * its result: exact bytes when the sizes match, white that stays white when they differ, and an
 * untouched destination when the format cannot be resized.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Textures/Image/ImageResize.h"

namespace image_resize_tests
{
TEST(ImageResize, NonNegativeMitchellHasUnitAreaAndNoNegativeLobes)
{
    double area = 0;
    const int steps = 40000;
    for (int i = 0; i < steps; ++i)
    {
        // Samples the middle of each step across -2 to 2, so the sum below approximates the
        // integral.
        const float x = -2.0f + 4.0f * (float(i) + 0.5f) / steps;
        const float k = MitchellNonNegativeKernel(x);
        EXPECT_GE(k, 0.0f) << x;
        area += double(k) * 4.0 / steps;
    }
    EXPECT_NEAR(area, 1.0, 1e-4);
    EXPECT_EQ(MitchellNonNegativeKernel(2.0f), 0.0f);
    // The value works out to 26 / 35, about 0.743.
    EXPECT_NEAR(MitchellNonNegativeKernel(0.0f), (16.0f / 18.0f + 2.0f / 27.0f) * 27.0f / 35.0f, 1e-6);
}

TEST(ImageResize, SameSizeCopiesWithoutFiltering)
{
    Image src(3, 1, kTexFormatRGB24), dst(3, 1, kTexFormatRGBA32);
    // Green, magenta, green: any filtering would mix these neighbours, so exact bytes prove a
    // plain copy with alpha 255 added.
    const uint8_t row[9] = {0, 255, 0, 255, 0, 255, 0, 255, 0};
    std::memcpy(src.GetImageData(), row, 9);
    dst.BlitImage(src, ImageBlitMode::FilteredResize);
    const uint8_t expected[12] = {0, 255, 0, 255, 255, 0, 255, 255, 0, 255, 0, 255};
    EXPECT_EQ(std::memcmp(dst.GetImageData(), expected, 12), 0);
}

TEST(ImageResize, ResizesKeepFlatColoursAndSmoothEdges)
{
    struct Row
    {
        const char* name;
        int32_t srcFormat, dstFormat;
    };
    const Row rows[] = {
        {"RGBA32 both sides", kTexFormatRGBA32, kTexFormatRGBA32},
        {"RGB565 through RGB24 temporaries", kTexFormatRGB565, kTexFormatRGB565},
        {"ARGB4444 to RGBA32 through ARGB32", kTexFormatARGB4444, kTexFormatRGBA32},
        {"RGBAFloat with the non-negative kernel", kTexFormatRGBAFloat, kTexFormatRGBAFloat},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Image src(16, 16, row.srcFormat);
        Image white(16, 16, kTexFormatRGBA32);
        std::memset(white.GetImageData(), 255, size_t(16 * 16 * 4));
        // Copy converts the white pixels into the source format under test.
        src.BlitImage(white, ImageBlitMode::Copy);
        Image down(5, 7, row.dstFormat), up(40, 33, row.dstFormat);
        down.BlitImage(src, ImageBlitMode::FilteredResize);
        up.BlitImage(src, ImageBlitMode::FilteredResize);
        Image check(1, 1, kTexFormatRGBA32);
        // Converting one pixel to RGBA32 lets the same byte check serve all destination formats.
        // Filter weights must sum to 1 for white to stay 255.
        check.BlitImage(down.GetSubImage(2, 3, 1, 1), ImageBlitMode::Copy);
        EXPECT_EQ(check.GetImageData()[0], 255);
        // The last corner pixel, where the filter reaches past the source edge.
        check.BlitImage(up.GetSubImage(39, 32, 1, 1), ImageBlitMode::Copy);
        EXPECT_EQ(check.GetImageData()[1], 255);
    }
}

TEST(ImageResize, FormatsWithoutAnIntermediateLeaveTheDestination)
{
    Image src(4, 4, kTexFormatRHalf), dst(2, 2, kTexFormatRHalf);
    // A zero source against a 0xAB destination makes any write visible.
    std::memset(src.GetImageData(), 0, 32);
    std::memset(dst.GetImageData(), 0xAB, 8);
    dst.BlitImage(src, ImageBlitMode::FilteredResize);
    EXPECT_EQ(dst.GetImageData()[0], 0xAB);
}
}  // namespace image_resize_tests
