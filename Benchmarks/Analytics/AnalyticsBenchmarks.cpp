// The analytics client's per-frame cost while it is idle (the shipped
// player: no settings, so no handler and nothing to poll).
//
//   AnalyticsIdleTick  100,000 frames of the loop's slot 8 with the idle
//                      client's step in it (the cloud services' step over no
//                      initialised handler, the client's tick)
//   EmptyStep          anchor: the same slot holding an empty function
//
//   build-bench/Benchmarks/Analytics/AnalyticsBenchmarks --benchmark_format=json > analytics.json
//   Benchmarks/ratios.py analytics.json
//
// Goal: the ratio at most 3.

#include <benchmark/benchmark.h>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectClient.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"

namespace
{
constexpr int64_t kFrames = 100000;

// What the loop does for the slot: call it when it is filled.
void RunSlot(const PlayerLoopCallbacks& loop)
{
    if (PlayerLoopStep step = loop.steps[PlayerLoopSlot::AnalyticsTick])
        step();
}

void AnalyticsIdleTick(benchmark::State& state)
{
    OmbraEngine::Connect::GetOmbraConnectClient();  // installs its step
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    if (loop.steps[PlayerLoopSlot::AnalyticsTick] == nullptr)
    {
        state.SkipWithError("the client installed no step");
        return;
    }
    for (auto _ : state)
        for (int64_t frame = 0; frame < kFrames; ++frame)
            RunSlot(loop);
    state.SetItemsProcessed(state.iterations() * kFrames);
    OmbraEngine::Connect::DestroyOmbraConnectClient();
}

__attribute__((noinline)) void Empty()
{
    benchmark::ClobberMemory();
}

void EmptyStep(benchmark::State& state)
{
    PlayerLoopCallbacks loop;
    loop.steps[PlayerLoopSlot::AnalyticsTick] = &Empty;
    benchmark::DoNotOptimize(&loop);
    for (auto _ : state)
        for (int64_t frame = 0; frame < kFrames; ++frame)
            RunSlot(loop);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
}  // namespace

BENCHMARK(AnalyticsIdleTick)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
