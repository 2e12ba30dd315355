// Skyboxes on llvmpipe: our six-sided skybox shader with a colour per face,
// seen by a camera looking up into a corner of the cube (three faces meet
// there), and our procedural sky under a sun; both compared with golden
// pictures.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Tests/CameraGLESSupport.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/RenderLoops/Passes/Skybox.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace skybox_gles_tests
{
// Width and height also set the camera's aspect, 48 / 32 = 1.5, so the picture and the projection
// keep the same shape. The golden pictures depend on both values.
constexpr int kWidth = 48;
constexpr int kHeight = 32;

// Each test builds a material, aims a camera with MakeCamera and passes both to Draw, then
// compares the image it gets back with a golden PNG. The render settings live as long as one test,
// installed as the global manager in between.
class SkyboxGLES : public camera_gles::CameraDeviceTest
{
protected:
    SkyboxGLES() : CameraDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        CameraDeviceTest::SetUp();
        // Without a device nothing below is made and m_Settings stays null, so the tests check the
        // device again before they touch it.
        if (IsSkipped() || device == nullptr)
            return;
        m_Settings = Make<RenderSettings>();
        m_Settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // The skybox buffers are released before the base class tears down, while the device is
        // still there.
        if (device != nullptr)
        {
            ReleaseSkyboxBuffers();
            SetGameManager(ManagerIndex::RenderSettings, nullptr);
        }
        CameraDeviceTest::TearDown();
    }

    Texture2D* SolidTexture(const ColorRGBA32& color)
    {
        // With a single texel, every sample gives the same colour whatever the texture
        // coordinates. The checks are EXPECT because ASSERT can't be used in a function that
        // returns a value.
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0));
        EXPECT_TRUE(texture->SetPixels32(0, &color, 1));
        texture->Apply(false, false);
        return texture;
    }

    // A camera at the origin looking along `forward`, 90 degrees high.
    static Camera& MakeCamera(const Vector3f& forward)
    {
        static const char* const kTransform[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags("Camera", true, 0, kTransform);
        Quaternionf rotation;
        // The up vector is +y, so `forward` must not be parallel to it.
        EXPECT_TRUE(LookRotationToQuaternion(forward, Vector3f(0.0f, 1.0f, 0.0f), rotation));
        gameObject->GetTransform().SetRotation(rotation);
        auto& camera = *static_cast<Camera*>(AddComponent(*gameObject, TypeOf<Camera>()));
        camera.SetFov(90.0f);
        camera.SetAspect(float(kWidth) / float(kHeight));
        camera.SetNear(0.3f);
        camera.SetFar(50.0f);
        return camera;
    }

    void Draw(Material& material, Camera& camera, Image& drawn)
    {
        // The background is opaque black, which matches none of the six face colours, so a pixel
        // the skybox misses shows up in the comparison.
        DrawOffscreen(
            ColorRGBAf(0, 0, 0, 1),
            [&] {
                device->SetViewMatrix(camera.GetWorldToCameraMatrix());
                RenderSkybox(&material, camera);
            },
            drawn);
    }

    RenderSettings* m_Settings = nullptr;
};

// The view direction (1, 0.8, 1) is about 6 degrees below the cube's corner (1, 1, 1), so the
// point where the three faces meet falls a little above the centre of the picture.
TEST_F(SkyboxGLES, SixSidedFacesAroundTheCamera)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Skybox-6Sided.shader");
    ASSERT_EQ(shader->GetShaderLabShader()->GetSubShader(0).GetPassCount(), 6);
    Material* material = Material::CreateMaterial(shader, 0);
    // Each channel is either 40 or 220 and no two faces share a combination, so swapped faces
    // change the picture.
    const struct
    {
        const char* property;
        ColorRGBA32 color;
    } faces[] = {
        {"_FrontTex", ColorRGBA32(220, 40, 40, 255)}, {"_BackTex", ColorRGBA32(40, 220, 40, 255)},
        {"_LeftTex", ColorRGBA32(40, 40, 220, 255)},  {"_RightTex", ColorRGBA32(220, 220, 40, 255)},
        {"_UpTex", ColorRGBA32(40, 220, 220, 255)},   {"_DownTex", ColorRGBA32(220, 40, 220, 255)},
    };
    for (const auto& face : faces)
        material->SetTexture(ShaderPropertyId(face.property), SolidTexture(face.color));

    // Towards the corner of +x, +y and +z: the front, left and up faces.
    Camera& camera = MakeCamera(Normalize(Vector3f(1.0f, 0.8f, 1.0f)));
    Image drawn(1, 1, kTexFormatRGBA32);
    Draw(*material, camera, drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/SkyboxSixSided.png");
}

TEST_F(SkyboxGLES, ProceduralSkyUnderTheSun)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Skybox-Procedural.shader");
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetFloat(ShaderPropertyId("_SunSize"), 0.3f);

    light_test::LightSpec sunSpec;
    sunSpec.type = kLightDirectional;
    // The light travels along `forward`, so the sun is seen the opposite way, at (0.3, 0.25, 1).
    // At 90 degrees high the view reaches 1 up and 1.5 sideways at unit depth, which puts the sun
    // 0.3 / 1.5 * 24 = 4.8 pixels to the +x side of the centre and 0.25 * 16 = 4 pixels above it.
    sunSpec.forward = Normalize(Vector3f(-0.3f, -0.25f, -1.0f));  // shining towards the camera
    sunSpec.color = ColorRGBAf(1.0f, 0.8f, 0.5f, 1.0f);
    Light& sun = light_test::MakeLight(sunSpec);
    // Draw takes only the material and the camera, so the sun is handed over through the render
    // settings and must be set before the draw.
    m_Settings->m_Sun = PPtr<Light>(&sun);

    // Level with the horizon, towards the sun.
    Camera& camera = MakeCamera(Vector3f(0.0f, 0.0f, 1.0f));
    Image drawn(1, 1, kTexFormatRGBA32);
    Draw(*material, camera, drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/SkyboxProcedural.png");
}
}  // namespace skybox_gles_tests
