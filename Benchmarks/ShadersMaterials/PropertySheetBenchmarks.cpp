// Property sheet lookups, in one run so their ratios compare like with like
// (Benchmarks/ratios.py pairs them):
// - SheetFind/32: FindPropertyIndex of each of the 32 Vector entries of a
//   sheet (what pass application and state keys do per property).
// - SheetSetVector/32: SetVector of each of them (a material's setter).
// - PlainIdScan/32: the anchor, a linear search of a plain array of the same
//   32 ids for each of them.
// Figures are per looked-up id.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace
{
constexpr int kEntries = 32;

std::vector<std::int32_t> MakeIds()
{
    InitializeFastPropertyNames();
    std::vector<std::int32_t> ids;
    for (int i = 0; i < kEntries; ++i)
        ids.push_back(ShaderPropertyId(("_BenchVector" + std::to_string(i)).c_str()));
    return ids;
}

void FillSheet(ShaderPropertySheet& sheet, const std::vector<std::int32_t>& ids)
{
    for (std::int32_t id : ids)
        sheet.SetVector(id, Vector4f(1, 2, 3, 4));
}

void SheetFind(benchmark::State& state)
{
    const std::vector<std::int32_t> ids = MakeIds();
    ShaderPropertySheet sheet(kMemTempAlloc);
    FillSheet(sheet, ids);
    for (auto _ : state)
        for (std::int32_t id : ids)
            benchmark::DoNotOptimize(sheet.FindPropertyIndex(id, kShaderPropertyVector));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(SheetFind)->Name("SheetFind/32");

void SheetSetVector(benchmark::State& state)
{
    const std::vector<std::int32_t> ids = MakeIds();
    ShaderPropertySheet sheet(kMemTempAlloc);
    FillSheet(sheet, ids);
    Vector4f value(0.5f, 0.25f, 0.125f, 1);
    for (auto _ : state)
    {
        for (std::int32_t id : ids)
            sheet.SetVector(id, value);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(SheetSetVector)->Name("SheetSetVector/32");

void PlainIdScan(benchmark::State& state)
{
    const std::vector<std::int32_t> ids = MakeIds();
    std::int32_t plain[kEntries];
    std::copy(ids.begin(), ids.end(), plain);
    for (auto _ : state)
        for (std::int32_t id : ids)
        {
            benchmark::DoNotOptimize(plain);
            int found = -1;
            for (int i = 0; i < kEntries; ++i)
                if (plain[i] == id)
                {
                    found = i;
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(PlainIdScan)->Name("PlainIdScan/32");
}  // namespace

BENCHMARK_MAIN();
