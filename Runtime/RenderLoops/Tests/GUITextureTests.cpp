// GUI texture drawing: pixel snapping, the quad and the nine-slice grid with
// their texture coordinates, the reported errors, every pass of a material,
// and on llvmpipe a bordered and a plain texture against a golden picture.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/MeshRendering/Tests/RendererGLESTestSupport.h"
#include "Runtime/RenderLoops/GUI/GUITexture.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace gui_texture_tests
{
// A texture object whose sizes the test chooses; storage may be padded.
class SizedTexture final : public Texture2D
{
public:
    SizedTexture(int dataWidth, int dataHeight, int storageWidth, int storageHeight)
        : Texture2D(kMemTexture, ObjectCreationMode::DeferRegistration)
    {
        m_Width = dataWidth;
        m_Height = dataHeight;
        m_GPUWidth = storageWidth;
        m_GPUHeight = storageHeight;
        SetTexelSize(1.0f / float(storageWidth), 1.0f / float(storageHeight));
    }
};

TEST(GUITextureGrid, EdgesSnapToWholePixels)
{
    const SizedTexture texture(4, 4, 4, 4);
    const int32_t noBorders[4] = {};
    struct Row
    {
        float x;
        float firstPixel;
    };
    for (Row row : {Row{10.5f, 11.0f}, Row{10.49f, 10.0f}, Row{-0.5f, 0.0f}, Row{-0.6f, -1.0f}})
    {
        const GUITextureGrid grid =
            ComputeGUITextureGrid(Rectf(row.x, row.x, 20.0f, 20.0f), texture, Rectf(0, 0, 1, 1), noBorders, 1.0f);
        EXPECT_EQ(grid.x[0], row.firstPixel) << "x = " << row.x;
        EXPECT_EQ(grid.y[3], row.firstPixel) << "y = " << row.x;
        EXPECT_EQ(grid.x[3], std::floor(row.x + 20.0f + 0.5f)) << "x = " << row.x;
    }
}

TEST(GUITextureGrid, PaddedStorageScalesTheSourceButNotTheBorders)
{
    // 48 × 24 texels of data in 64 × 32 storage: the source rectangle maps to
    // 0.75 × 0.75 of the storage; a border of 4 pixels is 4 storage texels.
    const SizedTexture texture(48, 24, 64, 32);
    const int32_t borders[4] = {4, 8, 2, 6};  // left, right, top, bottom
    const GUITextureGrid grid = ComputeGUITextureGrid(Rectf(0, 0, 100, 50), texture, Rectf(0, 0, 1, 1), borders, 1.0f);
    const float expectedU[4] = {0.0f, 4.0f / 64.0f, 0.75f - 8.0f / 64.0f, 0.75f};
    const float expectedV[4] = {0.0f, 6.0f / 32.0f, 0.75f - 2.0f / 32.0f, 0.75f};
    const float expectedX[4] = {0, 4, 92, 100};
    const float expectedY[4] = {50, 44, 2, 0};  // far edge first
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(grid.u[i], expectedU[i]) << i;
        EXPECT_FLOAT_EQ(grid.v[i], expectedV[i]) << i;
        EXPECT_EQ(grid.x[i], expectedX[i]) << i;
        EXPECT_EQ(grid.y[i], expectedY[i]) << i;
    }
    // The border scale scales only the border's texture coordinates.
    const GUITextureGrid doubled =
        ComputeGUITextureGrid(Rectf(0, 0, 100, 50), texture, Rectf(0, 0, 1, 1), borders, 2.0f);
    EXPECT_FLOAT_EQ(doubled.u[1], 8.0f / 64.0f);
    EXPECT_EQ(doubled.x[1], 4.0f);
}

