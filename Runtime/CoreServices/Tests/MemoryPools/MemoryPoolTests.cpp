/*
 * Checks the memory helpers through their public calls: fixed-size block pools, the two shared
 * node pools, page allocation, generation-tagged handles and the reference-counted weak record.
 * Leak checks read a label's allocation count, run the code and compare, so they hold only while
 * nothing else allocates under that label in between. The threaded tests give each worker its own
 * output slots and join the workers before looking at any result. Node pools and registered pools
 * outlive the test that touches them, so their counts are compared with a value read at the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/MemoryPools/HandleAllocator.h"
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/CoreServices/MemoryPools/PoolAllocator.h"
#include "Runtime/CoreServices/MemoryPools/WeakPtrSharedData.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace memory_pool_tests
{
// --- MemoryPool ------------------------------------------------------------------------

TEST(MemoryPool, SizesAreRoundedAtConstruction)
{
    struct Row
    {
        int blockSize, bubbleSize;
        int expectedBlock, expectedBubble, expectedPerBubble;
    };
    // Row one: a 4-byte block is raised to 8, 5000 rounds up to 8192 (two times 4096), and 8192 /
    // 8 gives 1024 blocks. Row three: 4096 / 24 gives 170 blocks with 16 bytes left unused.
    const Row rows[] = {
        {4, 5000, 8, 8192, 1024},
        {32, 4096, 32, 4096, 128},
        {24, 1, 24, 4096, 170},
        {10000, 4096, 10000, 12288, 1},  // a bubble holds at least one block
    };
    for (const Row& row : rows)
    {
        MemoryPool pool(kMemPoolAlloc, "Test", row.blockSize, row.bubbleSize);
        EXPECT_EQ(pool.GetBlockSize(), row.expectedBlock) << row.blockSize;
        EXPECT_EQ(pool.GetBubbleSize(), row.expectedBubble) << row.bubbleSize;
        EXPECT_EQ(pool.GetBlocksPerBubble(), row.expectedPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0u);  // nothing until asked
    }
}

TEST(MemoryPool, OneBubbleServesItsBlocksBeforeTheNext)
{
    MemoryPool pool(kMemPoolAlloc, "Test", 32, 4096);
    std::vector<unsigned char*> blocks;
    // 4096 / 32 is 128, so this loop uses up the first bubble exactly and the 129th request below
    // has to open a second one.
    for (int i = 0; i < 128; ++i)
        blocks.push_back(static_cast<unsigned char*>(pool.Allocate(32)));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    // In address order inside the bubble, 32 bytes apart.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i], blocks[i - 1] + 32);
    void* next = pool.Allocate(32);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), next), blocks.end());

    // Freed blocks come back first, newest first.
    pool.Deallocate(blocks[5]);
    // Block 9 is freed after block 5, so it must come back first. The request for 16 bytes still
    // takes a whole 32-byte block, and the call without a size draws from the same free list.
    pool.Deallocate(blocks[9]);
    EXPECT_EQ(pool.Allocate(16), blocks[9]);
    EXPECT_EQ(pool.Allocate(), blocks[5]);
    pool.Deallocate(nullptr);
}

TEST(MemoryPool, OversizedRequestIsReportedAndRefused)
{
    ReportCapture capture;
    MemoryPool pool(kMemPoolAlloc, "Test", 32, 4096);
    // One byte over the block size is enough to be refused. The result is null plus exactly one
    // error report, not a larger block from elsewhere.
    EXPECT_EQ(pool.Allocate(33), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "requested larger amount than block size! requested: 33, blocksize: 32");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    // The pool stays usable.
    EXPECT_NE(pool.Allocate(32), nullptr);
}

TEST(MemoryPool, DestructionReturnsEveryBubble)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    // Read before the pool exists, so that the bubbles and the array that tracks them both show up
    // in the difference.
    const int before = allocator->GetAllocationCount();
    {
        MemoryPool pool(kMemPoolAlloc, "Test", 64, 4096);
        // A bubble holds 4096 / 64 = 64 blocks. Three bubbles cover 192 of the 200 requests, and
        // the last 8 open a fourth.
        for (int i = 0; i < 200; ++i)
            pool.Allocate();
        EXPECT_EQ(pool.GetBubbleCount(), 4u);
        // Four bubbles and the bubble array.
        EXPECT_EQ(allocator->GetAllocationCount(), before + 5);
    }
    // None of the 200 blocks was deallocated, so the pool's destructor alone has to return the
    // memory, whether or not blocks are still out.
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}

TEST(MemoryPool, RegisteredPoolsJoinTheShutdownList)
{
    const int before = GetRegisteredMemoryPoolCount();
    // Made on the heap and not deleted here, because the list still counts the pool after this
    // test returns. Other tests must therefore not expect a fixed number of registered pools.
    MemoryPool* pool = OMBRA_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, "Registered", 16, 4096);
    RegisterMemoryPool(pool);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before + 1);
    EXPECT_NE(pool->Allocate(), nullptr);
}

TEST(MemoryPool, AThreadSafePoolServesThreadsAtOnceWithDistinctBlocks)
{
    MemoryPool pool(kMemPoolAlloc, true, "Shared", 24, 4096);
    EXPECT_TRUE(pool.IsThreadSafe());
    EXPECT_FALSE(MemoryPool(kMemPoolAlloc, "Plain", 24, 4096).IsThreadSafe());
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    // Sized up front so that each thread appends only to its own inner vector. The pool is then
    // the only object the threads contend for.
    std::vector<std::vector<void*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool, &kept, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // Taking two blocks and returning one mixes reuse of freed blocks with fresh ones,
                // so both paths run under contention.
                void* block = pool.Allocate();
                void* other = pool.Allocate();
                pool.Deallocate(block);
                kept[size_t(t)].push_back(other);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> distinct;
    for (const std::vector<void*>& blocks : kept)
        distinct.insert(blocks.begin(), blocks.end());
    // A block handed to two threads would appear once in the set and leave it below 4 * 2000 =
    // 8000. At 170 blocks per bubble, that many live blocks need at least 48 bubbles, so growth is
    // raced as well.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kRounds));
}

// --- the node pools and their allocator -------------------------------------------------

TEST(NodePools, TwoProcessWidePoolsMadeOnceAndRegistered)
{
    const int registered = GetRegisteredMemoryPoolCount();
    // Counts the pools that do not exist yet, and must run before GetNodePool creates them. If an
    // earlier test already made the list pool, this is 0 + 1 = 1 and only one new registration is
    // expected.
    const int made = int(!HasNodePool(kListNodePoolBlockSize)) + int(!HasNodePool(kTreeNodePoolBlockSize));
    for (int blockSize : {kListNodePoolBlockSize, kTreeNodePoolBlockSize})
    {
        MemoryPool& pool = GetNodePool(blockSize);
        EXPECT_EQ(&GetNodePool(blockSize), &pool);
        EXPECT_TRUE(HasNodePool(blockSize));
        EXPECT_EQ(pool.GetBlockSize(), blockSize);
        EXPECT_EQ(pool.GetBubbleSize(), 32768);
        EXPECT_EQ(pool.GetMemoryLabel(), kMemPoolAlloc);
        EXPECT_TRUE(pool.IsThreadSafe());
    }
    EXPECT_NE(&GetNodePool(kListNodePoolBlockSize), &GetNodePool(kTreeNodePoolBlockSize));
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), registered + made);
}

TEST(NodePools, TheAllocatorTakesSingleNodesFromItsPool)
{
    // Its 72 bytes have to be served by the tree pool, or the address comparison below would look
    // at the wrong free list.
    struct Node
    {
        char bytes[72];
    };
    TreeNodePoolAllocator<Node> allocator;
    Node* node = allocator.allocate(1);
    allocator.deallocate(node, 1);
    // The pool's free list hands the block it just took back out first.
    void* next = GetNodePool(kTreeNodePoolBlockSize).Allocate();
    EXPECT_EQ(next, static_cast<void*>(node));
    // The block was taken straight from the pool, so it goes back the same way and the shared pool
    // is left as it was found.
    GetNodePool(kTreeNodePoolBlockSize).Deallocate(next);

    // Several at once come from the memory manager.
    BaseAllocator* general = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    // Read only after the single-node part: the node pools allocate under this same label, and a
    // bubble opened by the first node would otherwise be counted here.
    const int before = general->GetAllocationCount();
    Node* several = allocator.allocate(3);
    EXPECT_EQ(general->GetAllocationCount(), before + 1);
    // The count must match the one given to allocate, since it decides whether the memory goes
    // back to the pool or to the memory manager.
    allocator.deallocate(several, 3);
    EXPECT_EQ(general->GetAllocationCount(), before);

    // Containers on the pools; allocators of one pool are interchangeable.
    std::list<int, ListNodePoolAllocator<int>> first;
    std::list<int, ListNodePoolAllocator<int>> second;
    first.push_back(1);
    first.push_back(2);
    // Splicing moves the node itself between the lists, which the standard allows only when their
    // allocators compare equal. The node holding 1 changes lists and 2 stays behind.
    second.splice(second.end(), first, first.begin());
    EXPECT_EQ(first.front(), 2);
    EXPECT_EQ(second.front(), 1);
    std::map<int, int, std::less<int>, TreeNodePoolAllocator<std::pair<const int, int>>> tree;
    for (int i = 0; i < 100; ++i)
        tree[i] = i * i;
    EXPECT_EQ(tree.at(9), 81);
    // Equality must also hold across element types, because containers rebind the allocator from
    // the element to their own node type.
    EXPECT_TRUE(ListNodePoolAllocator<int>() == ListNodePoolAllocator<double>());
}

// --- PageAllocator and PageBlock ---------------------------------------------------------

TEST(PageAllocator, PagesAreAlignedAndReleasedTogether)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemRenderer);
    const int before = allocator->GetAllocationCount();
    PageAllocator pages("RenderNodeQueue", kMemRenderer);
    for (int i = 0; i < 10; ++i)
    {
        void* page = pages.AllocatePage(1000);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page) % 128, 0u);
    }
    EXPECT_EQ(pages.GetPageCount(), 10);
    // Each request gets its own allocation, even at 1000 bytes, and the PageAllocator built after
    // the baseline adds none of its own.
    EXPECT_EQ(allocator->GetAllocationCount(), before + 10);
    pages.ReleaseAll();
    EXPECT_EQ(pages.GetPageCount(), 0);
    // Pages of this odd size go straight back to the memory manager, unlike the standard-size
    // pages in the next test, which are kept as spares.
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}

TEST(PageAllocator, StandardPagesAreKeptForTheNextStreamAndFreedAtTheEnd)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemRenderer);
    const int before = allocator->GetAllocationCount();
    {
        PageAllocator pages("RenderNodeQueue", kMemRenderer);
        std::vector<void*> first;
        for (int i = 0; i < 3; ++i)
            first.push_back(pages.AllocatePage(PageAllocator::kStandardPageSize));
        void* large = pages.AllocatePage(PageAllocator::kStandardPageSize * 2);
        ASSERT_NE(large, nullptr);
        pages.ReleaseAll();
        EXPECT_EQ(pages.GetPageCount(), 0);
        EXPECT_EQ(pages.GetSparePageCount(), 3) << "the large page is freed";
        // Four pages were allocated, three standard and one double-size. The spares still count as
        // live allocations, which leaves three.
        EXPECT_EQ(allocator->GetAllocationCount(), before + 3);

        // The next stream reuses them (a smaller request too) before it allocates.
        std::vector<void*> second = {pages.AllocatePage(100), pages.AllocatePage(PageAllocator::kStandardPageSize),
                                     pages.AllocatePage(PageAllocator::kStandardPageSize)};
        EXPECT_EQ(pages.GetSparePageCount(), 0);
        EXPECT_EQ(allocator->GetAllocationCount(), before + 3);
        // The order in which spares are handed out is not part of the contract, so both lists are
        // sorted and compared as sets of addresses.
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        EXPECT_EQ(first, second);
        // A reused page counts as a standard one again: it is kept once more.
        static_cast<char*>(second[0])[PageAllocator::kStandardPageSize - 1] = 1;
        pages.ReleaseAll();
        EXPECT_EQ(pages.GetSparePageCount(), 3);

        // Threads taking spares at once each get their own.
        for (int i = 0; i < 8; ++i)  // the three spares and five new pages
            pages.AllocatePage(PageAllocator::kStandardPageSize);
        pages.ReleaseAll();
        ASSERT_EQ(pages.GetSparePageCount(), 8);
        // Thread t writes only slots 2t and 2t + 1, for example 6 and 7 for thread 3, so the
        // vector needs no lock.
        std::vector<void*> taken(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2; ++i)
                    taken[std::size_t(2 * t + i)] = pages.AllocatePage(PageAllocator::kStandardPageSize);
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), 8u);
        // Still eight allocations: the threads were served entirely from the spares, with no new
        // page made during the race.
        EXPECT_EQ(allocator->GetAllocationCount(), before + 8);
    }
    // The eight pages were in use, not spare, when the scope ended. The destructor has to free
    // those too, without a ReleaseAll before it.
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}

TEST(PageAllocator, ThePageTableHasAnEnd)
{
    ReportCapture capture;
    PageAllocator pages("ScriptableRenderContext", kMemRenderer);
    std::vector<void*> kept;
    // The limit is on the number of pages, not on bytes requested: 16-byte requests reach it just
    // as large ones would.
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        kept.push_back(pages.AllocatePage(16));
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "ScriptableRenderContext Page Allocator out of memory. Maximum allowed memory: 256.0 MB");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    // The refused request is counted as well, so after a failure this number is one more than the
    // pages that really exist.
    EXPECT_EQ(pages.GetPageCount(), PageAllocator::kMaxPages + 1);
    // Earlier pages are still there until released.
    static_cast<char*>(kept.back())[15] = 1;
}

TEST(PageAllocator, ThreadsTakeDistinctPages)
{
    PageAllocator pages("Parallel", kMemRenderer);
    std::vector<std::vector<void*>> taken(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                taken[static_cast<std::size_t>(t)].push_back(pages.AllocatePage(64));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> distinct;
    for (const auto& list : taken)
        distinct.insert(list.begin(), list.end());
    // Four threads times 100 pages. The set shows that no page went out twice, and the page count
    // that no increment was lost.
    EXPECT_EQ(distinct.size(), 400u);
    EXPECT_EQ(pages.GetPageCount(), 400);
}

TEST(PageBlock, RecordsFillAPageThenStartTheNext)
{
    PageAllocator pages("RenderNodeQueue", kMemRenderer);
    PageBlock block;
    // Init already takes the first page, which is why the capacity is set before any Append and
    // why the page count below reaches 2 after one overflow.
    ASSERT_TRUE(block.Init(&pages));
    EXPECT_EQ(block.m_Capacity, 32768u);
    unsigned char* first = static_cast<unsigned char*>(block.Append(13));
    unsigned char* second = static_cast<unsigned char*>(block.Append(8));
    EXPECT_EQ(first, block.m_Page);
    EXPECT_EQ(second, first + 16);  // 13 rounded up to 8
    EXPECT_EQ(block.m_Used, 24u);
    // A record that does not fit starts a new page at its beginning.
    void* large = block.Append(32768 - 16);
    // With 24 bytes used, 24 + 32752 = 32776 overshoots the 32768-byte page by 8. The record is
    // not split; the rest of the old page is left unused.
    EXPECT_EQ(large, block.m_Page);
    EXPECT_EQ(pages.GetPageCount(), 2);
    // Larger than a default page: a page of its own size.
    void* huge = block.Append(100000);
    EXPECT_EQ(huge, block.m_Page);
    // The capacity follows the request and is not rounded up to a multiple of the default page, so
    // this one record fills its page completely.
    EXPECT_EQ(block.m_Capacity, 100000u);
    EXPECT_EQ(block.m_Used, 100000u);
}

// --- HandleAllocator -----------------------------------------------------------------------

TEST(HandleAllocator, GenerationsMakeStaleHandlesInvalid)
{
    HandleAllocator handles(kMemDefault);
    const std::uint32_t first = handles.Allocate();
    // The low bits hold the index and the top eight the generation, so the first handle is
    // 0x01000001. After one release and reuse of the slot it becomes 0x02000001.
    EXPECT_EQ(first & HandleAllocator::kIndexMask, 1u);
    EXPECT_EQ(first >> 24, 1u);
    EXPECT_TRUE(handles.IsValid(first));
    handles.Release(first);
    EXPECT_FALSE(handles.IsValid(first));
    const std::uint32_t again = handles.Allocate();
    EXPECT_EQ(again & HandleAllocator::kIndexMask, 1u);
    EXPECT_EQ(again >> 24, 2u);
    EXPECT_TRUE(handles.IsValid(again));
    // The slot is live again, but the old handle carries generation 1 against the slot's 2, so it
    // must stay invalid.
    EXPECT_FALSE(handles.IsValid(first));

    // Index 0 and out-of-range handles are never valid.
    EXPECT_FALSE(handles.IsValid(0));
    EXPECT_FALSE(handles.IsValid(0x00ffffff));
    // Generation 1 looks plausible, but index 500 was never handed out, so the index has to be
    // checked against the table size as well.
    EXPECT_FALSE(handles.IsValid((1u << 24) | 500));
}

TEST(HandleAllocator, GenerationWrapsAfter256Reuses)
{
    HandleAllocator handles(kMemDefault);
    const std::uint32_t first = handles.Allocate();
    std::uint32_t handle = first;
    // The only free slot is reused each time, so its eight-bit generation runs 1, 2, ... 255, 0
    // and is back at 1 after 256 steps. A stale handle is told apart only for fewer than 256
    // reuses of its slot.
    for (int i = 0; i < 256; ++i)
    {
        handles.Release(handle);
        handle = handles.Allocate();
    }
    EXPECT_EQ(handle, first);
}

TEST(HandleAllocator, ReleasedIndicesAreReusedNewestFirst)
{
    HandleAllocator handles(kMemDefault);
    std::uint32_t index[5];
    for (std::uint32_t& value : index)
        value = handles.AllocateIndex();
    EXPECT_EQ(index[0], 1u);
    EXPECT_EQ(index[4], 5u);
    // Release accepts the bare index from AllocateIndex, without generation bits. Indices 2 and
    // then 4 are freed, so 4 is the next to come out.
    handles.Release(index[1]);
    handles.Release(index[3]);
    // Releasing again, or what was never handed out, changes nothing.
    handles.Release(index[3]);
    handles.Release(0);
    handles.Release(1000);
    EXPECT_EQ(handles.AllocateIndex(), 4u);
    EXPECT_EQ(handles.AllocateIndex(), 2u);
    // The free list held just 4 and 2. Had the repeated release of 4 been queued, 4 would come out
    // again here instead of the fresh index 6.
    EXPECT_EQ(handles.AllocateIndex(), 6u);
    // Indices 1 to 6 plus the reserved entry 0.
    EXPECT_EQ(handles.GetEntryCount(), 7u);
}

TEST(HandleAllocator, ReleaseAllLeavesTheHighestIndexFirst)
{
    HandleAllocator handles(kMemDefault);
    std::vector<std::uint32_t> live;
    for (int i = 0; i < 6; ++i)
        live.push_back(handles.Allocate());
    // Index 3 is already free when ReleaseAll runs, which covers a table that mixes live and free
    // entries.
    handles.Release(live[2]);
    handles.ReleaseAll();
    for (std::uint32_t handle : live)
        EXPECT_FALSE(handles.IsValid(handle));
    EXPECT_EQ(handles.AllocateIndex(), 6u);
    EXPECT_EQ(handles.AllocateIndex(), 5u);
    handles.Clear();
    // Unlike ReleaseAll, Clear drops the entries themselves, the reserved entry 0 included.
    EXPECT_EQ(handles.GetEntryCount(), 0u);
}

// --- WeakPtrSharedData ------------------------------------------------------------------

struct Target;
// Counts its live instances, so a test can tell that the destructor ran and not merely that a
// count reached zero. The counter is atomic because the last Release may happen on any thread.
struct TargetWeakData : WeakPtrSharedData
{
    explicit TargetWeakData(MemoryLabel label) : WeakPtrSharedData(label) { ++alive; }
    ~TargetWeakData() override { --alive; }
    Target* target = nullptr;
    static inline std::atomic<int> alive{0};
};

TEST(WeakPtrSharedData, TheLastReleaseFreesTheRecordWithItsLabel)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemBaseObject);
    const int before = allocator->GetAllocationCount();
    // The label appears twice: once to allocate, and once stored in the record so that the final
    // Release can free it under the same label.
    TargetWeakData* data = OMBRA_NEW(TargetWeakData, kMemBaseObject)(kMemBaseObject);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(data->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(allocator->GetAllocationCount(), before + 1);

    constexpr int kThreads = 4;
    // 4000 references are added on top of the initial one. The threads release 1000 each, so the
    // count must end at 1 and the record outlives them all.
    for (int i = 0; i < kThreads * 1000; ++i)
        data->Retain();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([data] {
            for (int i = 0; i < 1000; ++i)
                data->Release();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(TargetWeakData::alive.load(), 1);
    // Drops the reference the record was created with; the data pointer must not be used after
    // this.
    data->Release();
    EXPECT_EQ(TargetWeakData::alive.load(), 0);
    EXPECT_EQ(allocator->GetAllocationCount(), before);
}
}  // namespace memory_pool_tests
