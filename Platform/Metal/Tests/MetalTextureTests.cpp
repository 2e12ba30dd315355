#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Platform/Metal/Tests/MetalTestSupport.h"

namespace metal_texture_tests
{

using namespace metal;
using metal_test_support::MetalDeviceTest;

class MetalTexture : public MetalDeviceTest
{
};

TEST_F(MetalTexture, ReplacedRegionsReadBackAndLeaveTheRestAlone)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 4, 4, MTLTextureType::Type2DArray, 3, 1, 2);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetMipmapLevelCount(), 3u);
    EXPECT_EQ(texture->GetArrayLength(), 2u);

    // A 2x2 region at (1, 2) of slice 1, level 0, from rows 12 bytes apart.
    std::vector<uint8_t> source(24);
    std::iota(source.begin(), source.end(), uint8_t(1));
    texture->ReplaceRegion(MTLRegionMake2D(1, 2, 2, 2), 0, 1, source.data(), 12, 0);

    std::vector<uint8_t> back(16);
    texture->GetBytes(back.data(), 8, 0, MTLRegionMake2D(1, 2, 2, 2), 0, 1);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 8),
              std::vector<uint8_t>(source.begin(), source.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 8, back.end()),
              std::vector<uint8_t>(source.begin() + 12, source.begin() + 20));

    std::vector<uint8_t> level = LevelBytes(*texture, 0, 1);
    EXPECT_EQ(level[(2 * 4 + 1) * 4], 1);  // texel (1, 2)
    EXPECT_EQ(level[0], 0);                // untouched
    EXPECT_EQ(LevelBytes(*texture, 0, 0), std::vector<uint8_t>(64, 0)) << "the other slice is untouched";
    EXPECT_TRUE(ValidationErrors().empty());
}

TEST_F(MetalTexture, ThreeDimensionalRegionsAddressDepthSlices)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::R8Unorm, 2, 2, MTLTextureType::Type3D, 1, 1, 3);
    ASSERT_TRUE(texture);
    const uint8_t plane[4] = {9, 8, 7, 6};
    texture->ReplaceRegion(MTLRegionMake3D(0, 0, 2, 2, 2, 1), 0, 0, plane, 2, 4);
    std::vector<uint8_t> level = LevelBytes(*texture);
    EXPECT_EQ(std::vector<uint8_t>(level.begin() + 8, level.end()), std::vector<uint8_t>(plane, plane + 4));
}

TEST_F(MetalTexture, CallsOutsideTheTextureChangeNothingAndAreReported)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 4, 4, MTLTextureType::Type2D, 2);
    Ref<MTLTexture> compressed = MakeTexture(MTLPixelFormat::ETC2_RGB8, 8, 8);
    Ref<MTLTexture> multisampled =
        MakeTexture(MTLPixelFormat::RGBA8Unorm, 4, 4, MTLTextureType::Type2DMultisample, 1, 4);
    ASSERT_TRUE(texture && compressed && multisampled);
    std::vector<uint8_t> bytes(256, 0xAB);
    struct Case
    {
        MTLTexture* texture;
        MTLRegion region;
        uint32_t level, slice;
        const char* expected;
    } cases[] = {
        {texture.Get(), MTLRegionMake2D(0, 0, 4, 4), 2, 0, "replaceRegion: level 2 of 2"},
        {texture.Get(), MTLRegionMake2D(0, 0, 4, 4), 0, 1, "replaceRegion: slice 1 of 1"},
        {texture.Get(), MTLRegionMake2D(3, 0, 2, 1), 0, 0, "replaceRegion: a region outside level 0 (4x4x1)"},
        {texture.Get(), MTLRegionMake2D(0, 0, 3, 3), 1, 0, "replaceRegion: a region outside level 1 (2x2x1)"},
        {compressed.Get(), MTLRegionMake2D(2, 0, 4, 4), 0, 0,
         "replaceRegion: a region not aligned to the format's blocks"},
        {multisampled.Get(), MTLRegionMake2D(0, 0, 1, 1), 0, 0, "replaceRegion: a multisampled texture"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Device().ClearValidationErrors();
        std::vector<uint8_t> before = LevelBytes(*c.texture, c.level < c.texture->GetMipmapLevelCount() ? c.level : 0);
        c.texture->ReplaceRegion(c.region, c.level, c.slice, bytes.data(), 0, 0);
        EXPECT_EQ(ValidationErrors(), std::vector<std::string>{c.expected});
        EXPECT_EQ(LevelBytes(*c.texture, c.level < c.texture->GetMipmapLevelCount() ? c.level : 0), before);
    }
}

TEST_F(MetalTexture, CompressedDataGoesInWholeBlocksWithTightRows)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::PVRTC_RGBA_4BPP, 8, 8);
    ASSERT_TRUE(texture);
    std::vector<uint8_t> blocks(32);
    std::iota(blocks.begin(), blocks.end(), uint8_t(0));
    texture->ReplaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, 0, blocks.data(), 0, 0);
    EXPECT_EQ(LevelBytes(*texture), blocks);
    EXPECT_TRUE(ValidationErrors().empty());
}