TEST(GUITextureGrid, AQuadOrASixteenVertexGrid)
{
    GUITextureGrid grid;
    for (int i = 0; i < 4; ++i)
    {
        grid.x[i] = float(10 * i);
        grid.u[i] = float(i) / 3.0f;
        grid.y[i] = float(100 - 10 * i);
        grid.v[i] = float(i) / 4.0f;
    }
    const ColorRGBA32 color(10, 20, 30, 40);
    GUITextureVertex vertices[16];
    std::uint16_t indices[54];

    ASSERT_EQ(FillGUITextureVertices(grid, false, color, vertices), 4);
    ASSERT_EQ(FillGUITextureIndices(false, indices), 6);
    // (x0, y1, uL, vL), (x1, y1, uR, vL), (x0, y0, uL, vH), (x1, y0, uR, vH).
    const float quad[4][4] = {{0, 100, 0, 0}, {30, 100, 1, 0}, {0, 70, 0, 0.75f}, {30, 70, 1, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vertices[i].x, quad[i][0]) << i;
        EXPECT_EQ(vertices[i].y, quad[i][1]) << i;
        EXPECT_FLOAT_EQ(vertices[i].u, quad[i][2]) << i;
        EXPECT_FLOAT_EQ(vertices[i].v, quad[i][3]) << i;
        EXPECT_EQ(vertices[i].z, 0.0f);
        EXPECT_EQ(std::memcmp(&vertices[i].color, &color, sizeof color), 0);
    }
    EXPECT_EQ(std::vector<int>(indices, indices + 6), (std::vector<int>{0, 2, 1, 1, 2, 3}));

    ASSERT_EQ(FillGUITextureVertices(grid, true, color, vertices), 16);
    ASSERT_EQ(FillGUITextureIndices(true, indices), 54);
    EXPECT_EQ(vertices[4 * 2 + 1].x, grid.x[1]);
    EXPECT_EQ(vertices[4 * 2 + 1].y, grid.y[2]);
    // Cell (row 1, column 2): b = 6.
    EXPECT_EQ(std::vector<int>(indices + 6 * 5, indices + 6 * 6), (std::vector<int>{6, 10, 7, 7, 10, 11}));
    for (int index : indices)
        EXPECT_LT(index, 16);
}

TEST(GUITextureDrawing, ANullTextureIsReportedAndDrawsNothing)
{
    ReportCapture capture;
    DrawGUITextureSimple(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(128, 128, 128, 128), nullptr, -1);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "DrawGUITexture: texture is null");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
}

// --- On llvmpipe ---------------------------------------------------------------------------------

constexpr int kWidth = 64;
constexpr int kHeight = 48;

class GUITextureGLES : public renderer_test_support::RendererDeviceTest
{
protected:
    GUITextureGLES() : RendererDeviceTest(kWidth, kHeight) {}

    // An 8 × 8 texture: a 2-texel red frame around blue, a green texel in
    // the blue's first row and column.
    Texture2D* MakeFramedTexture()
    {
        auto* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> texels(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool frame = x < 2 || x > 5 || y < 2 || y > 5;
                texels[std::size_t(8 * y + x)] = frame ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255);
            }
        texels[8 * 2 + 2] = ColorRGBA32(0, 255, 0, 255);
        EXPECT_TRUE(texture->SetPixels32(0, texels.data(), 64));
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }
    // GUI pixel coordinates: (0, 0) the upper-left corner of the target, y
    // down, as the GUI draws: the texture then stands upright.
    void SetPixelMatrices()
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, float(kWidth), float(kHeight), 0.0f, -1.0f, 100.0f);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetWorldMatrix(Matrix4x4f::identity);
    }
};

TEST_F(GUITextureGLES, ABorderedAndAPlainTextureMatchTheGolden)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Internal-GUITexture.shader");
    Material* material = Material::CreateMaterial(shader, 0);
    Texture2D* texture = MakeFramedTexture();
    // Grey 128 draws the texture unchanged (the shader doubles the colour).
    const ColorRGBA32 grey(128, 128, 128, 128);
    Image drawn(1, 1, kTexFormatRGBA32);
    DrawOffscreen(
        ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
        [&] {
            SetPixelMatrices();
            // Nine-sliced over 40 × 24: the frame stays 2 pixels wide.
            DrawGUITextureScaled(Rectf(3.6f, 2.4f, 40.0f, 24.0f), texture, Rectf(0, 0, 1, 1), 2, 2, 2, 2, grey,
                                 material, -1);
            // Stretched plainly over 16 × 16: the frame grows to 4 pixels.
            DrawGUITextureSimple(Rectf(46.5f, 28.5f, 16.0f, 16.0f), texture, grey, material, 0);
        },
        drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/GUITextureBorders.png");
}

TEST_F(GUITextureGLES, APassPastTheLastIsReportedAndDrawsNothing)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Internal-GUITexture.shader");
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName("Framed");
    Texture2D* texture = MakeFramedTexture();
    ReportCapture capture;
    Image drawn(1, 1, kTexFormatRGBA32);
    DrawOffscreen(
        ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
        [&] {
            SetPixelMatrices();
            DrawGUITextureSimple(Rectf(0, 0, float(kWidth), float(kHeight)), texture, ColorRGBA32(128, 128, 128, 128),
                                 material, 1);
        },
        drawn);
    EXPECT_TRUE(capture.Contains("Invalid pass number (1) for Graphics.DrawTexture. Material=Framed, npasses=1"));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(drawn.GetRowPtr(y)[4 * x + 0], 0) << x << ", " << y;
}
}  // namespace gui_texture_tests
