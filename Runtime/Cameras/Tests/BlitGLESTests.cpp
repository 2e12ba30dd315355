// Blits drawn on llvmpipe (OpenGL ES through surfaceless EGL) with shaders
// compiled from their sources as the data builder compiles them: a copy with
// the built-in "Hidden/BlitCopy", and a blur of three passes run as a chain
// over two temporaries. The read-backs are compared with golden pictures.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Tests/CameraGLESSupport.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace blit_gles_tests
{
constexpr int kBlurWidth = 256;
constexpr int kBlurHeight = 8;
constexpr int kCopySize = 16;

class BlitGLES : public camera_gles::CameraDeviceTest
{
protected:
    BlitGLES() : CameraDeviceTest(kCopySize, kCopySize) {}

    static Texture2D* MakeSourceTexture(int width, int height, const std::vector<ColorRGBA32>& pixels)
    {
        auto* texture = Make<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0);
        texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->Apply(false, false);
        return texture;
    }

    static RenderTexture* MakeTarget(int width, int height)
    {
        auto* texture = Make<RenderTexture>();
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    void ReadBack(RenderTexture* texture, Image& image)
    {
        CameraDeviceTest::ReadBack(texture, texture->GetDataWidth(), texture->GetDataHeight(), image);
    }
};

TEST_F(BlitGLES, ACopyReproducesTheSourceTexelForTexel)
{
    if (device == nullptr)
        return;
    LoadShader("Shaders/BlitCopy.shader");
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < kCopySize; ++y)
        for (int x = 0; x < kCopySize; ++x)
            pixels.emplace_back(std::uint8_t(x * 16), std::uint8_t(y * 16), ((x ^ y) & 1) != 0 ? 255 : 0, 255);
    Texture2D* source = MakeSourceTexture(kCopySize, kCopySize, pixels);
    RenderTexture* destination = MakeTarget(kCopySize, kCopySize);

    BlitTexture(GetShaderPassState(), source, destination, 0);
    Image drawn(1, 1, kTexFormatRGBA32);
    ReadBack(destination, drawn);

    // OpenGL ES never draws a render texture flipped: row y of the target is
    // row y of the source.
    for (int y = 0; y < kCopySize; ++y)
        for (int x = 0; x < kCopySize; ++x)
        {
            const ColorRGBA32& expected = pixels[y * kCopySize + x];
            const std::uint8_t* texel = drawn.GetRowPtr(y) + x * 4;
            ASSERT_EQ(expected.r, texel[0]) << x << "," << y;
            ASSERT_EQ(expected.g, texel[1]) << x << "," << y;
            ASSERT_EQ(expected.b, texel[2]) << x << "," << y;
        }
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/BlitCopyGolden.png");
}

TEST_F(BlitGLES, AThreePassBlurChainMatchesItsGoldenPicture)
{
    if (device == nullptr)
        return;
    LoadShader("Shaders/BlitCopy.shader");
    std::ifstream file("Data/BlitBlur.shader");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << "Data/BlitBlur.shader (tests run in their Tests folder)";
    Material* blur = Material::CreateMaterial(LoadShader("BlitBlur.shader", text), 0);
    ASSERT_EQ(3, blur->GetPassCount());

    // Thin stripes: a white line every 32 texels, a red one 4 texels after
    // it, a row of blue at the top.
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < kBlurHeight; ++y)
        for (int x = 0; x < kBlurWidth; ++x)
        {
            const bool white = x % 32 == 0;
            const bool red = x % 32 == 4;
            const bool top = y == kBlurHeight - 1;
            pixels.emplace_back(white || red ? 255 : 0, white ? 255 : 0, white || top ? 255 : 0, 255);
        }
    Texture2D* source = MakeSourceTexture(kBlurWidth, kBlurHeight, pixels);
    RenderTexture* first = MakeTarget(kBlurWidth, kBlurHeight);
    RenderTexture* second = MakeTarget(kBlurWidth, kBlurHeight);
    RenderTexture* destination = MakeTarget(kBlurWidth, kBlurHeight);

    ShaderPassState& state = GetShaderPassState();
    BlitTexture(state, source, first, 0);
    BlitWithMaterial(state, first, second, 0, *blur, 0, kBlitSetRenderTarget, -1);
    BlitWithMaterial(state, second, first, 0, *blur, 1, kBlitSetRenderTarget, -1);
    BlitWithMaterial(state, first, second, 0, *blur, 0, kBlitSetRenderTarget, -1);
    BlitWithMaterial(state, second, destination, 0, *blur, 2, kBlitSetRenderTarget, -1);
    Image drawn(1, 1, kTexFormatRGBA32);
    ReadBack(destination, drawn);

    // What the chain must show, independently of the golden file: a white
    // line spread over five texels across (1/9, 2/9, 3/9, 2/9, 1/9 of the
    // half), fading down only where the blue row was.
    const std::uint8_t* middle = drawn.GetRowPtr(kBlurHeight / 2);
    EXPECT_NEAR(middle[(64 * 4) + 1], 255 * 3 / 9 / 2, 1);
    EXPECT_NEAR(middle[(65 * 4) + 1], 255 * 2 / 9 / 2, 1);
    EXPECT_NEAR(middle[(66 * 4) + 1], 255 * 1 / 9 / 2, 1);
    EXPECT_EQ(0, middle[(67 * 4) + 1]);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/BlitBlurGolden.png");
}
}  // namespace blit_gles_tests
