/*
 * Cuts loops into contiguous index ranges and takes items back from their end. For a single loop,
 * a job count is bounded first and the iterations are then spread over ranges of one rounded-up
 * size, the last one holding the rest. The builder instead fills blocks of fixed capacity from
 * several sources, and a partly filled block carries over from one AddSource call to the next.
 */
#include "Runtime/CoreServices/Jobs/BlockRange.h"

#include <algorithm>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

int CalculateJobCountForWorkers(int iterations, int minimumPerJob, int workerCount)
{
    AssertMsg(minimumPerJob >= 1, "CalculateJobCount: the minimum number of iterations per job must be at least 1");
    if (workerCount <= 0)
        return 1;
    const std::int64_t perJob = std::max(minimumPerJob, 1);
    // Rounds up in 64 bits, so the sum can't overflow an int. For 100 iterations, at least 30 per
    // job and 3 workers: wanted is 129 / 30 = 4, the cap is 8, and the result is 4.
    const std::int64_t wanted = (std::max<std::int64_t>(iterations, 0) + perJob - 1) / perJob;
    const std::int64_t cap = 2 * std::int64_t(workerCount) + 2;
    return static_cast<int>(std::min({wanted, cap, std::int64_t(kMaxJobsPerLoop)}));
}

int CalculateJobCount(int iterations, int minimumPerJob)
{
    return CalculateJobCountForWorkers(iterations, minimumPerJob, GetJobQueueWorkerCount());
}

int SplitIntoBlockRanges(BlockRange* ranges, int iterations, int jobCount)
{
    if (iterations <= 0 || jobCount <= 0)
        return 0;
    const std::uint64_t n = static_cast<std::uint64_t>(iterations);
    const std::uint64_t perJob = (n + static_cast<std::uint64_t>(jobCount) - 1) / static_cast<std::uint64_t>(jobCount);
    // Rounding perJob up can leave fewer ranges than jobs: 9 iterations for 6 jobs give perJob 2
    // and 5 ranges, the last of size 1.
    const std::uint64_t count = (n + perJob - 1) / perJob;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        ranges[i].startIndex = i * perJob;
        ranges[i].rangeSize = i + 1 < count ? perJob : n - i * perJob;
        ranges[i].rangesTotal = count;
    }
    return static_cast<int>(count);
}

int ConfigureBlockRanges(BlockRange* ranges, int iterations, int minimumPerJob)
{
    return SplitIntoBlockRanges(ranges, iterations, CalculateJobCount(iterations, minimumPerJob));
}

int GetBlockRangesEnd(const BlockRange* ranges, int rangeCount)
{
    for (int i = rangeCount - 1; i >= 0; --i)
    {
        if (ranges[i].rangeSize != 0)
            return static_cast<int>(ranges[i].startIndex + ranges[i].rangeSize);
    }
    return 0;
}

int TakeLastFromBlockRanges(BlockRange* ranges, int rangeCount, int excludedIndex)
{
    for (int i = rangeCount - 1; i > excludedIndex; --i)
    {
        if (ranges[i].rangeSize != 0)
        {
            // Shrinking first makes the new end the index taken: a range starting at 6 with 4
            // items drops to 3 and yields 9.
            --ranges[i].rangeSize;
            return static_cast<int>(ranges[i].startIndex + ranges[i].rangeSize);
        }
    }
    return -1;
}

std::pair<std::size_t, std::size_t> JobBlockBuilder::AddSource(std::uint64_t itemCount,
                                                               dynamic_array<BlockRange>& ranges,
                                                               dynamic_array<std::int32_t>& sourceIndices)
{
    AssertMsg(blockCapacity > 0, "JobBlockBuilder: a block must hold at least one item");
    const std::size_t firstRange = ranges.size();
    const std::uint64_t capacity = std::max<std::uint64_t>(blockCapacity, 1);
    std::uint64_t offset = 0;
    while (offset < itemCount)
    {
        // With capacity 10, sources of 6 and 7 items give {0, 6} and {0, 4} in block 0, then {4,
        // 3} in block 1. Since firstRange indexes `ranges`, successive calls must append to the
        // same array.
        if (itemsInBlock >= capacity)
        {
            ++currentBlock;
            blocks.push_back(JobBlock{ranges.size(), 0, 0});
            itemsInBlock = 0;
        }
        const std::uint64_t taken = std::min(capacity - itemsInBlock, itemCount - offset);
        ranges.push_back(BlockRange{offset, taken, 0});
        sourceIndices.push_back(static_cast<std::int32_t>(sourcesAdded));
        ++blocks[static_cast<std::size_t>(currentBlock)].rangeCount;
        offset += taken;
        itemsInBlock += taken;
    }
    // An empty source counts too, so source numbers follow the order of the calls.
    ++sourcesAdded;
    return {firstRange, ranges.size() - firstRange};
}
