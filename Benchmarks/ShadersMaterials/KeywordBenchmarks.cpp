// Shader keyword figures, in one run so their ratio compares like with like:
// - FromString: BuildKeywordSetFromString of six registered names (what a
//   material does when its keyword string changes).
// - FromIndices: the same six bits set from indices looked up beforehand
//   (the floor: what the set costs without the registry).

#include <benchmark/benchmark.h>

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"

namespace
{
constexpr const char* kSixKeywords = "DIRECTIONAL SHADOWS_SCREEN LIGHTMAP_ON FOG_LINEAR _EMISSION INSTANCING_ON";

void BM_KeywordSet_FromString(benchmark::State& state)
{
    InitKeywordRegistry();
    ShaderKeywordSet set;
    for (auto _ : state)
    {
        BuildKeywordSetFromString(kSixKeywords, set);
        benchmark::DoNotOptimize(set);
    }
    CleanupKeywordRegistry();
}
BENCHMARK(BM_KeywordSet_FromString);

void BM_KeywordSet_FromIndices(benchmark::State& state)
{
    InitKeywordRegistry();
    const int indices[] = {GetOrCreateKeywordIndex("DIRECTIONAL"), GetOrCreateKeywordIndex("SHADOWS_SCREEN"),
                           GetOrCreateKeywordIndex("LIGHTMAP_ON"), GetOrCreateKeywordIndex("FOG_LINEAR"),
                           GetOrCreateKeywordIndex("_EMISSION"),   GetOrCreateKeywordIndex("INSTANCING_ON")};
    ShaderKeywordSet set;
    for (auto _ : state)
    {
        set.Reset();
        for (int index : indices)
        {
            benchmark::DoNotOptimize(index);
            set.Enable(index);
        }
        benchmark::DoNotOptimize(set);
    }
    CleanupKeywordRegistry();
}
BENCHMARK(BM_KeywordSet_FromIndices);
}  // namespace

BENCHMARK_MAIN();
