// Per-thread allocator statistics: exact sums across threads (also past the
// number of slots), and a peak that a burst between reads cannot hide.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

namespace allocator_thread_statistics_tests
{
TEST(AllocatorThreadStatistics, SumsFollowAddsAndRemovesOnOneThread)
{
    AllocatorThreadStatistics statistics;
    ASSERT_TRUE(statistics.IsValid());
    statistics.Add(100);
    statistics.Add(300);
    AllocatorThreadStatistics::Totals totals = statistics.Sum();
    EXPECT_EQ(totals.count, 2);
    EXPECT_EQ(totals.usedBytes, 400);
    statistics.Remove(300);
    statistics.Remove(100);
    totals = statistics.Sum();
    EXPECT_EQ(totals.count, 0);
    EXPECT_EQ(totals.usedBytes, 0);
    EXPECT_EQ(totals.peakUsedBytes, 400);  // seen by the read above
}

TEST(AllocatorThreadStatistics, ABurstBetweenReadsStillRaisesThePeak)
{
    AllocatorThreadStatistics statistics;
    constexpr std::size_t kBlock = 300 * 1024;
    for (int i = 0; i < 4; ++i)
        statistics.Add(kBlock);
    for (int i = 0; i < 4; ++i)
        statistics.Remove(kBlock);
    const AllocatorThreadStatistics::Totals totals = statistics.Sum();
    EXPECT_EQ(totals.usedBytes, 0);
    EXPECT_GE(totals.peakUsedBytes,
              static_cast<std::int64_t>(4 * kBlock) - AllocatorThreadStatistics::kPeakGranularity);
    EXPECT_LE(totals.peakUsedBytes, static_cast<std::int64_t>(4 * kBlock));
}

// More threads alive at once than there are slots: the rest share one slot.
// Blocks added on one thread are removed on another. The sums stay exact.
TEST(AllocatorThreadStatistics, SumsStayExactAcrossMoreThreadsThanSlots)
{
    testsupport::DeadlockGuard guard("thread statistics");
    AllocatorThreadStatistics statistics;
    constexpr int kThreads = AllocatorThreadStatistics::kSlots + 6;
    constexpr int kBlocks = 50;
    std::latch allAlive(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            allAlive.arrive_and_wait();
            for (int i = 0; i < kBlocks; ++i)
                statistics.Add(16 + static_cast<std::size_t>(t));
            // Odd threads give back what the even thread before them added.
            if (t % 2 == 1)
                for (int i = 0; i < kBlocks; ++i)
                    statistics.Remove(16 + static_cast<std::size_t>(t - 1));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::int64_t expectedBytes = 0;
    for (int t = 1; t < kThreads; t += 2)
        expectedBytes += kBlocks * (16 + t);
    const AllocatorThreadStatistics::Totals totals = statistics.Sum();
    EXPECT_EQ(totals.count, kThreads / 2 * kBlocks);
    EXPECT_EQ(totals.usedBytes, expectedBytes);
    EXPECT_GE(totals.peakUsedBytes, expectedBytes);
}
}  // namespace allocator_thread_statistics_tests
