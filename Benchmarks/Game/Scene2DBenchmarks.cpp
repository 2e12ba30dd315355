// A frame of the 2-D scene graph: a stage holding 100 containers of 99
// leaves each (10,000 nodes), one leaf per container moved, then the redraw
// that walks the marked paths, skips the untouched siblings and recomputes
// the moved leaves' matrices. The anchor is one Matrix2D::Concat per node of
// the tree in a plain loop, the cost of recomputing every matrix.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "Game/Scene2D/Geometry/Matrix2D.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

constexpr std::int32_t kContainers = 100;
constexpr std::int32_t kLeavesPerContainer = 99;
constexpr std::int32_t kNodes = kContainers * (kLeavesPerContainer + 1);

void RedrawTreeWith100MovedLeaves(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    quarn::Ref<Game::Stage> stage = quarn::New<Game::Stage>(quarn::Str("bench"));
    stage->HandleAddedToStage();
    auto moved = quarn::Array<quarn::Ref<Game::SceneNode>>::New(kContainers);
    for (std::int32_t i = 0; i < kContainers; ++i)
    {
        auto container = quarn::New<Game::SceneContainer>();
        container->SetPosition(static_cast<float>(i), 2.0f);
        stage->AddChild(container);
        for (std::int32_t j = 0; j < kLeavesPerContainer; ++j)
        {
            auto leaf = quarn::New<Game::SceneNode>();
            leaf->SetPosition(static_cast<float>(j), 1.0f);
            leaf->set_Rotation(static_cast<float>(j));
            container->AddChild(leaf);
        }
        // A leaf in the middle of its siblings moves every frame.
        (*moved)[i] = container->GetChildAt(kLeavesPerContainer / 2);
    }
    stage->Redraw(false, false, false);

    float x = 0.0f;
    for (auto _ : state)
    {
        x = x == 0.0f ? 1.0f : 0.0f;
        for (std::int32_t i = 0; i < kContainers; ++i)
            (*moved)[i]->set_X(x);
        stage->Redraw(false, false, false);
        benchmark::DoNotOptimize((*moved)[0]->concatenatedMatrix->tx);
    }
    state.counters["nodes"] = kNodes;
}
BENCHMARK(RedrawTreeWith100MovedLeaves);

void ConcatPerNodeAnchor(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    auto local = quarn::New<Game::Matrix2D>()->SetScaleRotateTranslate(3, 4, 1, 1, 0.5f);
    auto parent = quarn::New<Game::Matrix2D>()->SetScaleRotateTranslate(1, 2, 1, 1, 0.25f);
    auto result = quarn::New<Game::Matrix2D>();
    for (auto _ : state)
    {
        for (std::int32_t i = 0; i < kNodes; ++i)
        {
            result->Concat(local, parent);
            benchmark::DoNotOptimize(result->tx);
        }
    }
    state.counters["nodes"] = kNodes;
}
BENCHMARK(ConcatPerNodeAnchor);

}  // namespace
