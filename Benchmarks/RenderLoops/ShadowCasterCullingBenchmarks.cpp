// Shadow-caster culling against the camera's own culling of the same boxes,
// in the same run:
// - ShadowCasterCulling/workers:N: one directional light's casters among
//   50,000 random boxes (caster planes, caster candidates, the shadow-caster
//   filter and the caster bounds), cut into block ranges on the main job
//   queue with N workers, combined into the light's list.
// - CameraCulling/workers:N: the anchor, the camera's renderer culling of the
//   same boxes (ScheduleSceneCulling) with the same workers.
// Goal: ShadowCasterCulling at most 2x CameraCulling at 1 and at 4 workers.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Scene/SceneCulling.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Tests/BoxRenderer.h"

namespace
{
// Measures two culling passes over one shared set of boxes, so the two times can be divided by
// each other. The scene is built once, on first use, and both benchmarks read it without changing
// it. Each benchmark then starts its own job queue with the requested worker count, prepares its
// results outside the timed loop, and times only scheduling the jobs and waiting on their fence.
// The results live in an inner scope so that they are destroyed before the queue is.
constexpr int kBoxCount = 50000;
using render_loop_test::BoxRenderer;

// 50,000 shadow-casting boxes around a camera at the origin looking along
// +z (60 degrees, 16:9, far 150, shadows to 80), and a sun shining down and
// forward.
struct Scene
{
    // Owns the renderers. The nodes keep raw pointers to them, so this vector has to live as long
    // as the nodes are used.
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> boxes;
    ShadowCullCameraValues camera;
    CullingParameters cameraParams;

    Scene()
    {
        // The fixed seed makes every run of a build cull the same boxes, which keeps figures
        // comparable between runs.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> position(-200.0f, 200.0f);
        std::uniform_real_distribution<float> size(0.2f, 3.0f);
        for (int i = 0; i < kBoxCount; ++i)
        {
            // Heights are scaled by 0.1, so the boxes fill a flat slab: x and z span -200 to 200,
            // y only -20 to 20.
            const Vector3f center(position(random), position(random) * 0.1f, position(random));
            const Vector3f extent(size(random), size(random), size(random));
            renderers.push_back(std::make_unique<BoxRenderer>(center, extent, kShadowCastingOn));
            RendererSceneNode node;
            node.renderer = renderers.back().get();
            node.flags = std::uint32_t(kShadowCastingOn) << kSceneNodeShadowModeShift;
            nodes.push_back(node);
            boxes.emplace_back(center, extent);
        }
        // The view looks down its own negative z, so a z axis of (0, 0, -1) makes it face world
        // +z. The x axis is negated too, which keeps the basis right-handed: x cross y is again
        // (0, 0, -1).
        camera.cameraToWorld.SetPositionAndAxes(Vector3f(0, 2, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                                Vector3f(0, 0, -1));
        InvertMatrix4x4General(camera.cameraToWorld, camera.worldToCamera);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 150.0f);
        camera.worldToClip = projection * camera.worldToCamera;
        camera.cullingMatrix = camera.worldToClip;
        camera.viewWidth = 1280.0f;
        camera.viewHeight = 720.0f;
        camera.aspect = 16.0f / 9.0f;
        camera.farClip = camera.projectionFar = 150.0f;
        cameraParams.cullingMatrix = camera.worldToClip;
        ExtractFrustumPlanes(camera.worldToClip, cameraParams.cullingPlanes);
        cameraParams.cullingPlaneCount = 6;
    }

    SceneCullingInput Input() const
    {
        SceneCullingInput input;
        // The input borrows the node and box arrays rather than owning them. Entry i of both must
        // describe the same box, which the constructor ensures by pushing to both in each pass.
        input.lists[kCullDynamicRenderers] = {nodes.data(), boxes.data(), kBoxCount};
        return input;
    }
};

const Scene& GetScene()
{
    static const Scene s_Scene;
    return s_Scene;
}

void SetUpSun(CullResults& results)
{
    SharedLightData* light = OMBRA_NEW(SharedLightData, kMemTempJobAlloc)(kMemTempJobAlloc);
    light->type = kLightDirectional;
    light->shadows.type = 1;
    // The sun's basis is built from its direction. Both cross products need unit, perpendicular
    // inputs to give a unit y axis, hence the two Normalize calls; the direction must not be
    // parallel to the world up axis, or x would have no length.
    const Vector3f z = Normalize(Vector3f(0.3f, -1.0f, 0.5f));
    const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0), z));
    light->localToWorld.SetPositionAndAxes(Vector3f::zero, x, Cross(z, x), z);
    InvertMatrix4x4General(light->localToWorld, light->worldToLocal);
    VisibleLight record;
    record.light = light;
    record.type = kLightDirectional;
    results.visibleLights.lights.push_back(record);
    results.shadowedLights.push_back(OMBRA_NEW(ShadowedLight, kMemTempJobAlloc)());
}

void BM_ShadowCasterCulling(benchmark::State& state)
{
    const Scene& scene = GetScene();
    CreateMainJobQueue("Benchmark Jobs", "Benchmark Worker", int(state.range(0)));
    {
        CullResults results;
        results.sceneCullingInput = scene.Input();
        results.shadowCastingEnabled = true;
        BuildShadowCullData(scene.camera, true, 80.0f, results.shadowCullData);
        SetUpSun(results);
        ShadowedLight& sun = *results.shadowedLights[0];
        for (auto _ : state)
        {
            ScheduleShadowCasterCulling(0, 1, results);
            // Waiting inside the loop puts the workers' time into the measurement and lets the
            // next iteration reuse the same light and fence with no job still running.
            SyncFence(sun.fence);
            benchmark::DoNotOptimize(sun.visibleCasters[kCullDynamicRenderers].size);
        }
        state.counters["casters"] = double(sun.visibleCasters[kCullDynamicRenderers].size);
    }
    DestroyMainJobQueue();
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
// Wall-clock time is needed because the work runs on worker threads, which the main thread's CPU
// time would not show.
BENCHMARK(BM_ShadowCasterCulling)->Name("ShadowCasterCulling")->ArgName("workers")->Arg(1)->Arg(4)->UseRealTime();

void BM_CameraCulling(benchmark::State& state)
{
    const Scene& scene = GetScene();
    CreateMainJobQueue("Benchmark Jobs", "Benchmark Worker", int(state.range(0)));
    {
        CullResults results;
        // Sizes are given by list position, so the non-zero entry has to stay at the position of
        // kCullDynamicRenderers, the one list that Input fills. It has room for all boxes being
        // visible.
        const int sizes[kSceneCullingListCount] = {0, kBoxCount, 0, 0, 0};
        results.AllocateVisibleIndexArrays(sizes);
        const SceneCullingInput input = scene.Input();
        for (auto _ : state)
        {
            JobFence fence;
            ScheduleSceneCulling(fence, input, results.sceneCullingOutput, scene.cameraParams);
            SyncFence(fence);
            benchmark::DoNotOptimize(results.sceneCullingOutput.lists[kCullDynamicRenderers].size);
        }
        state.counters["visible"] = double(results.sceneCullingOutput.lists[kCullDynamicRenderers].size);
    }
    DestroyMainJobQueue();
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CameraCulling)->Name("CameraCulling")->ArgName("workers")->Arg(1)->Arg(4)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
