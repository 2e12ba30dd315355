// The compose view's media upload body: a 2 MiB GIF built into its
// multipart body (the part's headers, the bytes, the delimiters), against
// one memcpy of the same bytes into a fresh buffer, same run (the anchor:
// MultipartBodyAnchor/memcpy). Target: a ratio of at most 3.
//
//   build-bench/Benchmarks/Game/GameBenchmarks --benchmark_filter=MultipartBody

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Host/Foundation/MultipartBody.h"
#include "Platform/Host/SocialRequest.h"

namespace
{

constexpr std::size_t kGifBytes = 2 * 1024 * 1024;

std::vector<std::uint8_t> MakeGif()
{
    std::vector<std::uint8_t> gif(kGifBytes);
    for (std::size_t i = 0; i < gif.size(); ++i)
        gif[i] = std::uint8_t((i * 2654435761u) >> 13);
    std::memcpy(gif.data(), "GIF89a", 6);
    return gif;
}

void MultipartBodyBuild(benchmark::State& state)
{
    const std::vector<std::uint8_t> gif = MakeGif();
    const std::string headers = host::FormDataHeaders("media", "tmp.gif", "image/gif");
    for (auto _ : state)
    {
        const host::MultipartPart parts[] = {{headers, gif}};
        std::string body = host::BuildMultipartBody(host::SocialRequest::kBoundary, parts);
        benchmark::DoNotOptimize(body.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kGifBytes));
}
BENCHMARK(MultipartBodyBuild)->Name("MultipartBody/build");

void MultipartBodyAnchor(benchmark::State& state)
{
    const std::vector<std::uint8_t> gif = MakeGif();
    for (auto _ : state)
    {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[gif.size()]);
        std::memcpy(copy.get(), gif.data(), gif.size());
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kGifBytes));
}
BENCHMARK(MultipartBodyAnchor)->Name("MultipartBodyAnchor/memcpy");

}  // namespace
