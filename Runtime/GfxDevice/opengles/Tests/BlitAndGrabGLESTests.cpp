/*
 * Checks the blitter's generated shader text, its rectangle draws, and the grabs and readbacks
 * built around it. The text tests need no device, and the rectangle test runs a device on a fake
 * GL whose recorded calls are compared as strings. The grab tests use a real headless context and
 * compare texels, and they are skipped where no such context can be made. In both fixtures the
 * device must go before the GL it runs on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/HeadlessGLES.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace blit_and_grab_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;

TEST(TextureBlitterGLESText, TheProgramFollowsTheContextLevel)
{
    // The first flag keeps the source alpha and the second adds the conversion to sRGB, as the
    // expected strings show. Comparing rfind(text, 0) with 0 tests that the shader starts with
    // that text.
    const std::string es2 = TextureBlitterGLES::MakeFragmentText(kGLContextLevelES20, false, false);
    EXPECT_EQ(es2.rfind("\n#define ATTRIBUTE_IN attribute\n", 0), 0u);  // an empty version line first
    EXPECT_NE(es2.find("FRAG_COLOR = vec4(c.rgb, 1.0);"), std::string::npos);
    EXPECT_EQ(es2.find("LinearToSRGB"), std::string::npos);

    const std::string es3 = TextureBlitterGLES::MakeFragmentText(kGLContextLevelES30, false, true);
    EXPECT_EQ(es3.rfind("#version 300 es\n#define ATTRIBUTE_IN in\n", 0), 0u);
    // GLSL needs a function declared before its use, so the helper has to precede main.
    EXPECT_LT(es3.find("vec3 LinearToSRGB(vec3 c)"), es3.find("void main()"));
    EXPECT_NE(es3.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"), std::string::npos);

    const std::string desktop = TextureBlitterGLES::MakeFragmentText(kGLContextLevelGL45, true, false);
    EXPECT_EQ(desktop.rfind("#version 150\n", 0), 0u);
    EXPECT_NE(desktop.find("FRAG_COLOR = c;"), std::string::npos);
    EXPECT_EQ(TextureBlitterGLES::MakeVertexText(kGLContextLevelES30).rfind("#version 300 es\n", 0), 0u);
}

class BlitterGLESFakeTest : public fake_gles::FakeGLESFixture
{
protected:
    void SetUp() override
    {
        fake_gles::FakeGLESFixture::SetUp();
        // The device gets its GL entry points from the fake's resolver, so the calls it makes can
        // be inspected.
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve)));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The device is destroyed while the fake is still set up, since its destructor may call
        // GL.
        device.reset();
        fake_gles::FakeGLESFixture::TearDown();
    }
    std::unique_ptr<GfxDeviceGLES> device;
};

TEST_F(BlitterGLESFakeTest, RectanglesScaleTheTextureCoordinatesAndLeaveViewportAndScissor)
{
    TextureBlitterGLES& blitter = device->GetBlitter();
    ASSERT_NE(blitter.GetProgram(), 0u);
    // Both scissor states are tried, because a blit that restored just one of them would pass a
    // single run.
    for (bool scissor : {true, false})
    {
        device->SetViewport(RectInt{1, 2, 30, 40});
        if (scissor)
            device->SetScissorRect(RectInt{3, 4, 5, 6});
        else
            device->DisableScissor();
        // Forget the calls made by the setup, so the counts below belong to the blit.
        ClearCalls();
        // The source is 256 x 128 and the region 128 x 64 at (64, 32). That gives 64/256 = 0.25,
        // 32/128 = 0.25, 128/256 = 0.5 and 64/128 = 0.5.
        blitter.BlitRect(*device, 256, 128, 0, 64, 32, 128, 64, 10, 20, 100, 50);
        const std::vector<std::string> uniforms = CallsStartingWith("glUniform4fv");
        ASSERT_EQ(uniforms.size(), 1u);
        // The leading 1 is the vector count passed to glUniform4fv; the four fractions follow it.
        EXPECT_NE(uniforms[0].find("1, 0.25, 0.25, 0.5, 0.5)"), std::string::npos) << uniforms[0];
        // One triangle (0x4) of three unsigned short indices (0x1403) is the whole draw.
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

class GrabGLESHeadlessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The final 0 keeps a platform already chosen in the environment.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        shell = std::make_unique<headless_gles::HeadlessShell>(16, 16);
        // A skip here leaves SetUp early but TearDown still runs, so that must cope with a null
        // device and a texture id map that was not created.
        if (!shell->IsAvailable())
            GTEST_SKIP() << "no surfaceless EGL on this machine";
        ResetGraphicsCaps();
        CreateTextureIdMap();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The device goes first, while the shell's context still exists for releasing GL objects.
        device.reset();
        shell.reset();
        if (HasTextureIdMap())
            DestroyTextureIdMap();
        ResetGraphicsCaps();
    }
    // The first texel of a texture, read through a framebuffer of its own.
    std::vector<std::uint8_t> ReadTexel(TextureID id, int x, int y)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(id);
        // An unknown texture yields four zeros, which match none of the texels expected below
        // because those all have alpha 255.
        std::vector<std::uint8_t> texel(4, 0);
        if (record == nullptr)
            return texel;
        GraphicsApiGLES& api = device->GetApi();
        const ContextObjectGLES draw = api.GetFramebufferBinding(0);
        ContextObjectGLES framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(1, framebuffer);
        api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
        api.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
        // The read binding is set to the draw framebuffer, so later reads see the current target,
        // and the temporary framebuffer is no longer bound when it is deleted.
        api.BindFramebuffer(1, draw);
        api.DeleteFramebuffer(framebuffer);
        return texel;
    }

    std::unique_ptr<headless_gles::HeadlessShell> shell;
    std::unique_ptr<GfxDeviceGLES> device;
};

TEST_F(GrabGLESHeadlessTest, GrabsCopyTheBackBufferAndDrawRenderTextures)
{
    RenderSurfaceHandle grabbed = device->CreateRenderColorSurface(810, 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle source = device->CreateRenderColorSurface(811, 16, 16, 1, 1, 2, 0, 0);
    device->BeginFrame();

    // From the back buffer: a plain copy of the rectangle.
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    device->SetScissorRect(RectInt{4, 4, 4, 4});
    // The scissor limits this clear to pixels 4 to 7 on both axes; the rest stays blue.
    device->Clear(1, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->DisableScissor();
    // Texel (0, 0) of the grab is source pixel (4, 4), inside the yellow square. Texel (7, 7) is
    // source pixel (11, 11), outside it and therefore blue.
    device->GrabIntoTexture(grabbed, RenderSurfaceHandle(), 4, 4, 8, 8);
    EXPECT_EQ(ReadTexel(810, 0, 0), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(ReadTexel(810, 7, 7), (std::vector<std::uint8_t>{0, 0, 255, 255}));

    // From a render texture: drawn with the blitter.
    RenderTargetSetup setup;
    setup.color[0] = source.object;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->Clear(1, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // The active surface now has a texture and a format that is not integer, which selects the
    // drawing path.
    device->GrabIntoTexture(grabbed, RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(ReadTexel(810, 3, 3), (std::vector<std::uint8_t>{255, 0, 255, 255}));

    // A rectangle outside the source is refused.
    ReportCapture capture;
    // With a width of 8 the largest valid x is 16 - 8 = 8, so 12 is refused with one error and no
    // copy.
    device->GrabIntoTexture(grabbed, RenderSurfaceHandle(), 12, 12, 8, 8);
    EXPECT_EQ(capture.Count("is outside the 16 x 16 source"), 1);
    device->EndFrame();
    device->DestroyRenderSurface(grabbed);
    device->DestroyRenderSurface(source);
}
TEST_F(GrabGLESHeadlessTest, FloatTargetsReadBackIntoFloatImagesKeepTheirRange)
{
    RenderSurfaceHandle color = device->CreateRenderColorSurface(820, 4, 4, 1, 1, 2, 2, 0);  // RGBAHalf
    ASSERT_EQ(color.object->flags & kSurfaceFlagNoGpuObject, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    device->BeginFrame();
    device->SetRenderTargets(setup);
    // 2.5 and -1 lie outside 0 to 1, so a clamp on the way would show. All four values are exact
    // in half precision, so the comparisons lose nothing to rounding.
    device->Clear(1, ColorRGBAf(2.5f, 0.25f, -1.0f, 1.0f), 1.0f, 0);
    Image image(4, 4, kTexFormatRGBAFloat);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, &image));
    // Third texel of the third row, at four floats per texel.
    const float* texel = reinterpret_cast<const float*>(image.GetRowPtr(2)) + 2 * 4;
    EXPECT_FLOAT_EQ(texel[0], 2.5f);
    EXPECT_FLOAT_EQ(texel[1], 0.25f);
    EXPECT_FLOAT_EQ(texel[2], -1.0f);
    EXPECT_FLOAT_EQ(texel[3], 1.0f);
    // Bytes still read as bytes (clamped).
    Image bytes(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, &bytes));
    // Red was 2.5, which clamps to 1 and is stored as 255.
    EXPECT_EQ(bytes.GetRowPtr(0)[0], 255);
    device->EndFrame();
    device->DestroyRenderSurface(color);
}
}  // namespace blit_and_grab_gles_tests
