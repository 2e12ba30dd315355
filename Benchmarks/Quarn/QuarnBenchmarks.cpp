// Allocation rate of small managed objects, and the pause of a full
// collection while 100 000 small objects are alive.

#include <benchmark/benchmark.h>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

// A typical small game object: a few numbers and one reference.
class Particle : public quarn::Object
{
public:
    float x = 0, y = 0;
    std::int32_t age = 0;
    quarn::Ref<Particle> next;
    QUARN_CLASS("QuarnBenchmarks", Particle, quarn::Object)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(age);
        QUARN_FIELD(next);
    }
};

void Start()
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
}

// Objects become garbage at once; the cost of the collections they cause is included.
void NewSmallObject(benchmark::State& state)
{
    Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(quarn::New<Particle>().Get());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewSmallObject);

// Each new object links to the last one, and every 1000th chain is dropped:
// allocation while a working set stays alive.
void NewLinkedObject(benchmark::State& state)
{
    Start();
    quarn::Ref<Particle> head;
    std::int64_t count = 0;
    for (auto _ : state)
    {
        auto particle = quarn::New<Particle>();
        particle->next = ++count % 1000 ? head : nullptr;
        head = particle;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewLinkedObject);

void FullCollection(benchmark::State& state)
{
    Start();
    auto live = quarn::New<quarn::List<quarn::Ref<Particle>>>(static_cast<std::int32_t>(state.range(0)));
    for (std::int64_t i = 0; i < state.range(0); ++i)
        live->Add(quarn::New<Particle>());
    quarn::Collect();
    for (auto _ : state)
        quarn::Collect();
    state.counters["live objects"] = static_cast<double>(live->Count());
    state.counters["heap MB"] = static_cast<double>(quarn::GetHeapStatistics().heapBytes) / (1 << 20);
}
BENCHMARK(FullCollection)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

QUARN_DEFINE(Particle);
