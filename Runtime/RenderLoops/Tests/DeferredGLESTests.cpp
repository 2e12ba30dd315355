// The deferred paths on llvmpipe: the 3-D scene of DeferredSceneSupport.h
// rendered by its camera through deferred shading and through the legacy
// light pre-pass, drawn with the engine's shaders. Each G-buffer target, the
// lit result of both paths and the depth-normals texture are read back and
// compared with golden pictures.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/RenderLoops/Tests/DeferredSceneSupport.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace deferred_gles_tests
{
using deferred_scene::kHeight;
using deferred_scene::kWidth;

class DeferredGLES : public headless_gles::ShaderDeviceTest
{
protected:
    DeferredGLES() : ShaderDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        InstallTextureObjects();
    }
    void TearDown() override
    {
        if (device != nullptr)
            RemoveTextureObjects();
        ShaderDeviceTest::TearDown();
    }

    // Shaders compiled once per test (a test may build its scene several
    // times), parsed on the device for each scene.
    deferred_scene::CompileShader Compiler()
    {
        return [this](const std::string& path) -> Shader* {
            auto found = m_Built.find(path);
            if (found == m_Built.end())
            {
                BuiltShader built;
                std::vector<std::string> errors;
                const bool compiled = CompileShaderFile(OMBRA_ASSETS_FOLDER, path, ShaderBuildOptions(), built, errors);
                EXPECT_TRUE(compiled) << (errors.empty() ? path : errors[0]);
                if (!compiled)
                    return nullptr;
                found = m_Built.emplace(path, std::move(built)).first;
            }
            auto* shader = static_cast<Shader*>(
                Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            *shader->GetParsedForm() = found->second.parsedForm;
            shader->GetProgramBlob().assign(found->second.glesBlob.begin(), found->second.glesBlob.end());
            shader->ResetToUnparsed();
            shader->EnsureParsed();
            return shader;
        };
    }

    // The texels of a render texture, row 0 at the bottom.
    void ReadBack(RenderTexture* texture, Image& image)
    {
        ASSERT_NE(texture, nullptr);
        RenderTexture::SetActive(texture);
        image.ReformatImage(texture->GetDataWidth(), texture->GetDataHeight(), kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(0, 0, texture->GetDataWidth(), texture->GetDataHeight(), &image));
        RenderTexture::SetActive(nullptr);
    }

    // Tag and keyword ids of a compiled shader hold only while the test's
    // registries live: the cache goes with the test.
    std::map<std::string, BuiltShader> m_Built;
};

TEST_F(DeferredGLES, EachGBufferTargetAndTheLitPicture)
{
    if (device == nullptr)
        return;
    deferred_scene::DeferredSceneScope scope(Compiler(), deferred_scene::SceneOptions());
    ASSERT_NE(scope.lit, nullptr);
    Image targets[4] = {Image(1, 1, kTexFormatRGBA32), Image(1, 1, kTexFormatRGBA32), Image(1, 1, kTexFormatRGBA32),
                        Image(1, 1, kTexFormatRGBA32)};
    scope.Render([&](CameraStackState& stack) {
        for (int i = 0; i < 4; ++i)
            ReadBack(stack.GetBuiltinTemporary(kBuiltinGBuffer0 + i), targets[i]);
    });
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(testing::Message() << "G-buffer target " << i);
        png_file_test_support::ExpectMatchesGoldenPNG(targets[i], "Data/DeferredGBuffer" + std::to_string(i) + ".png");
    }
    Image lit(1, 1, kTexFormatRGBA32);
    ReadBack(scope.target, lit);
    png_file_test_support::ExpectMatchesGoldenPNG(lit, "Data/DeferredShadingLit.png");
}

// The sun's shadows: from the screen-space mask collected over the G-buffer's
// depth, with and without cascades, and for comparison from the forward
// path's mask collected over its depth texture.
TEST_F(DeferredGLES, TheSunsShadowsInTheLitPicture)
{
    if (device == nullptr)
        return;
    const struct
    {
        int renderingPath;
        bool cascades;
        const char* golden;
    } kCases[] = {{3, true, "Data/DeferredSunShadowCascades.png"},
                  {3, false, "Data/DeferredSunShadowOneMap.png"},
                  {1, true, "Data/ForwardSunShadowMask.png"}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.golden);
        deferred_scene::SceneOptions options;
        options.renderingPath = c.renderingPath;
        options.sunShadows = true;
        options.cascades = c.cascades;
        deferred_scene::DeferredSceneScope scope(Compiler(), options);
        ASSERT_NE(scope.lit, nullptr);
        scope.Render();
        Image lit(1, 1, kTexFormatRGBA32);
        ReadBack(scope.target, lit);
        png_file_test_support::ExpectMatchesGoldenPNG(lit, c.golden);
    }
}

TEST_F(DeferredGLES, TheLegacyLightPrePassLitPicture)
{
    if (device == nullptr)
        return;
    deferred_scene::SceneOptions options;
    options.renderingPath = 2;
    deferred_scene::DeferredSceneScope scope(Compiler(), options);
    ASSERT_NE(scope.lit, nullptr);
    scope.Render();
    Image lit(1, 1, kTexFormatRGBA32);
    ReadBack(scope.target, lit);
    png_file_test_support::ExpectMatchesGoldenPNG(lit, "Data/DeferredLightingLit.png");
}

TEST_F(DeferredGLES, TheDepthNormalsTextureFromTheGBuffer)
{
    if (device == nullptr)
        return;
    deferred_scene::SceneOptions options;
    options.depthTextureMode = kCameraDepthNormalsTexture;
    deferred_scene::DeferredSceneScope scope(Compiler(), options);
    ASSERT_NE(scope.lit, nullptr);
    Image depthNormals(1, 1, kTexFormatRGBA32);
    scope.Render(
        [&](CameraStackState& stack) { ReadBack(stack.GetBuiltinTemporary(kBuiltinDepthNormals), depthNormals); });
    png_file_test_support::ExpectMatchesGoldenPNG(depthNormals, "Data/DeferredDepthNormals.png");
}
}  // namespace deferred_gles_tests
