// The additive merge of a loaded scene into the active scene's lightmap
// settings, next to its floor in the same run:
// - LightmapMerge/10000: MergeLoadedScene of settings holding 10,000 renderer
//   records (2,500 systems of 4 renderers, 4 systems to an atlas, 8 lightmap
//   sets) into settings that hold a scene of the same size: the check of the
//   loaded mapping, the appended and re-based records, the merged renderer
//   lookup, the lightmap list and the snapshot. The loaded renderers have
//   higher instance ids than the held ones, as a scene loaded later does.
//   The merged scene is removed again outside the timing.
// - LightmapMerge/10000/interleaved: the same with the two scenes' renderer
//   ids interleaved (every lookup entry merged one by one); not a load's
//   case, shown for comparison.
// - LightmapMergeAnchor/10000: copying the same records (renderers, systems,
//   atlases, lightmap sets) into fresh arrays.
// Goal: the merge at most 3x the anchor.
//
// A render job's hold of the lightmap snapshot, next to its floor:
// - LightmapSnapshot/acquireRelease: AcquireSharedData and the release by
//   the deleting destructor, on settings no one writes meanwhile.
// - LightmapSnapshotAnchor/atomicAddSub: one atomic add and subtract of a
//   counter (what taking and dropping a reference costs at least).
// Goal: the snapshot at most 2x the anchor.
//
//   build-bench/Benchmarks/GI/GIBenchmarks --benchmark_repetitions=8
//       --benchmark_enable_random_interleaving=true --benchmark_format=json > gi.json
//   Benchmarks/ratios.py gi.json

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Tests/SceneMappingFixtures.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"

namespace
{
using namespace scene_mapping_fixtures;

constexpr int kRenderers = 10000;
constexpr int kRenderersPerSystem = 4;
constexpr int kLightmapSets = 8;

LightmapSettings& MakeSettings(uint64_t seed, int32_t firstRenderer)
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    settings->Reset();
    MappingShape shape;
    shape.systems = kRenderers / kRenderersPerSystem;
    shape.renderersPerSystem = kRenderersPerSystem;
    shape.systemsPerAtlas = 4;
    shape.firstRendererID = firstRenderer;
    shape.seed = seed;
    settings->m_EnlightenSceneMapping = MakeMapping(shape);
    for (int i = 0; i < kLightmapSets; ++i)
        settings->m_Lightmaps.push_back(LightmapData());
    return *settings;
}

struct Fixture
{
    Fixture()
        : engine(StartupStep::TypeRegistry), current(MakeSettings(1, 2)), loaded(MakeSettings(2, 2 * kRenderers + 2)),
          interleaved(MakeSettings(3, 1)), loadedQueue(kMemDefault), interleavedQueue(kMemDefault)
    {
        SetGameManager(ManagerIndex::LightmapSettings, &current);
        current.ResetAllSceneRanges(1);
        current.RebuildSharedLightmaps();
        loadedQueue.Add(loaded);
        interleavedQueue.Add(interleaved);
    }
    StartupScope engine;
    LightmapSettings& current;
    LightmapSettings& loaded;       // ids above the current ones
    LightmapSettings& interleaved;  // ids between the current ones
    AwakeFromLoadQueue loadedQueue;
    AwakeFromLoadQueue interleavedQueue;
};

Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void Merge(benchmark::State& state, bool interleaved)
{
    Fixture& fixture = GetFixture();
    LightmapSettings& current = fixture.current;
    const AwakeFromLoadQueue& queue = interleaved ? fixture.interleavedQueue : fixture.loadedQueue;
    constexpr int32_t kLoadedScene = 2;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        current.MergeLoadedScene(kLoadedScene, queue);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        EnlightenSceneMapping& mapping = current.m_EnlightenSceneMapping;
        mapping.RemoveSceneRange(mapping.FindSceneRange(kLoadedScene));
        current.RemoveSceneLightmaps(kLoadedScene);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK_CAPTURE(Merge, loaded, false)->Name("LightmapMerge/10000")->UseManualTime();
BENCHMARK_CAPTURE(Merge, interleaved, true)->Name("LightmapMerge/10000/interleaved")->UseManualTime();

void CopyRecords(benchmark::State& state)
{
    const LightmapSettings& loaded = GetFixture().loaded;
    const EnlightenSceneMapping& mapping = loaded.m_EnlightenSceneMapping;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        dynamic_array<EnlightenRendererInformation> renderers(mapping.m_Renderers);
        dynamic_array<EnlightenSystemInformation> systems(mapping.m_Systems);
        dynamic_array<EnlightenSystemAtlasInformation> atlases(mapping.m_SystemAtlases);
        dynamic_array<LightmapData> lightmaps(loaded.m_Lightmaps);
        benchmark::DoNotOptimize(renderers.data());
        benchmark::DoNotOptimize(systems.data());
        benchmark::DoNotOptimize(atlases.data());
        benchmark::DoNotOptimize(lightmaps.data());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(CopyRecords)->Name("LightmapMergeAnchor/10000")->UseManualTime();

void AcquireRelease(benchmark::State& state)
{
    LightmapSettings& settings = GetFixture().current;
    for (auto _ : state)
    {
        SharedLightmapSettingsData* data = settings.AcquireSharedData();
        benchmark::DoNotOptimize(data);
        ReleaseSharedObjectVirtual(data);
    }
}
BENCHMARK(AcquireRelease)->Name("LightmapSnapshot/acquireRelease");

void AtomicAddSub(benchmark::State& state)
{
    std::atomic<int> count{1};
    for (auto _ : state)
    {
        count.fetch_add(1, std::memory_order_seq_cst);
        benchmark::DoNotOptimize(count);
        count.fetch_sub(1, std::memory_order_seq_cst);
    }
}
BENCHMARK(AtomicAddSub)->Name("LightmapSnapshotAnchor/atomicAddSub");
}  // namespace

BENCHMARK_MAIN();
