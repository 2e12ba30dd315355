// A render layer of the game's 2-D scene on llvmpipe: its filter's own mesh
// is refilled every frame (a changing number of coloured quads, uploaded as a
// dynamic mesh) and drawn as a render loop draws a node: the material's pass,
// the node's world matrix, the node's draw callback. The last frame is read
// back and compared with a golden picture.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererGLESTestSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace render_layer_gles_tests
{
constexpr int kSize = 32;
constexpr TextureID kTargetTexture = 940;
constexpr int kFrames = 100;

class RenderLayerGLES : public renderer_test_support::RendererDeviceTest
{
protected:
    RenderLayerGLES() : RendererDeviceTest(kSize, kSize) {}

    // Frame f: (f % 4) + 1 quads, one per quadrant, each moved by f / 400
    // and coloured by its quadrant, with the layer's own bounds.
    static void Refill(Mesh& mesh, int frame)
    {
        const int quads = frame % 4 + 1;
        const float shift = float(frame) / 400.0f;
        const ColorRGBA32 colors[4] = {ColorRGBA32(255, 64, 0, 255), ColorRGBA32(0, 200, 80, 255),
                                       ColorRGBA32(40, 80, 255, 255), ColorRGBA32(240, 240, 240, 255)};
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> vertexColors;
        std::vector<uint32_t> indices;
        for (int q = 0; q < quads; ++q)
        {
            const float x = (q % 2 == 0 ? -0.8f : 0.1f) + shift;
            const float y = (q / 2 == 0 ? -0.8f : 0.1f) + shift * 0.5f;
            const uint32_t base = uint32_t(positions.size());
            positions.insert(positions.end(), {Vector3f(x, y, 0), Vector3f(x, y + 0.5f, 0),
                                               Vector3f(x + 0.5f, y + 0.5f, 0), Vector3f(x + 0.5f, y, 0)});
            vertexColors.insert(vertexColors.end(), 4, colors[q]);
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        mesh.Clear(true);
        mesh.SetVertices(positions.data(), uint32_t(positions.size()));
        mesh.SetColors32(vertexColors.data(), uint32_t(vertexColors.size()));
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
        mesh.UploadMeshData(false);
    }
};

TEST_F(RenderLayerGLES, ARefilledLayerDrawsItsLastFrameThroughTheNodeCallback)
{
    if (device == nullptr)
        return;
    Shader* shader = CompileShader("Shaders/Internal-Colored.shader");
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetFloat(ShaderPropertyId("_Cull"), 0.0f);

    static const char* const kComponents[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    GameObject* layer = CreateGameObject("Layer", kComponents);
    auto* filter = layer->QueryComponent<MeshFilter>();
    auto* renderer = layer->QueryComponent<MeshRenderer>();
    Mesh* mesh = filter->GetInstantiatedMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->MarkDynamic();
    renderer->SetSharedMaterial(material->GetInstanceID());
    ASSERT_EQ(renderer->GetCachedMesh(), mesh);

    RenderSurfaceHandle color = device->CreateRenderColorSurface(kTargetTexture, kSize, kSize, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, kSize, kSize, 1, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    Image drawn(1, 1, kTexFormatRGBA32);
    for (int frame = 0; frame < kFrames; ++frame)
    {
        Refill(*mesh, frame);
        device->BeginFrame();
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        device->Clear(1 | 2, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewMatrix(Matrix4x4f::identity);

        // The node, prepared on the main thread (the mesh was just uploaded).
        renderer_test_support::TestBuildJob job(1);
        RenderNodeSourceItem item;
        item.renderer = renderer;
        ASSERT_EQ(FlattenMeshRenderNodes(job, &item, 1, 0), 0) << "frame " << frame;
        const RenderNode& node = job.nodes[0];
        ASSERT_NE(node.draw, nullptr);
        ASSERT_EQ(node.materialCount, 1u);
        SetWorldMatrixWithWinding(node.worldMatrix, node.transformType);
        const int channels = material->SetPass(0, GetShaderPassState(), 0);
        ASSERT_GE(channels, 1);
        const int before = device->GetFrameStats().m_Draw.drawCalls;
        node.draw(job.nodes.data(), 0, 0, RenderNodeDrawArgs{uint32_t(channels), 1});
        EXPECT_EQ(device->GetFrameStats().m_Draw.drawCalls, before + 1) << "frame " << frame;

        if (frame == kFrames - 1)
        {
            drawn.ReformatImage(kSize, kSize, kTexFormatRGBA32);
            EXPECT_TRUE(device->ReadbackImage(0, 0, kSize, kSize, &drawn));
        }
        job.ReleaseAll();
        device->EndFrame();
    }
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = device->GetBackBufferColorSurface().object;
    backBuffer.depth = device->GetBackBufferDepthSurface().object;
    backBuffer.colorCount = 1;
    device->SetRenderTargets(backBuffer);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    // Frame 99: four quads, shifted by 0.2475 to the right and half that up.
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/RenderLayerGolden.png");
}
}  // namespace render_layer_gles_tests
