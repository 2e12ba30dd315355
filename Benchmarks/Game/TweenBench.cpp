// The tween manager's pass over 100, 1,000 and 10,000 running tweens of one
// property each (a quad in-out ease into a float), against a plain loop that
// evaluates the same ease equation over as many floats: the manager's cost
// per tween over the bare equation. The tweens are single iterations, as the
// game's are, long enough to run for the whole measurement;
// RunPassOverLoopingTweens measures endless loops past their first iteration.
// RunPassOverNamedProperties runs the same pass over 1,000 tweens that each
// drive one by-name property of a target (a float, an int, a Vector2 or a
// Vector4, through its registered setter): the properties' tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/NamedTweenProperties.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace TweenBench
{

// Eases its tween's time into one float.
class FloatProbe final : public Game::TweenProperty
{
public:
    float value = 0.0f;
    void Tick(float time) override { value = Ease(time, 0.0f, 1.0f); }
    void Prepare() override {}

    QUARN_CLASS("TweenBench", FloatProbe, Game::TweenProperty) {}

protected:
    quarn::Ref<Game::TweenProperty> MemberwiseCopy() override { return quarn::New<FloatProbe>(*this); }
};

class Target final : public quarn::Object
{
public:
    QUARN_CLASS("TweenBench", Target, quarn::Object) {}
};

constexpr float kDelta = 1.0f / 60.0f;

void RunPasses(benchmark::State& state, std::int32_t iterations, float duration)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    const auto count = static_cast<std::int32_t>(state.range(0));
    Game::TweenManager::tweens = nullptr;
    auto registry = Game::TweenManager::Registry();
    for (std::int32_t i = 0; i < count; ++i)
    {
        auto config = quarn::New<Game::TweenConfig>()
                          ->SetIterations(iterations)
                          ->SetEaseType(Game::EaseType::QuadInOut)
                          ->AddTweenProperty(quarn::New<FloatProbe>());
        // Registered directly: the benchmark has no engine to hold a manager component.
        registry->Add(quarn::New<Game::Tween>(quarn::New<Target>(), duration + static_cast<float>(i % 7), config));
    }
    for (auto _ : state)
        Game::TweenManager::RunPass(Game::TweenPass::Frame, kDelta);
    state.SetItemsProcessed(state.iterations() * count);
    Game::TweenManager::tweens = nullptr;
}

void RunPassOverRunningTweens(benchmark::State& state)
{
    RunPasses(state, 1, 1e6f);
}
BENCHMARK(RunPassOverRunningTweens)->Arg(100)->Arg(1000)->Arg(10000);

void RunPassOverLoopingTweens(benchmark::State& state)
{
    RunPasses(state, -1, 0.1f);
}
BENCHMARK(RunPassOverLoopingTweens)->Arg(10000);

// A target with a public property of each value kind the by-name properties drive.
class Gauge final : public quarn::Object
{
public:
    float level = 0.0f;
    std::int32_t count = 0;
    OmbraEngine::Vector2 offset;
    OmbraEngine::Vector4 bounds;

    float get_Level() { return level; }
    void set_Level(float value) { level = value; }
    std::int32_t get_Count() { return count; }
    void set_Count(std::int32_t value) { count = value; }
    OmbraEngine::Vector2 get_Offset() { return offset; }
    void set_Offset(OmbraEngine::Vector2 value) { offset = value; }
    OmbraEngine::Vector4 get_Bounds() { return bounds; }
    void set_Bounds(OmbraEngine::Vector4 value) { bounds = value; }

    QUARN_CLASS("TweenBench", Gauge, quarn::Object)
    {
        QUARN_METHOD(get_Level);
        QUARN_METHOD(set_Level);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(set_Count);
        QUARN_METHOD(get_Offset);
        QUARN_METHOD(set_Offset);
        QUARN_METHOD(get_Bounds);
        QUARN_METHOD(set_Bounds);
    }
};

// The property of kind 0 float, 1 int, 2 Vector2, 3 Vector4.
quarn::Ref<Game::TweenProperty> NamedProperty(std::int64_t kind)
{
    switch (kind)
    {
    case 0: return quarn::New<Game::FloatPropertyTween>(quarn::Str("Level"), 100.0f, false);
    case 1: return quarn::New<Game::NamedIntTweenProperty>(quarn::Str("Count"), 1000, false);
    case 2: return quarn::New<Game::NamedVector2TweenProperty>(quarn::Str("Offset"), OmbraEngine::Vector2(5, 7), false);
    default:
        return quarn::New<Game::NamedVector4TweenProperty>(quarn::Str("Bounds"), OmbraEngine::Vector4(1, 2, 3, 4),
                                                           false);
    }
}

void RunPassOverNamedProperties(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    const auto count = static_cast<std::int32_t>(state.range(1));
    Game::TweenManager::tweens = nullptr;
    auto registry = Game::TweenManager::Registry();
    for (std::int32_t i = 0; i < count; ++i)
    {
        auto config = quarn::New<Game::TweenConfig>()
                          ->SetEaseType(Game::EaseType::QuadInOut)
                          ->AddTweenProperty(NamedProperty(state.range(0)));
        registry->Add(quarn::New<Game::Tween>(quarn::New<Gauge>(), 1e6f + static_cast<float>(i % 7), config));
    }
    Game::TweenManager::RunPass(Game::TweenPass::Frame, kDelta);  // every property prepares
    for (auto _ : state)
        Game::TweenManager::RunPass(Game::TweenPass::Frame, kDelta);
    state.SetItemsProcessed(state.iterations() * count);
    Game::TweenManager::tweens = nullptr;
}
BENCHMARK(RunPassOverNamedProperties)
    ->ArgNames({"kind", "tweens"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({2, 1000})
    ->Args({3, 1000});

void EaseLoopAnchor(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<float> times(count), values(count);
    for (std::size_t i = 0; i < count; ++i)
        times[i] = 0.5f / static_cast<float>(1 + i % 7);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            times[i] += kDelta;
            values[i] = Game::EaseFunctions::QuadInOut(times[i], 0.0f, 1.0f, 1.0f + static_cast<float>(i % 7));
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(EaseLoopAnchor)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace TweenBench

QUARN_DEFINE(TweenBench::FloatProbe);
QUARN_DEFINE(TweenBench::Target);
QUARN_DEFINE(TweenBench::Gauge);
