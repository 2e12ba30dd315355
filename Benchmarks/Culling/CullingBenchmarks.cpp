// Culling figures over random world boxes against a camera frustum:
// - Planes/FourLane and Planes/Scalar: one thread, the transposed four-lane
//   plane test (CullNodeRangeByPlanes) against the plain per-plane test over
//   the same boxes; the first should take at most half the time.
// - Jobs: the same culling cut into block ranges (at least 256 boxes per
//   job) on the main job queue with 1, 2 and 4 workers; at 100k boxes 4
//   workers should be at least 2.5 times as fast as 1.
// The first argument is the box count.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"

namespace
{
// Each iteration culls for the next of these camera headings, so that a
// branch predictor cannot learn one fixed visibility pattern.
constexpr int kViewCount = 16;

struct Scene
{
    std::vector<AABB> boxes;
    std::vector<std::int32_t> output;
    CullingParameters views[kViewCount];
    CullingParameters params;
    int nextView = 0;

    void NextView() { params = views[nextView++ % kViewCount]; }
    BlockRange ranges[kMaxJobsPerLoop];
    int kept[kMaxJobsPerLoop] = {};
};

Scene MakeScene(int count)
{
    Scene scene;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> position(-200.0f, 200.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    scene.boxes.reserve(count);
    for (int i = 0; i < count; ++i)
        scene.boxes.emplace_back(Vector3f(position(rng), position(rng), position(rng)),
                                 Vector3f(size(rng), size(rng), size(rng)));
    scene.output.resize(count);

    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 150.0f);
    for (int v = 0; v < kViewCount; ++v)
    {
        const float angle = 2.0f * kPI * float(v) / float(kViewCount);
        Matrix4x4f view;
        view.SetBasisTransposed(Vector3f(std::cos(angle), 0, std::sin(angle)), Vector3f::yAxis,
                                Vector3f(-std::sin(angle), 0, std::cos(angle)));
        ExtractFrustumPlanes(projection * view, scene.views[v].cullingPlanes);
        scene.views[v].cullingPlaneCount = 6;
    }
    scene.NextView();
    return scene;
}

void BM_Planes_FourLane(benchmark::State& state)
{
    Scene scene = MakeScene(int(state.range(0)));
    IndexList list{scene.output.data(), 0, int(scene.output.size())};
    for (auto _ : state)
    {
        scene.NextView();
        CullNodeRangeByPlanes(list, scene.params, scene.boxes.data(), 0, int(scene.boxes.size()));
        benchmark::DoNotOptimize(list.size);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Planes_FourLane)->ArgName("boxes")->Arg(10000)->Arg(100000);

void BM_Planes_Scalar(benchmark::State& state)
{
    Scene scene = MakeScene(int(state.range(0)));
    int kept = 0;
    for (auto _ : state)
    {
        scene.NextView();
        kept = 0;
        for (int i = 0; i < int(scene.boxes.size()); ++i)
            if (IntersectAABBPlanes(scene.boxes[i], scene.params.cullingPlanes, scene.params.cullingPlaneCount))
                scene.output[kept++] = i;
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Planes_Scalar)->ArgName("boxes")->Arg(10000)->Arg(100000);

void CullRange(void* userData, std::uint32_t index)
{
    Scene& scene = *static_cast<Scene*>(userData);
    const BlockRange& range = scene.ranges[index];
    IndexList list{scene.output.data() + range.startIndex, 0, int(range.rangeSize)};
    // The list's storage starts at the range: indices relative to it.
    CullNodeRangeByPlanes(list, scene.params, scene.boxes.data() + range.startIndex, 0, int(range.rangeSize));
    scene.kept[index] = list.size;
}

void BM_Jobs(benchmark::State& state)
{
    Scene scene = MakeScene(int(state.range(0)));
    CreateMainJobQueue("Benchmark Jobs", "Benchmark Worker", int(state.range(1)));
    JobFence fence;
    for (auto _ : state)
    {
        scene.NextView();
        const int jobs = ConfigureBlockRanges(scene.ranges, int(scene.boxes.size()), 256);
        ScheduleJobForEach(fence, &CullRange, &scene, std::uint32_t(jobs), nullptr, kJobScheduleImmediate);
        SyncFence(fence);
    }
    DestroyMainJobQueue();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Jobs)->ArgNames({"boxes", "workers"})->ArgsProduct({{10000, 100000}, {1, 2, 4}})->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
