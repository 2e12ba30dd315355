// Batching in the forward loop as the device sees it: small identical cubes
// of one lit material drawn the way the player draws them. With dynamic
// batching the cubes' meshes are packed on jobs into shared chunks (at most
// 88 a draw); without it every cube is a draw of its own; with a material
// that enables instancing they are one instanced draw with their matrices
// per instance. Every device mode sees the same calls. Around it, the rules
// that keep cubes apart: materials, lightmaps, the transparent queue's
// order, a shader or a loop that forbids batching, a mirrored cube.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTraceSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace forward_batching_trace_tests
{
using render_loop_trace::Mode;

constexpr TextureID kTargetTexture = 971;
constexpr int kCubes = 100;

std::string ReadAsset(const char* path)
{
    std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The trace without the batching regions, which a client answers itself.
std::vector<std::string> WithoutBatchingRegions(std::vector<std::string> trace)
{
    trace.erase(std::remove_if(trace.begin(), trace.end(),
                               [](const std::string& line) { return line.rfind("SetBatchingRegion(", 0) == 0; }),
                trace.end());
    return trace;
}

int CountDraws(const std::vector<std::string>& trace)
{
    return int(std::count_if(trace.begin(), trace.end(),
                             [](const std::string& line) { return line.rfind("DrawBuffers(", 0) == 0; }));
}

// The instance counts of the draws (the seventh number of each range).
std::vector<unsigned> InstanceCounts(const std::vector<std::string>& trace)
{
    std::vector<unsigned> counts;
    for (const std::string& line : trace)
    {
        const std::size_t at = line.find("range(");
        if (line.rfind("DrawBuffers(", 0) != 0 || at == std::string::npos)
            continue;
        unsigned values[8] = {};
        if (std::sscanf(line.c_str() + at, "range(%u %u %u %u %u %u %u %u)", &values[0], &values[1], &values[2],
                        &values[3], &values[4], &values[5], &values[6], &values[7]) == 8)
            counts.push_back(values[6]);
    }
    return counts;
}

// One cube of the scene: where it is and how it differs from the others.
struct CubeSpec
{
    int material = 0;  // index into the scene's materials
    Vector3f scale{0.35f, 0.35f, 0.35f};
    std::uint16_t lightmap = kNoLightmapIndex;
};

class ForwardBatchingTrace : public render_loop_trace::TraceTest
{
protected:
    struct Scene
    {
        std::vector<CubeSpec> cubes;
        int materials = 1;
        bool dynamicBatching = true;
        bool instancing = false;         // the materials enable instancing (the device can draw it)
        int renderQueue = -1;            // the materials' queue (-1: the shader's)
        const char* subShaderTags = "";  // extra tags of the shader's subshader
    };

    static Scene Grid(int count)
    {
        Scene scene;
        scene.cubes.resize(std::size_t(count));
        return scene;
    }

    std::vector<std::string> Trace(Mode mode, const Scene& scene)
    {
        const auto caps = [&](GraphicsCaps& graphicsCaps) {
            graphicsCaps.hasInstancing = scene.instancing;
            GetGlobalCallbacks().graphicsCapsInitialized.Invoke();
        };
        std::vector<std::string> trace = TraceTest::Trace(
            mode, [&](GfxDevice& device) { DrawScene(device, scene); }, caps);
        GetGlobalCallbacks().graphicsCapsInitialized.Invoke();  // the reset capabilities again
        return trace;
    }

    // The lit shader, with tags added to its subshader.
    static Shader* LitShader(const char* subShaderTags)
    {
        if (*subShaderTags == '\0')
            return LoadShader("Shaders/Lit.shader");
        std::string text = ReadAsset("Shaders/Lit.shader");
        const std::string marker = "#pragma subshader\n";
        text.replace(text.find(marker), marker.size(), marker + "#pragma tags " + subShaderTags + "\n");
        BuiltShader built;
        std::vector<std::string> errors;
        EXPECT_TRUE(CompileShaderSource("Lit.shader", text, ShaderBuildOptions(), built, errors))
            << (errors.empty() ? "" : errors[0]);
        auto* shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        *shader->GetParsedForm() = built.parsedForm;
        shader->GetProgramBlob().assign(built.glesBlob.begin(), built.glesBlob.end());
        shader->ResetToUnparsed();
        shader->EnsureParsed();
        return shader;
    }

    void DrawScene(GfxDevice& device, const Scene& scene)
    {
        Shader* shader = LitShader(scene.subShaderTags);
        ASSERT_NE(shader, nullptr);
        std::vector<Material*> materials;
        for (int i = 0; i < scene.materials; ++i)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            material->SetEnableInstancingVariants(scene.instancing);
            material->SetCustomRenderQueue(scene.renderQueue);
            materials.push_back(material);
        }
        auto* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        forward_scene::FillCubeMesh(*mesh);
        forward_scene::ForwardRender render(Vector3f(0, 0, -6.0f), Vector3f(0, 0, 4.0f), scene.cubes.size() + 8);
        render.passFlags = scene.dynamicBatching ? 0 : kForwardNoDynamicBatching;
        for (std::size_t i = 0; i < scene.cubes.size(); ++i)
        {
            const CubeSpec& cube = scene.cubes[i];
            // Rows of ten; farther cubes later, so the transparent queue
            // (back to front) draws them in reverse.
            const Vector3f place((float(i % 10) - 4.5f) * 0.9f, (float(i / 10 % 10) - 4.5f) * 0.6f,
                                 4.0f + 0.05f * float(i));
            render.AddRenderer(forward_scene::MakeCube(*mesh, materials[std::size_t(cube.material)]->GetInstanceID(),
                                                       place, float(i * 7 % 90), cube.scale));
            RenderNode& node = render.GetNode(std::uint32_t(i));
            node.settings.lightmapIndex = cube.lightmap;
            node.settings.lightmapST = Vector4f(0.5f, 0.5f, 0.1f * float(i), 0.0f);
        }
        light_test::LightSpec sunSpec;
        sunSpec.type = kLightDirectional;
        sunSpec.forward = Normalize(Vector3f(0.4f, -1.0f, 0.6f));
        render.AddLight(light_test::MakeLight(sunSpec));
        render_loop_trace::DrawFrameIntoTarget(device, kTargetTexture, 96, 64, [&] { render.Run(); });
    }
};

TEST_F(ForwardBatchingTrace, DynamicBatchingDrawsTheCubesInFarFewerDrawsThanNodes)
{
    Scene off = Grid(kCubes);
    off.dynamicBatching = false;
    const std::vector<std::string> alone = Trace(Mode::Direct, off);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(CountDraws(alone), kCubes) << "one draw per node without batching";

    const std::vector<std::string> batched = Trace(Mode::Direct, Grid(kCubes));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(CountDraws(batched), 2) << "two chunks of 88 and 12 cubes";
    EXPECT_EQ(std::count_if(batched.begin(), batched.end(),
                            [](const std::string& line) { return line.rfind("ScheduleDynamicGeometryJobs(", 0) == 0; }),
              2);
    EXPECT_EQ(WithoutBatchingRegions(batched), Trace(Mode::Client, Grid(kCubes))) << "-force-gfx-st";
    EXPECT_EQ(WithoutBatchingRegions(batched), Trace(Mode::Threaded, Grid(kCubes))) << "-force-gfx-mt";
}

TEST_F(ForwardBatchingTrace, AnInstancingMaterialDrawsTheCubesInOneInstancedDraw)
{
    Scene instanced = Grid(kCubes);
    instanced.instancing = true;
    const std::vector<std::string> trace = Trace(Mode::Direct, instanced);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(InstanceCounts(trace), std::vector<unsigned>{unsigned(kCubes)});
    // The matrices went to the device as one per-instance sheet: one array
    // of 100 matrices (64 bytes each).
    int instanceSheets = 0;
    for (const std::string& line : trace)
    {
        unsigned properties = 0, bytes = 0;
        if (std::sscanf(line.c_str(), "SetShaderPropertiesShared(sheet{%u bytes=%u", &properties, &bytes) == 2 &&
            properties == 1 && bytes >= unsigned(kCubes) * 64)
            ++instanceSheets;
    }
    EXPECT_EQ(instanceSheets, 1);
    EXPECT_EQ(trace, Trace(Mode::Client, instanced)) << "-force-gfx-st";
    EXPECT_EQ(trace, Trace(Mode::Threaded, instanced)) << "-force-gfx-mt";
}

// What keeps cubes out of one batch, four cubes each.
TEST_F(ForwardBatchingTrace, BatchesNeverMergeAcrossWhatSetsObjectsApart)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene&)> change;
        int draws;
    };
    const Case cases[] = {
        {"one material: one batch", [](Scene&) {}, 1},
        {"two materials, two cubes each: a batch of each",
         [](Scene& s) {
             s.materials = 2;
             for (std::size_t i = 0; i < s.cubes.size(); ++i)
                 s.cubes[i].material = int(i / 2);
         },
         2},
        {"two materials alternating front to back: every cube alone",
         [](Scene& s) {
             s.materials = 2;
             for (std::size_t i = 0; i < s.cubes.size(); ++i)
                 s.cubes[i].material = int(i % 2);
         },
         4},
        {"lightmapped cubes each draw alone",
         [](Scene& s) {
             for (CubeSpec& cube : s.cubes)
                 cube.lightmap = 0;
         },
         4},
        {"the transparent queue keeps its back-to-front order",
         [](Scene& s) {
             s.materials = 2;
             s.renderQueue = 3000;
             for (std::size_t i = 0; i < s.cubes.size(); ++i)
                 s.cubes[i].material = i == 1 ? 1 : 0;  // back to front: 0 0 | 1 | 0
         },
         3},
        {"a shader that disables batching", [](Scene& s) { s.subShaderTags = "DisableBatching=True"; }, 4},
        {"a loop that forbids dynamic batching", [](Scene& s) { s.dynamicBatching = false; }, 4},
        {"a mirrored cube ends the batch and draws alone",
         [](Scene& s) { s.cubes.back().scale = Vector3f(-0.35f, 0.35f, 0.35f); }, 2},
    };
    for (const Case& test : cases)
    {
        Scene scene = Grid(4);
        test.change(scene);
        EXPECT_EQ(CountDraws(Trace(Mode::Direct, scene)), test.draws) << test.name;
        ASSERT_FALSE(HasFailure()) << test.name;
    }
}
}  // namespace forward_batching_trace_tests
