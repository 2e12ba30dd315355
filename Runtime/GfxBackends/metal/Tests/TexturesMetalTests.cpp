/*
 * Textures are uploaded through the engine device under texture ids and then checked through the
 * native Metal texture, its bytes or its sampler. An id and its texture are separate: an id may
 * exist before an upload, after a deletion or while the id map is missing, and calls on it must
 * then do nothing. Several tests also check the Metal device's list of validation errors, which
 * shows that bad arguments did not get as far as Metal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxBackends/metal/Textures/TexturesMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace textures_metal_tests
{
using namespace metal_device_test_support;

class MetalTextures : public MetalDeviceTest
{
protected:
    MetalTextures()
    {
        CreateTextureIdMap();
        CreateDevice();
    }
    // Ids are deleted while both the device and the id map exist. One test deletes its id itself,
    // so this loop also meets an id whose texture is already gone.
    ~MetalTextures() override
    {
        for (TextureID id : ids)
            Device().DeleteTexture(id);
        DestroyDevice();
        DestroyTextureIdMap();
    }
    // A fresh id has no texture: TextureOf gives null for it until an upload succeeds.
    TextureID NewId()
    {
        ids.push_back(Device().CreateTextureID());
        return ids.back();
    }
    MTLTexture* TextureOf(TextureID id) { return static_cast<MTLTexture*>(Device().GetNativeTexturePointer(id)); }

    std::vector<TextureID> ids;
};

TEST_F(MetalTextures, WithoutATextureMapAnUploadKeepsAndWritesNothing)
{
    // The id is taken while the map still exists. Removing the map afterwards leaves the upload no
    // place to record a texture.
    const TextureID id = NewId();
    DestroyTextureIdMap();
    const std::vector<std::uint8_t> texels(4 * 4 * 4, 200);
    Device().UploadTexture2D(id, 2, texels.data(), int(texels.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(FindMetalTexture(id), nullptr);
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
    // The fixture's destructor deletes the ids and destroys the map, so the map has to be there
    // again.
    CreateTextureIdMap();
}

TEST_F(MetalTextures, LevelsBelowTheFormatsMinimumSizeAreNotMade)
{
    struct Case
    {
        int format;
        int dimension;
        std::uint32_t levels;
    };
    // Each case asks for 9 levels from a size of 256, the full chain down to 1. Stopping at 8
    // leaves 256, 128, 64, 32, 16, 8, which is 6 levels; stopping at 16 leaves 5 and at 4 leaves
    // 7.
    const Case cases[] = {
        {kTexFormatPVRTC_RGBA4, 2, 6},   // 256 down to 8
        {kTexFormatPVRTC_RGBA4, 4, 5},   // a cube stops at 16
        {kTexFormatETC2_RGB, 2, 7},      // down to 4
        {kTexFormatASTC_RGB_4x4, 2, 9},  // every level
        {kTexFormatRGBA32, 2, 9},
    };
    for (const Case& c : cases)
    {
        const TextureID id = NewId();
        // Dimension 4 stands for a cube here. Both uploads pass null data with size 0, so the
        // texture is made with its levels but gets no texels.
        if (c.dimension == 4)
            Device().UploadTextureCube(id, nullptr, 0, 0, 256, c.format, 9, 0, 0);
        else
            Device().UploadTexture2D(id, 2, nullptr, 0, 256, 256, c.format, 9, 0, 0, 0);
        MTLTexture* texture = TextureOf(id);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->GetMipmapLevelCount(), c.levels) << c.format << " dimension " << c.dimension;
    }
    // Width or height 0: nothing at all.
    const TextureID empty = NewId();
    Device().UploadTexture2D(empty, 2, nullptr, 0, 0, 16, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(TextureOf(empty), nullptr);
}

TEST_F(MetalTextures, FormatsMetalCannotTakeAreConvertedOrDecompressed)
{
    // RGB24 goes through an RGBA32 staging buffer.
    const std::uint8_t rgb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const TextureID rgbId = NewId();
    // The final argument is 1 here and 0 in the ETC upload below; it decides between the sRGB and
    // the plain pixel format.
    Device().UploadTexture2D(rgbId, 2, rgb, sizeof(rgb), 2, 2, kTexFormatRGB24, 1, 0, 0, 1);
    MTLTexture* texture = TextureOf(rgbId);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetPixelFormat(), MTLPixelFormat::RGBA8Unorm_sRGB);
    std::uint8_t texels[16] = {};
    texture->GetBytes(texels, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    // The second pixel starts at byte 3 of the source and at byte 4 after the conversion. Its red
    // 40 and blue 60 must have moved along, and the missing alpha is filled with 255.
    EXPECT_EQ(texels[4], 40);
    EXPECT_EQ(texels[6], 60);
    EXPECT_EQ(texels[7], 255);

    // ETC1 data, which the device does not sample, becomes RGBA8.
    ReportCapture capture;
    // One 8-byte ETC block covers the whole 4 x 4 image.
    const std::uint8_t etc[8] = {0xF0, 0x0F, 0x00, 0x02, 0, 0, 0, 0};
    const TextureID etcId = NewId();
    Device().UploadTexture2D(etcId, 2, etc, sizeof(etc), 4, 4, kTexFormatETC_RGB4, 1, 0, 0, 0);
    ASSERT_NE(TextureOf(etcId), nullptr);
    EXPECT_EQ(TextureOf(etcId)->GetPixelFormat(), MTLPixelFormat::RGBA8Unorm);
    EXPECT_FALSE(capture.Console().empty());  // the decompression warning

    // A volume texture is linear whatever the project's colour space.
    std::vector<std::uint8_t> volume(4 * 4 * 2 * 4, 7);
    const TextureID volumeId = NewId();
    Device().UploadTexture3D(volumeId, volume.data(), int(volume.size()), 4, 4, 2, kTexFormatRGBA32, 1, 0);
    ASSERT_NE(TextureOf(volumeId), nullptr);
    EXPECT_EQ(TextureOf(volumeId)->GetPixelFormat(), MTLPixelFormat::RGBA8Unorm);
    EXPECT_EQ(TextureOf(volumeId)->GetTextureType(), MTLTextureType::Type3D);
    // Asked for at the end, so the check covers all three uploads.
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalTextures, SamplersAreSharedByEqualParametersAndNamedByThem)
{
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    const TextureID a = NewId(), b = NewId(), c = NewId();
    for (TextureID id : {a, b, c})
        Device().UploadTexture2D(id, 2, pixels, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    // a and c get equal parameters, while b differs in the one flag, so three textures need two
    // samplers.
    Device().SetTextureParams(a, 2, 1, 0, 32, 0.0f, true, 0, 0);
    Device().SetTextureParams(b, 2, 1, 0, 32, 0.0f, false, 0, 0);
    Device().SetTextureParams(c, 2, 1, 0, 32, 0.0f, true, 0, 0);
    MetalSamplerCache& cache = Device().GetSamplerCache();
    // A sampler is made at the first request for its parameters. The later request for c must find
    // the one made for a.
    MTLSamplerState* sa = cache.Get(Mtl(), *FindMetalTexture(a));
    MTLSamplerState* sb = cache.Get(Mtl(), *FindMetalTexture(b));
    EXPECT_EQ(cache.Get(Mtl(), *FindMetalTexture(c)), sa);
    EXPECT_NE(sa, sb);  // the mip flag is part of the key
    EXPECT_EQ(cache.Size(), 2u);
    // 32 was asked for; Metal takes at most 16, so the value is clamped.
    EXPECT_EQ(sa->GetSettings().maxAnisotropy, 16u);
    // Filter 1 means linear filtering within a level but the nearest level between levels, and
    // wrap 0 means repeat. The label below is built from these same two numbers.
    EXPECT_EQ(sa->GetSettings().minFilter, MTLSamplerMinMagFilter::Linear);
    EXPECT_EQ(sa->GetSettings().mipFilter, MTLSamplerMipFilter::Nearest);
    EXPECT_EQ(sa->GetSettings().sAddressMode, MTLSamplerAddressMode::Repeat);
    EXPECT_EQ(sa->GetLabel(), "Sampler_flt1_wrap0");

    // Parameters of an id without texture are ignored.
    Device().SetTextureParams(NewId(), 2, 2, 1, 0, 0.0f, true, 0, 0);
}

TEST_F(MetalTextures, SubImagesAndDeletionWorkOnLiveIdsOnly)
{
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
    const TextureID id = NewId();
    Device().UploadTexture2D(id, 2, pixels.data(), int(pixels.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    const std::uint8_t red[2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255};
    // The region is 2 x 1 texels at (1, 2), so it covers columns 1 and 2 of row 2. The texel read
    // back at (2, 2) is its second one.
    Device().UploadTextureSubData2D(id, red, sizeof(red), 0, 1, 2, 2, 1, kTexFormatRGBA32, 0);
    std::uint8_t texel[4] = {};
    TextureOf(id)->GetBytes(texel, 4, MTLRegionMake2D(2, 2, 1, 1), 0);
    EXPECT_EQ(texel[0], 255);
    // Too little data for the region: nothing is read past it.
    Device().UploadTextureSubData2D(id, red, 4, 0, 0, 0, 2, 2, kTexFormatRGBA32, 0);
    // 2 x 2 RGBA texels need 16 bytes and 4 were given. The whole upload is dropped: even the
    // first texel, which those 4 bytes would have filled with red, is still 0.
    TextureOf(id)->GetBytes(texel, 4, MTLRegionMake2D(0, 0, 1, 1), 0);
    EXPECT_EQ(texel[0], 0);

    Device().DeleteTexture(id);
    EXPECT_EQ(TextureOf(id), nullptr);
    // The upload must not bring a texture back for the deleted id.
    Device().UploadTextureSubData2D(id, red, sizeof(red), 0, 0, 0, 2, 1, kTexFormatRGBA32, 0);  // ignored
    EXPECT_EQ(TextureOf(id), nullptr);
}
}  // namespace textures_metal_tests
