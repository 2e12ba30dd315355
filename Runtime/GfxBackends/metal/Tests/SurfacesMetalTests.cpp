/*
 * Colour and depth surfaces are made through the engine device and checked through the Metal
 * textures behind them: which textures exist, their formats, and which one a texture id names. The
 * other tests move pixels, by reading the back buffer into an image and by grabbing a region into
 * a texture. Engine coordinates count rows from the bottom and Metal regions from the top, so both
 * tests work out the flipped row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace surfaces_metal_tests
{
using namespace metal_device_test_support;

class MetalSurfaces : public MetalDeviceTest
{
protected:
    MetalSurfaces()
    {
        CreateTextureIdMap();
        CreateDevice();
    }
    // Surfaces go first, while the device that made them still exists. The device is destroyed
    // here and not left to the base class, so that the texture id map outlives it.
    ~MetalSurfaces() override
    {
        for (RenderSurfaceHandle& surface : surfaces)
            Device().DestroyRenderSurface(surface);
        DestroyDevice();
        DestroyTextureIdMap();
    }
    RenderSurfaceMetal* Color(int width, int height, int samples, int format = 0)
    {
        // The handle is stored for the destructor. The pointer returned is the surface object and
        // not an element of the vector, so it stays good when later calls make the vector grow.
        surfaces.push_back(
            Device().CreateRenderColorSurface(Device().CreateTextureID(), width, height, samples, 1, 2, format, 0));
        return static_cast<RenderSurfaceMetal*>(surfaces.back().object);
    }
    RenderSurfaceMetal* Depth(int width, int height, int samples, int format)
    {
        // Unlike Color, this passes 0 instead of a fresh texture id.
        surfaces.push_back(Device().CreateRenderDepthSurface(0, width, height, samples, 1, 2, format, 0));
        return static_cast<RenderSurfaceMetal*>(surfaces.back().object);
    }

    std::vector<RenderSurfaceHandle> surfaces;
};

TEST_F(MetalSurfaces, MultisampledColourSurfacesGetALabelledResolveTexture)
{
    RenderSurfaceMetal* surface = Color(16, 8, 4);
    ASSERT_NE(surface->texture, nullptr);
    EXPECT_EQ(surface->texture->GetTextureType(), MTLTextureType::Type2DMultisample);
    EXPECT_EQ(surface->texture->GetPixelFormat(), MTLPixelFormat::BGRA8Unorm);
    ASSERT_NE(surface->secondTexture, nullptr);
    EXPECT_EQ(surface->secondTexture->GetTextureType(), MTLTextureType::Type2D);
    EXPECT_EQ(surface->secondTexture->GetSampleCount(), 1u);
    // The id names the main texture.
    EXPECT_EQ(Device().GetNativeTexturePointer(surface->textureID), surface->texture);

    // Made again once the main texture has a name: "<name> resolved".
    surface->texture->SetLabel("Camera Target");
    // The label is given when the resolve texture is made, so the name set on the main texture
    // shows up only after this second call.
    Device().CreateColorSurfacePlatform(surface, 0);
    EXPECT_EQ(surface->secondTexture->GetLabel(), "Camera Target resolved");

    // Resolving into a texture surface makes its id sample the resolve texture.
    RenderSurfaceMetal* plain = Color(16, 8, 1);
    Device().ResolveColorSurface(RenderSurfaceHandle(surface), RenderSurfaceHandle(plain));
    EXPECT_EQ(Device().GetNativeTexturePointer(plain->textureID), surface->secondTexture);
}

TEST_F(MetalSurfaces, DepthWithStencilIsTwoTextures)
{
    // The last argument picks the format: 2 gives depth and stencil textures, 1 gives depth alone.
    RenderSurfaceMetal* withStencil = Depth(8, 8, 1, 2);
    ASSERT_NE(withStencil->texture, nullptr);
    EXPECT_EQ(withStencil->texture->GetPixelFormat(), MTLPixelFormat::Depth32Float);
    ASSERT_NE(withStencil->secondTexture, nullptr);
    EXPECT_EQ(withStencil->secondTexture->GetPixelFormat(), MTLPixelFormat::Stencil8);
    RenderSurfaceMetal* depthOnly = Depth(8, 8, 1, 1);
    ASSERT_NE(depthOnly->texture, nullptr);
    EXPECT_EQ(depthOnly->secondTexture, nullptr);
    // Format 0 still gives a surface object, which the fixture destroys like the others; just its
    // texture is null.
    RenderSurfaceMetal* none = Depth(8, 8, 1, 0);
    EXPECT_EQ(none->texture, nullptr);
}

TEST_F(MetalSurfaces, ReadbackReturnsBottomUpRowsInTheImagesFormat)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // The drawable is 64 x 32 BGRA; give its two bottom rows distinct colours.
    MTLTexture* backBuffer = device.GetBackBufferColorMetal().texture;
    ASSERT_NE(backBuffer, nullptr);
    std::vector<std::uint8_t> row30(64 * 4), row31(64 * 4);
    for (int x = 0; x < 64; ++x)
    {
        const std::uint8_t r30[4] = {0, 0, 200, 255};              // BGRA: red
        const std::uint8_t r31[4] = {0, std::uint8_t(x), 0, 255};  // green ramp
        std::memcpy(&row30[x * 4], r30, 4);
        std::memcpy(&row31[x * 4], r31, 4);
    }
    // The target has 32 rows, so top-down row 31 is screen row 0 and row 30 is screen row 1.
    backBuffer->ReplaceRegion(MTLRegionMake2D(0, 30, 64, 1), 0, row30.data(), 64 * 4);
    backBuffer->ReplaceRegion(MTLRegionMake2D(0, 31, 64, 1), 0, row31.data(), 64 * 4);

    // Two rows of four 4-byte pixels, with a row stride of 16 bytes.
    std::uint8_t pixels[4 * 2 * 4] = {};
    ImageReference image(4, 2, 16, kTexFormatRGBA32, pixels);
    ASSERT_TRUE(device.ReadbackImage(0, 0, 4, 2, &image));
    // Row 0 of the image is the bottom row of the screen: the green ramp.
    EXPECT_EQ(pixels[0], 0);
    // Byte 1 of pixel 3 is green, and the ramp stored x there, so 3 shows that the columns are in
    // order.
    EXPECT_EQ(pixels[3 * 4 + 1], 3);
    EXPECT_EQ(pixels[3 * 4 + 3], 255);
    // Red was stored as byte 2 of a BGRA texel and arrives as byte 0, so the channels were
    // reordered for the RGBA image.
    EXPECT_EQ(pixels[16 + 0], 200);  // row 1: red
    // The frame goes on after a readback, so there must still be a command buffer to record into.
    EXPECT_NE(device.GetCurrentCommandBuffer(), nullptr);

    // Outside the target: an error, nothing read.
    ReportCapture capture;
    // 62 + 4 = 66 passes the width of 64.
    EXPECT_FALSE(device.ReadbackImage(62, 0, 4, 2, &image));
    EXPECT_TRUE(capture.Contains("Trying to read pixels out of bounds"));
}

TEST_F(MetalSurfaces, GrabbingCopiesTheRegionFromTheTopDownRows)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    RenderSurfaceMetal* source = Color(8, 8, 1);
    RenderSurfaceMetal* target = Color(4, 4, 1);
    std::vector<std::uint8_t> rows(8 * 8 * 4);
    // The first byte of a texel tells where it came from: 21 means row 2, column 1. The other
    // bytes stay 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rows[(y * 8 + x) * 4] = std::uint8_t(y * 10 + x);
    source->texture->ReplaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, rows.data(), 32);
    device.SetRenderTargets(Targets(source, nullptr));
    device.GrabIntoTexture(RenderSurfaceHandle(target), RenderSurfaceHandle(), 1, 2, 4, 4);
    // The grab is merely recorded until the command buffer runs, so the target can be read only
    // after this call.
    RunCurrentCommandBuffer();
    std::uint8_t texel[4] = {};
    // Bottom-up (1, 2) with height 4 starts at top-down row 8 - 2 - 4 = 2.
    target->texture->GetBytes(texel, 4, MTLRegionMake2D(0, 0, 1, 1), 0);
    EXPECT_EQ(texel[0], 2 * 10 + 1);
}
}  // namespace surfaces_metal_tests
