// Line renderer strips, as a camera builds them after culling:
// - LineStrips/<lines>/<workers>/<rounded>: 500 visible lines of 20 points
//   (mitred, or with 4 vertices per rounded corner and cap) get their
//   geometry for a new frame through LineRenderer::PrepareGeometry, one job
//   per line into one chunk of the device's dynamic buffer, on a job queue
//   of <workers> workers; the timed part ends when the jobs are done.
//   Compare the 4-worker rows with the 1-worker rows of the same run (one
//   worker builds every strip on one thread).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/MeshRendering/MeshBenchmarkSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

namespace
{
constexpr int kPointsPerLine = 20;

// The main job queue with a given number of workers while it lives.
class WorkerScope
{
public:
    explicit WorkerScope(int workers) : m_HadQueue(GetJobQueue() != nullptr)
    {
        DestroyMainJobQueue();
        CreateMainJobQueue("Benchmark Jobs", "Benchmark Worker", workers);
    }
    ~WorkerScope()
    {
        DestroyMainJobQueue();
        if (m_HadQueue)
            CreateMainJobQueue("Benchmark Jobs", "Benchmark Worker", -1);
    }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

private:
    bool m_HadQueue;
};

// A zigzag in front of the camera, a little different per line.
LineRenderer& MakeLine(int index, bool rounded)
{
    static const char* const kComponents[] = {"Transform", "LineRenderer", nullptr};
    GameObject* gameObject = CreateGameObject("Line", kComponents);
    auto& line = *gameObject->QueryComponent<LineRenderer>();
    line.SetPositionCount(kPointsPerLine);
    for (int p = 0; p < kPointsPerLine; ++p)
        line.SetPosition(
            p, Vector3f(float(p) * 0.5f, (p % 2 == 0 ? 0.0f : 1.0f) + float(index) * 0.01f, -10.0f - float(index % 7)));
    LineParameters& parameters = line.GetWritableParameters();
    parameters.widthMultiplier = 0.2f;
    parameters.numCornerVertices = rounded ? 4 : 0;
    parameters.numCapVertices = rounded ? 4 : 0;
    return line;
}

void LineStrips(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    WorkerScope workers(int(state.range(1)));
    renderer_test_support::RecordingRendererScene scene;
    RendererHooks* previous = g_RendererHooks.Set(&scene);
    struct
    {
        int unused = 0;
    } camera;  // the scene answers the camera's matrices and never reads it

    std::vector<Renderer*> lines;
    for (int i = 0; i < int(state.range(0)); ++i)
        lines.push_back(&MakeLine(i, state.range(2) != 0));
    uint64_t vertices = 0;
    for (auto _ : state)
    {
        // A new frame: no line's geometry is current.
        DynamicVBO::BeginMainThreadFrame();
        LineRenderer::PrepareGeometry(lines.data(), lines.size(), reinterpret_cast<Camera&>(camera),
                                      scene.worldToCamera);
        engine.device.ReleaseSharedGeometryChunk();
    }
    for (Renderer* line : lines)
        vertices += static_cast<LineRenderer*>(line)->GetGeometryVertexCount();
    state.counters["vertices"] = double(vertices);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
    g_RendererHooks.Set(previous);
}
BENCHMARK(LineStrips)
    ->ArgNames({"lines", "workers", "rounded"})
    ->ArgsProduct({{500}, {1, 4}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
}  // namespace
