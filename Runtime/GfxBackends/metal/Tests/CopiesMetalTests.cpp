/*
 * Checks the device's texture copies by filling textures with bytes that tell slice and level
 * apart, running the command buffer, and reading both the pass records and the destination bytes.
 * Copies between equal formats, and region copies between formats of one texel size, show up as
 * blit commands; a whole copy into a different colour format shows up as render passes drawn by
 * the final blitter. Copies only record work, so RunCurrentCommandBuffer has to come before any
 * check of the destination. The last test draws a texture over the display surface by the same
 * kind of draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Metal/MetalPixelFormats.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxBackends/metal/Textures/MetalFinalBlitter.h"
#include "Runtime/GfxBackends/metal/Textures/TexturesMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace copies_metal_tests
{
using namespace metal_device_test_support;

// Textures live in the global texture id map, so the fixture brackets the device's life with that
// map and owns the ids its tests create.
class MetalCopies : public MetalDeviceTest
{
protected:
    MetalCopies()
    {
        CreateTextureIdMap();
        CreateDevice();
    }
    // Undoes the set-up in reverse: the textures go while the device and the id map still exist,
    // then the device, then the map.
    ~MetalCopies() override
    {
        for (TextureID id : ids)
            Device().DeleteTexture(id);
        DestroyDevice();
        DestroyTextureIdMap();
    }
    // A texture registered under a new id; every byte of (slice, level) is
    // `slice * 16 + level + 1`.
    TextureID NewTexture(MTLPixelFormat format, std::uint32_t size, std::uint32_t levels = 1,
                         MTLTextureType type = MTLTextureType::Type2D, std::uint32_t slices = 1)
    {
        // Made as the engine's uploads make textures: views in other
        // formats allowed.
        auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        descriptor->textureType = type;
        descriptor->pixelFormat = format;
        descriptor->width = size;
        descriptor->height = size;
        descriptor->mipmapLevelCount = levels;
        descriptor->arrayLength = slices;
        descriptor->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView;
        auto texture = Ref<MTLTexture>::Adopt(Mtl().NewTextureWithDescriptor(descriptor.Get()));
        // Asks the texture for its slice count because a cube has six faces while `slices` stays
        // 1. Face 3, level 1 gets 3 * 16 + 1 + 1 = 50. With fewer than 16 levels, no two images of
        // one texture share a value.
        for (std::uint32_t slice = 0; slice < texture->GetSliceCount(); ++slice)
            for (std::uint32_t level = 0; level < levels; ++level)
                FillLevel(*texture, slice, level, std::uint8_t(slice * 16 + level + 1));
        ids.push_back(Device().CreateTextureID());
        // The local reference ends with this function; from here on the tests reach the texture
        // through its id.
        RegisterMetalTexture(ids.back(), texture.Get());
        return ids.back();
    }
    // Overwrites one whole level of one slice with a single byte value, straight from the CPU and
    // without a command buffer.
    static void FillLevel(MTLTexture& texture, std::uint32_t slice, std::uint32_t level, std::uint8_t value)
    {
        // Each level halves the size but never falls below one texel: a 4-texel texture has levels
        // of 4, 2 and 1.
        const std::uint32_t w = std::max(1u, texture.GetWidth() >> level),
                            h = std::max(1u, texture.GetHeight() >> level);
        // The array is larger than any format here needs, so one formula serves plain and
        // block-compressed rows. A 4x4 ETC2 level has one row of 8 bytes, and 8 * 4 * 4 = 128
        // bytes are provided.
        const std::vector<std::uint8_t> bytes(std::size_t(RowBytes(texture, w)) * h * 4, value);
        texture.ReplaceRegion(MTLRegion{{0, 0, 0}, {w, h, 1}}, level, slice, bytes.data(), RowBytes(texture, w), 0);
    }
    // For a compressed format this is the size of one row of blocks, not of one row of texels.
    static std::uint32_t RowBytes(const MTLTexture& texture, std::uint32_t width)
    {
        return PixelFormatBytesPerRow(texture.GetPixelFormat(), width);
    }
    // The pointer is borrowed from the device; callers must not release it.
    MTLTexture* TextureOf(TextureID id) { return static_cast<MTLTexture*>(Device().GetNativeTexturePointer(id)); }
    // The bytes of one image (whole level) of the id's texture.
    std::vector<std::uint8_t> Level(TextureID id, std::uint32_t slice, std::uint32_t level)
    {
        MTLTexture& texture = *TextureOf(id);
        const std::uint32_t w = std::max(1u, texture.GetWidth() >> level),
                            h = std::max(1u, texture.GetHeight() >> level);
        const std::uint32_t rowBytes = RowBytes(texture, w);
        const std::uint32_t blockHeight = GetPixelFormatInfo(texture.GetPixelFormat()).blockHeight;
        // Rows are counted in blocks and rounded up: a level 2 texels high with 4-texel blocks
        // gives (2 + 3) / 4 = 1 row. Without the rounding, the small levels of a compressed
        // texture would read back as no bytes.
        std::vector<std::uint8_t> bytes(std::size_t(rowBytes) * ((h + blockHeight - 1) / blockHeight));
        texture.GetBytes(bytes.data(), rowBytes, 0, MTLRegion{{0, 0, 0}, {w, h, 1}}, level, slice);
        return bytes;
    }
    static bool All(const std::vector<std::uint8_t>& bytes, std::uint8_t value)
    {
        for (std::uint8_t b : bytes)
            if (b != value)
                return false;
        // No bytes at all counts as a failure, so an empty readback cannot pass as a match.
        return !bytes.empty();
    }
    // Collects the texture-to-texture commands of the blit passes in recording order. An empty
    // result means nothing was copied that way; a drawn copy does not appear here.
    static std::vector<CopyTextureRecord> Copies(const std::vector<PassRecord>& passes)
    {
        std::vector<CopyTextureRecord> copies;
        for (const PassRecord& pass : passes)
            if (const auto* blit = std::get_if<BlitPassRecord>(&pass))
                for (const BlitRecord& command : blit->commands)
                    if (const auto* copy = std::get_if<CopyTextureRecord>(&command))
                        copies.push_back(*copy);
        return copies;
    }

    // Every id made by NewTexture, in order of creation, for the destructor to delete.
    std::vector<TextureID> ids;
};

TEST_F(MetalCopies, BlitCopiesTakeEverySliceAndLevelOrOneImageOrARegion)
{
    // Whole copy of a block-compressed texture: every level copied, the
    // levels smaller than a block as one whole block.
    const TextureID etcSource = NewTexture(MTLPixelFormat::ETC2_RGB8, 4, 3);
    const TextureID etcDestination = NewTexture(MTLPixelFormat::ETC2_RGB8, 4, 3);
    // NewTexture gives both textures the same bytes, so the destination is cleared first;
    // otherwise the check would pass without any copy.
    for (std::uint32_t level = 0; level < 3; ++level)
        FillLevel(*TextureOf(etcDestination), 0, level, 0);
    Device().CopyTexture(etcSource, etcDestination);
    std::vector<CopyTextureRecord> copies = Copies(RunCurrentCommandBuffer());
    ASSERT_EQ(copies.size(), 3u);
    for (std::uint32_t level = 0; level < 3; ++level)
    {
        EXPECT_EQ(copies[level].sourceLevel, level);
        // The recorded size is the level's size in texels, 4, 2 and 1, not rounded up to the
        // 4-texel block.
        EXPECT_EQ(copies[level].sourceSize.width, std::max(1u, 4u >> level));
        EXPECT_TRUE(All(Level(etcDestination, 0, level), std::uint8_t(level + 1))) << "level " << level;
    }
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());

    // One face and level of a cube into one level of a 2-D texture.
    const TextureID cube = NewTexture(MTLPixelFormat::RGBA8Unorm, 8, 2, MTLTextureType::TypeCube);
    const TextureID flat = NewTexture(MTLPixelFormat::RGBA8Unorm, 8, 2);
    // Face 3, level 1 of the cube goes to slice 0, level 1 of the flat texture. That level must
    // change from 2 to 50, while level 0 keeps its own 1.
    Device().CopyTextureElement(cube, 3, 1, 0, flat, 0, 1, 0);
    copies = Copies(RunCurrentCommandBuffer());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].sourceSlice, 3u);
    EXPECT_EQ(copies[0].sourceSize.width, 4u);
    EXPECT_TRUE(All(Level(flat, 0, 1), 3 * 16 + 2));
    EXPECT_TRUE(All(Level(flat, 0, 0), 1));

    // A rectangle: only its texels change.
    const TextureID small = NewTexture(MTLPixelFormat::RGBA8Unorm, 4);
    // Takes two texels by one from (2, 2) of face 1, level 0, and puts them at (1, 3). The source
    // bytes are 1 * 16 + 0 + 1 = 17 against the target's 1, so only x = 1 and x = 2 of row 3 may
    // read 17.
    Device().CopyTextureRegion(cube, 1, 0, 2, 2, 2, 1, small, 0, 0, 1, 3, 0, 0);
    RunCurrentCommandBuffer();
    const std::vector<std::uint8_t> texels = Level(small, 0, 0);
    // Looks at the first byte of each 4-byte texel, which is enough because all bytes of a source
    // image are equal.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(texels[(y * 4 + x) * 4], (y == 3 && (x == 1 || x == 2)) ? 17 : 1) << x << "," << y;
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalCopies, BadRangesAndUnknownIdsCopyNothing)
{
    const TextureID source = NewTexture(MTLPixelFormat::RGBA8Unorm, 4, 1);
    const TextureID destination = NewTexture(MTLPixelFormat::RGBA8Unorm, 4, 1);
    ReportCapture capture;
    // An id with no texture behind it is skipped without a report, on either side of the copy.
    Device().CopyTexture(source, 9999);
    Device().CopyTexture(9999, destination);
    EXPECT_TRUE(capture.Reports().empty());

    // Three ways to leave the texture: a rectangle reaching 2 + 4 = 6 on a 4-texel side, level 3
    // of a texture with one level, and slice 1 of a texture with one slice. Each gives one report
    // and records no command.
    Device().CopyTextureRegion(source, 0, 0, 2, 2, 4, 4, destination, 0, 0, 0, 0, 0, 0);
    Device().CopyTextureElement(source, 0, 3, 0, destination, 0, 0, 0);
    Device().CopyTextureElement(source, 1, 0, 0, destination, 0, 0, 0);
    EXPECT_EQ(capture.Count("is outside the source or destination texture"), 3);
    EXPECT_TRUE(Copies(RunCurrentCommandBuffer()).empty());
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalCopies, DifferentFormatsCopyRawThroughAViewOrConvertByDrawing)
{
    // A region copy between formats of one texel size moves the bytes as
    // they are, through a view of the destination.
    const TextureID bytes = NewTexture(MTLPixelFormat::RGBA8Unorm, 4);
    const TextureID floats = NewTexture(MTLPixelFormat::R32Float, 4);
    Device().CopyTextureRegion(bytes, 0, 0, 0, 0, 4, 4, floats, 0, 0, 0, 0, 0, 0);
    std::vector<CopyTextureRecord> copies = Copies(RunCurrentCommandBuffer());
    ASSERT_EQ(copies.size(), 1u);
    // The copy's target is a view with the source's format whose parent is the real texture, so
    // both sides of the command agree on the format and no value is converted.
    EXPECT_EQ(copies[0].destination->GetPixelFormat(), MTLPixelFormat::RGBA8Unorm);
    EXPECT_EQ(copies[0].destination->GetParentTexture(), TextureOf(floats));
    EXPECT_TRUE(All(Level(floats, 0, 0), 1));

    // A whole copy into another plain colour format draws: one pass per
    // level over the whole target level, one pipeline for both copies.
    const TextureID source = NewTexture(MTLPixelFormat::RGBA8Unorm, 8, 2);
    // Eight bytes per texel against the source's four: the bytes cannot be moved as they are, and
    // the values have to be converted.
    const TextureID halfs = NewTexture(MTLPixelFormat::RGBA16Float, 8, 2);
    Device().CopyTexture(source, halfs);
    Device().CopyTexture(source, halfs);
    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
    EXPECT_TRUE(Copies(passes).empty());
    // Two copies of two levels give four passes, so i % 2 is the level: passes 0 and 2 draw level
    // 0, passes 1 and 3 level 1.
    for (std::size_t i = 0; i < 4; ++i)
    {
        const RenderPassRecord* pass = RenderPass(passes, i);
        ASSERT_NE(pass, nullptr) << i;
        const AttachmentRecord& color = pass->colorAttachments[0];
        EXPECT_EQ(color.texture.Get(), TextureOf(halfs));
        EXPECT_EQ(color.level, i % 2);
        // The draw covers the whole level, so its old contents need not be loaded.
        EXPECT_EQ(color.loadAction, MTLLoadAction::DontCare);
        EXPECT_EQ(color.storeAction, MTLStoreAction::Store);
        ASSERT_EQ(pass->draws.size(), 1u);
        const DrawRecord& draw = pass->draws[0];
        EXPECT_EQ(draw.kind, DrawRecord::Kind::IndexedPrimitives);
        // Six indices make the two triangles of one rectangle.
        EXPECT_EQ(draw.indexCount, 6u);
        EXPECT_EQ(draw.state.pipeline.Get(), Device().GetCopyBlitter().GetPipeline());
        MTLTexture* sampled = draw.state.fragmentTextures[0].Get();
        ASSERT_NE(sampled, nullptr);
        // Level 1 is read through a view of that one level.
        EXPECT_EQ(i % 2 == 0 ? sampled : sampled->GetParentTexture(), TextureOf(source));
    }
    const MTLRenderPipelineSettings& settings = Device().GetCopyBlitter().GetPipeline()->GetSettings();
    EXPECT_EQ(settings.vertexFunction, "vprog");
    EXPECT_EQ(settings.fragmentFunction, "fshader");
    // The pipeline is made for the format it draws into, not for the one it reads.
    EXPECT_EQ(settings.colorAttachments[0].pixelFormat, MTLPixelFormat::RGBA16Float);
    EXPECT_EQ(settings.sampleCount, 1u);
    EXPECT_EQ(Device().GetCopyBlitter().GetPipeline()->GetLabel(), "Final Blit");
    EXPECT_TRUE(Mtl().GetValidationErrors().empty());
}

TEST_F(MetalCopies, DrawnCopiesNeedViewsAndAPipeline)
{
    const TextureID cube = NewTexture(MTLPixelFormat::RGBA8Unorm, 4, 1, MTLTextureType::TypeCube);
    const TextureID target = NewTexture(MTLPixelFormat::RGBA16Float, 4, 1);
    ReportCapture capture;

    // Without texture views a cube face cannot be sampled as a 2-D image.
    GetGraphicsCaps().metal.isIOS90 = false;
    Device().CopyTextureElement(cube, 2, 0, 0, target, 0, 0, 0);
    GetGraphicsCaps().metal.isIOS90 = true;
    EXPECT_EQ(capture.Count("Metal: device doesn't support creating texture view with specific slice and level, "
                            "skipping blit\n"),
              1);
    // The copy is given up before a pass is opened, so the command buffer holds no render pass.
    EXPECT_EQ(RenderPass(RunCurrentCommandBuffer(), 0), nullptr);

    // A pipeline that fails for a format is reported once and not tried again.
    MetalFinalBlitter blitter;
    const TextureID other = NewTexture(MTLPixelFormat::BGRA8Unorm, 4);
    // Only one failure is injected. If the second Prepare for this format tried again it would
    // succeed, so the single message together with the refused Blit below shows that the failure
    // is remembered.
    Mtl().InjectFailures(MTLFailurePoint::RenderPipelineState, 1);
    blitter.Prepare(Mtl(), TextureOf(other));
    blitter.Prepare(Mtl(), TextureOf(other));
    EXPECT_EQ(capture.Count("Metal: Error creating pipeline state: "), 1);
    // Without a pipeline, Blit draws nothing and says so through its result.
    EXPECT_FALSE(blitter.Blit(Device(), TextureOf(target), 0, 0, 0, 0));
    // The remembered failure belongs to the format: a target with another format is tried anew and
    // gets its pipeline.
    blitter.Prepare(Mtl(), TextureOf(target));
    EXPECT_NE(blitter.GetPipeline(), nullptr);
    EXPECT_TRUE(blitter.Blit(Device(), TextureOf(other), 0, 0, 0, 0));
    EXPECT_EQ(kMetalFinalBlitSourceSize, 658u);
}

TEST_F(MetalCopies, DisplayBlitDrawsTheTextureOverTheDisplaySurface)
{
    const TextureID offscreen = NewTexture(MTLPixelFormat::RGBA8Unorm, 16);
    // Starts the shell's frame before the display surfaces are asked for; the blit needs a colour
    // surface that has a texture.
    Shell().StartFrameRendering();
    RenderSurfaceMetal* color = Shell().GetMainDisplayColorSurface();
    RenderSurfaceMetal* depth = Shell().GetMainDisplayDepthSurface();
    ASSERT_NE(color, nullptr);
    ASSERT_NE(color->texture, nullptr);
    // Kept before the command buffer runs, so the later comparison does not depend on what the
    // surface holds by then.
    MTLTexture* drawable = color->texture;
    // An unknown texture id is refused through the result, and the valid blit after it still
    // works.
    EXPECT_FALSE(Device().BlitToDisplay(9999, color, depth));
    ASSERT_TRUE(Device().BlitToDisplay(offscreen, color, depth));
    // The blit closes its own pass but leaves the display surfaces set as the active targets, so
    // later drawing goes to the display.
    EXPECT_FALSE(Device().GetActiveRenderTargets().passOpen);
    EXPECT_EQ(Device().GetActiveRenderTargets().setup.color[0], color);
    const std::vector<PassRecord> passes = RunCurrentCommandBuffer();  // kept: the record points into it
    const RenderPassRecord* pass = RenderPass(passes, 0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0].texture.Get(), drawable);
    ASSERT_EQ(pass->draws.size(), 1u);
    EXPECT_EQ(pass->draws[0].state.fragmentTextures[0].Get(), TextureOf(offscreen));
    EXPECT_EQ(pass->draws[0].state.vertexBuffers[0].buffer->GetLength(), 64u);
}

}  // namespace copies_metal_tests
