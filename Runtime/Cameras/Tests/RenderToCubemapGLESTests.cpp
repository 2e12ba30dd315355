// A camera renders the six faces of a cube on llvmpipe: a test scene of six
// coloured squares, one on each side of the camera, each covering the corner
// of its side between the two following axes' positive halves. Each face of
// the cube render texture is read back and compared with its golden picture;
// a readable Cubemap rendered from the same place holds the same faces.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Tests/CameraGLESSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace render_to_cubemap_gles_tests
{
constexpr int kFaceSize = 16;

Material* s_Colored = nullptr;

// The square on the side `axis` (0 x, 1 y, 2 z) of sign `sign`, two units
// away, spanning [0, 1.5] along the next two axes.
void DrawSquare(GfxDevice& device, int axis, float sign, const ColorRGBAf& color)
{
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    const float corners[4][2] = {{0.0f, 0.0f}, {1.5f, 0.0f}, {1.5f, 1.5f}, {0.0f, 1.5f}};
    for (const auto& corner : corners)
    {
        float position[3];
        position[axis] = 2.0f * sign;
        position[u] = corner[0];
        position[v] = corner[1];
        device.ImmediateColor(color.r, color.g, color.b, 1.0f);
        device.ImmediateVertex(position[0], position[1], position[2]);
    }
}

// The render loop as far as this scene needs it: the camera's clear, then
// the six squares.
class SquaresLoop final : public RenderLoopHooks
{
public:
    CameraRenderLoop* CreateRenderLoop(Camera& camera) override { return reinterpret_cast<CameraRenderLoop*>(&camera); }
    void RunCameraRenderLoop(CameraRenderLoop& loop, int, CullResults&, ShadowMapCache*, bool) override
    {
        Camera& camera = reinterpret_cast<Camera&>(loop);
        camera.ClearCamera(false);
        GfxDevice& device = GetGfxDevice();
        device.SetWorldMatrix(Matrix4x4f::identity);
        const int channels = s_Colored->SetPass(0, GetShaderPassState(), 0);
        const ColorRGBAf colors[6] = {{1, 0, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
                                      {1, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (int side = 0; side < 6; ++side)
            DrawSquare(device, side / 2, (side & 1) == 0 ? 1.0f : -1.0f, colors[side]);
        device.ImmediateEnd();
    }
};

class RenderToCubemapGLES : public camera_gles::CameraLoopDeviceTest
{
protected:
    RenderToCubemapGLES() : CameraLoopDeviceTest(kFaceSize, kFaceSize, m_Loops) {}

    void SetUp() override
    {
        CameraLoopDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        LoadShader("Shaders/BlitCopy.shader");
        s_Colored = Material::CreateMaterial(LoadShader("Shaders/Internal-Colored.shader"), 0);
        s_Colored->SetFloat(ShaderPropertyId("_Cull"), 0.0f);
    }
    void TearDown() override
    {
        CameraLoopDeviceTest::TearDown();
        s_Colored = nullptr;
    }

    void ReadFace(RenderTexture& cube, int face, Image& image)
    {
        RenderTexture::SetActive(&cube, 0, face, 0);
        image.ReformatImage(kFaceSize, kFaceSize, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(0, 0, kFaceSize, kFaceSize, &image));
        RenderTexture::SetActive(nullptr);
    }

private:
    SquaresLoop m_Loops;
};

TEST_F(RenderToCubemapGLES, TheSixFacesOfACubeRenderTextureMatchTheirGoldenPictures)
{
    if (device == nullptr)
        return;
    auto* cube = Make<RenderTexture>();
    cube->AwakeFromLoad(kAwakeCreatedFromCode);
    cube->SetWidth(kFaceSize);
    cube->SetHeight(kFaceSize);
    cube->SetDimension(kTexDimCUBE);
    cube->SetDepthFormat(0);
    ASSERT_TRUE(cube->Create());
    auto* cubemap = Make<Cubemap>();
    cubemap->InitTexture(kFaceSize, kFaceSize, kTexFormatRGBA32, 0);
    cubemap->SetReadable(true);

    Camera& camera = MakeCamera("Cube camera", 0.0f, ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    camera.SetNear(0.5f);
    camera.SetFar(10.0f);
    ASSERT_TRUE(camera.RenderToCubemap(cube, 63));
    ASSERT_TRUE(camera.RenderToCubemap(cubemap, 63));

    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(testing::Message() << "face " << face);
        Image drawn(1, 1, kTexFormatRGBA32);
        ReadFace(*cube, face, drawn);
        png_file_test_support::ExpectMatchesGoldenPNG(drawn,
                                                      "Data/RenderToCubemapFace" + std::to_string(face) + ".png");
        std::vector<ColorRGBA32> read(kFaceSize * kFaceSize);
        ASSERT_TRUE(cubemap->GetPixels32(0, 0, kFaceSize, kFaceSize, 0, face, read.data()));
        int differing = 0;
        for (int y = 0; y < kFaceSize; ++y)
            for (int x = 0; x < kFaceSize; ++x)
            {
                const std::uint8_t* texel = drawn.GetRowPtr(y) + x * 4;
                const ColorRGBA32& other = read[y * kFaceSize + x];
                differing += texel[0] != other.r || texel[1] != other.g || texel[2] != other.b ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << "the Cubemap's face differs from the render texture's";
    }
}
}  // namespace render_to_cubemap_gles_tests
