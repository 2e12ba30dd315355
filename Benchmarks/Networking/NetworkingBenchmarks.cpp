// The legacy networking's per-frame cost when nothing is connected, and the
// state packer's cost per value.
//
//   NetworkIdleStep        100,000 frames of the loop's slots 63-65 with the
//                          network manager and the master-server client in
//                          their table entries over null peers (one receive,
//                          no send, no sleep; the client's two tests)
//   EmptyStep              anchor: the same slots holding an empty function
//   StatePackerWrite/plain a 12-float state through the packer, no delta
//   StatePackerWrite/delta the same against a previous state (half changed)
//   BitStreamWrite/floats12 anchor: the same 12 floats written to a bit stream
//   RPCDecodeInvoke        10,000 arriving calls of four parameters (int,
//                          float, bool, Vector3) decoded from their bits and
//                          invoked on a managed method
//   RPCInvokeDirect        anchor: the same method invoked directly with the
//                          same values, as often
//
//   build-bench/Benchmarks/Networking/NetworkingBenchmarks --benchmark_format=json > networking.json
//   Benchmarks/ratios.py networking.json
//
// Goals: every ratio at most 3.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/OnlineServices/Networking/MasterServerInterface.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCInvoke.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "ScriptingApi/Math/Vectors.h"

namespace NetworkingBenchmarks
{
// The receiver of the calls: four parameters, a little work with them.
class Receiver final : public quarn::Object
{
public:
    static inline std::int64_t total = 0;
    static void Four(std::int32_t a, float b, bool c, OmbraEngine::Vector3 d)
    {
        total += a + std::int32_t(b) + (c ? 1 : 0) + std::int32_t(d.x);
    }

    QUARN_CLASS("NetworkingBenchmarks", Receiver, quarn::Object) { QUARN_METHOD(Four); }
};
}  // namespace NetworkingBenchmarks

QUARN_DEFINE_INLINE(NetworkingBenchmarks::Receiver);
QUARN_IMAGE("NetworkingBenchmarks.dll", "NetworkingBenchmarks");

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
    // The player has the master-server client too (entry 14), idle as well.
    auto* master = static_cast<MasterServerInterface*>(
        Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    SetGameManager(ManagerIndex::MasterServerInterface, master);
    InstallPlayerLoopCallbacks();
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (auto _ : state)
        for (int64_t frame = 0; frame < kFrames; ++frame)
            RunSlots(loop);
    state.SetItemsProcessed(state.iterations() * kFrames);
    RemovePlayerLoopCallbacks();
    SetGameManager(ManagerIndex::MasterServerInterface, nullptr);
    DestroySingleObject(master);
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
constexpr int kCalls = 10000;

ScriptingMethodPtr FourMethod()
{
    static const bool started = (quarn::ScriptingRuntimeInit("QUARN Root Domain"), true);
    (void)started;
    return quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<NetworkingBenchmarks::Receiver>(), "Four", 4);
}

void RPCDecodeInvoke(benchmark::State& state)
{
    ScriptingMethodPtr method = FourMethod();
    quarn::Class* klass = quarn::ClassOf<NetworkingBenchmarks::Receiver>();
    NetKit::BitStream call;
    call.Write(int32_t(7));
    call.Write(2.5f);
    call.Write(true);
    for (float value : {1.0f, 2.0f, 3.0f})
        call.Write(value);
    const ArrivingRPCInfo info;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            call.ResetReadPointer();
            RPCScratchArena arena;
            ManagedInvocation invocation(klass, method);
            if (DecodeRPCParameters(method, call, info, arena, invocation))
                invocation.Invoke();
        }
    benchmark::DoNotOptimize(NetworkingBenchmarks::Receiver::total);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void RPCInvokeDirect(benchmark::State& state)
{
    ScriptingMethodPtr method = FourMethod();
    quarn::Class* klass = quarn::ClassOf<NetworkingBenchmarks::Receiver>();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            Vector3f position(1.0f, 2.0f, 3.0f);
            ManagedInvocation invocation(klass, method);
            invocation.AddValue(7);
            invocation.AddFloat(2.5f);
            invocation.AddBool(true);
            invocation.AddStruct(&position);
            invocation.Invoke();
        }
    benchmark::DoNotOptimize(NetworkingBenchmarks::Receiver::total);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
}  // namespace

BENCHMARK(RPCDecodeInvoke)->Unit(benchmark::kMillisecond);
BENCHMARK(RPCInvokeDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(NetworkIdleStep)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyStep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StatePackerWrite, plain, false);
BENCHMARK_CAPTURE(StatePackerWrite, delta, true);
BENCHMARK(BitStreamWrite)->Name("BitStreamWrite/floats12");
BENCHMARK_MAIN();
