// One 610 x 610 clip frame encoded the way the clip encoder does it (the
// plug-in's NeuQuant palette and indices, then the LZW image data into a
// memory stream) against zlib's compress2 at level 6 of the same RGBA bytes,
// in the same run. Goal: at most three times the anchor.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "Game/NativePlugins/FrameQuantiser.h"
#include "Game/Shapes/LzwEncoder.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

constexpr std::int32_t kClipSide = 610;

// A map-like frame: flat districts, a few lines across them and a gradient sky.
std::vector<std::uint8_t> ClipFrame()
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(4 * kClipSide * kClipSide));
    for (std::int32_t y = 0; y < kClipSide; ++y)
        for (std::int32_t x = 0; x < kClipSide; ++x)
        {
            std::uint8_t* p = &rgba[4 * static_cast<std::size_t>(y * kClipSide + x)];
            const std::int32_t district = (x / 61 + y / 47) % 4;
            p[0] = static_cast<std::uint8_t>(200 + district * 12);
            p[1] = static_cast<std::uint8_t>(196 + district * 10);
            p[2] = static_cast<std::uint8_t>(y < 80 ? 120 + y : 186);
            if ((x + 2 * y) % 150 < 6 || (3 * x - y + 1000) % 210 < 6)
                p[0] = static_cast<std::uint8_t>(40 + (x * 7) % 200), p[1] = 60, p[2] = 180;
            p[3] = 255;
        }
    return rgba;
}

void QuantiseAndCompressClipFrame(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    const std::vector<std::uint8_t> frame = ClipFrame();
    auto indices = quarn::Array<std::uint8_t>::New(kClipSide * kClipSide);
    std::vector<std::uint8_t> palette(765);
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        QuantiseFrameNeuQuant(indices->Data(), palette.data(), frame.data(), kClipSide, kClipSide, true);
        auto stream = quarn::New<quarn::MemoryStream>(kClipSide * kClipSide);
        quarn::New<Game::LzwEncoder>(kClipSide, kClipSide, indices, 8)->Encode(stream);
        bytes = stream->get_Length();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(QuantiseAndCompressClipFrame)->Unit(benchmark::kMillisecond);

void ZlibCompressClipFrameAnchor(benchmark::State& state)
{
    const std::vector<std::uint8_t> frame = ClipFrame();
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(frame.size())));
    uLongf size = 0;
    for (auto _ : state)
    {
        size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, frame.data(), static_cast<uLong>(frame.size()), 6);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(ZlibCompressClipFrameAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
