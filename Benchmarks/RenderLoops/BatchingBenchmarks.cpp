// The main thread's cost of one camera frame over 1,000 small identical
// renderers (cubes of one lit material under one directional light, forward
// path, the recording device), the three ways the frame can draw them, in
// the same run:
// - RenderLoopBatching/off: the anchor, batching off in the build settings:
//   one draw per cube.
// - RenderLoopBatching/dynamic: dynamic batching on: the cubes' meshes
//   packed on jobs into shared chunks of at most 88 cubes (13 draws).
// - RenderLoopBatching/instanced: the material enables instancing: the cubes
//   drawn with instanced draws of up to 128 instances (8 draws).
// Each frame is the camera's cull and its render loop (draw lists, the
// forward loop's preparation, sort and draw parts, the context ended, the
// frame ended as the player ends it); the device's log is emptied outside the
// figure.
// Goal: dynamic and instanced each at most 0.5x off.

#include <benchmark/benchmark.h>

#include "Benchmarks/RenderLoops/RenderLoopBenchmarkSupport.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

namespace
{
constexpr int kRenderers = 1000;
constexpr int kForwardRenderingPath = 1;

enum class Way
{
    Off,
    Dynamic,
    Instanced,
};

struct BatchingScene
{
    explicit BatchingScene(Way way)
    {
        UniqueIDGenerator::StaticInitialize();
        if (GetRendererScenePtr() == nullptr)
            CreateRendererScene();
        if (GetCameraRegistry() == nullptr)
            CreateCameraRegistry();
        GetGraphicsCaps().hasInstancing = true;
        GetGlobalCallbacks().graphicsCapsInitialized.Invoke();
        settings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, settings);
        build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        build->enableDynamicBatching = way != Way::Off;
        SetGameManager(ManagerIndex::BuildSettings, build);

        Shader* shader = render_loop_benchmark::RecordingBenchmarkEngine::CompileShader("Shaders/Lit.shader");
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetEnableInstancingVariants(way == Way::Instanced);

        // A 40 x 25 grid of small cubes in front of the camera, all seen.
        Mesh* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        forward_scene::FillCubeMesh(*mesh);
        for (int i = 0; i < kRenderers; ++i)
        {
            const Vector3f place(float(i % 40) * 1.5f - 30.0f, float(i / 40) * 1.5f - 18.0f, 40.0f);
            forward_scene::MakeCube(*mesh, material->GetInstanceID(), place, float(i % 90), Vector3f(0.5f, 0.5f, 0.5f));
        }
        light_test::LightSpec sun;
        sun.type = kLightDirectional;
        sun.forward = Normalize(Vector3f(0.4f, -1.0f, 0.6f));
        light_test::MakeLight(sun);
        static const char* const kCameraComponents[] = {"Transform", "Camera", nullptr};
        camera = CreateGameObject("Camera", kCameraComponents)->QueryComponent<Camera>();
        camera->SetFar(200.0f);
        UpdateRenderersBeforeCulling();
        GetRendererScene().ApplyPendingChanges();
    }

    ~BatchingScene()
    {
        forward_scene::DestroyGameObjects();
        SetGameManager(ManagerIndex::BuildSettings, nullptr);
        SetGameManager(ManagerIndex::RenderSettings, nullptr);
    }

    // One camera frame: the cull, then the render loop.
    void Frame()
    {
        CullResults results;
        camera->Cull(results);
        CameraRenderLoop loop(*camera);
        BeginCameraRenderLoop(*camera, results.GetSharedRendererScene(), loop);
        RunCameraRenderLoop(loop, kForwardRenderingPath, results, nullptr, false);
        EndCameraRenderLoop(loop);
        engine.device.FinishRendering();
        render_loop_benchmark::EndFrame(engine.device);
    }

    render_loop_benchmark::RecordingBenchmarkEngine engine;
    RenderSettings* settings = nullptr;
    BuildSettings* build = nullptr;
    Camera* camera = nullptr;
};

void RenderLoopBatching(benchmark::State& state, Way way)
{
    BatchingScene scene(way);
    scene.Frame();
    scene.engine.device.ClearLog();
    int draws = 0;
    for (auto _ : state)
    {
        scene.Frame();
        state.PauseTiming();
        draws = scene.engine.device.CountCalls("DrawBuffers");
        scene.engine.device.ClearLog();
        state.ResumeTiming();
    }
    state.counters["draws"] = double(draws);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}

BENCHMARK_CAPTURE(RenderLoopBatching, off, Way::Off)->Name("RenderLoopBatching/off")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderLoopBatching, dynamic, Way::Dynamic)
    ->Name("RenderLoopBatching/dynamic")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderLoopBatching, instanced, Way::Instanced)
    ->Name("RenderLoopBatching/instanced")
    ->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
