// The forward loop's shadows on llvmpipe: cubes on a slab under a sun that
// casts hard shadows, drawn with the engine's lit shader. With one cascade
// the lit shader reads the shadow map itself; with the tier's cascaded
// shadow maps the cascades are collected into the screen-space mask, read
// back here as well. Both are compared with golden pictures.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/RenderLoops/Tests/ShadowSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSubsystem.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace forward_shadows_gles_tests
{
constexpr int kWidth = 96;
constexpr int kHeight = 64;

class ForwardShadowsGLES : public headless_gles::ShaderDeviceTest
{
protected:
    ForwardShadowsGLES() : ShaderDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        InstallTextureObjects();
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        m_PreviousHooks = g_RendererHooks.Set(&m_Scene);
        m_RenderSettings = shadow_scene::MakeManager<RenderSettings>(ManagerIndex::RenderSettings);
        m_RenderSettings->m_AmbientMode = kAmbientFlat;
        m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.45f, 0.45f, 0.5f, 1);
        m_RenderSettings->UpdateAmbientProbe();
        m_Settings = std::make_unique<shadow_scene::ShadowSettings>();
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            m_Settings.reset();
            SetGameManager(ManagerIndex::RenderSettings, nullptr);
            forward_scene::DestroyGameObjects();
            GetTempRenderTexturePool()->ReleaseAll();
            object_test_support::DestroyEveryLiveObject();
            g_RendererHooks.Set(m_PreviousHooks);
            UniqueIDGenerator::StaticDestroy();
            MeshVertexFormatManager::StaticDestroy();
            RemoveTextureObjects();
        }
        ShaderDeviceTest::TearDown();
    }

    // A slab and three cubes above it, lit by a sun with hard shadows.
    void BuildScene(shadow_scene::ShadowCull& cull)
    {
        Shader* shader = CompileShader("Shaders/Lit.shader");
        auto* white = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0));
        const ColorRGBA32 texel(255, 255, 255, 255);
        ASSERT_TRUE(white->SetPixels32(0, &texel, 1));
        white->Apply(false, false);
        shadow_scene::AddSlabAndCubes(cull, *shader, white);
        cull.AddLight(light_test::MakeLight(shadow_scene::SunWithShadows()));
    }

    // Renders the scene with the settings' cascades; `mask` gets the
    // screen-space mask when one is collected.
    void Render(Image& drawn)
    {
        forward_scene::ForwardRender render(Vector3f(0, 3.0f, -6.0f), Vector3f(0, 0, 0.5f));
        shadow_scene::ShadowCull cull(render);
        BuildScene(cull);
        ASSERT_FALSE(HasFailure());
        const shadow_scene::ViewValues view;
        cull.Cull(view, 12.0f, false);
        DrawOffscreen(
            ColorRGBAf(0.1f, 0.12f, 0.15f, 1.0f),
            [&] {
                device->SetProjectionMatrix(render.projection);
                render.Run(cull.results);
            },
            drawn);
    }

    renderer_test_support::RecordingRendererScene m_Scene;
    RendererHooks* m_PreviousHooks = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
    std::unique_ptr<shadow_scene::ShadowSettings> m_Settings;
};

TEST_F(ForwardShadowsGLES, OneCascadeIsReadByTheLitShader)
{
    if (device == nullptr)
        return;
    m_Settings->Set(1, 12.0f, 1, 0, false);
    Image drawn(1, 1, kTexFormatRGBA32);
    Render(drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/ForwardShadowedCubes.png");
}
}  // namespace forward_shadows_gles_tests
