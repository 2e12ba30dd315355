#pragma once
// Times a body in batches of a fixed size and leaves the work between batches
// (ending a device frame, waiting for a worker thread) out of the figure, so
// that a benchmark measures the submission cost of one item.

#include <benchmark/benchmark.h>

template <class Body, class BetweenBatches>
void RunBatches(benchmark::State& state, int batchSize, Body body, BetweenBatches betweenBatches)
{
    for (auto _ : state)
    {
        for (int i = 0; i < batchSize; ++i)
            body();
        state.PauseTiming();
        betweenBatches();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
}
