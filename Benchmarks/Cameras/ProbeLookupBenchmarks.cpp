// Light-probe lookup figures over a 10 x 10 x 10 lattice of probes (1,000
// probes, 4,374 tetrahedra plus the hull's outer cells) and 100k random
// points inside it:
// - ProbeLookup/warmHint: each walk starts from the cell the same point was
//   found in on the previous pass, as a renderer's kept hint does from one
//   frame to the next.
// - ProbeLookup/fromCellZero: the anchor, every walk from cell 0.
// Goal: warmHint at least 5x faster than fromCellZero.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Tests/ProbeMeshSupport.h"

namespace
{
constexpr int kPointCount = 100000;

struct Scene
{
    Scene() : mesh(probe_mesh::MakeLattice(10, 0.1f))
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coordinate(0.5f, 8.5f);
        for (int i = 0; i < kPointCount; ++i)
            points.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        hints.assign(points.size(), 0);
        Vector4f weights;
        float t = 0.0f;
        for (size_t i = 0; i < points.size(); ++i)
            FindProbeTetrahedron(mesh, points[i], hints[i], weights, t);
    }

    ProbeTetrahedralization mesh;
    std::vector<Vector3f> points;
    std::vector<int> hints;
};

Scene& GetScene()
{
    static Scene s_Scene;
    return s_Scene;
}

void BM_ProbeLookup(benchmark::State& state, bool warm)
{
    Scene& scene = GetScene();
    Vector4f weights;
    float t = 0.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < scene.points.size(); ++i)
        {
            int cell = warm ? scene.hints[i] : 0;
            FindProbeTetrahedron(scene.mesh, scene.points[i], cell, weights, t);
            benchmark::DoNotOptimize(cell);
        }
        benchmark::DoNotOptimize(weights);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.points.size()));
}
}  // namespace

BENCHMARK_CAPTURE(BM_ProbeLookup, warmHint, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProbeLookup, fromCellZero, false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
