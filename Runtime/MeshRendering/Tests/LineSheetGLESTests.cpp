// A sheet of line renderers on llvmpipe, drawn as a camera draws them: the
// strips built on geometry jobs into the frame's dynamic buffer, the line
// nodes prepared on the main thread, all drawn in one batched call with a
// vertex-colour shader. Round caps, rounded corners, a loop, a U-turn, a
// sharp corner and the four texture modes (colour follows the parameter
// along the line) are read back and compared with a golden picture.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererGLESTestSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace line_sheet_gles_tests
{
constexpr int kSize = 128;

struct SheetLine
{
    std::vector<Vector3f> points;
    ColorRGBAf start, end;
    int corners = 0, caps = 0, textureMode = 0;
    bool loop = false;
};

// The sheet in world units (0..8 on both axes, 16 pixels a unit), every
// line 5 units in front of the camera.
std::vector<SheetLine> Sheet()
{
    auto at = [](std::initializer_list<Vector2f> xy) {
        std::vector<Vector3f> points;
        for (const Vector2f& p : xy)
            points.push_back(Vector3f(p.x, p.y, -5.0f));
        return points;
    };
    const ColorRGBAf red(1, 0.2f, 0.1f, 1), blue(0.1f, 0.3f, 1, 1), green(0.2f, 0.9f, 0.3f, 1),
        yellow(1, 0.9f, 0.2f, 1), white(1, 1, 1, 1);
    // An uneven line: the texture modes of distance and of point index part.
    auto uneven = [&](float y) { return at({{0.5f, y}, {1.0f, y}, {1.5f, y}, {7.5f, y}}); };
    std::vector<SheetLine> sheet;
    sheet.push_back({at({{0.8f, 7.0f}, {2.6f, 7.0f}}), white, white, 0, 4, 0, false});                    // caps
    sheet.push_back({at({{3.2f, 6.4f}, {4.2f, 7.4f}, {5.2f, 6.4f}, {6.0f, 7.4f}}), green, green, 3, 0});  // corners
    sheet.push_back({at({{6.6f, 6.2f}, {7.6f, 6.2f}, {7.1f, 7.5f}}), yellow, yellow, 0, 0, 0, true});     // loop
    sheet.push_back({at({{0.6f, 5.0f}, {2.8f, 5.0f}, {1.2f, 5.0f}}), red, red});                          // U-turn
    sheet.push_back({at({{3.4f, 4.4f}, {6.0f, 5.0f}, {3.4f, 5.6f}}), blue, blue});  // sharp corner
    for (int mode = 0; mode < 4; ++mode)
        sheet.push_back({uneven(3.2f - 0.8f * float(mode)), red, blue, 0, 0, mode});
    return sheet;
}

class LineSheetGLES : public renderer_test_support::RendererDeviceTest
{
protected:
    LineSheetGLES() : RendererDeviceTest(kSize, kSize) {}

    static LineRenderer& MakeLine(const SheetLine& description)
    {
        static const char* const kComponents[] = {"Transform", "LineRenderer", nullptr};
        GameObject* gameObject = CreateGameObject("Line", kComponents);
        auto& line = *gameObject->QueryComponent<LineRenderer>();
        line.SetUseWorldSpace(true);
        line.SetLoop(description.loop);
        line.SetPositionCount(int(description.points.size()));
        for (size_t i = 0; i < description.points.size(); ++i)
            line.SetPosition(int(i), description.points[i]);
        line.SetStartWidth(0.4f);
        line.SetEndWidth(0.4f);
        line.SetStartColor(description.start);
        line.SetEndColor(description.end);
        LineParameters& parameters = line.GetWritableParameters();
        parameters.numCornerVertices = description.corners;
        parameters.numCapVertices = description.caps;
        parameters.textureMode = description.textureMode;
        return line;
    }
};

TEST_F(LineSheetGLES, CapsCornersLoopsAndTextureModesDrawAsTheGoldenSheet)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Internal-Colored.shader");
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetFloat(ShaderPropertyId("_Cull"), 0.0f);
    material->SetFloat(ShaderPropertyId("_ZWrite"), 0.0f);

    std::vector<Renderer*> lines;
    for (const SheetLine& description : Sheet())
    {
        LineRenderer& line = MakeLine(description);
        line.SetSharedMaterial(material->GetInstanceID());
        lines.push_back(&line);
    }
    Matrix4x4f projection;
    projection.SetOrtho(0, 8, 0, 8, 0.1f, 100.0f);
    m_Scene.projection = projection;

    Image drawn(1, 1, kTexFormatRGBA32);
    DrawOffscreen(
        ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f),
        [&] {
            device->SetProjectionMatrix(projection);
            device->SetViewMatrix(Matrix4x4f::identity);
            // The camera's callback after culling, then the nodes as the loop makes them.
            struct
            {
                int unused = 0;
            } camera;
            LineRenderer::PrepareGeometry(lines.data(), lines.size(), reinterpret_cast<Camera&>(camera),
                                          m_Scene.worldToCamera);
            renderer_test_support::TestBuildJob job(lines.size());
            std::vector<RenderNodeSourceItem> items(lines.size());
            for (size_t i = 0; i < lines.size(); ++i)
                items[i].renderer = lines[i];
            ASSERT_EQ(FlattenLineRenderNodes(job, items.data(), uint32_t(items.size()), 0), int(lines.size()) - 1);
            std::vector<RenderNodeBatchItem> batch;
            for (uint32_t i = 0; i < job.outputIndex; ++i)
                batch.push_back({i, 0});
            const int channels = material->SetPass(0, GetShaderPassState(), 0);
            ASSERT_GE(channels, 1);
            const int before = device->GetFrameStats().m_Draw.drawCalls;
            job.nodes[0].drawBatch(job.nodes.data(), batch.data(), uint32_t(batch.size()),
                                   RenderNodeDrawArgs{uint32_t(channels), 1});
            EXPECT_GT(device->GetFrameStats().m_Draw.drawCalls, before);
        },
        drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/LineSheetGolden.png");
}
}  // namespace line_sheet_gles_tests
