// Building a camera's render-node queue from its culled lists:
// - RenderNodeQueueBuild/<renderers>/<workers>: 5,000 visible mesh renderers
//   (an uploaded quad each, no material, so no item waits for the main
//   thread) turned into the queue's nodes on a job system of <workers>
//   workers; the nodes are released outside the timed part.
// - RenderNodeCopy/<renderers>: copying as many nodes of the same size, the
//   anchor of the same run. The goal: the 4-worker build at most 3 x the copy.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/MeshRendering/MeshBenchmarkSupport.h"
#include "Runtime/Cameras/Scene/RenderNodeQueue.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

namespace
{
// The main job queue with the given worker count for the benchmark's life
// (the start-up's own queue comes back afterwards).
struct WorkerScope
{
    explicit WorkerScope(int workers)
    {
        DestroyJobSystem();
        CreateMainJobQueue("Render Node Benchmark", "Render Node Worker", workers);
    }
    ~WorkerScope()
    {
        DestroyMainJobQueue();
        CreateJobSystem();
    }
};

void RenderNodeQueueBuild(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    WorkerScope workers(int(state.range(1)));
    const int renderers = int(state.range(0));

    static const char* const kComponents[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    std::vector<RendererSceneNode> nodes(static_cast<std::size_t>(renderers));
    std::vector<std::int32_t> visible(static_cast<std::size_t>(renderers));
    for (int i = 0; i < renderers; ++i)
    {
        GameObject* gameObject = CreateGameObject("Renderer", kComponents);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(MakeQuadMesh().GetInstanceID());
        auto* renderer = gameObject->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(0);
        nodes[std::size_t(i)].renderer = renderer;
        visible[std::size_t(i)] = i;
    }
    SceneCullingOutput output;
    output.lists[kCullDynamicRenderers] = {visible.data(), renderers, renderers};
    RenderNodePrepareInput input;
    input.lists.lists[kCullDynamicRenderers] = {nodes.data(), nullptr, renderers};
    input.visible = &output;
    input.wantsLightProbes = false;

    RenderNodeQueue queue(kMemRenderer);
    for (auto _ : state)
    {
        PrepareRenderNodeQueue(input, 0, queue);
        state.PauseTiming();
        if (queue.GetNodeCount() != std::uint32_t(renderers))
            state.SkipWithError("the build left renderers out");
        queue.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * renderers);
}
BENCHMARK(RenderNodeQueueBuild)
    ->ArgNames({"renderers", "workers"})
    ->Args({5000, 1})
    ->Args({5000, 4})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void RenderNodeCopy(benchmark::State& state)
{
    const std::size_t count = std::size_t(state.range(0));
    std::vector<RenderNode> source(count);
    std::vector<RenderNode> destination(count);
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(destination.data()), source.data(), sizeof(RenderNode) * count);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(RenderNodeCopy)->ArgNames({"renderers"})->Arg(5000)->Unit(benchmark::kMicrosecond);
}  // namespace
BENCHMARK_MAIN();