TEST_F(MetalTexture, ViewsShareTexelsAndRefuseIncompatibleFormats)
{
    Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 2, 2, MTLTextureType::TypeCube, 2);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetSliceCount(), 6u);
    auto view = Ref<MTLTexture>::Adopt(
        texture->NewTextureViewWithPixelFormat(MTLPixelFormat::BGRA8Unorm, MTLTextureType::Type2D, 1, 1, 4, 1));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetWidth(), 1u);
    EXPECT_EQ(view->GetParentTexture(), texture.Get());
    const uint8_t texel[4] = {1, 2, 3, 4};
    view->ReplaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, texel, 4);
    EXPECT_EQ(LevelBytes(*texture, 1, 4), std::vector<uint8_t>(texel, texel + 4)) << "face 4, level 1 of the parent";

    EXPECT_EQ(texture->NewTextureViewWithPixelFormat(MTLPixelFormat::R8Unorm), nullptr);
    EXPECT_EQ(texture->NewTextureViewWithPixelFormat(MTLPixelFormat::RGBA8Unorm, MTLTextureType::Type2D, 0, 3, 0, 1),
              nullptr);
    EXPECT_EQ(ValidationErrors().size(), 2u);
}

TEST_F(MetalTexture, DescriptorsTheFrameworkRefusesMakeNoTexture)
{
    struct Case
    {
        MTLTextureType type;
        MTLPixelFormat format;
        uint32_t width, height, levels, samples;
        const char* fault;
    } cases[] = {
        {MTLTextureType::Type2D, MTLPixelFormat::Invalid, 4, 4, 1, 1, "invalid pixel format"},
        {MTLTextureType::Type2D, MTLPixelFormat::RGBA8Unorm, 0, 4, 1, 1, "a size, array length or level count of zero"},
        {MTLTextureType::Type2D, MTLPixelFormat::RGBA8Unorm, 16385, 4, 1, 1, "a size above the device's limits"},
        {MTLTextureType::Type2D, MTLPixelFormat::RGBA8Unorm, 8, 4, 5, 1, "more mipmap levels than the size has"},
        {MTLTextureType::Type2D, MTLPixelFormat::RGBA8Unorm, 8, 8, 1, 4,
         "a sample count above 1 needs the multisample type, and the other way round"},
        {MTLTextureType::Type2DMultisample, MTLPixelFormat::RGBA8Unorm, 8, 8, 1, 8,
         "an unsupported multisampled texture"},
        {MTLTextureType::TypeCube, MTLPixelFormat::RGBA8Unorm, 8, 4, 1, 1, "a cube texture must be square"},
        {MTLTextureType::Type2D, MTLPixelFormat::RGBA32Float, 16384, 16384, 1, 1,
         "larger than the device's working set"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        Device().ClearValidationErrors();
        EXPECT_FALSE(MakeTexture(c.format, c.width, c.height, c.type, c.levels, c.samples));
        EXPECT_EQ(ValidationErrors(), std::vector<std::string>{std::string("newTextureWithDescriptor: ") + c.fault});
    }
}

TEST_F(MetalTexture, InjectedFailuresFailTheNextCreationsOnly)
{
    Device().InjectFailures(MTLFailurePoint::Texture, 2);
    EXPECT_FALSE(MakeTexture(MTLPixelFormat::RGBA8Unorm, 1, 1));
    EXPECT_FALSE(MakeTexture(MTLPixelFormat::RGBA8Unorm, 1, 1));
    EXPECT_TRUE(MakeTexture(MTLPixelFormat::RGBA8Unorm, 1, 1));
    EXPECT_TRUE(ValidationErrors().empty()) << "an injected failure is not the caller's fault";

    Device().InjectFailures(MTLFailurePoint::Buffer, 1);
    EXPECT_EQ(Device().NewBufferWithLength(16, 0), nullptr);
    auto buffer = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(16, 0));
    ASSERT_TRUE(buffer);
    EXPECT_NE(buffer->GetContents(), nullptr);
    auto privateBuffer = Ref<MTLBuffer>::Adopt(Device().NewBufferWithLength(16, MTLResourceStorageModePrivate));
    EXPECT_EQ(privateBuffer->GetContents(), nullptr);
    EXPECT_EQ(Device().NewBufferWithLength(0, 0), nullptr);
}

TEST_F(MetalTexture, SamplerStatesCopyTheirDescriptorAndRefuseAnisotropyAbove16)
{
    auto d = Ref<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
    d->minFilter = MTLSamplerMinMagFilter::Linear;
    d->maxAnisotropy = 16;
    d->label = "Sampler_flt1_wrap0";
    auto sampler = Ref<MTLSamplerState>::Adopt(Device().NewSamplerStateWithDescriptor(d.Get()));
    ASSERT_TRUE(sampler);
    d->minFilter = MTLSamplerMinMagFilter::Nearest;
    EXPECT_EQ(sampler->GetSettings().minFilter, MTLSamplerMinMagFilter::Linear);
    EXPECT_EQ(sampler->GetLabel(), "Sampler_flt1_wrap0");
    d->maxAnisotropy = 17;
    EXPECT_EQ(Device().NewSamplerStateWithDescriptor(d.Get()), nullptr);
}

TEST_F(MetalTexture, TheDeviceCountsWhatIsAlive)
{
    int before = Device().LiveObjectCount();
    {
        Ref<MTLTexture> texture = MakeTexture(MTLPixelFormat::RGBA8Unorm, 1, 1);
        auto view = Ref<MTLTexture>::Adopt(texture->NewTextureViewWithPixelFormat(MTLPixelFormat::RGBA8Unorm_sRGB));
        EXPECT_EQ(Device().LiveObjectCount(), before + 2);
    }
    EXPECT_EQ(Device().LiveObjectCount(), before);
}

}  // namespace metal_texture_tests
