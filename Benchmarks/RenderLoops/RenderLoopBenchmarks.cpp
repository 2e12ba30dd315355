// The main thread's cost of a camera's render loop, in the same run as its
// anchor:
// - RenderLoop/forward: RunCameraRenderLoop over one cull of 1,000 visible
//   cubes lit by one directional light (forward path, our lit shader, null
//   device): the context begun, the draw lists built, the forward loop's
//   preparation, sort and draw parts for the opaque and the (empty)
//   transparent list, the context ended. The cull and the render nodes are
//   made once, outside the figure; each render ends as the player's frame
//   ends (the dynamic geometry's buffer starts a new frame).
// - RenderLoop/sortOnly: the anchor, SortWithEngineSort of the same render's
//   1,000 opaque draw items in the opaque order.
// Goal: forward at most 10x sortOnly.
// - RenderLoop/scaling/renderers:N: the forward figure over N cubes (1,000
//   to 10,000, every one seen), per renderer. Goal: the time per renderer at
//   10,000 within 20 % of the time per renderer at 1,000 (the anchor).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/RenderLoops/RenderLoopBenchmarkSupport.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"
#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

namespace
{
constexpr int kRenderers = 1000;
constexpr int kForwardRenderingPath = 1;

struct RenderLoopScene
{
    explicit RenderLoopScene(int renderers = kRenderers) : count(renderers)
    {
        UniqueIDGenerator::StaticInitialize();
        if (GetRendererScenePtr() == nullptr)
            CreateRendererScene();
        if (GetCameraRegistry() == nullptr)
            CreateCameraRegistry();
        settings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, settings);

        shader = render_loop_benchmark::BenchmarkEngine::CompileShader("Shaders/Lit.shader");
        material = Material::CreateMaterial(shader, 0);

        // A 40 x 25 grid of cubes in front of the camera, all of them seen;
        // more cubes make a grid as many times wider and higher, farther away.
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        forward_scene::FillCubeMesh(*mesh);
        const float scale = std::sqrt(float(count) / float(kRenderers));
        const int columns = int(std::ceil(40.0f * scale));
        for (int i = 0; i < count; ++i)
        {
            const Vector3f place(float(i % columns) * 1.5f - 30.0f * scale, float(i / columns) * 1.5f - 18.0f * scale,
                                 40.0f * scale);
            forward_scene::MakeCube(*mesh, material->GetInstanceID(), place, float(i % 90));
        }
        light_test::LightSpec sun;
        sun.type = kLightDirectional;
        sun.forward = Normalize(Vector3f(0.4f, -1.0f, 0.6f));
        light_test::MakeLight(sun);
        static const char* const kCameraComponents[] = {"Transform", "Camera", nullptr};
        camera = CreateGameObject("Camera", kCameraComponents)->QueryComponent<Camera>();
        camera->SetFar(200.0f * scale);
        UpdateRenderersBeforeCulling();
        GetRendererScene().ApplyPendingChanges();
    }

    ~RenderLoopScene()
    {
        forward_scene::DestroyGameObjects();
        SetGameManager(ManagerIndex::RenderSettings, nullptr);
    }

    int count;
    render_loop_benchmark::BenchmarkEngine engine;
    RenderSettings* settings = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    Camera* camera = nullptr;
};

// One cull of the scene and the camera's render-loop object.
struct CulledScene
{
    explicit CulledScene(int renderers = kRenderers) : scene(renderers) { scene.camera->Cull(results); }

    // One render of the culled scene and the frame's end; the context stays
    // begun (and the frame open) when `keep`.
    void Render(bool keep)
    {
        BeginCameraRenderLoop(*scene.camera, results.GetSharedRendererScene(), loop);
        RunCameraRenderLoop(loop, kForwardRenderingPath, results, nullptr, false);
        items = loop.GetContext()->opaqueItems.size();
        if (keep)
            return;
        EndCameraRenderLoop(loop);
        render_loop_benchmark::EndFrame(scene.engine.device);
    }

    RenderLoopScene scene;
    CullResults results;
    CameraRenderLoop loop{*scene.camera};
    std::size_t items = 0;
};

void RenderLoop_forward(benchmark::State& state)
{
    CulledScene culled;
    for (auto _ : state)
        culled.Render(false);
    state.counters["items"] = double(culled.items);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}

void RenderLoop_scaling(benchmark::State& state)
{
    const int renderers = int(state.range(0));
    CulledScene culled(renderers);
    for (auto _ : state)
        culled.Render(false);
    state.counters["items"] = double(culled.items);
    if (culled.items != std::size_t(renderers))
        state.SkipWithError("not every cube was seen");
    state.SetItemsProcessed(int64_t(state.iterations()) * renderers);
}

void RenderLoop_sortOnly(benchmark::State& state)
{
    CulledScene culled;
    culled.Render(true);
    CameraRenderLoop& loop = culled.loop;
    const RenderLoopContext& context = *loop.GetContext();
    const std::vector<DrawItem> source(context.opaqueItems.begin(), context.opaqueItems.end());
    std::vector<DrawItem> items;
    const OpaqueDrawItemOrder order{context.GetRenderers(), true};
    for (auto _ : state)
    {
        items = source;
        SortWithEngineSort(items.begin(), items.end(), order);
        benchmark::DoNotOptimize(items.data());
    }
    EndCameraRenderLoop(loop);
    state.counters["items"] = double(source.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}

BENCHMARK(RenderLoop_forward)->Name("RenderLoop/forward")->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderLoop_sortOnly)->Name("RenderLoop/sortOnly")->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderLoop_scaling)
    ->Name("RenderLoop/scaling")
    ->ArgName("renderers")
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
