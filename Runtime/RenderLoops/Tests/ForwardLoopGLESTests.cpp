// The forward loop on llvmpipe: a small 3-D scene (cubes lit by one
// directional light and the ambient probe) drawn with the engine's lit shader
// and compared with a golden picture.

#include <gtest/gtest.h>

#include <optional>

#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace forward_loop_gles_tests
{
// The device and both projections take their size from these two constants, so the aspect ratio
// (96 / 64 = 1.5) stays in step with the surface drawn to.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Adds what a lit scene needs to the base fixture's device: a scene scope and registered render
// settings. Both exist only when the base set-up produced a device.
class ForwardLoopGLES : public headless_gles::ShaderDeviceTest
{
protected:
    ForwardLoopGLES() : ShaderDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        // Without a device nothing below is made. This return does not by itself keep gtest from
        // running the test body, so each test checks the device again.
        if (IsSkipped() || device == nullptr)
            return;
        m_SceneScope.emplace();
        m_RenderSettings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        m_RenderSettings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, m_RenderSettings);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // Undone in the reverse order of SetUp: the manager slot is emptied first, so it does
            // not keep pointing at the settings while the scope ends, and the base tears down
            // last.
            SetGameManager(ManagerIndex::RenderSettings, nullptr);
            m_SceneScope.reset();
        }
        ShaderDeviceTest::TearDown();
    }

    // Optional so that it can start after the base set-up and end before the base tear-down; a
    // plain member would live from the fixture's constructor to its destructor, outside both.
    std::optional<forward_scene::SceneScope> m_SceneScope;
    // Stays null when SetUp returns early, so it may be used only after the device check.
    RenderSettings* m_RenderSettings = nullptr;
};

