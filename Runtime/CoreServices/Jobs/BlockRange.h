#pragma once
// Loop splitting: how a parallel loop over n items is cut into jobs.
//
// - CalculateJobCount: how many jobs a loop deserves on the main queue: at
//   most 2 x workers + 2 and at most 16, each with at least the given number
//   of iterations.
// - SplitIntoBlockRanges / ConfigureBlockRanges: contiguous ranges of
//   (nearly) equal size, one per job.
// - GetBlockRangesEnd / TakeLastFromBlockRanges: work stealing from the end
//   of a split (not atomic: callers serialise them).
// - JobBlockBuilder: cuts several sources into ranges so that no block holds
//   more than a fixed number of items; one job per block.
//
// All functions are pure arithmetic on the caller's arrays and may be called
// from any thread; a JobBlockBuilder belongs to one thread.

#include <cstdint>
#include <utility>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

struct BlockRange
{
    std::uint64_t startIndex;
    std::uint64_t rangeSize;
    std::uint64_t rangesTotal;  // number of ranges of the split
};

// The most jobs a loop is cut into.
inline constexpr int kMaxJobsPerLoop = 16;

// Jobs for `iterations` with at least `minimumPerJob` (>= 1) each, with the
// main queue's worker count.
int CalculateJobCount(int iterations, int minimumPerJob);
// The same for a given worker count: 1 without workers; otherwise
// min(2 x workers + 2, ceil(iterations / minimumPerJob), 16).
int CalculateJobCountForWorkers(int iterations, int minimumPerJob, int workerCount);

// Writes up to jobCount ranges covering 0..iterations and returns how many
// (can be fewer than jobCount; 0 for no iterations or no jobs). `ranges`
// needs room for jobCount entries.
int SplitIntoBlockRanges(BlockRange* ranges, int iterations, int jobCount);
// SplitIntoBlockRanges with CalculateJobCount's job count; `ranges` needs
// room for kMaxJobsPerLoop entries.
int ConfigureBlockRanges(BlockRange* ranges, int iterations, int minimumPerJob);

// One past the last item still in the ranges (0 when all are empty).
int GetBlockRangesEnd(const BlockRange* ranges, int rangeCount);
// Takes the last item of the last non-empty range after `excludedIndex` and
// returns its index; -1 when none is left.
int TakeLastFromBlockRanges(BlockRange* ranges, int rangeCount, int excludedIndex);

// A block: a run of consecutive ranges whose items one job processes.
struct JobBlock
{
    std::uint64_t firstRange;
    std::uint64_t rangeCount;
    std::uint64_t userWord;  // not touched by the builder
};

struct JobBlockBuilder
{
    explicit JobBlockBuilder(std::uint64_t itemsPerBlock) : blockCapacity(itemsPerBlock) {}

    // Cuts a source of itemCount items into ranges (offsets within the
    // source) appended to `ranges`, appending the source's number to
    // `sourceIndices` once per range. Returns (index of the first range
    // added, ranges added).
    std::pair<std::size_t, std::size_t> AddSource(std::uint64_t itemCount, dynamic_array<BlockRange>& ranges,
                                                  dynamic_array<std::int32_t>& sourceIndices);

    std::int64_t currentBlock = -1;
    std::uint64_t itemsInBlock = ~std::uint64_t(0);  // "full": the first item opens block 0
    std::int64_t sourcesAdded = 0;
    dynamic_array<JobBlock> blocks;
    std::uint64_t blockCapacity;
};
