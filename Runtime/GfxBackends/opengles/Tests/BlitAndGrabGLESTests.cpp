/*
 * Tests the texture blitter's shader text and draw calls, and the device's grabs, read-backs and
 * depth resolve. The text test needs no device, the blitter test inspects the calls recorded by a
 * fake GL, and the remaining tests run on a headless context and check real pixels. Those follow
 * one pattern: create surfaces, clear them to known colours (often with a scissored second clear
 * to make a position visible), copy or read, and compare single texels. Tests whose driver lacks a
 * needed capability skip themselves before creating any surface.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/FramebufferGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace blit_and_grab_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

// The two flags of MakeFragmentText show in the expected output: the first keeps the source alpha
// instead of writing 1.0, the second passes the colour through LinearToSRGB.
TEST(TextureBlitterGLESText, TheProgramFollowsTheContextLevel)
{
    const std::string es2 = TextureBlitterGLES::MakeFragmentText(kGLContextLevelES20, false, false);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means
    // "starts with".
    EXPECT_EQ(es2.rfind("\n#define ATTRIBUTE_IN attribute\n", 0), 0u);  // an empty version line first
    EXPECT_NE(es2.find("FRAG_COLOR = vec4(c.rgb, 1.0);"), std::string::npos);
    EXPECT_EQ(es2.find("LinearToSRGB"), std::string::npos);

    const std::string es3 = TextureBlitterGLES::MakeFragmentText(kGLContextLevelES30, false, true);
    EXPECT_EQ(es3.rfind("#version 300 es\n#define ATTRIBUTE_IN in\n", 0), 0u);
    // The function has to be defined before main uses it. If it were missing, find would give
    // npos, the largest value, and the comparison would fail.
    EXPECT_LT(es3.find("vec3 LinearToSRGB(vec3 c)"), es3.find("void main()"));
    EXPECT_NE(es3.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"), std::string::npos);

    const std::string desktop = TextureBlitterGLES::MakeFragmentText(kGLContextLevelGL45, true, false);
    EXPECT_EQ(desktop.rfind("#version 150\n", 0), 0u);
    EXPECT_NE(desktop.find("FRAG_COLOR = c;"), std::string::npos);
    EXPECT_EQ(TextureBlitterGLES::MakeVertexText(kGLContextLevelES30).rfind("#version 300 es\n", 0), 0u);
}

class BlitterGLESFakeTest : public fake_gles::FakeDeviceFixture
{
};

TEST_F(BlitterGLESFakeTest, RectanglesScaleTheTextureCoordinatesAndLeaveViewportAndScissor)
{
    TextureBlitterGLES& blitter = device->GetBlitter();
    ASSERT_NE(blitter.GetProgram(), 0u);
    // Both scissor states are tried, since a blitter that always enabled or always disabled the
    // scissor afterwards would pass one of the two passes.
    for (bool scissor : {true, false})
    {
        device->SetViewport(RectInt{1, 2, 30, 40});
        if (scissor)
            device->SetScissorRect(RectInt{3, 4, 5, 6});
        else
            device->DisableScissor();
        // Drops the calls recorded so far, so that the counts below cover this blit alone and not
        // the setup or the previous pass.
        ClearCalls();
        blitter.BlitRect(*device, 256, 128, 0, 64, 32, 128, 64, 10, 20, 100, 50);
        const std::vector<std::string> uniforms = CallsStartingWith("glUniform4fv");
        ASSERT_EQ(uniforms.size(), 1u);
        // The leading 1 is the vector count of glUniform4fv. The offset 64, 32 and the size 128,
        // 64 are divided by the 256 x 128 texture size: 64/256 = 0.25, 32/128 = 0.25, 128/256 =
        // 0.5 and 64/128 = 0.5.
        EXPECT_NE(uniforms[0].find("1, 0.25, 0.25, 0.5, 0.5)"), std::string::npos) << uniforms[0];
        // Mode 0x4 is GL_TRIANGLES and 0x1403 is GL_UNSIGNED_SHORT: the rectangle is drawn as one
        // triangle with three 16-bit indices.
        EXPECT_EQ(CallsStartingWith("glDrawElements"),
                  std::vector<std::string>{"glDrawElements(0x4, 3, 0x1403, null)"});
        EXPECT_EQ(device->GetViewport(), (RectInt{1, 2, 30, 40}));
        EXPECT_EQ(device->IsScissorEnabled(), scissor);
        if (scissor)
        {
            EXPECT_EQ(device->GetScissorRect(), (RectInt{3, 4, 5, 6}));
        }
    }
}

// --- grabs on a real context -----------------------------------------------------------------

class GrabGLESHeadlessTest : public headless_gles::HeadlessDeviceTest
{
protected:
    GrabGLESHeadlessTest() : HeadlessDeviceTest(16, 16) {}

    // The first texel of a texture, read through a framebuffer of its own.
    std::vector<std::uint8_t> ReadTexel(TextureID id, int x, int y)
    {
        // Reads the texel at (x, y). An unknown id gives four zero bytes, which match none of the
        // colours expected from this helper, as those all have alpha 255.
        const TextureRecordGLES* record = FindTextureRecordGLES(id);
        std::vector<std::uint8_t> texel(4, 0);
        if (record == nullptr)
            return texel;
        GraphicsApiGLES& api = device->GetApi();
        const ContextObjectGLES draw = api.GetFramebufferBinding(0);
        ContextObjectGLES framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(1, framebuffer);
        api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
        api.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
        // The binding is replaced before the framebuffer is deleted, because deleting a bound
        // framebuffer makes GL fall back to framebuffer 0 for that target.
        api.BindFramebuffer(1, draw);
        api.DeleteFramebuffer(framebuffer);
        return texel;
    }
};

TEST_F(GrabGLESHeadlessTest, GrabsCopyTheBackBufferAndDrawRenderTextures)
{
    RenderSurfaceHandle grabbed = device->CreateRenderColorSurface(810, 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle source = device->CreateRenderColorSurface(811, 16, 16, 1, 1, 2, 0, 0);
    device->BeginFrame();

    // From the back buffer: a plain copy of the rectangle.
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // The scissor limits the second clear to x and y from 4 to 7, giving a yellow square on blue
    // that shows whether the grab honours its offset.
    device->SetScissorRect(RectInt{4, 4, 4, 4});
    device->Clear(1, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->DisableScissor();
    // The default handle stands for the current render target, here the back buffer and further
    // down the render texture. Texel (0, 0) of the result comes from (4, 4) inside the square, and
    // (7, 7) from (11, 11) outside it.
    device->GrabIntoTexture(grabbed, RenderSurfaceHandle(), 4, 4, 8, 8);
    EXPECT_EQ(ReadTexel(810, 0, 0), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(ReadTexel(810, 7, 7), (std::vector<std::uint8_t>{0, 0, 255, 255}));

    // From a render texture: drawn with the blitter.
    RenderTargetSetup setup;
    setup.color[0] = source.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->Clear(1, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    device->GrabIntoTexture(grabbed, RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(ReadTexel(810, 3, 3), (std::vector<std::uint8_t>{255, 0, 255, 255}));

    // A rectangle outside the source is refused.
    ReportCapture capture;
    // The rectangle would end at 12 + 8 = 20, beyond the 16 texels of the source, so exactly one
    // report is expected.
    device->GrabIntoTexture(grabbed, RenderSurfaceHandle(), 12, 12, 8, 8);
    EXPECT_EQ(capture.Count("is outside the 16 x 16 source"), 1);
    device->EndFrame();
    device->DestroyRenderSurface(grabbed);
    device->DestroyRenderSurface(source);
}
TEST_F(GrabGLESHeadlessTest, FloatTargetsReadBackIntoFloatImagesKeepTheirRange)
{
    // The last but one argument is the render texture format; the grab test uses 0 there for an
    // ordinary 8-bit target.
    RenderSurfaceHandle color = device->CreateRenderColorSurface(820, 4, 4, 1, 1, 2, 2, 0);  // RGBAHalf
    ASSERT_EQ(color.object->flags & kSurfaceFlagNoGpuObject, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    device->BeginFrame();
    device->SetRenderTargets(setup);
    // 2.5 and -1 lie outside 0 to 1, so any step through a normalised format would clamp them. All
    // four values are exact in half precision, which allows the strict float comparisons.
    device->Clear(1, ColorRGBAf(2.5f, 0.25f, -1.0f, 1.0f), 1.0f, 0);
    Image image(4, 4, kTexFormatRGBAFloat);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, &image));
    // Row 2, third texel: two texels of four floats each are skipped.
    const float* texel = reinterpret_cast<const float*>(image.GetRowPtr(2)) + 2 * 4;
    EXPECT_FLOAT_EQ(texel[0], 2.5f);
    EXPECT_FLOAT_EQ(texel[1], 0.25f);
    EXPECT_FLOAT_EQ(texel[2], -1.0f);
    EXPECT_FLOAT_EQ(texel[3], 1.0f);
    // Bytes still read as bytes (clamped).
    Image bytes(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, &bytes));
    // Red was cleared to 2.5, which clamps to 1.0 and so to 255.
    EXPECT_EQ(bytes.GetRowPtr(0)[0], 255);
    device->EndFrame();
    device->DestroyRenderSurface(color);
}

TEST_F(GrabGLESHeadlessTest, MultisampledTargetsAreResolvedBeforeReadsAndGrabs)
{
    // A reference to the device capabilities, so the assignment below changes them for the
    // surfaces and reads that follow.
    GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSample || caps.gles.maxSamples < 4 || !caps.gles.hasFramebufferBlit)
        GTEST_SKIP() << "no multisampled renderbuffers with blits on this driver";
    caps.hasMultiSampleAutoResolve = false;  // the GPU does not resolve on its own
    RenderSurfaceHandle color = device->CreateRenderColorSurface(830, 16, 16, 4, 1, 2, 0, 0);
    RenderSurfaceHandle whole = device->CreateRenderColorSurface(831, 16, 16, 1, 1, 2, 0, 0);
    RenderSurfaceHandle part = device->CreateRenderColorSurface(832, 8, 8, 1, 1, 2, 0, 0);
    // A driver may give another sample count than asked for; with a single sample the test would
    // pass without any resolve.
    ASSERT_EQ(color.object->samples, 4);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    device->BeginFrame();
    device->SetRenderTargets(setup);
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    device->SetScissorRect(RectInt{4, 4, 4, 4});
    device->Clear(1, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->DisableScissor();

    // Reading a multisampled buffer directly is a GL error that leaves the
    // image as it was; the resolved copy gives the pixels.
    Image image(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 16, 16, &image));
    // The iterator pair cuts the four bytes of one texel out of the row. (5, 5) lies in the yellow
    // square that covers 4 to 7, and (12, 12) lies outside it.
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetRowPtr(5) + 5 * 4, image.GetRowPtr(5) + 6 * 4),
              (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetRowPtr(12) + 12 * 4, image.GetRowPtr(12) + 13 * 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
    // glGetError also clears the flag it returns, so the check at the end of the test speaks for
    // the grabs alone.
    EXPECT_EQ(device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));

    // A whole-source grab resolves into the texture; a part reads from a copy.
    device->GrabIntoTexture(whole, RenderSurfaceHandle(), 0, 0, 16, 16);
    EXPECT_EQ(ReadTexel(831, 4, 4), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(ReadTexel(831, 15, 15), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    // The grab starts at (4, 4), so (0, 0) of the small texture is yellow and (7, 7), from (11,
    // 11), is blue.
    device->GrabIntoTexture(part, RenderSurfaceHandle(), 4, 4, 8, 8);
    EXPECT_EQ(ReadTexel(832, 0, 0), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(ReadTexel(832, 7, 7), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    device->EndFrame();
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(whole);
    device->DestroyRenderSurface(part);
}

TEST_F(GrabGLESHeadlessTest, IntegerTargetsClearAndReadBackAsIntegers)
{
    // The device's clear converts its colour for integer targets (nearest
    // integer, saturated to the target's sign); read-back returns the values.
    struct Case
    {
        int renderTextureFormat;
        float clearColor[4];
        float asFloats[4];
        std::uint8_t asBytes[4];
    };
    // One channel per rule: 6.6 rounds to 7 and 9.4 to 9, -5 survives in the signed target, and -3
    // becomes 0 in the unsigned one. As bytes the integers saturate instead of being scaled: 300
    // gives 255, -5 gives 0, and an alpha of 1 stays 1 rather than becoming 255.
    const Case cases[] = {
        {17, {300.0f, -5.0f, 6.6f, 1.0f}, {300.0f, -5.0f, 7.0f, 1.0f}, {255, 0, 7, 1}},     // signed 32-bit
        {24, {65535.0f, 2.0f, -3.0f, 9.4f}, {65535.0f, 2.0f, 0.0f, 9.0f}, {255, 2, 0, 9}},  // unsigned 16-bit
    };
    // All formats are checked before the first surface exists, so a skip leaves nothing to
    // destroy. One unsupported format skips both cases.
    for (const Case& c : cases)
        if (!GetGraphicsCaps().SupportsRenderTextureFormat(c.renderTextureFormat))
            GTEST_SKIP() << "no integer render texture format " << c.renderTextureFormat;
    TextureID id = 850;
    for (const Case& c : cases)
    {
        RenderSurfaceHandle color = device->CreateRenderColorSurface(id++, 4, 4, 1, 1, 2, c.renderTextureFormat, 0);
        ASSERT_EQ(color.object->flags & kSurfaceFlagNoGpuObject, 0) << c.renderTextureFormat;
        RenderTargetSetup setup;
        setup.color[0] = color.object;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        GraphicsApiGLES& api = device->GetApi();
        device->Clear(1, ColorRGBAf(c.clearColor[0], c.clearColor[1], c.clearColor[2], c.clearColor[3]), 1.0f, 0);
        EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR)) << c.renderTextureFormat;
        Image floats(4, 4, kTexFormatRGBAFloat);
        ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, &floats));
        // Texel (1, 1) here and (3, 3) in the byte image below; the clear fills the whole target,
        // so any position must hold the same values.
        const float* texel = reinterpret_cast<const float*>(floats.GetRowPtr(1)) + 4;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(texel[i], c.asFloats[i]) << c.renderTextureFormat << " channel " << i;
        Image bytes(4, 4, kTexFormatRGBA32);
        ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, &bytes));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bytes.GetRowPtr(3)[12 + i], c.asBytes[i]) << c.renderTextureFormat << " channel " << i;
        EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR)) << c.renderTextureFormat;
        // An empty setup takes the surface off the device before it is destroyed, since the loop
        // goes on with another one.
        device->SetRenderTargets(RenderTargetSetup{});
        device->DestroyRenderSurface(color);
    }
}

TEST_F(GrabGLESHeadlessTest, ReadBackFillsEachImageFormatOfItsTable)
{
    RenderSurfaceHandle color = device->CreateRenderColorSurface(860, 4, 4, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    device->BeginFrame();
    device->SetRenderTargets(setup);
    device->Clear(1, ColorRGBAf(1.0f, 0.5f, 0.0f, 0.25f), 1.0f, 0);
    // Every format read at (1, 2) of a 3 x 3 image, then compared as floats:
    // channels the format lacks are not compared.
    struct Case
    {
        TextureFormatValue format;
        bool rgb;
        bool alpha;
        float tolerance;
    };
    // RGB565 gets a wider tolerance because its red and blue move in steps of 1/31, about 0.032,
    // against 1/255 in the 8-bit formats.
    const Case cases[] = {
        {kTexFormatAlpha8, false, true, 0.01f},   {kTexFormatRGB24, true, false, 0.01f},
        {kTexFormatRGBA32, true, true, 0.01f},    {kTexFormatARGB32, true, true, 0.01f},
        {kTexFormatARGBFloat, true, true, 0.01f}, {kTexFormatRGB565, true, false, 0.04f},
        {kTexFormatRGBAHalf, true, true, 0.01f},  {kTexFormatRGBAFloat, true, true, 0.01f},
    };
    const float expected[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    for (const Case& c : cases)
    {
        Image image(3, 3, c.format);
        // Starts from zeros so that a write outside the target rectangle shows up in the row check
        // below.
        std::memset(image.GetImageData(), 0, std::size_t(image.GetRowBytes()) * 3);
        // Reads a 2 x 1 rectangle from the source origin to (1, 2), which fills the last two
        // texels of the last row.
        ASSERT_TRUE(device->ReadPixelsIntoImage(&image, 0, 0, 2, 1, 1, 2)) << c.format;
        Image asFloats(3, 3, kTexFormatRGBAFloat);
        // Converting each result to float lets one comparison serve all formats, whatever their
        // channel order or size.
        asFloats.BlitImage(image);
        const float* texel = reinterpret_cast<const float*>(asFloats.GetRowPtr(2)) + 4;
        for (int i = 0; i < 3 && c.rgb; ++i)
            EXPECT_NEAR(texel[i], expected[i], c.tolerance) << c.format << " channel " << i;
        if (c.alpha)
        {
            EXPECT_NEAR(texel[3], expected[3], c.tolerance) << c.format;
        }
        // Outside the rectangle the image is untouched.
        const std::uint8_t* first = image.GetRowPtr(0);
        EXPECT_TRUE(std::all_of(first, first + image.GetRowBytes(), [](std::uint8_t b) { return b == 0; })) << c.format;
    }
    // Whole rows straight into the image (the direct path), at a row offset.
    Image rows(4, 4, kTexFormatRGBA32);
    std::memset(rows.GetImageData(), 0, std::size_t(rows.GetRowBytes()) * 4);
    // The 4 x 2 rectangle lands in rows 2 and 3. Row 1 must stay zero, and the second byte of row
    // 3 is the green 0.5, stored as 128.
    ASSERT_TRUE(device->ReadPixelsIntoImage(&rows, 0, 0, 4, 2, 0, 2));
    EXPECT_EQ(rows.GetRowPtr(1)[0], 0);
    EXPECT_EQ(rows.GetRowPtr(3)[1], 128);

    // A format outside the table: false, image unchanged.
    Image other(4, 4, kTexFormatARGB4444);
    // A non-zero fill reveals both a write and a clearing of the image by the refused read.
    std::memset(other.GetImageData(), 0x5A, std::size_t(other.GetRowBytes()) * 4);
    EXPECT_FALSE(device->ReadbackImage(0, 0, 4, 4, &other));
    EXPECT_EQ(other.GetRowPtr(2)[3], 0x5A);
    device->EndFrame();
    device->DestroyRenderSurface(color);
}

TEST_F(GrabGLESHeadlessTest, DepthResolvesIntoATextureThatSamplesIt)
{
    if (!GetGraphicsCaps().gles.hasFramebufferBlit)
        GTEST_SKIP() << "no framebuffer blits";
    // The back buffer's depth (24-bit with stencil) goes into a depth texture
    // of the same format; drawing that texture shows the depth in red.
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(870, 16, 16, 1, 1, 2, 2, 0);
    RenderSurfaceHandle view = device->CreateRenderColorSurface(871, 16, 16, 1, 1, 2, 0, 0);
    ASSERT_EQ(depth.object->flags & kSurfaceFlagNoGpuObject, 0);
    // Compare mode 1: the texture is read as depth values, not compared.
    device->SetTextureParams(870, 2, 0, 1, 1, 0.0f, false, 0, 1);
    device->BeginFrame();
    // Flags 2 and 4 select depth and stencil; 0.25 is the depth looked for at the end.
    device->Clear(2 | 4, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.25f, 0);
    device->ResolveDepthIntoTexture(RenderSurfaceHandle(), depth);
    EXPECT_EQ(device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));

    RenderTargetSetup setup;
    setup.color[0] = view.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    // Cleared to green, with red at 0, so a red value near 64 can only come from the blit that
    // samples the depth texture.
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->GetContextManager()->GetCurrentFramebuffer()->Prepare();
    device->GetBlitter().Blit(*device, 870);
    Image image(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 16, 16, &image));
    EXPECT_NEAR(image.GetRowPtr(8)[8 * 4], 64, 1);  // 0.25 of 255
    device->EndFrame();
    device->DestroyRenderSurface(depth);
    device->DestroyRenderSurface(view);
}
}  // namespace blit_and_grab_gles_tests
