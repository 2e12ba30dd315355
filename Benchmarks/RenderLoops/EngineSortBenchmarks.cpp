// The engine's sort against std::sort: the same draw items (a scene's worth
// of renderers over a few materials and queues, at random distances) in the
// opaque order, re-shuffled the same way before every sort. The engine's
// sort should take at most 1.5 times std::sort's time.
// The argument is the item count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"

namespace
{
struct Items
{
    std::vector<RenderNode> renderers;
    std::vector<DrawItem> shuffled;
    std::vector<DrawItem> work;
};

Items MakeItems(int count)
{
    Items items;
    std::mt19937 random(7);
    items.renderers.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        RenderNode& renderer = items.renderers[std::size_t(i)];
        renderer.settings.lightmapIndex = std::uint16_t(random() % 4 == 0 ? random() % 3 : 0xFFFF);
        DrawItem item;
        item.rendererIndex = std::uint32_t(i);
        item.renderQueue = std::int16_t(random() % 8 == 0 ? 2450 : 2000);
        item.batchKey = std::uint32_t(random() % 24) << 20 | std::uint32_t(random() % 64);
        item.sortDistance = -float(random() % 100000) * 0.01f;
        items.shuffled.push_back(item);
    }
    items.work = items.shuffled;
    return items;
}

template <bool kEngineSort>
void SortDrawItems(benchmark::State& state)
{
    Items items = MakeItems(int(state.range(0)));
    const OpaqueDrawItemOrder order{items.renderers.data(), true};
    for (auto _ : state)
    {
        state.PauseTiming();
        items.work = items.shuffled;
        state.ResumeTiming();
        if constexpr (kEngineSort)
            SortWithEngineSort(items.work.begin(), items.work.end(), order);
        else
            std::sort(items.work.begin(), items.work.end(), order);
        benchmark::DoNotOptimize(items.work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK_TEMPLATE(SortDrawItems, true)->Name("EngineSort/DrawItems")->Arg(10000)->Arg(1000);
BENCHMARK_TEMPLATE(SortDrawItems, false)->Name("StdSort/DrawItems")->Arg(10000)->Arg(1000);

BENCHMARK_MAIN();
