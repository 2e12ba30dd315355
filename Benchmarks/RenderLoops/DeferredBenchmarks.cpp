// The main thread's cost of one camera frame of the deferred tests' 3-D
// scene (DeferredSceneSupport.h: a slab, two cubes and a sphere, a sun, a
// spot and a point light, a reflection probe) on the recording device, in
// the same run:
// - DeferredFrame/shading: the camera culled and rendered through deferred
//   shading (G-buffer, reflections, three lights, final pass).
// - DeferredFrame/legacy: the same through the legacy light pre-pass.
// - DeferredFrame/forward: the anchor, the same scene through the forward
//   path (base pass, additive passes for the spot and the point light).
// Every frame ends as the player's frame ends; the device's log is cleared
// outside the figure after it.
// Goal: shading at most 2x forward.

#include <benchmark/benchmark.h>

#include "Benchmarks/RenderLoops/RenderLoopBenchmarkSupport.h"
#include "Runtime/RenderLoops/Tests/DeferredSceneSupport.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTraceSupport.h"

namespace
{
// The recording device current over the started engine, the scene on it.
void RunFrames(benchmark::State& state, int renderingPath)
{
    render_loop_benchmark::BenchmarkEngine engine;
    render_loop_trace::ProgramRecordingDevice device(kGfxRendererOpenGLES3x);
    device.SetBackBufferSize(deferred_scene::kWidth, deferred_scene::kHeight);
    SetGfxDevice(&device);
    {
        deferred_scene::SceneOptions options;
        options.renderingPath = renderingPath;
        deferred_scene::DeferredSceneScope scope(
            [](const std::string& path) { return render_loop_benchmark::BenchmarkEngine::CompileShader(path.c_str()); },
            options);
        if (scope.lit == nullptr)
        {
            state.SkipWithError("the scene's shaders did not load");
            SetGfxDevice(&engine.device);
            return;
        }
        scope.Render();  // first uses: programs, temporaries and caches made
        render_loop_benchmark::EndFrame(device);
        device.ClearLog();
        for (auto _ : state)
        {
            scope.Render();
            render_loop_benchmark::EndFrame(device);
            state.PauseTiming();
            device.ClearLog();
            state.ResumeTiming();
        }
    }
    SetGfxDevice(&engine.device);
}

void BM_DeferredFrameShading(benchmark::State& state)
{
    RunFrames(state, 3);
}
void BM_DeferredFrameLegacy(benchmark::State& state)
{
    RunFrames(state, 2);
}
void BM_DeferredFrameForward(benchmark::State& state)
{
    RunFrames(state, 1);
}
}  // namespace

BENCHMARK(BM_DeferredFrameShading)->Name("DeferredFrame/shading")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeferredFrameLegacy)->Name("DeferredFrame/legacy")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeferredFrameForward)->Name("DeferredFrame/forward")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
