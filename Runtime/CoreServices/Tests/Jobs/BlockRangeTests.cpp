/*
 * Checks the arithmetic that divides loops into jobs: how many jobs a loop gets, how its
 * iterations are cut into contiguous ranges, how a single iteration is taken off the end of those
 * ranges, and how several sources are packed into blocks of a fixed capacity. The functions work
 * on local arrays, so no threads are needed, except that CalculateJobCount looks at the main
 * queue. The test for it starts without a main queue and destroys the one it creates, because the
 * queue is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"

namespace block_range_tests
{
TEST(BlockRangeTest, JobCountFollowsWorkersAndMinimum)
{
    struct Row
    {
        int iterations, minimum, workers, expected;
    };
    const Row rows[] = {
        {1000, 10, 3, 8},     // capped at 2 x 3 + 2
        {1000, 200, 3, 5},    // ceil(1000 / 200)
        {100000, 1, 10, 16},  // never more than 16
        {7, 1, 0, 1},         // no workers: one job
        {0, 1, 4, 0},         // nothing to do
        {1, 100, 4, 1},       // less than the minimum still needs a job
        {2147483647, 1, 128, 16},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CalculateJobCountForWorkers(row.iterations, row.minimum, row.workers), row.expected)
            << row.iterations << " iterations, minimum " << row.minimum << ", " << row.workers << " workers";
}

TEST(BlockRangeTest, JobCountUsesTheMainQueue)
{
    EXPECT_EQ(CalculateJobCount(1000, 10), 1) << "without a main queue";
    CreateMainJobQueue("Split", "Split Worker", 3);
    EXPECT_EQ(CalculateJobCount(1000, 10), 8);
    BlockRange ranges[kMaxJobsPerLoop];
    // The minimum wins over the workers here: 1000 / 200 gives 5 jobs, below the limit of 8 for
    // three workers. Each range holds 200 iterations, so the last one starts at 4 x 200 = 800.
    EXPECT_EQ(ConfigureBlockRanges(ranges, 1000, 200), 5);
    EXPECT_EQ(ranges[4].startIndex, 800u);
    DestroyMainJobQueue();
}

TEST(BlockRangeTest, SplitCutsIntoNearlyEqualRanges)
{
    struct Row
    {
        int iterations, jobs;
        std::vector<std::uint64_t> sizes;
    };
    // The range size is the quotient rounded up, and the last range takes what is left: 10 into 4
    // gives size 3 and a remainder of 1. With 9 into 4, three ranges of 3 already cover
    // everything, so fewer ranges than jobs come back.
    const Row rows[] = {
        {10, 4, {3, 3, 3, 1}},   {9, 4, {3, 3, 3}}, {16, 16, std::vector<std::uint64_t>(16, 1)},
        {5, 8, {1, 1, 1, 1, 1}}, {0, 4, {}},        {10, 0, {}},
    };
    for (const Row& row : rows)
    {
        BlockRange ranges[16] = {};
        const int count = SplitIntoBlockRanges(ranges, row.iterations, row.jobs);
        // This has to be an ASSERT, as the loop below indexes row.sizes with count.
        ASSERT_EQ(count, static_cast<int>(row.sizes.size())) << row.iterations << " into " << row.jobs;
        std::uint64_t start = 0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(ranges[i].startIndex, start);
            EXPECT_EQ(ranges[i].rangeSize, row.sizes[i]);
            EXPECT_EQ(ranges[i].rangesTotal, static_cast<std::uint64_t>(count));
            start += ranges[i].rangeSize;
        }
    }
}

TEST(BlockRangeTest, TakeLastStealsFromTheEnd)
{
    // The fields are start, size and number of ranges. The end is that of the last range which
    // still has items, here 6 + 2 = 8.
    BlockRange ranges[] = {{0, 3, 3}, {3, 0, 3}, {6, 2, 3}};
    EXPECT_EQ(GetBlockRangesEnd(ranges, 3), 8);
    // The last argument is the index of a range to leave out; -1 leaves out none.
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 3, -1), 7);
    EXPECT_EQ(ranges[2].rangeSize, 1u);
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 3, -1), 6);
    EXPECT_EQ(GetBlockRangesEnd(ranges, 3), 3) << "range 1 is empty, range 0 ends at 3";
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 3, 0), -1) << "range 0 is excluded";
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 3, -1), 2);
    EXPECT_EQ(ranges[0].rangeSize, 2u);

    // The start of an empty range does not count: the second one starts at 5, yet the end is 0.
    BlockRange empty[] = {{0, 0, 2}, {5, 0, 2}};
    EXPECT_EQ(GetBlockRangesEnd(empty, 2), 0);
    EXPECT_EQ(TakeLastFromBlockRanges(empty, 2, -1), -1);
}

TEST(JobBlockBuilderTest, SourcesAreCutIntoBlocksOfTheCapacity)
{
    JobBlockBuilder builder(100);
    dynamic_array<BlockRange> ranges;
    dynamic_array<std::int32_t> sources;

    auto first = builder.AddSource(150, ranges, sources);
    EXPECT_EQ(first.first, 0u);
    EXPECT_EQ(first.second, 2u);
    // The first source left 50 free places in the second block, so these 120 items are cut into 50
    // and 70.
    auto second = builder.AddSource(120, ranges, sources);
    EXPECT_EQ(second.first, 2u);
    EXPECT_EQ(second.second, 2u);
    // An empty source adds no range but still takes a source number, which is why sourcesAdded
    // ends at 3.
    auto empty = builder.AddSource(0, ranges, sources);
    EXPECT_EQ(empty.second, 0u);

    const std::uint64_t expectedRanges[][2] = {{0, 100}, {100, 50}, {0, 50}, {50, 70}};
    ASSERT_EQ(ranges.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, expectedRanges[i][0]) << "range " << i;
        EXPECT_EQ(ranges[i].rangeSize, expectedRanges[i][1]) << "range " << i;
    }
    EXPECT_EQ(std::vector<std::int32_t>(sources.begin(), sources.end()), (std::vector<std::int32_t>{0, 0, 1, 1}));

    // Blocks of 100, 100 and 70 items: (range 0), (ranges 1 and 2), (range 3).
    ASSERT_EQ(builder.blocks.size(), 3u);
    const std::uint64_t expectedBlocks[][2] = {{0, 1}, {1, 2}, {3, 1}};
    for (size_t b = 0; b < 3; ++b)
    {
        EXPECT_EQ(builder.blocks[b].firstRange, expectedBlocks[b][0]) << "block " << b;
        EXPECT_EQ(builder.blocks[b].rangeCount, expectedBlocks[b][1]) << "block " << b;
    }
    EXPECT_EQ(builder.sourcesAdded, 3);
}
}  // namespace block_range_tests
