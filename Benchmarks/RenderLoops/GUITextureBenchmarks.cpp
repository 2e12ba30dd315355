// The main thread's cost of drawing one GUI texture, in the same run as its
// anchor, both with the same "Hidden/Internal-GUITexture" material and an
// 8 × 8 texture on the null device:
// - GUITexture/quad: DrawGUITextureSimple over a 100 × 50 pixel rectangle
//   (material properties, a four-vertex chunk of the dynamic buffer, the
//   pass, the draw).
// - GUITexture/nineSlice: DrawGUITextureScaled with 2-pixel borders (the
//   16-vertex grid).
// - GUITexture/immediateQuad: the anchor, the same texture bound on the same
//   material, its pass applied and one quad drawn in immediate mode.
// Every 1,000 draws the dynamic buffer starts a new frame, as a frame would.
// Goal: quad at most 2x immediateQuad.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/RenderLoops/RenderLoopBenchmarkSupport.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/RenderLoops/GUI/GUITexture.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kDrawsPerFrame = 1000;

struct GUITextureScene
{
    GUITextureScene()
    {
        shader = render_loop_benchmark::BenchmarkEngine::CompileShader("Shaders/Internal-GUITexture.shader");
        material = Material::CreateMaterial(shader, 0);
        texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        if (!texture->InitTexture(8, 8, kTexFormatRGBA32, 0))
            FatalError("the texture was not made");
        const std::vector<ColorRGBA32> texels(64, ColorRGBA32(200, 100, 50, 255));
        texture->SetPixels32(0, texels.data(), 64);
        texture->Apply(false, false);
    }

    // Starts a new frame of the dynamic buffer every kDrawsPerFrame draws.
    void CountDraw()
    {
        if (++draws % kDrawsPerFrame == 0)
            engine.device.ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
    }

    render_loop_benchmark::BenchmarkEngine engine;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
    int draws = 0;
};

GUITextureScene& Scene()
{
    static GUITextureScene scene;
    return scene;
}

const ColorRGBA32 kGrey(128, 128, 128, 128);

void GUITexture_quad(benchmark::State& state)
{
    GUITextureScene& scene = Scene();
    for (auto _ : state)
    {
        DrawGUITextureSimple(Rectf(10.0f, 20.0f, 100.0f, 50.0f), scene.texture, kGrey, scene.material, -1);
        scene.CountDraw();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void GUITexture_nineSlice(benchmark::State& state)
{
    GUITextureScene& scene = Scene();
    for (auto _ : state)
    {
        DrawGUITextureScaled(Rectf(10.0f, 20.0f, 100.0f, 50.0f), scene.texture, Rectf(0, 0, 1, 1), 2, 2, 2, 2, kGrey,
                             scene.material, -1);
        scene.CountDraw();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void GUITexture_immediateQuad(benchmark::State& state)
{
    GUITextureScene& scene = Scene();
    static const FastPropertyName kMainTex("_MainTex");
    GfxDevice& device = scene.engine.device;
    for (auto _ : state)
    {
        scene.material->SetTexture(kMainTex.index, scene.texture);
        const int channels = scene.material->SetPass(0, GetShaderPassState(), 0);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
        device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
        device.ImmediateVertex(10.0f, 20.0f, 0.0f);
        device.ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
        device.ImmediateVertex(10.0f, 70.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
        device.ImmediateVertex(110.0f, 70.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
        device.ImmediateVertex(110.0f, 20.0f, 0.0f);
        device.ImmediateEnd();
        scene.CountDraw();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(GUITexture_quad)->Name("GUITexture/quad");
BENCHMARK(GUITexture_nineSlice)->Name("GUITexture/nineSlice");
BENCHMARK(GUITexture_immediateQuad)->Name("GUITexture/immediateQuad");
}  // namespace

BENCHMARK_MAIN();
