// Allocation rate of small managed objects, the pause of a full collection
// while 100 000 small objects are alive, and the cost of calling registered
// methods through the method table (ScriptingInvoke).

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

// ---- Method calls through the method table -------------------------------------------

// A class with the shapes of method the game registers most: no arguments
// and no result, numbers in and a boxed number out, a reference in and out.
class Counter : public quarn::Object
{
public:
    std::int32_t ticks = 0;
    quarn::Ref<quarn::String> label;

    void Tick() { ++ticks; }
    std::int32_t Add(std::int32_t a, std::int32_t b) { return ticks + a + b; }
    quarn::Ref<quarn::String> Relabel(quarn::Ref<quarn::String> text)
    {
        quarn::Ref<quarn::String> old = label;
        label = text;
        return old;
    }
    static float Scale(float value) { return value * 2.0f; }

    QUARN_CLASS("QuarnBenchmarks", Counter, quarn::Object)
    {
        QUARN_FIELD(ticks);
        QUARN_FIELD(label);
        QUARN_METHOD(Tick);
        QUARN_METHOD(Add);
        QUARN_METHOD(Relabel);
        QUARN_METHOD(Scale);
    }
};

const quarn::MethodInfo* CounterMethod(const char* name, std::int32_t parameters)
{
    return quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Counter>(), name, parameters);
}

void InvokeVoid(benchmark::State& state)
{
    Start();
    auto counter = quarn::New<Counter>();
    const quarn::MethodInfo* method = CounterMethod("Tick", 0);
    quarn::Object* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarn::ScriptingInvoke(method, counter.Get(), nullptr, &exception));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeVoid);

// The result is boxed: an allocation per call.
void InvokeNumbers(benchmark::State& state)
{
    Start();
    auto counter = quarn::New<Counter>();
    const quarn::MethodInfo* method = CounterMethod("Add", 2);
    std::int32_t a = 1, b = 2;
    void* args[] = {&a, &b};
    quarn::Object* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarn::ScriptingInvoke(method, counter.Get(), args, &exception));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeNumbers);

void InvokeReference(benchmark::State& state)
{
    Start();
    auto counter = quarn::New<Counter>();
    const quarn::MethodInfo* method = CounterMethod("Relabel", 1);
    auto text = quarn::String::New("label");
    void* args[] = {static_cast<quarn::Object*>(text.Get())};
    quarn::Object* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarn::ScriptingInvoke(method, counter.Get(), args, &exception));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeReference);

void InvokeStatic(benchmark::State& state)
{
    Start();
    const quarn::MethodInfo* method = CounterMethod("Scale", 1);
    float value = 1.5f;
    void* args[] = {&value};
    quarn::Object* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(quarn::ScriptingInvoke(method, nullptr, args, &exception));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InvokeStatic);

}  // namespace

QUARN_DEFINE(Particle);
QUARN_DEFINE(Counter);
