// Shared-exponent packing against the plainest float-to-pixel conversion:
// - PackRGB9E5/256: every pixel of a 256x256 float RGBA image packed into a
//   format-22 word.
// - FloatToRGBA8/256 (anchor): the same image clamped and rounded into
//   four bytes per pixel, as a float-to-RGBA8 conversion writes it.
// Both report one item per pixel.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Textures/Image/PackRGB9E5.h"

namespace
{
constexpr int kSide = 256;

// Values across the packed range, a few negative, as HDR light data gives.
std::vector<float> MakeFloatImage()
{
    std::vector<float> pixels(size_t(kSide) * kSide * 4);
    uint32_t state = 2463534242u;
    for (float& value : pixels)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        value = float(state % 20000u) / 1000.0f - 1.0f;
    }
    return pixels;
}

void BM_PackRGB9E5(benchmark::State& state)
{
    const std::vector<float> image = MakeFloatImage();
    std::vector<uint32_t> packed(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        for (size_t i = 0; i < packed.size(); ++i)
            packed[i] = PackRGB9E5(image[i * 4], image[i * 4 + 1], image[i * 4 + 2]);
        benchmark::DoNotOptimize(packed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void BM_FloatToRGBA8(benchmark::State& state)
{
    const std::vector<float> image = MakeFloatImage();
    std::vector<uint8_t> bytes(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = ToByte(image[i]);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
}  // namespace

BENCHMARK(BM_PackRGB9E5)->Name("PackRGB9E5/256");
BENCHMARK(BM_FloatToRGBA8)->Name("FloatToRGBA8/256");
