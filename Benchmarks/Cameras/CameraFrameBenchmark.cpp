// One frame of the camera registry against its culling, in the same run:
// - CameraFrame/render: the registry's pass over the display's cameras (two
//   orthographic cameras over 1,000 mesh renderers): each camera culled,
//   its callbacks sent, its target, viewport and shader globals set, its
//   render loop asked to draw (none is installed here: the loops are not
//   part of the figure) and its per-render data released.
// - CameraFrame/cullOnly: the anchor, the same two cameras' culls alone.
// Goal: render at most 3x cullOnly, on the main thread.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/MeshRendering/MeshBenchmarkSupport.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace
{
constexpr int kRenderers = 1000;

struct CameraFrameScene
{
    CameraFrameScene()
    {
        engine.device.SetBackBufferSize(1280, 720);
        if (GetRendererScenePtr() == nullptr)
            CreateRendererScene();
        if (GetShaderPassStatePtr() == nullptr)
            CreateShaderPassState();
        if (GetCameraRegistry() == nullptr)
            CreateCameraRegistry();

        quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        quad->Reset();
        quad->AwakeFromLoad(kAwakeCreatedFromCode);
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        quad->SetVertices(corners, 4);
        quad->SetIndices(indices, 6, 0, kPrimitiveTriangles, true);
        quad->RecalculateBounds();

        // A grid of quads over the cameras' view, a fifth of them outside it.
        static const char* const kRendererComponents[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* gameObject = CreateGameObject("Renderer", kRendererComponents);
            gameObjects.push_back(gameObject);
            gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(quad->GetInstanceID());
            const float x = float(i % 40) * 1.2f - 24.0f + (i % 5 == 0 ? 100.0f : 0.0f);
            const float y = float(i / 40) * 1.2f - 15.0f;
            gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(x, y, 10.0f));
        }
        static const char* const kCameraComponents[] = {"Transform", "Camera", nullptr};
        for (int c = 0; c < 2; ++c)
        {
            GameObject* gameObject = CreateGameObject("Camera", kCameraComponents);
            gameObjects.push_back(gameObject);
            Camera* camera = gameObject->QueryComponent<Camera>();
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(20.0f);
            camera->SetDepth(float(c));
            camera->SetClearFlags(c == 0 ? kCameraClearSolidColor : kCameraClearDepthOnly);
            cameras.push_back(camera);
        }
        UpdateRenderersBeforeCulling();
        GetRendererScene().ApplyPendingChanges();
    }

    ~CameraFrameScene()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        DestroyObjectHighLevel(quad);
    }

    MeshBenchmarkEngine engine;
    Mesh* quad = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<Camera*> cameras;
};

int s_Renders = 0;
void CountRender(Camera&)
{
    ++s_Renders;
}

void CameraFrame_render(benchmark::State& state)
{
    CameraFrameScene scene;
    CameraRegistry& registry = *GetCameraRegistry();
    s_Renders = 0;
    GetGlobalCallbacks().cameraPreRender.Register(&CountRender);
    for (auto _ : state)
        registry.RenderCameras(0);
    GetGlobalCallbacks().cameraPreRender.Unregister(&CountRender);
    // Both cameras render in every frame.
    state.counters["renders"] = double(s_Renders) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}

void CameraFrame_cullOnly(benchmark::State& state)
{
    CameraFrameScene scene;
    for (auto _ : state)
    {
        for (Camera* camera : scene.cameras)
        {
            CullResults results;
            camera->Cull(results);
            benchmark::DoNotOptimize(results.isCulled);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}

BENCHMARK(CameraFrame_render)->Name("CameraFrame/render")->Unit(benchmark::kMicrosecond);
BENCHMARK(CameraFrame_cullOnly)->Name("CameraFrame/cullOnly")->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
