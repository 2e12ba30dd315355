// Finding shaders by name through the shader name map:
// - ShaderFind: ScriptMapper::FindShader over 200 names registered in the map
//   (each shader resolved from its reference, the hidden-flag rule applied).
// - MultimapFind: the same 200 names looked up in a std::multimap of name to
//   pointer, in the same run: the floor of a name lookup.
//
//   build-bench/Benchmarks/ShadersMaterials/ShaderLookupBenchmarks --benchmark_repetitions=8
//       --benchmark_enable_random_interleaving=true --benchmark_format=json > lookup.json
//   Benchmarks/ratios.py lookup.json

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

namespace
{
constexpr int kNames = 200;

struct Fixture
{
    Fixture()
    {
        if (!StartupInstallThrough(StartupStep::GraphicsDevice))
            return;
        mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        for (int i = 0; i < kNames; ++i)
        {
            auto* shader = static_cast<Shader*>(
                Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            names.push_back("Game/Shader " + std::to_string(i * 7919 % 1000));
            mapper->GetShaders().Add(PPtr<Shader>(shader), names.back().c_str());
            plain.emplace(names.back(), shader);
        }
        for (const std::string& name : names)
            lookups.emplace_back(name.c_str());
    }

    ScriptMapper* mapper = nullptr;
    std::vector<std::string> names;
    std::vector<core::string> lookups;
    std::multimap<std::string, Shader*> plain;
};

Fixture& GetFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void BM_ShaderFind(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    if (fixture.mapper == nullptr)
        return state.SkipWithError("the engine did not start");
    for (auto _ : state)
        for (const core::string& name : fixture.lookups)
            benchmark::DoNotOptimize(fixture.mapper->FindShader(name));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kNames);
}
BENCHMARK(BM_ShaderFind);

void BM_MultimapFind(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
        for (const std::string& name : fixture.names)
        {
            const auto [first, last] = fixture.plain.equal_range(name);
            Shader* found = nullptr;
            for (auto it = first; it != last; ++it)
                found = it->second;
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kNames);
}
BENCHMARK(BM_MultimapFind);
}  // namespace

BENCHMARK_MAIN();
