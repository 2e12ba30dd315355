#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/SharedTextureData.h"

namespace shared_texture_data_tests
{
struct Releaser
{
    void operator()(SharedTextureData* data) const { ReleaseSharedObject(data, kMemTexture); }
};
using DataPtr = std::unique_ptr<SharedTextureData, Releaser>;

DataPtr Make(int32_t w, int32_t h, int32_t format, int32_t mips, uint32_t flags, int32_t images = 1)
{
    return DataPtr(SharedTextureData::Create(kMemTexture, w, h, format, CalculateImageMipMapSize(w, h, format, mips),
                                             images, mips, flags));
}

TEST(SharedTextureData, AllocationFlags)
{
    const DataPtr filled = Make(4, 4, kTexFormatRGBA32, 1, 0x101);
    ASSERT_EQ(filled->GetDataSize(), 68u);  // 64 bytes plus one spare pixel
    for (size_t i = 0; i < 68; ++i)
        ASSERT_EQ(filled->GetData()[i], 0xCD);
    EXPECT_EQ(Make(4, 4, kTexFormatRGBA32, 1, 0x001)->GetDataSize(), 0u);
    EXPECT_EQ(Make(8, 8, kTexFormatDXT1, 1, 0x100)->GetDataSize(), 32u);  // no spare pixel when compressed
}

TEST(SharedTextureData, LevelViewsAndTheirChecks)
{
    const DataPtr data = Make(8, 4, kTexFormatAlpha8, 4, 0x100, 2);
    ImageReference level;
    ASSERT_TRUE(data->GetImageReference(1, 2, level));
    EXPECT_EQ(level.GetWidth(), 2);
    EXPECT_EQ(level.GetHeight(), 1);
    // Image 1 starts one image size in; level 2 after 32 + 8 bytes.
    EXPECT_EQ(level.GetImageData(), data->GetData() + data->GetImageSize() + 40);
    EXPECT_FALSE(data->GetImageReference(2, 0, level));  // no third image
    EXPECT_FALSE(data->GetImageReference(0, 4, level));  // no fifth level
    EXPECT_FALSE(data->GetImageReference(-1, 0, level));
    EXPECT_FALSE(Make(8, 8, kTexFormatDXT1, 1, 0x100)->GetImageReference(0, 0, level));
}

TEST(SharedTextureData, ExtractPicksTheLevelAndPads)
{
    // 8x8 Alpha8 with its chain; extracting into 4x4 with level fitting takes
    // level 1 as it is.
    const DataPtr data = Make(8, 8, kTexFormatAlpha8, 4, 0x100);
    std::memset(data->GetData(), 10, 64);
    std::memset(data->GetData() + 64, 20, 16);
    Image target(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(data->ExtractImage(target, ImageBlitMode::Copy, true, 0));
    EXPECT_EQ(target.GetImageData()[3], 20);

    // Copy into a larger target pads by edge replication.
    Image large(10, 9, kTexFormatAlpha8);
    ASSERT_TRUE(data->ExtractImage(large, ImageBlitMode::Copy, false, 0));
    EXPECT_EQ(large.GetRowPtr(8)[9], 10);
}

TEST(SharedTextureData, ExtractDecompressesCompressedLevels)
{
    // 6x6 ETC2_RGB: 2x2 blocks, all individual mode with base 8 (138 after +2).
    const int32_t w = 6, h = 6;
    const DataPtr data(SharedTextureData::Create(kMemTexture, w, h, kTexFormatETC2_RGB, 32, 1, 1, 0x100));
    for (int b = 0; b < 4; ++b)
    {
        const uint8_t block[8] = {0x88, 0x00, 0x00, 0x00, 0, 0, 0, 0};
        std::memcpy(data->GetData() + b * 8, block, 8);
    }
    Image target(6, 6, kTexFormatRGB24);
    ASSERT_TRUE(data->ExtractImage(target, ImageBlitMode::Copy, false, 0));
    EXPECT_EQ(target.GetRowPtr(0)[0], 138);
    // The stored level is 18 bytes (the size rule does not round up to whole
    // blocks): block 3 lies past it and reads as zeros (base 0, + 2).
    EXPECT_EQ(target.GetRowPtr(5)[5 * 3], 2);

    // A format without a decoder fails.
    const DataPtr dxt = Make(4, 4, kTexFormatDXT5, 1, 0x100);
    EXPECT_FALSE(dxt->ExtractImage(target, ImageBlitMode::Copy, false, 0));
}

TEST(SharedTextureData, FillFromCopiesCompressedBlocksOrConverts)
{
    const DataPtr source = Make(8, 8, kTexFormatDXT1, 1, 0x100);
    for (size_t i = 0; i < source->GetDataSize(); ++i)
        source->GetData()[i] = uint8_t(i + 1);
    const DataPtr smaller = Make(4, 4, kTexFormatDXT1, 1, 0x101);
    SharedTextureData::FillImageFrom(*source, *smaller, 0, 0, true, false);
    EXPECT_EQ(smaller->GetData()[0], 1);
    EXPECT_EQ(smaller->GetData()[7], 8);

    const DataPtr rgba = Make(2, 2, kTexFormatRGBA32, 1, 0x100);
    std::memset(rgba->GetData(), 50, 16);
    const DataPtr rgb = Make(4, 4, kTexFormatRGB24, 1, 0x101);
    SharedTextureData::FillImageFrom(*rgba, *rgb, 0, 0, false, true);
    EXPECT_EQ(rgb->GetData()[0], 50);
    EXPECT_EQ(rgb->GetData()[47], 50);
}

TEST(SharedTextureData, CloneIsPrivate)
{
    const DataPtr data = Make(2, 2, kTexFormatRGBA32, 1, 0x101);
    const DataPtr copy(data->Clone());
    ASSERT_EQ(copy->GetDataSize(), data->GetDataSize());
    copy->GetData()[0] = 1;
    EXPECT_EQ(data->GetData()[0], 0xCD);
    EXPECT_EQ(copy->GetRefCount(), 1);
}

// Alpha8 levels whose texel at (x, y) of level L is L x 64 + x + y x 8 (cut to a byte).
DataPtr MakeLevels(int32_t w, int32_t h, int32_t mips)
{
    DataPtr data = Make(w, h, kTexFormatAlpha8, mips, 0x100);
    for (int32_t level = 0; level < mips; ++level)
    {
        ImageReference view;
        EXPECT_TRUE(data->GetImageReference(0, level, view));
        for (int32_t y = 0; y < view.GetHeight(); ++y)
            for (int32_t x = 0; x < view.GetWidth(); ++x)
                view.GetRowPtr(y)[x] = uint8_t(level * 64 + x + y * 8);
    }
    return data;
}

TEST(SharedTextureData, ExtractionBySizeReadsTheLevelThatFits)
{
    struct Row
    {
        const char* name;
        int32_t width, height, mips;
        int32_t targetWidth, targetHeight;
        bool bySize;
        int32_t level;  // expected
    };
    const Row rows[] = {
        {"256 into 64 by size", 256, 256, 9, 64, 64, true, 2}, {"256 into 64 without", 256, 256, 9, 64, 64, false, 0},
        {"100x60 into 30x30", 100, 60, 7, 30, 30, true, 2},    {"past the last level", 64, 64, 2, 4, 4, true, 1},
        {"larger than level 0", 16, 16, 5, 40, 40, true, 0},
    };
    for (const Row& row : rows)
    {
        const DataPtr data = MakeLevels(row.width, row.height, row.mips);
        Image target(row.targetWidth, row.targetHeight, kTexFormatAlpha8);
        ASSERT_TRUE(data->ExtractImage(target, ImageBlitMode::Copy, row.bySize, 0)) << row.name;
        EXPECT_EQ(target.GetRowPtr(0)[0], uint8_t(row.level * 64)) << row.name;
        EXPECT_EQ(target.GetRowPtr(1)[1], uint8_t(row.level * 64 + 9)) << row.name;
    }

    // 100x60 at level 2 is 25x15: columns 25-29 repeat column 24, rows 15-29 row 14.
    const DataPtr data = MakeLevels(100, 60, 7);
    Image target(30, 30, kTexFormatAlpha8);
    ASSERT_TRUE(data->ExtractImage(target, ImageBlitMode::Copy, true, 0));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
        {
            const int32_t sx = std::min(x, 24), sy = std::min(y, 14);
            ASSERT_EQ(target.GetRowPtr(y)[x], uint8_t(128 + sx + sy * 8)) << x << "," << y;
        }
}

TEST(SharedTextureData, ACompressedLevelOfOneTexelIsReadThroughAWholeBlock)
{
    // 4x4 ETC2_RGB with three levels: 8 bytes each for 4x4, 2x2 and 1x1.
    const DataPtr data(SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatETC2_RGB, 24, 1, 3, 0x100));
    ASSERT_TRUE(data != nullptr && data->GetDataSize() >= 24);
    std::memset(data->GetData(), 0, 24);
    data->GetData()[16] = 0x88;  // level 2: base 8 in red (138 decoded)
    Image target(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(data->ExtractImage(target, ImageBlitMode::Copy, true, 0));
    EXPECT_EQ(target.GetImageData()[0], 138);

    // A block format without a decoder (DXT1) fails and leaves the target alone.
    const DataPtr dxt = Make(8, 8, kTexFormatDXT1, 1, 0x100);
    Image untouched(8, 8, kTexFormatRGBA32);
    std::memset(untouched.GetImageData(), 0x5A, 8 * 8 * 4);
    EXPECT_FALSE(dxt->ExtractImage(untouched, ImageBlitMode::Copy, true, 0));
    for (int i = 0; i < 8 * 8 * 4; ++i)
        ASSERT_EQ(untouched.GetImageData()[i], 0x5A);
}
}  // namespace shared_texture_data_tests
