// The two-way table between (file, path id) and instance ids: allocation
// order, preallocated ranges and the limits of the 32-bit id space.

#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Persistence/PersistentManager/InstanceIDRemapper.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

TEST(InstanceIDRemapper, HandsOutEvenIdsFromTwoAndKeepsThem)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({0, 1}), 2);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({0, 7}), 4);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({0, 1}), 2);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({-1, 1}), 0);

    FileAndPathID pair;
    ASSERT_TRUE(remapper.LookupInstanceID(4, pair));
    EXPECT_EQ(pair, FileAndPathID(0, 7));
    EXPECT_FALSE(remapper.LookupInstanceID(6, pair));
    EXPECT_EQ(pair, FileAndPathID(-1, 0));

    // Removed ids are never handed out again.
    remapper.RemoveInstanceID(2);
    EXPECT_FALSE(remapper.IsMapped(2));
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({0, 1}), 6);
}

TEST(InstanceIDRemapper, RemovesEveryPairOfOneFile)
{
    InstanceIDRemapper remapper;
    const int32_t a = remapper.GetOrAllocateInstanceID({1, 5});
    const int32_t b = remapper.GetOrAllocateInstanceID({2, 5});
    const int32_t c = remapper.GetOrAllocateInstanceID({1, -3});
    dynamic_array<int32_t> removed(kMemTest);
    remapper.RemoveFile(1, removed);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_TRUE((removed[0] == c && removed[1] == a));
    EXPECT_FALSE(remapper.IsMapped(a));
    EXPECT_TRUE(remapper.IsMapped(b));
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
}

TEST(InstanceIDRemapper, PreallocatedRangeMapsWithoutEnteringTheMaps)
{
    InstanceIDRemapper remapper;
    // Ids up to 98 are taken; a file whose highest path id is 10 gets 100..120.
    for (int i = 0; i < 49; ++i)
        remapper.GetOrAllocateInstanceID({0, i + 1});
    ASSERT_EQ(remapper.GetHighestInstanceID(), 98);
    EXPECT_EQ(remapper.PreallocateRange(3, 10), 100);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 120);

    EXPECT_EQ(remapper.GetOrAllocateInstanceID({3, 5}), 110);
    FileAndPathID pair;
    ASSERT_TRUE(remapper.LookupInstanceID(110, pair));
    EXPECT_EQ(pair, FileAndPathID(3, 5));
    EXPECT_EQ(remapper.GetMappedCount(), 49u);

    // Only path ids 1..10 of the file are in the range; others get own ids.
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({3, 11}), 122);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({3, 0}), 124);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({3, -2}), 126);

    remapper.ClearRange();
    EXPECT_FALSE(remapper.LookupInstanceID(110, pair));
    EXPECT_TRUE(remapper.LookupInstanceID(122, pair));
    EXPECT_EQ(pair, FileAndPathID(3, 11));
}

TEST(InstanceIDRemapper, NextIdFollowsTheRange)
{
    InstanceIDRemapper remapper;
    for (int i = 0; i < 20; ++i)
        remapper.GetOrAllocateInstanceID({0, i + 1});
    ASSERT_EQ(remapper.GetHighestInstanceID(), 40);
    EXPECT_EQ(remapper.PreallocateRange(1, 10), 42);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({1, 3}), 48);
    remapper.ClearRange();
    EXPECT_FALSE(remapper.IsMapped(48));
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({1, 3}), 64);
}

TEST(InstanceIDRemapper, NeverPassesTheIdSpace)
{
    ReportCapture reports;
    InstanceIDRemapper remapper;
    // A range that would pass INT32_MAX, or a negative one, is refused.
    EXPECT_EQ(remapper.PreallocateRange(1, int64_t(INT32_MAX) / 2), 0);
    EXPECT_EQ(remapper.PreallocateRange(1, INT64_MAX), 0);
    EXPECT_EQ(remapper.PreallocateRange(1, -1), 0);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 0);
    EXPECT_EQ(reports.Count("Instance ids exhausted"), 3);

    // The largest range that fits ends on the last even id; then nothing is left.
    const int64_t largest = (int64_t(INT32_MAX) - 1 - 2) / 2;
    EXPECT_EQ(remapper.PreallocateRange(1, largest), 2);
    EXPECT_EQ(remapper.GetHighestInstanceID(), INT32_MAX - 1);
    FileAndPathID pair;
    ASSERT_TRUE(remapper.LookupInstanceID(INT32_MAX - 1, pair));
    EXPECT_EQ(pair, FileAndPathID(1, largest));
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({1, largest}), INT32_MAX - 1);
    EXPECT_EQ(remapper.GetOrAllocateInstanceID({2, 1}), 0);
    EXPECT_EQ(reports.Count("Instance ids exhausted"), 4);
}
