// Gradient evaluation as the line renderer colours its vertices, over a
// gradient of 8 colour and 8 alpha keys:
// - GradientBlend4: 4n times through EvaluateGradientBlend4, four per call.
// - GradientBlend/single (anchor): the same 4n times through
//   EvaluateGradientBlend, one per call.
// Both report one item per evaluated time.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/CoreServices/Math/Curves/Gradient.h"

namespace
{
constexpr int kTimes = 4096;

Gradient MakeEightKeyGradient()
{
    Gradient gradient;
    Gradient::ColorKey colors[Gradient::kMaxKeys];
    Gradient::AlphaKey alphas[Gradient::kMaxKeys];
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        const float t = float(i) / float(Gradient::kMaxKeys - 1);
        colors[i] = {ColorRGBAf(t, 1.0f - t, 0.5f * t, 1.0f), t};
        alphas[i] = {1.0f - 0.5f * t, t};
    }
    gradient.SetColorKeys(colors, Gradient::kMaxKeys);
    gradient.SetAlphaKeys(alphas, Gradient::kMaxKeys);
    return gradient;
}

// Times along a line's length, as the vertices of consecutive points ask.
std::vector<float> MakeTimes()
{
    std::vector<float> times(kTimes);
    for (int i = 0; i < kTimes; ++i)
        times[size_t(i)] = float(i) / float(kTimes - 1);
    return times;
}

void BM_GradientBlend4(benchmark::State& state)
{
    const Gradient gradient = MakeEightKeyGradient();
    const std::vector<float> times = MakeTimes();
    for (auto _ : state)
    {
        for (size_t i = 0; i < times.size(); i += 4)
        {
            const GradientLanes lanes = {times[i], times[i + 1], times[i + 2], times[i + 3]};
            GradientColors4 colors = EvaluateGradientBlend4(gradient, lanes);
            benchmark::DoNotOptimize(colors);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTimes);
}

void BM_GradientBlendSingle(benchmark::State& state)
{
    const Gradient gradient = MakeEightKeyGradient();
    const std::vector<float> times = MakeTimes();
    for (auto _ : state)
    {
        for (float time : times)
        {
            ColorRGBA32 color = EvaluateGradientBlend(gradient, time);
            benchmark::DoNotOptimize(color);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTimes);
}
}  // namespace

BENCHMARK(BM_GradientBlend4)->Name("GradientBlend4");
BENCHMARK(BM_GradientBlendSingle)->Name("GradientBlend/single");
