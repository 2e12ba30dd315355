/*
 * Checks an allocator that ends each block against a guard page, so that running past the end
 * faults at once instead of corrupting a neighbour. The plain tests cover placement, figures,
 * ownership and reallocation, and build their own allocators, so no state passes between them. The
 * fixture at the end makes real overruns: those expected to fault run in a death-test child, the
 * others in the test process itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Memory/Allocators/DebugAllocator.h"

namespace debug_allocator_tests
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}

TEST(DebugAllocator, GuardModeComesFromTheSwitchValue)
{
    struct Row
    {
        const char* value;
        DebugAllocator::GuardMode mode;
    };
    // Text after the digit does not matter ("1x" reads as 1). Null and a word without a number
    // give the strictest mode, so an unclear switch value never turns the guard off.
    const Row rows[] = {
        {"0", DebugAllocator::kGuardNone},
        {"1", DebugAllocator::kGuardReadOnly},
        {"2", DebugAllocator::kGuardInaccessible},
        {"", DebugAllocator::kGuardInaccessible},
        {nullptr, DebugAllocator::kGuardInaccessible},
        {"1x", DebugAllocator::kGuardReadOnly},
        {"yes", DebugAllocator::kGuardInaccessible},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DebugAllocator::GuardModeFromSwitchValue(row.value), row.mode) << (row.value ? row.value : "null");
}

TEST(DebugAllocator, BlocksEndRightAtTheGuardPage)
{
    DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardInaccessible);
    const std::uintptr_t page = allocator.GetPageSize();
    // All sizes are multiples of 16, so a block can be 16-aligned and still end exactly on a page
    // boundary. 160000 covers a block of many pages.
    for (std::size_t size : {16, 48, 4096, 10000 * 16})
    {
        char* ptr = static_cast<char*>(allocator.Allocate(size, 16));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(Address(ptr) % 16, 0u);
        EXPECT_EQ((Address(ptr) + size) % page, 0u) << size;
        std::memset(ptr, 0x33, size);  // every byte of the block is usable
        EXPECT_EQ(allocator.GetPtrSize(ptr), size);
        allocator.Deallocate(ptr);
    }
    // Larger alignments: aligned, and the block ends less than an
    // alignment before the guard.
    for (int alignment : {64, 4096, 65536})
    {
        char* ptr = static_cast<char*>(allocator.Allocate(100, alignment));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(Address(ptr) % static_cast<std::uintptr_t>(alignment), 0u);
        // Rounds the block's end up to the next page boundary, which needs a page size that is a
        // power of two. For alignment 64 the block has to start 128 bytes before the guard, so its
        // 100 bytes end 28 short of it. An overrun within those 28 bytes does not reach the guard.
        const std::uintptr_t guard = (Address(ptr) + 100 + page - 1) & ~(page - 1);
        EXPECT_LT(guard - (Address(ptr) + 100), static_cast<std::uintptr_t>(alignment));
        allocator.Deallocate(ptr);
    }
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

TEST(DebugAllocator, StatisticsCountMappings)
{
    DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardInaccessible);
    const std::size_t page = allocator.GetPageSize();
    void* ptr = allocator.Allocate(100, 16);
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    EXPECT_EQ(allocator.GetUsedBytes(), 100u);
    EXPECT_EQ(allocator.GetReservedBytes(), 2 * page);  // one page of block, one guard page
    // With 4096-byte pages this is 8192 - 100 = 8092. Used bytes are the 100 asked for, without
    // rounding.
    EXPECT_EQ(allocator.GetOverheadBytes(), 2 * page - 100);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 100u);
    allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
}

TEST(DebugAllocator, ContainsOnlyItsLiveBlocks)
{
    DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardInaccessible);
    char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
    // Both foreign addresses are locals of this test, so the allocator must refuse them without
    // having seen them before.
    int onStack = 0;
    char onHeap[64];
    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_FALSE(allocator.Contains(ptr + 16));
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(onHeap));
    EXPECT_FALSE(allocator.TryDeallocate(&onStack));
    EXPECT_TRUE(allocator.TryDeallocate(ptr));
    EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_FALSE(allocator.TryDeallocate(ptr));
}

TEST(DebugAllocator, FreedAddressesAreNotHandedOutAgainSoon)
{
    DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardInaccessible);
    void* first = allocator.Allocate(32, 16);
    allocator.Deallocate(first);
    void* second = allocator.Allocate(32, 16);
    // If the address came back at once, a stale pointer to the first block would reach the second
    // one unnoticed. The check asks for more than a different address: the next block must lie
    // higher.
    EXPECT_GT(Address(second), Address(first));
    allocator.Deallocate(second);
}

TEST(DebugAllocator, ReallocateCopiesAndLeavesTheOldBlockValidOnFailure)
{
    DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardInaccessible);
    char* ptr = static_cast<char*>(allocator.Allocate(12, 16));
    // Eleven characters and the terminator fill the 12-byte block exactly.
    std::memcpy(ptr, "guard pages", 12);
    char* moved = static_cast<char*>(allocator.Reallocate(ptr, 9000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "guard pages");
    EXPECT_FALSE(allocator.Contains(ptr));
    // No system can map 2^62 bytes. Null here means that nothing moved: the old block keeps its
    // contents and its owner still has to free it.
    EXPECT_EQ(allocator.Reallocate(moved, std::size_t(1) << 62, 16), nullptr);
    EXPECT_STREQ(moved, "guard pages");
    allocator.Deallocate(moved);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// --- the guard page: faults in a child process -------------------------------------

class DebugAllocatorGuardTest : public ::testing::Test
{
protected:
    // The threadsafe style starts the test binary anew for the child instead of only forking.
    // googletest restores its flags after each test, so this is set for each one.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    static void WritePastTheEnd(DebugAllocator::GuardMode mode)
    {
        DebugAllocator allocator("ALLOC_DEBUG", mode);
        volatile char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
        // 64 is a multiple of the alignment, so there is no slack and index 64 is the first byte
        // behind the block. volatile keeps the compiler from dropping the store.
        ptr[64] = 1;
        allocator.Deallocate(const_cast<char*>(ptr));
    }
    static int ReadPastTheEnd(DebugAllocator::GuardMode mode)
    {
        DebugAllocator allocator("ALLOC_DEBUG", mode);
        volatile char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
        const int value = ptr[64];
        allocator.Deallocate(const_cast<char*>(ptr));
        return value;
    }
};

TEST_F(DebugAllocatorGuardTest, ReadOnlyGuardFaultsOnWritesOnly)
{
    EXPECT_DEATH(WritePastTheEnd(DebugAllocator::kGuardReadOnly), "");
    // Runs in the test process: if the read did fault, the whole test run would end here.
    EXPECT_EQ(ReadPastTheEnd(DebugAllocator::kGuardReadOnly), 0);
}

TEST_F(DebugAllocatorGuardTest, InaccessibleGuardFaultsOnReadsAndWrites)
{
    EXPECT_DEATH(WritePastTheEnd(DebugAllocator::kGuardInaccessible), "");
    EXPECT_DEATH(ReadPastTheEnd(DebugAllocator::kGuardInaccessible), "");
}

TEST_F(DebugAllocatorGuardTest, NoGuardMeansNoFault)
{
    WritePastTheEnd(DebugAllocator::kGuardNone);
    // The helper makes an allocator of its own, so the 1 written by the call above must not show
    // up here.
    EXPECT_EQ(ReadPastTheEnd(DebugAllocator::kGuardNone), 0);
}
}  // namespace debug_allocator_tests
