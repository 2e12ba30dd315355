#include <gtest/gtest.h>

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
}  // namespace shared_texture_data_tests
