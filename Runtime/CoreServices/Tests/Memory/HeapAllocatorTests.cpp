// The system-heap allocators: the aligned heap header, the address ownership
// map, OmbraDefaultAllocator and IphoneNewLabelAllocator.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/AddressOwnershipMap.h"
#include "Runtime/CoreServices/Memory/Allocators/AlignedHeapHeader.h"
#include "Runtime/CoreServices/Memory/Allocators/IphoneNewLabelAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/OmbraDefaultAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/SmallBlockPool.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace heap_allocator_tests
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}
const void* AtAddress(std::uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

// --- aligned heap header ------------------------------------------------------

TEST(AlignedHeapHeader, LaysOutGapHeaderAndMemory)
{
    struct Row
    {
        std::size_t rawOffset;  // from a 64-byte boundary
        std::size_t alignment;
        std::size_t expectedGap;
    };
    const Row rows[] = {
        {0, 16, 8},  // a 16-aligned system block: 4 bytes 0xAA, then the value 8
        {8, 16, 0},  // already aligned behind the header: no gap
        {0, 64, 56}, {16, 64, 40}, {0, 32, 24},
    };
    alignas(64) unsigned char buffer[512];
    for (const Row& row : rows)
    {
        std::memset(buffer, 0, sizeof(buffer));
        void* raw = buffer + row.rawOffset;
        unsigned char* user = static_cast<unsigned char*>(AlignedHeapHeader::Place(raw, 100, row.alignment));
        EXPECT_EQ(Address(user) % row.alignment, 0u) << row.rawOffset << "/" << row.alignment;
        EXPECT_EQ(user, static_cast<unsigned char*>(raw) + row.expectedGap + 8);
        EXPECT_EQ(AlignedHeapHeader::Gap(user), row.expectedGap);
        EXPECT_EQ(AlignedHeapHeader::Size(user), 100u);
        EXPECT_EQ(AlignedHeapHeader::Raw(user), raw);
        if (row.expectedGap != 0)
        {
            const unsigned char* gap = static_cast<unsigned char*>(raw);
            for (std::size_t i = 0; i + 4 < row.expectedGap; ++i)
                EXPECT_EQ(gap[i], 0xAA);
            std::uint32_t stored;
            std::memcpy(&stored, gap + row.expectedGap - 4, 4);
            EXPECT_EQ(stored, row.expectedGap);
        }
        // The header word: the size shifted left, bit 0 for a gap.
        std::uint64_t word;
        std::memcpy(&word, user - 8, 8);
        EXPECT_EQ(word, (100u << 1) | (row.expectedGap != 0 ? 1u : 0u));
    }
}

TEST(AllocateZeroed, ZeroFillsAndRefusesProductsThatOverflow)
{
    ReportCapture capture;
    auto* bytes = static_cast<unsigned char*>(AllocateZeroed(100, 3));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(bytes[i], 0);
    LowLevelAllocator::Free(bytes);
    EXPECT_TRUE(capture.Reports().empty());

    EXPECT_EQ(AllocateZeroed(std::size_t(1) << 40, std::size_t(1) << 30), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Overflow in memory allocator.");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
}

// --- address ownership map ---------------------------------------------------------

TEST(AddressOwnershipMap, RecordsExactBlockStarts)
{
    AddressOwnershipMap map;
    const std::uintptr_t base = 0x7f1234560000;
    EXPECT_TRUE(map.Add(AtAddress(base + 0x40)));
    EXPECT_TRUE(map.Contains(AtAddress(base + 0x40)));
    // Neighbouring granules, unaligned values inside the granule, null.
    EXPECT_FALSE(map.Contains(AtAddress(base + 0x30)));
    EXPECT_FALSE(map.Contains(AtAddress(base + 0x50)));
    EXPECT_FALSE(map.Contains(AtAddress(base + 0x44)));
    EXPECT_FALSE(map.Contains(nullptr));
    EXPECT_FALSE(map.Add(AtAddress(base + 0x44)));
    // The same low 32 bits in another 4 GiB region is another address.
    EXPECT_FALSE(map.Contains(AtAddress(base + 0x40 + (std::uintptr_t(1) << 32))));
    EXPECT_FALSE(map.Remove(AtAddress(base + 0x50)));
    EXPECT_TRUE(map.Remove(AtAddress(base + 0x40)));
    EXPECT_FALSE(map.Remove(AtAddress(base + 0x40)));
    EXPECT_FALSE(map.Contains(AtAddress(base + 0x40)));
}

TEST(AddressOwnershipMap, NodesAreMadeOnFirstNeedAndKeptForReuse)
{
    AddressOwnershipMap map;
    EXPECT_EQ(map.GetNodeCount(), 0);
    const std::uintptr_t base = 0x5555'0000'0000;
    map.Add(AtAddress(base));
    EXPECT_EQ(map.GetNodeCount(), 4);  // root, two inner levels, leaf
    EXPECT_GT(map.GetBookkeepingBytes(), 2000u);
    map.Add(AtAddress(base + 16));  // same leaf
    EXPECT_EQ(map.GetNodeCount(), 4);
    map.Add(AtAddress(base + 8192));  // next leaf
    EXPECT_EQ(map.GetNodeCount(), 5);
    map.Add(AtAddress(base + (1u << 25)));  // another root child
    EXPECT_EQ(map.GetNodeCount(), 8);
    const std::size_t bytes = map.GetBookkeepingBytes();

    // Emptied nodes stay: the next block in the same stretch costs nothing.
    for (std::uintptr_t offset : {std::uintptr_t(16), std::uintptr_t(0), std::uintptr_t(1) << 25, std::uintptr_t(8192)})
        EXPECT_TRUE(map.Remove(AtAddress(base + offset)));
    EXPECT_EQ(map.GetNodeCount(), 8);
    EXPECT_EQ(map.GetBookkeepingBytes(), bytes);
    EXPECT_EQ(map.GetRegionCount(), 0);  // no address held any more
    EXPECT_TRUE(map.Add(AtAddress(base + 8192 + 32)));
    EXPECT_EQ(map.GetNodeCount(), 8);
    EXPECT_EQ(map.GetRegionCount(), 1);
}

// Threads add, remove and look up blocks in shared stretches while other
// threads make new paths: every answer about a thread's own blocks must be
// exact, and of two threads freeing one block exactly one succeeds.
TEST(AddressOwnershipMap, ThreadsShareLeavesAndRaceOnFreesExactly)
{
    AddressOwnershipMap map;
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    const std::uintptr_t base = 0x7e00'0000'0000;
    std::atomic<int> wrong{0};
    std::atomic<int> sharedFreed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                // Interleaved granules: neighbours in one leaf word belong to
                // other threads; every 64th round opens a new stretch.
                const std::uintptr_t own = base + std::uintptr_t(round / 64) * 8192 * 3 +
                                           std::uintptr_t(round % 8) * 64 + std::uintptr_t(t) * 16;
                if (!map.Add(AtAddress(own)) || !map.Contains(AtAddress(own)))
                    ++wrong;
                // The shared block of this round: every thread tries to free it.
                const std::uintptr_t shared = base + (std::uintptr_t(1) << 30) + std::uintptr_t(round) * 16;
                if (t == 0)
                    map.Add(AtAddress(shared));
                if (map.Remove(AtAddress(shared)))
                    sharedFreed.fetch_add(1);
                if (!map.Remove(AtAddress(own)) || map.Contains(AtAddress(own)))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Each shared block was added once before its adder tried to free it:
    // exactly one remove per round won.
    EXPECT_EQ(sharedFreed.load(), kRounds);
    EXPECT_EQ(map.GetRegionCount(), 0);
}

TEST(AddressOwnershipMap, AgreesWithASetUnderChurn)
{
    // Stretches near and far, blocks added and removed at random: every
    // answer must match a plain set of the recorded addresses.
    AddressOwnershipMap map;
    std::set<std::uintptr_t> recorded;
    const std::uintptr_t base = 0x7f00'0000'0000;
    const std::uintptr_t stretches[] = {0, 1, 16, 32, 17, 4096, std::uintptr_t(1) << 19};
    unsigned state = 7;
    for (int step = 0; step < 20000; ++step)
    {
        state = state * 1103515245u + 12345u;
        const std::uintptr_t stretch = stretches[(state >> 8) % std::size(stretches)];
        const std::uintptr_t address = base + stretch * 8192 + ((state >> 16) % 4) * 16;
        const bool present = recorded.count(address) != 0;
        ASSERT_EQ(map.Contains(AtAddress(address)), present) << step;
        if ((state >> 24) % 2 == 0)
        {
            ASSERT_TRUE(map.Add(AtAddress(address)));
            recorded.insert(address);
        }
        else
        {
            ASSERT_EQ(map.Remove(AtAddress(address)), present) << step;
            recorded.erase(address);
        }
    }
    for (std::uintptr_t address : recorded)
        EXPECT_TRUE(map.Remove(AtAddress(address)));
    EXPECT_EQ(map.GetRegionCount(), 0);
}

TEST(AddressOwnershipMap, TracksAnyNumberOfFourGigabyteRegions)
{
    // Large mappings spread widely on x86-64 Linux: a sixth (and a
    // twentieth) region must be tracked, not dropped.
    AddressOwnershipMap map;
    constexpr int kRegions = 20;
    for (int i = 0; i < kRegions; ++i)
        ASSERT_TRUE(map.Add(AtAddress((std::uintptr_t(i + 1) << 32) + 0x100)));
    EXPECT_EQ(map.GetRegionCount(), kRegions);
    for (int i = 0; i < kRegions; ++i)
        EXPECT_TRUE(map.Contains(AtAddress((std::uintptr_t(i + 1) << 32) + 0x100))) << i;
    // Addresses below 4 GiB are a region like any other.
    EXPECT_TRUE(map.Add(AtAddress(0x1000)));
    EXPECT_FALSE(map.Contains(AtAddress((std::uintptr_t(1) << 32) + 0x1000)));
    for (int i = 0; i < kRegions; ++i)
        EXPECT_TRUE(map.Remove(AtAddress((std::uintptr_t(i + 1) << 32) + 0x100)));
    EXPECT_TRUE(map.Remove(AtAddress(0x1000)));
    EXPECT_EQ(map.GetRegionCount(), 0);
    // Emptied regions keep their entries; a new one still finds room.
    EXPECT_TRUE(map.Add(AtAddress(std::uintptr_t(77) << 32)));
    EXPECT_TRUE(map.Contains(AtAddress(std::uintptr_t(77) << 32)));
    EXPECT_EQ(map.GetRegionCount(), 1);
    map.Remove(AtAddress(std::uintptr_t(77) << 32));
}

// --- OmbraDefaultAllocator ------------------------------------------------------------

TEST(OmbraDefaultAllocator, OneBlockRoundTripLeavesOnlyTheMapsNodes)
{
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    // Larger than the small-block pool serves: a system block in the map.
    void* ptr = allocator.Allocate(1000, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_FALSE(allocator.IsPooled(ptr));
    EXPECT_EQ(Address(ptr) % 16, 0u);
    EXPECT_EQ(allocator.GetPtrSize(ptr), 1000u);  // the size asked for, not a rounded one
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    EXPECT_EQ(allocator.GetUsedBytes(), 1000u);
    EXPECT_EQ(allocator.GetReservedBytes(), 1023u);
    EXPECT_GT(allocator.GetOverheadBytes(), 23u);  // the header plus the map's nodes
    EXPECT_EQ(allocator.GetMapNodeCount(), 4);
    // A block from a 16-aligned system heap has the 8-byte gap.
    if (Address(AlignedHeapHeader::Raw(ptr)) % 16 == 0)
    {
        EXPECT_EQ(AlignedHeapHeader::Gap(ptr), 8u);
    }

    allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    // The map keeps its nodes for the next block; they stay overhead.
    EXPECT_EQ(allocator.GetMapNodeCount(), 4);
    EXPECT_GT(allocator.GetOverheadBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 1000u);
    EXPECT_FALSE(allocator.Contains(ptr));
}

TEST(OmbraDefaultAllocator, ContainsOnlyWhatItHandedOut)
{
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    OmbraDefaultAllocator other("ALLOC_OTHER");
    char* mine = static_cast<char*>(allocator.Allocate(64, 16));
    void* theirs = other.Allocate(64, 16);
    void* fromSystem = std::malloc(64);
    int onStack = 0;
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_FALSE(allocator.Contains(mine + 16));
    EXPECT_FALSE(allocator.Contains(theirs));
    EXPECT_FALSE(allocator.Contains(fromSystem));
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(nullptr));
    // TryDeallocate refuses what is not its own and leaves it alone.
    EXPECT_FALSE(allocator.TryDeallocate(theirs));
    EXPECT_FALSE(allocator.TryDeallocate(fromSystem));
    EXPECT_EQ(allocator.Reallocate(theirs, 10, 16), nullptr);
    EXPECT_TRUE(other.Contains(theirs));
    EXPECT_TRUE(allocator.TryDeallocate(mine));
    EXPECT_FALSE(allocator.TryDeallocate(mine));  // the second time it is not ours
    other.Deallocate(theirs);
    std::free(fromSystem);
}

TEST(OmbraDefaultAllocator, ReallocateKeepsContentsAcrossAlignments)
{
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    const int alignments[] = {16, 64, 16, 256, 32};
    const std::size_t sizes[] = {40, 5000, 24, 100000, 8};
    char* ptr = static_cast<char*>(allocator.Allocate(40, 16));
    std::memcpy(ptr, "0123456789abcdefghijklmnopqrstuvwxyz!?#", 40);
    std::size_t kept = 40;
    for (int i = 0; i < 5; ++i)
    {
        ptr = static_cast<char*>(allocator.Reallocate(ptr, sizes[i], alignments[i]));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(Address(ptr) % static_cast<std::uintptr_t>(alignments[i]), 0u);
        kept = kept < sizes[i] ? kept : sizes[i];
        EXPECT_EQ(std::memcmp(ptr, "0123456789abcdefghijklmnopqrstuvwxyz!?#", kept), 0) << i;
        EXPECT_EQ(allocator.GetPtrSize(ptr), sizes[i]);
        EXPECT_EQ(allocator.GetUsedBytes(), sizes[i]);
        EXPECT_EQ(allocator.GetAllocationCount(), 1);
    }
    allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

TEST(OmbraDefaultAllocator, SystemRefusalGivesNull)
{
    ReportCapture capture;
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    EXPECT_EQ(allocator.Allocate(std::size_t(1) << 62, 16), nullptr);
    void* ptr = allocator.Allocate(32, 16);
    EXPECT_EQ(allocator.Reallocate(ptr, std::size_t(1) << 62, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(ptr));  // still valid, still counted
    EXPECT_EQ(allocator.GetUsedBytes(), 32u);
    allocator.Deallocate(ptr);
    EXPECT_TRUE(capture.Reports().empty());  // reporting is the manager's job
}

TEST(OmbraDefaultAllocator, ThreadsShareOneAllocator)
{
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    constexpr int kThreads = 4;
    std::atomic<int> failures{0};
    std::vector<void*> handedOver(kThreads * 500, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
            {
                void* ptr = allocator.Allocate(16 + static_cast<std::size_t>(i % 300), 16);
                if (ptr == nullptr || !allocator.Contains(ptr))
                    ++failures;
                handedOver[static_cast<std::size_t>(t * 500 + i)] = ptr;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    // Freed by other threads than the ones that allocated.
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                if (!allocator.TryDeallocate(handedOver[static_cast<std::size_t>(((t + 1) % kThreads) * 500 + i)]))
                    ++failures;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_GE(allocator.GetPeakUsedBytes(), 16u);
}

// Two threads freeing the same block (a caller's double free across threads)
// free it exactly once: one TryDeallocate wins, the other is refused.
TEST(OmbraDefaultAllocator, RacingFreesOfOneBlockFreeItOnce)
{
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    constexpr int kRounds = 2000;
    std::vector<void*> blocks(kRounds);
    for (void*& block : blocks)
        block = allocator.Allocate(48, 16);
    std::atomic<int> freed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (void* block : blocks)
                if (allocator.TryDeallocate(block))
                    freed.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(freed.load(), kRounds);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

// --- small blocks from the pool ----------------------------------------------------------

// Blocks of up to 256 bytes come from the allocator's own pool: ownership is
// exact for block starts, neighbours, interior pointers and freed blocks, and
// the statistics count them like system blocks.
TEST(OmbraDefaultAllocator, SmallBlocksComeFromThePoolWithExactOwnership)
{
    if (!SmallBlockPool::kEnabled)
        GTEST_SKIP() << "the pool serves nothing in address-sanitizer builds";
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    struct Row
    {
        std::size_t size;
        std::size_t slot;  // the size class's slot size
    };
    const Row rows[] = {{1, 16}, {16, 16}, {17, 32}, {100, 112}, {255, 256}, {256, 256}};
    for (const Row& row : rows)
    {
        auto* ptr = static_cast<unsigned char*>(allocator.Allocate(row.size, 16));
        ASSERT_NE(ptr, nullptr) << row.size;
        EXPECT_TRUE(allocator.IsPooled(ptr)) << row.size;
        EXPECT_EQ(Address(ptr) % 16, 0u);
        std::memset(ptr, 0x5A, row.size);
        EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_EQ(allocator.GetPtrSize(ptr), row.size);
        EXPECT_EQ(allocator.GetUsedBytes(), row.size);
        EXPECT_EQ(allocator.GetReservedBytes(), row.size + 23);
        // Interior pointers and the free neighbour slot are not blocks.
        if (row.slot > 16)
        {
            EXPECT_FALSE(allocator.Contains(ptr + 16));
        }
        EXPECT_FALSE(allocator.Contains(ptr + 8));
        EXPECT_FALSE(allocator.Contains(ptr + row.slot));
        EXPECT_FALSE(allocator.TryDeallocate(ptr + row.slot));
        EXPECT_EQ(allocator.Reallocate(ptr + row.slot, 8, 16), nullptr);
        EXPECT_TRUE(allocator.TryDeallocate(ptr));
        EXPECT_FALSE(allocator.Contains(ptr));
        EXPECT_FALSE(allocator.TryDeallocate(ptr));  // a second free is refused
        EXPECT_EQ(allocator.GetAllocationCount(), 0);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    }
    EXPECT_EQ(allocator.GetMapNodeCount(), 0);  // the map was never needed
    // Larger alignments than 16 are system blocks.
    void* aligned = allocator.Allocate(64, 64);
    EXPECT_FALSE(allocator.IsPooled(aligned));
    EXPECT_EQ(Address(aligned) % 64, 0u);
    allocator.Deallocate(aligned);
}

TEST(OmbraDefaultAllocator, PoolBlocksResizeInPlaceOrMoveWithTheirContents)
{
    if (!SmallBlockPool::kEnabled)
        GTEST_SKIP() << "the pool serves nothing in address-sanitizer builds";
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    char* ptr = static_cast<char*>(allocator.Allocate(20, 16));
    std::memcpy(ptr, "0123456789abcdefghi", 20);
    // 20 and 30 share the 32-byte slot: the block stays where it is.
    EXPECT_EQ(allocator.Reallocate(ptr, 30, 16), ptr);
    EXPECT_EQ(allocator.GetPtrSize(ptr), 30u);
    EXPECT_EQ(allocator.GetUsedBytes(), 30u);
    // Another class (moved), a system block (moved), then shrunk again: a
    // system block shrinks where it is and stays a system block.
    struct Row
    {
        std::size_t size;
        bool pooled;
    };
    const Row rows[] = {{200, true}, {4000, false}, {40, false}};
    for (const Row& row : rows)
    {
        char* moved = static_cast<char*>(allocator.Reallocate(ptr, row.size, 16));
        ASSERT_NE(moved, nullptr) << row.size;
        EXPECT_STREQ(moved, "0123456789abcdefghi");
        if (moved != ptr)
        {
            EXPECT_FALSE(allocator.Contains(ptr));
        }
        EXPECT_EQ(allocator.IsPooled(moved), row.pooled) << row.size;
        EXPECT_EQ(allocator.GetUsedBytes(), row.size);
        EXPECT_EQ(allocator.GetAllocationCount(), 1);
        ptr = moved;
    }
    allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// Threads allocate from their own caches, free blocks of other threads, and
// end while their caches hold blocks (the next thread with the same slot
// number takes them over). No block may be handed out twice, and blocks
// freed on one thread are reused by others instead of growing the pool.
TEST(OmbraDefaultAllocator, PoolCachesHandOverBlocksBetweenThreads)
{
    if (!SmallBlockPool::kEnabled)
        GTEST_SKIP() << "the pool serves nothing in address-sanitizer builds";
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    constexpr int kThreads = 4;
    constexpr int kBlocks = 600;  // several cache flushes per thread
    std::vector<unsigned char*> blocks(kThreads * kBlocks);
    std::atomic<int> corrupted{0};
    auto fill = [&](int t) {
        for (int i = 0; i < kBlocks; ++i)
        {
            auto* ptr = static_cast<unsigned char*>(allocator.Allocate(48, 16));
            std::memset(ptr, t + 1, 48);
            blocks[static_cast<std::size_t>(t * kBlocks + i)] = ptr;
        }
    };
    auto check = [&](int t) {
        for (int i = 0; i < kBlocks; ++i)
        {
            const unsigned char* ptr = blocks[static_cast<std::size_t>(t * kBlocks + i)];
            for (int b = 0; b < 48; ++b)
                if (ptr[b] != t + 1)
                {
                    ++corrupted;
                    break;
                }
        }
    };
    auto runAll = [&](auto work) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(work, t);
        for (std::thread& thread : threads)
            thread.join();
    };
    runAll(fill);
    runAll(check);
    EXPECT_EQ(corrupted.load(), 0);
    const std::set<unsigned char*> first(blocks.begin(), blocks.end());
    EXPECT_EQ(first.size(), blocks.size());  // every block distinct
    // Each thread frees the blocks of the next one.
    runAll([&](int t) {
        for (int i = 0; i < kBlocks; ++i)
            allocator.Deallocate(blocks[static_cast<std::size_t>(((t + 1) % kThreads) * kBlocks + i)]);
    });
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    const std::size_t idle = allocator.GetOverheadBytes();
    // New threads get the same memory back: no new chunk is made.
    runAll(fill);
    runAll(check);
    EXPECT_EQ(corrupted.load(), 0);
    std::size_t reused = 0;
    for (unsigned char* ptr : blocks)
        reused += first.count(ptr);
    // Only blocks left in the caches of slot numbers no new thread took can
    // stay out of reach; carved slots never handed out may come first.
    EXPECT_GE(reused + std::size_t(kThreads) * (SmallBlockPool::kCacheLimit + SmallBlockPool::kBatch), blocks.size());
    EXPECT_EQ(std::set<unsigned char*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(allocator.GetUsedBytes(), std::size_t(48) * kThreads * kBlocks);
    EXPECT_LT(allocator.GetOverheadBytes(), idle);
    for (unsigned char* ptr : blocks)
        allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// Blocks that another thread frees go back to the batch they came from: the
// thread that allocated them gets them again (its batch took them back)
// instead of carving new memory, and none is handed out twice.
TEST(OmbraDefaultAllocator, PoolBlocksFreedElsewhereComeBackToTheirBatch)
{
    if (!SmallBlockPool::kEnabled)
        GTEST_SKIP() << "the pool serves nothing in address-sanitizer builds";
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    constexpr int kBlocks = 200;  // several batches and several return-list flushes
    std::vector<void*> first(kBlocks);
    for (void*& ptr : first)
        ptr = allocator.Allocate(48, 16);
    std::thread([&] {
        for (void* ptr : first)
            allocator.Deallocate(ptr);
    }).join();
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    const std::size_t idle = allocator.GetOverheadBytes();
    std::vector<void*> second(kBlocks);
    for (void*& ptr : second)
        ptr = allocator.Allocate(48, 16);
    const std::set<void*> before(first.begin(), first.end());
    std::size_t reused = 0;
    for (void* ptr : second)
        reused += before.count(ptr);
    // Out of reach: what the ended thread's return list still holds; the
    // rest of the allocating thread's batch may be handed out first.
    EXPECT_GE(reused + SmallBlockPool::kReturnLimit + SmallBlockPool::kBatch, std::size_t(kBlocks));
    EXPECT_EQ(std::set<void*>(second.begin(), second.end()).size(), second.size());
    EXPECT_LT(allocator.GetOverheadBytes(), idle);  // no new chunk
    for (void* ptr : second)
        allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// A block another thread freed waits on that thread's return list until it
// goes back to its batch; meanwhile it is no live block: ownership says no,
// a second free (by either thread) is refused, the figures count it freed.
TEST(OmbraDefaultAllocator, PoolBlocksFreedElsewhereAreNoLongerLive)
{
    if (!SmallBlockPool::kEnabled)
        GTEST_SKIP() << "the pool serves nothing in address-sanitizer builds";
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    void* kept = allocator.Allocate(40, 16);
    void* freed = allocator.Allocate(40, 16);
    bool first = false;
    bool second = false;
    std::thread([&] {
        first = allocator.TryDeallocate(freed);
        second = allocator.TryDeallocate(freed);
    }).join();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(allocator.Contains(freed));
    EXPECT_EQ(allocator.GetPtrSize(freed), 0u);
    EXPECT_EQ(allocator.Reallocate(freed, 48, 16), nullptr);
    EXPECT_FALSE(allocator.TryDeallocate(freed));  // the allocating thread's own free is refused too
    EXPECT_TRUE(allocator.Contains(kept));
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    EXPECT_EQ(allocator.GetUsedBytes(), 40u);
    allocator.Deallocate(kept);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

// The thread that allocated a block and another thread free it at once (a
// double free): the block goes back once (to the allocating thread's batch
// or to the other thread's return list, never both), so it is never handed
// out twice. The allocating thread frees with plain stores, so both calls may
// report success when they overlap; once the other thread's return list is
// settled the figures are exact again.
TEST(OmbraDefaultAllocator, RacingFreesByTheAllocatingThreadAndAnotherFreeOnce)
{
    testsupport::DeadlockGuard guard("racing frees of pool blocks");
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    constexpr int kRounds = 500;
    // Blocks of a third thread the other thread frees last: their return
    // list fills and settles every pending block of the rounds.
    std::vector<void*> settling(SmallBlockPool::kReturnLimit);
    for (void*& ptr : settling)
        ptr = allocator.Allocate(48, 16);
    std::atomic<void*> block{nullptr};
    std::atomic<int> published{0};
    std::atomic<int> raced{0};
    std::atomic<int> refusedBoth{0};
    std::atomic<bool> timedOut{false};
    std::thread owner([&] {
        for (int round = 1; round <= kRounds && !timedOut; ++round)
        {
            void* ptr = allocator.Allocate(48, 16);
            block.store(ptr);
            published.store(round);
            const bool freed = allocator.TryDeallocate(ptr);
            if (!testsupport::WaitUntil([&] { return raced.load() != 0; }))
                timedOut = true;
            if (!freed && raced.load() < 0)
                ++refusedBoth;
            raced.store(0);
        }
    });
    std::thread other([&] {
        for (int round = 1; round <= kRounds && !timedOut; ++round)
        {
            if (!testsupport::WaitUntil([&] { return published.load() == round; }))
                timedOut = true;
            raced.store(allocator.TryDeallocate(block.load()) ? 1 : -1);
            if (!testsupport::WaitUntil([&] { return raced.load() == 0; }))
                timedOut = true;
        }
        for (void* ptr : settling)
            allocator.Deallocate(ptr);
    });
    owner.join();
    other.join();
    ASSERT_FALSE(timedOut.load());
    EXPECT_EQ(refusedBoth.load(), 0);  // one of the two frees took the block
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_FALSE(allocator.Contains(block.load()));
    // A block both frees had put back would now come out twice.
    std::vector<void*> again(SmallBlockPool::kCacheLimit * 4);
    for (void*& ptr : again)
        ptr = allocator.Allocate(48, 16);
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
    for (void* ptr : again)
        allocator.Deallocate(ptr);
}

// More threads at once than there are per-thread caches: the threads
// without one use the shared lists, mixed with the others' caches and
// cross-thread frees; every block stays distinct and intact.
TEST(OmbraDefaultAllocator, PoolServesMoreThreadsThanItHasCaches)
{
    testsupport::DeadlockGuard guard("pool with more threads than caches");
    OmbraDefaultAllocator allocator("ALLOC_TEST");
    constexpr int kThreads = SmallBlockPool::kThreadCaches + 6;
    constexpr int kBlocks = 40;
    std::vector<unsigned char*> blocks(kThreads * kBlocks);
    std::atomic<int> corrupted{0};
    std::latch allocated(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            const std::size_t size = 16 + static_cast<std::size_t>(t % 3) * 40;
            for (int i = 0; i < kBlocks; ++i)
            {
                auto* ptr = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                std::memset(ptr, t + 1, size);
                blocks[static_cast<std::size_t>(t * kBlocks + i)] = ptr;
            }
            allocated.arrive_and_wait();  // every thread alive and holding its blocks
            for (int i = 0; i < kBlocks; ++i)
                if (blocks[static_cast<std::size_t>(t * kBlocks + i)][size - 1] != t + 1)
                    ++corrupted;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(std::set<unsigned char*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(allocator.GetAllocationCount(), kThreads * kBlocks);
    threads.clear();
    std::latch freeing(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            freeing.arrive_and_wait();
            for (int i = 0; i < kBlocks; ++i)
                if (!allocator.TryDeallocate(blocks[static_cast<std::size_t>(((t + 1) % kThreads) * kBlocks + i)]))
                    ++corrupted;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
}

// --- IphoneNewLabelAllocator ---------------------------------------------------------

TEST(IphoneNewLabelAllocator, ServesAlignedBlocksAndKnowsOnlyItsOwn)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    for (int alignment : {16, 32, 128, 4096})
    {
        char* ptr = static_cast<char*>(allocator.Allocate(24, alignment));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(Address(ptr) % static_cast<std::uintptr_t>(alignment), 0u);
        EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_FALSE(allocator.Contains(ptr + 16));
        EXPECT_GE(allocator.GetPtrSize(ptr), 24u);
        allocator.Deallocate(ptr);
        EXPECT_FALSE(allocator.Contains(ptr));
    }
    void* fromSystem = std::malloc(32);
    EXPECT_FALSE(allocator.Contains(fromSystem));
    EXPECT_FALSE(allocator.TryDeallocate(fromSystem));
    std::free(fromSystem);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
}

TEST(IphoneNewLabelAllocator, ReallocateCopiesIntoAFreshAlignedBlock)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    char* ptr = static_cast<char*>(allocator.Allocate(8, 16));
    std::memcpy(ptr, "1234567", 8);
    char* grown = static_cast<char*>(allocator.Reallocate(ptr, 3000, 256));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(Address(grown) % 256, 0u);
    EXPECT_STREQ(grown, "1234567");
    EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    void* fresh = allocator.Reallocate(nullptr, 10, 16);
    EXPECT_TRUE(allocator.Contains(fresh));
    allocator.Deallocate(fresh);
    allocator.Deallocate(grown);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}
}  // namespace heap_allocator_tests