TEST_F(ForwardLoopGLES, LitCubesUnderOneDirectionalLight)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Lit.shader");
    const ColorRGBAf colors[3] = {ColorRGBAf(0.9f, 0.3f, 0.2f, 1), ColorRGBAf(0.3f, 0.8f, 0.3f, 1),
                                  ColorRGBAf(0.3f, 0.4f, 0.9f, 1)};
    const Vector3f places[3] = {Vector3f(-1.6f, 0, 0), Vector3f(0, 0, 0.8f), Vector3f(1.6f, 0, 0)};
    // A different yaw for each cube turns its sides to the one light at a different angle, so the
    // shading differs by more than the colour.
    const float yaws[3] = {20.0f, 45.0f, -30.0f};
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    forward_scene::FillCubeMesh(*mesh);
    // The albedo: one white texel (the shader's default texture is not
    // bound without the engine's built-in textures).
    auto* white =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0));
    const ColorRGBA32 texel(255, 255, 255, 255);
    ASSERT_TRUE(white->SetPixels32(0, &texel, 1));
    // SetPixels32 changes only the copy in main memory; Apply sends it to the device. A 1 x 1
    // texture has a single level, so there are no mips to rebuild.
    white->Apply(false, false);
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        // The colour is a material property, so each cube needs its own material, while the mesh
        // and the white texture are shared.
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetColor(ShaderPropertyId("_Color"), colors[i]);
        material->SetTexture(ShaderPropertyId("_MainTex"), white);
        renderers.push_back(&forward_scene::MakeCube(*mesh, material->GetInstanceID(), places[i], yaws[i]));
    }

    // The sun, and the ambient light of the render settings (flat grey).
    light_test::LightSpec sunSpec;
    sunSpec.type = kLightDirectional;
    // The direction the light travels, about (0.32, -0.81, 0.49) once normalized: it falls on the
    // tops and on sides facing -x and -z.
    sunSpec.forward = Normalize(Vector3f(0.4f, -1.0f, 0.6f));
    sunSpec.color = ColorRGBAf(1, 0.95f, 0.85f, 1);
    Light& sun = light_test::MakeLight(sunSpec);
    m_RenderSettings->m_AmbientMode = kAmbientFlat;
    m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.55f, 0.55f, 0.6f, 1);
    // The ambient fields above are written directly, so the probe has to be rebuilt from them
    // before the render.
    m_RenderSettings->UpdateAmbientProbe();

    forward_scene::ForwardRender render(Vector3f(0, 2.5f, -6.0f), Vector3f(0, 0, 0.3f));
    render.AddLight(sun);
    for (MeshRenderer* renderer : renderers)
        render.AddRenderer(*renderer);
    Image drawn(1, 1, kTexFormatRGBA32);
    DrawOffscreen(
        ColorRGBAf(0.1f, 0.12f, 0.15f, 1.0f),
        [&] {
            Matrix4x4f projection;
            projection.SetPerspective(40.0f, float(kWidth) / float(kHeight), 0.3f, 50.0f);
            device->SetProjectionMatrix(projection);
            render.Run();
        },
        drawn);
    // One opaque item per cube. A cube lost before drawing shows up here as a wrong count, not
    // just as a picture difference.
    EXPECT_EQ(3u, render.opaqueItems);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/ForwardCubes.png");
}
// A hundred small identical cubes of one material: drawn one by one, packed
// into dynamic batches, and drawn instanced, the picture is the same within
// one level per channel.
TEST_F(ForwardLoopGLES, AHundredCubesLookTheSameBatchedInstancedAndAlone)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Lit.shader");
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    forward_scene::FillCubeMesh(*mesh);
    auto* white =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0));
    const ColorRGBA32 texel(255, 255, 255, 255);
    ASSERT_TRUE(white->SetPixels32(0, &texel, 1));
    white->Apply(false, false);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(ShaderPropertyId("_Color"), ColorRGBAf(0.9f, 0.6f, 0.3f, 1));
    material->SetTexture(ShaderPropertyId("_MainTex"), white);
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 100; ++i)
    {
        // Ten columns by ten rows centred on the axis, each cube 0.05 deeper than the last. For i
        // = 37, column 7 and row 3 give x = 2.25, y = -0.9, z = 5.85, and the yaw is 259 % 90 = 79
        // degrees.
        const Vector3f place((float(i % 10) - 4.5f) * 0.9f, (float(i / 10) - 4.5f) * 0.6f, 4.0f + 0.05f * float(i));
        renderers.push_back(&forward_scene::MakeCube(*mesh, material->GetInstanceID(), place, float(i * 7 % 90),
                                                     Vector3f(0.35f, 0.3f, 0.4f)));
    }
    light_test::LightSpec sunSpec;
    sunSpec.type = kLightDirectional;
    sunSpec.forward = Normalize(Vector3f(0.4f, -1.0f, 0.6f));
    Light& sun = light_test::MakeLight(sunSpec);
    m_RenderSettings->m_AmbientMode = kAmbientFlat;
    m_RenderSettings->m_AmbientSkyColor = ColorRGBAf(0.3f, 0.3f, 0.35f, 1);
    m_RenderSettings->UpdateAmbientProbe();
    // The capabilities finished as the device's creation finishes them: the
    // instancing flag of the graphics device's start-up row follows them.
    FinaliseGraphicsCaps(GetGraphicsCaps());
    // Stops the test here, because without instancing the last way could not reach its single draw
    // call.
    ASSERT_TRUE(IsInstancingSupported());

    struct Way
    {
        const char* name;
        bool dynamicBatching;
        bool instancing;
        // The exact number of draw calls expected for the hundred cubes; it shows that the way
        // really took its own path, which equal pictures alone would not.
        int drawCalls;
    };
    // The instanced way leaves dynamic batching allowed as well, so its count of 1 instead of 2
    // also shows that instancing wins when both are possible.
    for (const Way& way :
         {Way{"alone", false, false, 100}, Way{"dynamic batches", true, false, 2}, Way{"instanced", true, true, 1}})
    {
        SCOPED_TRACE(way.name);
        // The three ways share this material, so the switch is set on every turn, off as well as
        // on.
        material->SetEnableInstancingVariants(way.instancing);
        forward_scene::ForwardRender render(Vector3f(0, 0, -6.0f), Vector3f(0, 0, 4.0f), 128);
        render.passFlags = way.dynamicBatching ? 0 : kForwardNoDynamicBatching;
        render.AddLight(sun);
        for (MeshRenderer* renderer : renderers)
            render.AddRenderer(*renderer);
        Image drawn(1, 1, kTexFormatRGBA32);
        int drawCalls = 0;
        DrawOffscreen(
            ColorRGBAf(0.1f, 0.12f, 0.15f, 1.0f),
            [&] {
                Matrix4x4f projection;
                projection.SetPerspective(40.0f, float(kWidth) / float(kHeight), 0.3f, 50.0f);
                device->SetProjectionMatrix(projection);
                // The statistic is a running count, so the difference is taken right around Run: 5
                // before and 105 after would give 100. Reading it inside the callback leaves out
                // draws made by DrawOffscreen itself.
                const int before = device->GetFrameStats().m_Draw.drawCalls;
                render.Run();
                drawCalls = device->GetFrameStats().m_Draw.drawCalls - before;
            },
            drawn);
        EXPECT_EQ(drawCalls, way.drawCalls);
        // Every way is held against the same golden picture, not against the other ways' output.
        // The count above is an EXPECT, so a wrong count still lets the picture be compared.
        png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/ForwardHundredCubes.png");
    }
}
}  // namespace forward_loop_gles_tests
