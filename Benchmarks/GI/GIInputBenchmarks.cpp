// What the GI runtime does to its inputs each time, each figure next to its
// anchor in the same run:
// - DilateAndReduce/256/chart:N: one dilation pass and one 2x2 reduction of
//   a 256 x 256 meta-pass read-back, as a system's albedo render ends: charts
//   of N x N texels with 4-texel gutters between them (at twice the system's
//   resolution), a quarter of the charts faint. N = 60 is a packed system
//   (12 % holes), N = 12 a worst case of small charts (44 % holes).
//   DilateAndReduceAnchor/256: one memcpy of the N = 60 image and a plain
//   2x2 box reduction of the copy. Goal: at most 6 for N = 60.
// - LightDiff/unchanged: the runtime's light step with 64 lights of
//   realtime GI that did not change (gathered from the light list, hashed,
//   compared with the set last sent, nothing sent); LightDiffAnchor/hashOnce:
//   the GI hashes of the same 64 light records, once each. Goal: at most 2.
//
//   build-rel/Benchmarks/GI/GIInputBenchmarks --benchmark_repetitions=8 --benchmark_format=json > gi-inputs.json
//   Benchmarks/ratios.py gi-inputs.json

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"

namespace
{
constexpr int kImageSize = 256;
constexpr int kLights = 64;

// --- dilation and reduction -----------------------------------------------------------------

constexpr int kGutter = 4;

// A read-back as the meta pass leaves it: charts with holes between them.
std::vector<uint8_t> MakeMetaImage(int chart = 60)
{
    const int period = chart + kGutter;
    std::vector<uint8_t> image(size_t(kImageSize) * kImageSize * 4, 0);
    for (int y = 0; y < kImageSize; ++y)
        for (int x = 0; x < kImageSize; ++x)
        {
            if (x % period >= chart || y % period >= chart)
                continue;  // the gutter between charts
            uint8_t* texel = &image[(size_t(y) * kImageSize + size_t(x)) * 4];
            texel[0] = uint8_t(x);
            texel[1] = uint8_t(y);
            texel[2] = uint8_t(x ^ y);
            texel[3] = (x / period + y / period) % 4 == 0 ? 96 : 255;
        }
    return image;
}

void DilateAndReduceBenchmark(benchmark::State& state)
{
    const std::vector<uint8_t> image = MakeMetaImage(int(state.range(0)));
    std::vector<uint8_t> output(size_t(kImageSize / 2) * (kImageSize / 2) * 4);
    for (auto _ : state)
    {
        DilateAndReduce(image.data(), kImageSize, kImageSize, 1, 1, output.data(), nullptr);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DilateAndReduceBenchmark)
    ->Name("DilateAndReduce/256")
    ->ArgName("chart")
    ->Arg(60)
    ->Arg(12)
    ->Unit(benchmark::kMicrosecond);

void DilateAndReduceAnchor(benchmark::State& state)
{
    const std::vector<uint8_t> image = MakeMetaImage();
    std::vector<uint8_t> copy(image.size());
    std::vector<uint8_t> output(size_t(kImageSize / 2) * (kImageSize / 2) * 4);
    constexpr size_t kRow = size_t(kImageSize) * 4;
    for (auto _ : state)
    {
        std::memcpy(copy.data(), image.data(), image.size());
        for (int y = 0; y < kImageSize / 2; ++y)
        {
            const uint8_t* row0 = &copy[size_t(2 * y) * kRow];
            const uint8_t* row1 = row0 + kRow;
            uint8_t* out = &output[size_t(y) * (kRow / 2)];
            for (int x = 0; x < kImageSize / 2; ++x)
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] =
                        uint8_t((row0[x * 8 + c] + row0[x * 8 + 4 + c] + row1[x * 8 + c] + row1[x * 8 + 4 + c]) / 4);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DilateAndReduceAnchor)->Name("DilateAndReduceAnchor/256")->Unit(benchmark::kMicrosecond);

// --- the light diff -------------------------------------------------------------------------

// The object model with the light classes, active lightmap settings
// (realtime GI on), 64 lights of realtime GI and a runtime that already sent
// them (it has no update manager: the unchanged step sends nothing anyway).
struct LitRuntime
{
    LitRuntime()
    {
        GetMemoryManager().EnsureMainThreadInitialized();
        GetMessageHandler().ResolveCallbacks();
        settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        settings->m_GISettings.m_EnableRealtimeLightmaps = true;
        SetGameManager(ManagerIndex::LightmapSettings, settings);
        const int types[3] = {kLightPoint, kLightSpot, kLightDirectional};
        for (int i = 0; i < kLights; ++i)
        {
            light_test::LightSpec spec;
            spec.type = types[i % 3];
            spec.position = Vector3f(float(i % 8) * 3.0f, 2.0f, float(i / 8) * 3.0f);
            spec.forward = Vector3f(0.0f, -1.0f, 0.1f * float(i % 5));
            // Distinct colours: two lights of one hash would be one kit light.
            spec.color = ColorRGBAf(1.0f, float(i) / float(kLights), 0.5f, 1.0f);
            lights.push_back(&light_test::MakeLight(spec));
        }
        RefreshMovedLights();
        runtime = std::make_unique<EnlightenRuntimeManager>();
        runtime->UpdateLights();
    }
    ~LitRuntime()
    {
        runtime.reset();
        SetGameManager(ManagerIndex::LightmapSettings, nullptr);
    }

    StartupScope startup{StartupStep::PersistentManager};
    LightmapSettings* settings = nullptr;
    std::vector<Light*> lights;
    std::unique_ptr<EnlightenRuntimeManager> runtime;
};

LitRuntime& GetLitRuntime()
{
    static LitRuntime s_Runtime;
    return s_Runtime;
}

void LightDiff(benchmark::State& state)
{
    LitRuntime& lit = GetLitRuntime();
    if (lit.runtime->GetLights().size() != size_t(kLights))
    {
        state.SkipWithError("the runtime did not take the 64 lights");
        return;
    }
    for (auto _ : state)
    {
        lit.runtime->UpdateLights();
        benchmark::ClobberMemory();
    }
    if (lit.runtime->GetLights().size() != size_t(kLights))
        state.SkipWithError("the lights changed while measured");
}
BENCHMARK(LightDiff)->Name("LightDiff/unchanged")->Unit(benchmark::kMicrosecond);

void LightDiffAnchor(benchmark::State& state)
{
    LitRuntime& lit = GetLitRuntime();
    for (auto _ : state)
    {
        for (const Light* light : lit.lights)
        {
            Hash128 hash = ComputeLightEntryHash(light->GetSharedData());
            benchmark::DoNotOptimize(hash);
        }
    }
}
BENCHMARK(LightDiffAnchor)->Name("LightDiffAnchor/hashOnce")->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
