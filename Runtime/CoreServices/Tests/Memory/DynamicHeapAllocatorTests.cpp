/*
 * Drives a heap that serves small requests from pools, opened and closed as needed, and gives
 * large ones a block of their own. The tests read the pool count, the large-block count and the
 * byte figures to see which way a request went. Most use the fixture's heap; one builds a second
 * heap with a separate list for small requests. The failure tests capture console lines and
 * reports, and look at the recorded sleeps to tell retries from an immediate refusal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/Allocators/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace dynamic_heap_allocator_tests
{
constexpr std::size_t kPoolSize = 1024 * 1024;

// RecordSleep is a plain function and cannot reach the fixture, so the record is global and
// outlives each test.
std::vector<double> g_Sleeps;
void RecordSleep(double seconds)
{
    g_Sleeps.push_back(seconds);
}

// A heap set up as the memory manager's fallback: 1 MiB pools, no
// small-request list, locking on; sleeps are recorded, not slept.
class DynamicHeapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sleeps left by an earlier test would break the checks on the exact number of sleeps.
        g_Sleeps.clear();
        heap.SetSleepFunction(&RecordSleep);
    }
    DynamicHeapAllocator heap{kPoolSize, 0, true, "ALLOC_FALLBACK"};
};

TEST_F(DynamicHeapTest, SmallRequestOpensAPoolAndItsLastFreeClosesIt)
{
    void* ptr = heap.Allocate(100, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), kPoolSize);
    // 100 bytes round to the pool's 16-byte grain.
    EXPECT_EQ(heap.GetPtrSize(ptr), 112u);
    // Blocks in a pool count with their rounded size, 7 * 16 = 112, not with the 100 bytes asked
    // for.
    EXPECT_EQ(heap.GetUsedBytes(), 112u);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    EXPECT_TRUE(heap.CheckIntegrity());

    EXPECT_TRUE(heap.TryDeallocate(ptr));
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

TEST_F(DynamicHeapTest, RequestsAboveHalfThePoolBecomeLargeBlocks)
{
    // 600 KiB would fit into an empty 1 MiB pool but is more than half of it (512 KiB), so no pool
    // may be opened.
    void* large = heap.Allocate(600 * 1024, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.GetPtrSize(large), 600u * 1024);
    EXPECT_EQ(heap.GetUsedBytes(), 600u * 1024);
    EXPECT_EQ(heap.GetReservedBytes(), 600u * 1024);
    // The extra bytes around a large block count as overhead only; the reserved figure above stays
    // at exactly 600 KiB.
    EXPECT_EQ(heap.GetOverheadBytes(), 23u);
    std::memset(large, 0x5a, 600 * 1024);

    void* wide = heap.Allocate(5 * kPoolSize, 4096);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 4096, 0u);
    EXPECT_EQ(heap.GetLargeBlockCount(), 2);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(large) + 16));
    EXPECT_TRUE(heap.TryDeallocate(large));
    EXPECT_TRUE(heap.TryDeallocate(wide));
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
}

TEST_F(DynamicHeapTest, FullPoolsLeadToNewOnesAndFreedPoolsGo)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)  // 40 * 64 KiB: three pools at least
        blocks.push_back(heap.Allocate(64 * 1024, 16));
    // 40 * 64 KiB are 2560 KiB, two and a half pools. The bound is open upwards because a pool may
    // not have its whole size free for blocks.
    EXPECT_GE(heap.GetPoolCount(), 3);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* block : blocks)
    {
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(heap.Contains(block));
    }
    for (void* block : blocks)
        EXPECT_TRUE(heap.TryDeallocate(block));
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST_F(DynamicHeapTest, SmallRequestsUseAPoolListOfTheirOwn)
{
    // 64 bytes fall under the limit of 256 and 4096 do not. Both would fit into one pool, so a
    // count of two shows that the lists are separate. Each pool then closes with its own last
    // block.
    DynamicHeapAllocator split(kPoolSize, 256, false, "ALLOC_SPLIT");
    void* small = split.Allocate(64, 16);
    void* large = split.Allocate(4096, 16);
    EXPECT_EQ(split.GetPoolCount(), 2);
    split.Deallocate(small);
    EXPECT_EQ(split.GetPoolCount(), 1);
    split.Deallocate(large);
    EXPECT_EQ(split.GetPoolCount(), 0);
}

TEST_F(DynamicHeapTest, ForeignAndStalePointersAreRefused)
{
    char* ptr = static_cast<char*>(heap.Allocate(64, 16));
    void* keep = heap.Allocate(64, 16);  // keeps the pool alive
    int onStack = 0;
    EXPECT_FALSE(heap.Contains(&onStack));
    EXPECT_FALSE(heap.Contains(ptr + 16));  // inside a pool, not a block
    EXPECT_FALSE(heap.TryDeallocate(ptr + 16));
    EXPECT_TRUE(heap.TryDeallocate(ptr));
    // With the pool still open, the address lies in memory the heap owns. The refusals here
    // therefore depend on the state of the block, not just on the address range.
    EXPECT_FALSE(heap.Contains(ptr));
    EXPECT_FALSE(heap.TryDeallocate(ptr));  // twice
    EXPECT_EQ(heap.Reallocate(&onStack, 100, 16), nullptr);
    // Freeing null succeeds and does nothing; the count of zero at the end shows that it was not
    // taken for a block.
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(keep);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

TEST_F(DynamicHeapTest, ReallocateStaysInThePoolOrMovesOut)
{
    char* ptr = static_cast<char*>(heap.Allocate(100, 16));
    std::memcpy(ptr, "dynamic heap", 13);
    char* grown = static_cast<char*>(heap.Reallocate(ptr, 2000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "dynamic heap");
    // Only the grown block is counted, so the old one was given back or extended, not left behind.
    EXPECT_EQ(heap.GetUsedBytes(), heap.GetPtrSize(grown));
    // Beyond the pool size: a large block, the contents follow.
    char* large = static_cast<char*>(heap.Reallocate(grown, 3 * kPoolSize, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_STREQ(large, "dynamic heap");
    // The move took the last block out of the pool, which closes it.
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    // And back.
    char* small = static_cast<char*>(heap.Reallocate(large, 50, 16));
    // Shrinking may copy only the new 50 bytes; the text with its terminator needs 13.
    EXPECT_STREQ(small, "dynamic heap");
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    // Size 0 frees the block and returns null, so small must not be freed again afterwards.
    EXPECT_EQ(heap.Reallocate(small, 0, 16), nullptr);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

TEST_F(DynamicHeapTest, RefusedLargeBlockIsProbedFourTimesThenGivenUp)
{
    ReportCapture capture;
    // 2^60 is the 1152921504606846976 in the messages below. It is too large for any system to
    // serve, yet small enough not to overflow the size arithmetic, so the request gets as far as
    // the probes.
    const std::size_t huge = std::size_t(1) << 60;
    EXPECT_EQ(heap.Allocate(huge, 16), nullptr);
    const std::vector<std::string> expected = {
        "DynamicHeapAllocator allocation probe 1 failed - Could not get memory for large allocation "
        "1152921504606846976.\n",
        "DynamicHeapAllocator allocation probe 2 failed - Could not get memory for large allocation "
        "1152921504606846976.\n",
        "DynamicHeapAllocator allocation probe 3 failed - Could not get memory for large allocation "
        "1152921504606846976.\n",
        "DynamicHeapAllocator allocation probe 4 failed - Could not get memory for large allocation "
        "1152921504606846976.\n",
        "DynamicHeapAllocator out of memory - Could not get memory for large allocation 1152921504606846976!\n",
    };
    EXPECT_EQ(capture.ConsoleLines(), expected);
    ASSERT_EQ(g_Sleeps.size(), 4u);
    // The waits grow by 0.05 s with each probe: 0.05, 0.10, 0.15 and 0.20, half a second in all if
    // they were really slept.
    for (std::size_t probe = 0; probe < g_Sleeps.size(); ++probe)
        EXPECT_DOUBLE_EQ(g_Sleeps[probe], 0.05 * static_cast<double>(probe + 1));
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    // Running out of memory only writes console lines; the heap raises no report for it.
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(DynamicHeapTest, SizeClassOverflowIsReported)
{
    ReportCapture capture;
    // This size is 100 short of the largest size_t. Unlike the 2^60 request it is refused with an
    // error report and without a single sleep, since waiting cannot make such a size valid.
    EXPECT_EQ(heap.Allocate(~std::size_t(0) - 100, 16), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Size overflow in allocator.");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    EXPECT_TRUE(g_Sleeps.empty());
}
}  // namespace dynamic_heap_allocator_tests
