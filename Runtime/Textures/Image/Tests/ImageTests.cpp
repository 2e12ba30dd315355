/*
 * Checks the image classes on tiny buffers whose bytes can be worked out by hand: views over
 * foreign memory, images that own their rows, and the copy, flip, pad and mip operations on them.
 * A view or image that cannot hold pixels is invalid, and operations must then do nothing. The
 * later tests cover CreateMipMap, which writes its levels straight after level 0 in one array, and
 * the decode values for texture kinds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Image/Image.h"

namespace image_tests
{
TEST(Image, ViewsWithoutPixels)
{
    uint8_t buffer[64] = {};
    struct Row
    {
        const char* name;
        int32_t width, height, format;
    };
    // The buffer is real in all four rows, so size or format alone must make the view invalid.
    const Row rows[] = {
        {"width 0", 0, 4, kTexFormatRGBA32},
        {"R16 is no image format", 4, 4, kTexFormatR16},
        {"compressed", 4, 4, kTexFormatDXT1},
        {"format 0", 4, 4, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ImageReference view(row.width, row.height, 16, row.format, buffer);
        EXPECT_FALSE(view.IsValid());
        Image image(row.width, row.height, row.format);
        EXPECT_FALSE(image.IsValid());
        // Operations on them change nothing and do not crash.
        ImageReference good(4, 4, 16, kTexFormatRGBA32, buffer);
        good.BlitImage(view, ImageBlitMode::Copy);
        view.ClearImage(ColorRGBA32(1, 2, 3, 4));
        view.FlipImageY();
    }
    // Still 0, so neither the blit from the invalid view nor the clear with 1, 2, 3, 4 reached the
    // memory.
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0);
}

TEST(Image, SubImagesClampIntoTheImage)
{
    Image image(8, 8, kTexFormatRGBA32);
    struct Row
    {
        const char* name;
        int32_t x, y, w, h;
        int32_t ex, ey, ew, eh;
    };
    // The origin is clamped first and the size cut afterwards. x = -5 with width 10 therefore
    // becomes 0 with width 8, not the 5 columns that really overlap; x = 9 becomes 8 with width 0,
    // while the height stays 2.
    const Row rows[] = {
        {"negative x moves to 0 keeping the width", -5, 0, 10, 4, 0, 0, 8, 4},
        {"inside", 2, 3, 4, 2, 2, 3, 4, 2},
        {"past the right edge", 6, 6, 10, 10, 6, 6, 2, 2},
        {"past the end is empty", 9, 0, 2, 2, 8, 0, 0, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ImageReference sub = image.GetSubImage(row.x, row.y, row.w, row.h);
        EXPECT_EQ(sub.GetWidth(), row.ew);
        EXPECT_EQ(sub.GetHeight(), row.eh);
        // A sub-image keeps the row stride of its parent, 8 x 4 = 32 bytes, whatever its own
        // width.
        EXPECT_EQ(sub.GetRowBytes(), 32);
        // The view points into the parent's pixels: (2, 3) starts at 3 x 32 + 2 x 4 = 104.
        if (row.ew > 0 && row.eh > 0)
            EXPECT_EQ(sub.GetImageData(), image.GetImageData() + row.ey * 32 + row.ex * 4);
        else
            EXPECT_FALSE(sub.IsValid());
    }
    const ImageReference none = ImageReference().GetSubImage(0, 0, 4, 4);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetWidth(), 0);
}

TEST(Image, ImagesOwnPackedRowsAndZeroTheSpareBytes)
{
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_TRUE(image.IsValid());
    // Rows are packed without padding: 3 x 3 = 9 bytes. The pixels end at 18, and the 16 bytes
    // after them must read as 0.
    EXPECT_EQ(image.GetRowBytes(), 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetImageData()[18 + i], 0);

    // A smaller layout keeps the buffer; an exact one needs the same size.
    uint8_t* before = image.GetImageData();
    // 2 x 2 x 3 = 12 bytes fit in the 18 already held, so the pointer must not change.
    image.ReformatImage(2, 2, kTexFormatRGB24);
    EXPECT_EQ(image.GetImageData(), before);
    // 64 bytes no longer fit the first layout, so only the new row size is checked, not the
    // pointer.
    image.ReformatImage(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(image.GetRowBytes(), 16);
    image.ReformatImage(0, 4, kTexFormatRGBA32);
    EXPECT_FALSE(image.IsValid());
}

TEST(Image, ConvertAndSetImage)
{
    Image image(2, 2, kTexFormatRGBA32);
    const uint8_t pixels[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    std::memcpy(image.GetImageData(), pixels, 16);
    // Same size, new channel order: the first pixel 10, 20, 30, 40 becomes 40, 10, 20, 30.
    image.ConvertImage(2, 2, kTexFormatARGB32);
    EXPECT_EQ(image.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(image.GetImageData()[0], 40);
    EXPECT_EQ(image.GetImageData()[1], 10);

    Image copy;
    // The target starts empty and has to take over size and format before the bytes are copied.
    copy.SetImage(image);
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(std::memcmp(copy.GetImageData(), image.GetImageData(), 16), 0);
}

TEST(Image, BlitAtCopiesOnlyTheOverlap)
{
    Image target(4, 4, kTexFormatAlpha8);
    // All 16 bytes are compared later, so the ones outside the overlap need a known value.
    target.ClearImage(ColorRGBA32(0, 0, 0, 0));
    Image source(3, 3, kTexFormatAlpha8);
    for (int i = 0; i < 9; ++i)
        source.GetImageData()[i] = uint8_t(i + 1);
    target.BlitImageAt(2, -1, source);
    // Rows 0 and 1 of the target get source rows 1 and 2, columns 0 and 1.
    const uint8_t expected[16] = {0, 0, 4, 5, 0, 0, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(target.GetImageData(), expected, 16), 0);
    target.BlitImageAt(10, 10, source);  // empty intersection
    EXPECT_EQ(std::memcmp(target.GetImageData(), expected, 16), 0);
}

TEST(Image, EdgeReplicationFillsRightAndTop)
{
    Image image(3, 3, kTexFormatAlpha8);
    // Only the 2x2 corner gets real values; column 2 and row 2 are the padding to be filled.
    std::memset(image.GetImageData(), 0, 9);
    image.GetImageData()[0] = 1;
    image.GetImageData()[1] = 2;
    image.GetImageData()[3] = 3;
    image.GetImageData()[4] = 4;
    PadImageByEdgeReplication(image, 2, 2);
    // The new corner is 4, the value of pixel (1, 1), the nearest one with content.
    const uint8_t expected[9] = {1, 2, 2, 3, 4, 4, 3, 4, 4};
    EXPECT_EQ(std::memcmp(image.GetImageData(), expected, 9), 0);
}

TEST(Image, FlipAndNormalUnpack)
{
    Image image(1, 3, kTexFormatRGBA32);
    for (int i = 0; i < 12; ++i)
        image.GetImageData()[i] = uint8_t(i);
    image.FlipImageY();
    // Whole rows swap while the bytes inside a pixel keep their order. With 3 rows the middle one
    // stays in place.
    const uint8_t flipped[12] = {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(image.GetImageData(), flipped, 12), 0);

    // x in alpha (255 -> 1), y in byte 1 (128 -> ~0): z = sqrt(max(0, 1 - 1 - y^2)) = 0.
    Image normal(1, 1, kTexFormatRGBA32);
    // The two 7s carry no data: x is moved from alpha into byte 0 and the rebuilt z overwrites
    // byte 2.
    const uint8_t packed[4] = {7, 128, 7, 255};
    std::memcpy(normal.GetImageData(), packed, 4);
    normal.UnpackNormalMap();
    const uint8_t unpacked[4] = {255, 128, 0, 255};
    EXPECT_EQ(std::memcmp(normal.GetImageData(), unpacked, 4), 0);
    // A flat normal (x = y = 127.5 / 255 ~ 0) rebuilds z near 255.
    const uint8_t flat[4] = {0, 127, 0, 127};
    std::memcpy(normal.GetImageData(), flat, 4);
    normal.UnpackNormalMap();
    // x and y are 127 / 255 x 2 - 1, about -0.004, so z is about 0.99998. Scaled by 255 that is
    // 254.996, and the fraction is cut.
    EXPECT_EQ(normal.GetImageData()[2], 254);
}

TEST(Image, MipMapsOfAVolumeAverageSlicePairs)
{
    // 5x3x3 Alpha8: level 1 is 2x1x1, level 2 is 1x1x1.
    std::vector<uint8_t> data(15 * 3 + 2 + 1, 0xEE);
    for (int slice = 0; slice < 3; ++slice)
        for (int i = 0; i < 15; ++i)
            data[size_t(slice * 15 + i)] = uint8_t(slice == 0 ? 100 : (slice == 1 ? 200 : 0));
    CreateMipMap(data.data(), 5, 3, 3, kTexFormatAlpha8);
    // Slices 0 and 1 averaged; slice 2 ignored.
    EXPECT_EQ(data[45], 150);
    EXPECT_EQ(data[46], 150);
    EXPECT_EQ(data[47], 150);
}

TEST(Image, MipMapsOfOddRowsSampleBetweenPixels)
{
    // A 5-pixel row halves to 2 pixels sampled at x = 0.75 and 3.25; a
    // 3-pixel row to 1 pixel equal to source pixel 1.
    std::vector<uint8_t> data(5 + 2 + 1);
    // A target pixel's centre maps back as (i + 0.5) x 5 / 2 - 0.5, which gives 0.75 and 3.25.
    const uint8_t row[5] = {0, 40, 80, 120, 160};
    std::memcpy(data.data(), row, 5);
    CreateMipMap(data.data(), 5, 1, 1, kTexFormatAlpha8);
    EXPECT_EQ(data[5], 30);   // 0 * 0.25 + 40 * 0.75
    EXPECT_EQ(data[6], 130);  // 120 * 0.75 + 160 * 0.25
    EXPECT_EQ(data[7], 80);   // level 2 from the 2-pixel row: between 30 and 130

    std::vector<uint8_t> three = {10, 20, 30, 0};
    CreateMipMap(three.data(), 3, 1, 1, kTexFormatAlpha8);
    EXPECT_EQ(three[3], 20);
}

TEST(Image, MipMapsWithZeroSizeWarn)
{
    ReportCapture capture;
    // Width 0 must stop the call before it writes; the message names both sizes although only one
    // is 0.
    uint8_t data[4] = {1, 2, 3, 4};
    CreateMipMap(data, 0, 4, 1, kTexFormatAlpha8);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Invalid width (0) or height (4) used for creating mipmaps.");
    EXPECT_EQ(capture.Reports()[0].mode, 0x200);
    EXPECT_EQ(data[0], 1);
}

TEST(Image, DecodeValues)
{
    struct Row
    {
        int32_t kind, linear;
        TextureDecodeValues expected;
    };
    // In linear mode the x factor is raised to the power 2.2: 5^2.2 is about 34.493 for kind 2,
    // and 2^2.2 about 4.595 for kind 7.
    const Row rows[] = {
        {2, 0, {5, 1, 0, 1}},          {2, 1, {34.493244f, 2.2f, 0, 1}},
        {7, 1, {4.5947938f, 1, 0, 0}}, {1, 0, {2, 1, 0, 0}},
        {4, 1, {2, 1, -1, 0}},         {3, 0, {1, 1, 0, 0}},
    };
    for (const Row& row : rows)
    {
        const TextureDecodeValues v = GetTextureDecodeValues(row.kind, row.linear);
        EXPECT_FLOAT_EQ(v.x, row.expected.x) << row.kind;
        EXPECT_FLOAT_EQ(v.y, row.expected.y) << row.kind;
        EXPECT_FLOAT_EQ(v.z, row.expected.z) << row.kind;
        EXPECT_FLOAT_EQ(v.w, row.expected.w) << row.kind;
    }
    // The intensity multiplies x: 5 x 2 = 10.
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesWithIntensity(2, 0, 0, 2.0f).x, 10.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesWithIntensity(0, 0, 1, 1.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesWithIntensity(1, 1, 0, 0.5f).x, 1.0f);  // L(1) = 1
}
}  // namespace image_tests
