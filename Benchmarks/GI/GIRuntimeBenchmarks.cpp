// The GI runtime, each figure next to its anchor in the same run:
// - PlayerLoopGI/withGIStep: one frame of the headless player loop (null
//   device) over the project's first scene, which has no GI data, with the
//   GI runtime's step installed in slot 82 (the update manager exists; each
//   frame asks it for an update); PlayerLoopGI/emptySlot the same frames with
//   slot 82 left empty (the anchor). 10,000 frames each. Goal: at most 1.03.
// - KeyDifference: SortedKeyArray::Difference (with GetCombinedHash) of two
//   prepared sets of 10,000 keys that differ in 1% of them, both lists
//   filled; KeyDifferenceAnchor: std::set_difference both ways over the same
//   sorted keys. Goal: at most 2.
//
//   build-bench/Benchmarks/GI/GIRuntimeBenchmarks --benchmark_repetitions=8 --benchmark_format=json > gi.json
//   Benchmarks/ratios.py gi.json

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/SortedKeyArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

namespace
{
constexpr int kFrames = 10000;
constexpr size_t kKeys = 10000;

// --- the player loop ------------------------------------------------------------------------

bool s_PlayerStarted = false;

void PlayerLoopGI(benchmark::State& state)
{
    if (!s_PlayerStarted || GetEnlightenRuntimeManager() == nullptr)
    {
        state.SkipWithError("the player did not start on the built data, or without the GI runtime");
        return;
    }
    const bool withStep = state.range(0) != 0;
    InstallPlayerLoopStep(PlayerLoopSlot::GlobalIllumination, PlayerLoopOwner::GlobalIllumination,
                          withStep ? &UpdateEnlightenRuntime : nullptr);
    for (auto _ : state)
        PlayerLoop();
    InstallPlayerLoopStep(PlayerLoopSlot::GlobalIllumination, PlayerLoopOwner::GlobalIllumination,
                          &UpdateEnlightenRuntime);
}
BENCHMARK(PlayerLoopGI)->ArgName("withGIStep")->Arg(1)->Arg(0)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// --- keyed containers ----------------------------------------------------------------------

struct KeySets
{
    Hash128Set held;
    Hash128Set wanted;
    std::vector<Hash128> heldSorted;
    std::vector<Hash128> wantedSorted;

    KeySets()
    {
        std::mt19937_64 random(42);
        for (size_t i = 0; i < kKeys; ++i)
        {
            const Hash128 key(random(), random());
            held.Add() = key;
            // Every hundredth key is another one in the request.
            wanted.Add() = i % 100 == 0 ? Hash128(random(), random()) : key;
        }
        held.GetCombinedHash();
        wanted.GetCombinedHash();
        heldSorted.assign(held.begin(), held.end());
        wantedSorted.assign(wanted.begin(), wanted.end());
    }
};

KeySets& Sets()
{
    static KeySets sets;
    return sets;
}

void KeyDifference(benchmark::State& state)
{
    KeySets& sets = Sets();
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<Hash128> removed(kMemTempAlloc);
    added.reserve(kKeys);
    removed.reserve(kKeys);
    for (auto _ : state)
    {
        added.clear();
        removed.clear();
        benchmark::DoNotOptimize(sets.held.GetCombinedHash());
        benchmark::DoNotOptimize(Difference(sets.held, sets.wanted, added, removed));
    }
}
BENCHMARK(KeyDifference)->Unit(benchmark::kMicrosecond);

void KeyDifferenceAnchor(benchmark::State& state)
{
    KeySets& sets = Sets();
    std::vector<Hash128> added, removed;
    added.reserve(kKeys);
    removed.reserve(kKeys);
    for (auto _ : state)
    {
        added.clear();
        removed.clear();
        std::set_difference(sets.wantedSorted.begin(), sets.wantedSorted.end(), sets.heldSorted.begin(),
                            sets.heldSorted.end(), std::back_inserter(added));
        std::set_difference(sets.heldSorted.begin(), sets.heldSorted.end(), sets.wantedSorted.begin(),
                            sets.wantedSorted.end(), std::back_inserter(removed));
        benchmark::DoNotOptimize(added.data());
        benchmark::DoNotOptimize(removed.data());
    }
}
BENCHMARK(KeyDifferenceAnchor)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The player in this process on the 3-D scene demo's data, headless on
    // the null device, its first scene loaded and its first frame done.
    const std::filesystem::path data(OMBRA_SCENE3D_DATA_FOLDER);
    RuntimeInitialize();
    SetScriptingRuntimeFolders(core::string(), core::string());
    NullGfxDevice device;
    s_PlayerStarted = PlayerInitEngineNoGraphics(core::string(data.string().c_str()),
                                                 core::string(data.parent_path().string().c_str()));
    if (s_PlayerStarted)
    {
        SetGfxDevice(&device);
        s_PlayerStarted = PlayerInitEngineGraphics();
    }
    if (s_PlayerStarted)
    {
        PlayerLoadFirstScene(false);
        SetRenderingEnabled(true);
        PlayerLoop();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlayerCleanup(true);
    SetGfxDevice(nullptr);
    RuntimeCleanup();
    return 0;
}
