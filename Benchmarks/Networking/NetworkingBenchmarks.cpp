// The legacy networking's per-frame cost when nothing is connected, and the
// state packer's cost per value.
//
//   NetworkIdleStep        100,000 frames of the loop's slots 63-65 with the
//                          network manager in its table entry over the null
//                          peer (one receive, no send, no sleep)
//   EmptyStep              anchor: the same slots holding an empty function
//   StatePackerWrite/plain a 12-float state through the packer, no delta
//   StatePackerWrite/delta the same against a previous state (half changed)
//   BitStreamWrite/floats12 anchor: the same 12 floats written to a bit stream
//
//   build-bench/Benchmarks/Networking/NetworkingBenchmarks --benchmark_format=json > networking.json
//   Benchmarks/ratios.py networking.json
//
// Goals: both ratios at most 3.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"

namespace
{
constexpr int64_t kFrames = 100000;
constexpr int kFirstSlot = PlayerLoopSlot::NetworkManagerUpdate;
constexpr int kLastSlot = PlayerLoopSlot::LegacyNetworking;

bool StartEngine()
{
    static const bool started = StartupInstallThrough(StartupStep::PersistentManager);
    return started;
}

// What the loop does for the three slots: call each one that is filled.
void RunSlots(const PlayerLoopCallbacks& loop)
{
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (PlayerLoopStep step = loop.steps[slot])
            step();
}

void NetworkIdleStep(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    auto* manager = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    SetGameManager(ManagerIndex::NetworkManager, manager);
    InstallPlayerLoopCallbacks();
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (auto _ : state)
        for (int64_t frame = 0; frame < kFrames; ++frame)
            RunSlots(loop);
    state.SetItemsProcessed(state.iterations() * kFrames);
    RemovePlayerLoopCallbacks();
    DestroySingleObject(manager);
}

__attribute__((noinline)) void Empty()
{
    benchmark::ClobberMemory();
}

void EmptyStep(benchmark::State& state)
{
    PlayerLoopCallbacks loop;
    loop.steps[PlayerLoopSlot::NetworkManagerUpdate] = &Empty;
    loop.steps[PlayerLoopSlot::MasterServerUpdate] = &Empty;
    benchmark::DoNotOptimize(&loop);
    for (auto _ : state)
        for (int64_t frame = 0; frame < kFrames; ++frame)
            RunSlots(loop);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

struct TwelveFloats
{
    float values[12];
};

TwelveFloats State(float base)
{
    TwelveFloats state;
    for (int i = 0; i < 12; ++i)
        state.values[i] = base + float(i);
    return state;
}

void StatePackerWrite(benchmark::State& state, bool delta)
{
    NetKit::BitStream stream;
    TwelveFloats values = State(1.0f);
    std::vector<uint8_t> previous(48);
    TwelveFloats old = State(1.0f);
    for (int i = 0; i < 12; i += 2)
        old.values[i] += 0.5f;
    std::memcpy(previous.data(), old.values, 48);
    std::vector<uint8_t> next;
    next.reserve(48);
    for (auto _ : state)
    {
        stream.Reset();
        StatePacker packer(stream, delta ? &next : nullptr, previous.data(), 48, false);
        for (float& value : values.values)
            packer.SerializeFloat(value, 0.01f);
        benchmark::DoNotOptimize(packer.IsChanged());
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * 12);
}

void BitStreamWrite(benchmark::State& state)
{
    NetKit::BitStream stream;
    TwelveFloats values = State(1.0f);
    for (auto _ : state)
    {
        stream.Reset();
        for (float value : values.values)
            stream.Write(value);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
}  // namespace

BENCHMARK(NetworkIdleStep)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyStep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StatePackerWrite, plain, false);
BENCHMARK_CAPTURE(StatePackerWrite, delta, true);
BENCHMARK(BitStreamWrite)->Name("BitStreamWrite/floats12");
BENCHMARK_MAIN();
