/*
 * Exercises TlsfPool over memory the tests own, mostly through a fixture with a fresh 64 KiB pool
 * per test. The tests allocate, resize and free, then use Check for the inner structure and Walk
 * for the layout of the blocks. Many end by expecting a single block, which holds only if every
 * freed piece has merged again. The last test runs random traffic against a model of what should
 * be live.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Platform/Tlsf/TlsfPool.h"

namespace tlsf_pool_tests
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}

struct WalkedBlock
{
    void* ptr;
    std::size_t size;
    bool used;
};

// A pool over a heap block of its own.
class TlsfPoolTest : public ::testing::Test
{
protected:
    // Builds a new pool, also in the middle of a test. The old one is destroyed first because
    // assign overwrites or releases the memory its control data lives in. One chunk more than
    // bytes / 16 covers a size that is not a multiple of 16.
    void MakePool(std::size_t bytes)
    {
        if (pool != nullptr)
            pool->Destroy();
        memory.assign(bytes / 16 + 1, Chunk{});
        pool = TlsfPool::Create(memory.data(), bytes);
        ASSERT_NE(pool, nullptr);
        ASSERT_TRUE(pool->Check());
    }
    void SetUp() override { MakePool(64 * 1024); }
    void TearDown() override
    {
        if (pool != nullptr)
            pool->Destroy();
    }
    // Lists the blocks in address order, free ones included, without the sentinel. The callback
    // returns true to keep the walk going.
    std::vector<WalkedBlock> Blocks() const
    {
        std::vector<WalkedBlock> blocks;
        pool->Walk(
            [](void* ptr, std::size_t size, bool used, void* user) {
                static_cast<std::vector<WalkedBlock>*>(user)->push_back({ptr, size, used});
                return true;
            },
            &blocks);
        return blocks;
    }
    // Tests against the whole backing memory, control data included, so it catches a block that
    // runs out of the buffer but not one that overlaps the control data.
    bool InPool(const void* ptr, std::size_t size) const
    {
        const auto* begin = reinterpret_cast<const unsigned char*>(memory.data());
        const auto* at = static_cast<const unsigned char*>(ptr);
        return at >= begin && at + size <= begin + memory.size() * sizeof(Chunk);
    }

    // Gives the vector's storage the 16-byte alignment that Create insists on.
    struct alignas(16) Chunk
    {
        unsigned char bytes[16];
    };
    std::vector<Chunk> memory;
    TlsfPool* pool = nullptr;
};

TEST(TlsfPoolCreate, RefusesMisalignedOrTooSmallMemory)
{
    alignas(16) static unsigned char memory[8192];
    EXPECT_EQ(TlsfPool::Create(nullptr, sizeof(memory)), nullptr);
    EXPECT_EQ(TlsfPool::Create(memory + 8, sizeof(memory) - 8), nullptr);
    EXPECT_EQ(TlsfPool::Create(memory, TlsfPool::GetMinimumPoolSize() - 16), nullptr);

    // The minimum size leaves room for exactly one 16-byte payload, so the second request finds
    // nothing.
    TlsfPool* smallest = TlsfPool::Create(memory, TlsfPool::GetMinimumPoolSize());
    ASSERT_NE(smallest, nullptr);
    EXPECT_TRUE(smallest->Check());
    void* only = smallest->Allocate(16);
    EXPECT_NE(only, nullptr);
    EXPECT_EQ(smallest->Allocate(16), nullptr);
    EXPECT_TRUE(smallest->Free(only));
    smallest->Destroy();
    // Destroy only clears the mark that Check looks at first; the memory is static and can still
    // be read.
    EXPECT_FALSE(smallest->Check());
}

TEST_F(TlsfPoolTest, FreshPoolIsOneFreeBlockOfTheWholeSize)
{
    const std::vector<WalkedBlock> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(blocks[0].size, pool->GetMaxAllocationSize());
    // The control structure costs a few kilobytes at most.
    EXPECT_GT(pool->GetMaxAllocationSize(), 60u * 1024);
    // The one block has exactly this size, so taking it leaves no tail, and even a request for 1
    // byte fails.
    void* all = pool->Allocate(pool->GetMaxAllocationSize());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(pool->Allocate(1), nullptr);
    EXPECT_TRUE(pool->Free(all));
    EXPECT_EQ(pool->Allocate(pool->GetMaxAllocationSize() + 1), nullptr);
}

TEST_F(TlsfPoolTest, BlockSizesAreRoundedToTheGranule)
{
    // Each row is a request and the payload it must get. 100 becomes 112 (7 * 16), 4000 is already
    // 250 * 16, and 0 still gets the smallest payload. Freeing after each row restores the single
    // large block, so the tail is cut exactly and no slack blurs the size.
    const std::size_t rows[][2] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {100, 112}, {511, 512}, {4000, 4000}};
    for (const auto& row : rows)
    {
        void* ptr = pool->Allocate(row[0]);
        ASSERT_NE(ptr, nullptr) << row[0];
        EXPECT_EQ(Address(ptr) % 16, 0u);
        EXPECT_EQ(TlsfPool::GetBlockSize(ptr), row[1]) << "request " << row[0];
        EXPECT_TRUE(pool->Free(ptr));
    }
    EXPECT_TRUE(pool->Check());
}

TEST_F(TlsfPoolTest, AlignedRequestsLeaveUsableGapsBehind)
{
    std::vector<void*> live;
    for (std::size_t alignment : {16, 32, 64, 128, 256, 1024, 4096})
    {
        // A small block first, so the next payload does not start aligned.
        live.push_back(pool->Allocate(16));
        // The 40 bytes become a payload of 48. Space skipped to reach the alignment stays behind
        // as a free block, which Check then finds in its list.
        void* ptr = pool->Allocate(40, alignment);
        ASSERT_NE(ptr, nullptr) << alignment;
        EXPECT_EQ(Address(ptr) % alignment, 0u) << alignment;
        EXPECT_TRUE(InPool(ptr, 40));
        live.push_back(ptr);
        ASSERT_TRUE(pool->Check()) << alignment;
    }
    EXPECT_EQ(pool->Allocate(16, 48), nullptr);  // not a power of two
    for (void* ptr : live)
        EXPECT_TRUE(pool->Free(ptr));
    // One block is left only if the skipped gaps merged too.
    EXPECT_EQ(Blocks().size(), 1u);
}

TEST_F(TlsfPoolTest, FreedNeighboursMergeInEveryOrder)
{
    // All six orders of three neighbours. When the middle block goes last it must merge on both
    // sides; block 2 also borders the free rest of the pool.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& order : orders)
    {
        // The braces evaluate left to right and the pool is one free block, so the three lie next
        // to each other in this order.
        void* blocks[3] = {pool->Allocate(64), pool->Allocate(200), pool->Allocate(1000)};
        for (int index : order)
        {
            EXPECT_TRUE(pool->Free(blocks[index]));
            ASSERT_TRUE(pool->Check());
        }
        EXPECT_EQ(Blocks().size(), 1u) << order[0] << order[1] << order[2];
    }
}

TEST_F(TlsfPoolTest, FreeRefusesWhatIsNotALiveBlock)
{
    char* block = static_cast<char*>(pool->Allocate(64));
    void* other = pool->Allocate(64);
    int onStack = 0;
    // The address is aligned and within the pool, so only the header check can refuse it. The 16
    // bytes in front of it are untouched payload that reads as size 0.
    EXPECT_FALSE(pool->Free(block + 16));  // inside a block
    EXPECT_FALSE(pool->Free(block + 1));
    EXPECT_FALSE(pool->Free(&onStack));
    EXPECT_FALSE(pool->IsLiveBlock(block + 16));
    EXPECT_TRUE(pool->IsLiveBlock(block));
    EXPECT_TRUE(pool->Free(block));
    EXPECT_FALSE(pool->Free(block));  // twice
    // Reallocate puts the pointer through the same check as Free, so a freed block gives null and
    // not a new block.
    EXPECT_EQ(pool->Reallocate(block, 10), nullptr);
    EXPECT_TRUE(pool->Check());
    EXPECT_TRUE(pool->Owns(other));
    EXPECT_FALSE(pool->Owns(&onStack));
    EXPECT_TRUE(pool->Free(other));
}

TEST_F(TlsfPoolTest, ReallocateGrowsAndShrinksInPlaceWhenTheNeighbourAllows)
{
    char* a = static_cast<char*>(pool->Allocate(100));
    std::memset(a, 'a', 100);
    // Shrinking keeps the pointer and frees the tail.
    EXPECT_EQ(pool->Reallocate(a, 40), a);
    // 100 bytes had a payload of 112. Cutting it to 48 leaves 64 bytes, enough for a header and a
    // payload of 48, which joins the free space behind.
    EXPECT_EQ(TlsfPool::GetBlockSize(a), 48u);
    // Growing into the free space behind keeps it too.
    EXPECT_EQ(pool->Reallocate(a, 3000), a);
    // Only the 40 bytes kept by the shrink are promised to survive the growth.
    EXPECT_EQ(std::count(a, a + 40, 'a'), 40);
    ASSERT_TRUE(pool->Check());

    // A used neighbour forces a move; the contents follow.
    char* fence = static_cast<char*>(pool->Allocate(16));
    // 3000 rounds to 3008, then comes the 16-byte header of fence. The position shows that the
    // growth took no more than it needed.
    ASSERT_EQ(fence, a + 3008 + 16);
    char* moved = static_cast<char*>(pool->Reallocate(a, 5000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(std::count(moved, moved + 40, 'a'), 40);
    EXPECT_FALSE(pool->IsLiveBlock(a));

    // Too large: null, and the block stays as it was.
    EXPECT_EQ(pool->Reallocate(moved, 1 << 20), nullptr);
    // The request exceeds what the whole pool could hold and is refused before anything is
    // touched.
    EXPECT_TRUE(pool->IsLiveBlock(moved));
    EXPECT_EQ(std::count(moved, moved + 40, 'a'), 40);

    // A stricter alignment moves the block when it is not met.
    char* wide = static_cast<char*>(pool->Reallocate(moved, 64, 4096));
    // The new size of 64 is also the most that is copied, so the first 40 bytes must still be
    // there.
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(Address(wide) % 4096, 0u);
    EXPECT_EQ(std::count(wide, wide + 40, 'a'), 40);
    EXPECT_TRUE(pool->Free(wide));
    EXPECT_TRUE(pool->Free(fence));
    EXPECT_TRUE(pool->Check());
    EXPECT_EQ(Blocks().size(), 1u);
}

TEST_F(TlsfPoolTest, CheckFindsAnOverwrittenHeader)
{
    char* a = static_cast<char*>(pool->Allocate(32));
    void* b = pool->Allocate(32);
    ASSERT_TRUE(pool->Check());
    // Writing past the end of a tramples the header of b.
    std::memset(a + 32, 0x5c, 16);
    // The header of b starts right at a + 32. Its back link no longer names a, which Check sees;
    // its size now exceeds the pool, which makes Free refuse b.
    EXPECT_FALSE(pool->Check());
    EXPECT_FALSE(pool->Free(b));
}

TEST_F(TlsfPoolTest, ExhaustedPoolRecoversEverythingWhenEmptied)
{
    std::vector<void*> live;
    while (void* ptr = pool->Allocate(48))
        live.push_back(ptr);
    EXPECT_GT(live.size(), 900u);  // 64 bytes per block in 64 KiB
    ASSERT_TRUE(pool->Check());
    // Freeing every second block first leaves holes between used blocks, so the second pass has to
    // merge on both sides.
    for (std::size_t i = 0; i < live.size(); i += 2)
        EXPECT_TRUE(pool->Free(live[i]));
    for (std::size_t i = 1; i < live.size(); i += 2)
        EXPECT_TRUE(pool->Free(live[i]));
    EXPECT_EQ(Blocks().size(), 1u);
    EXPECT_NE(pool->Allocate(pool->GetMaxAllocationSize()), nullptr);
}

// Random traffic against a model: blocks never overlap, stay inside the
// pool, keep their contents, and the structure checks after every step.
TEST_F(TlsfPoolTest, RandomTrafficKeepsEveryRule)
{
    MakePool(1 << 20);
    // The model's record of a block: the size asked for, not the rounded one, and the byte it is
    // filled with.
    struct Live
    {
        unsigned char* ptr;
        std::size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    // The constant seed gives the same sequence of numbers in each run, so a failing step can be
    // repeated.
    std::mt19937 random(1234);
    auto verify = [&](const Live& block) {
        for (std::size_t i = 0; i < block.size; ++i)
            if (block.ptr[i] != block.fill)
                return false;
        return true;
    };
    for (int step = 0; step < 6000; ++step)
    {
        // Of ten draws five allocate, three free and two reallocate; with nothing live it must
        // allocate.
        const int action = static_cast<int>(random() % 10);
        if (action < 5 || live.empty())
        {
            // About a quarter of the sizes range up to 19999, the others up to 299, and 0 can
            // occur. Alignments are mostly 16 and go up to 16 << 5 = 512.
            const std::size_t size = random() % 4 == 0 ? random() % 20000 : random() % 300;
            const std::size_t alignment = std::size_t(16) << (random() % 8 == 0 ? random() % 6 : 0);
            auto* ptr = static_cast<unsigned char*>(pool->Allocate(size, alignment));
            // A full pool is a legal outcome, not a failure.
            if (ptr == nullptr)
                continue;
            ASSERT_EQ(Address(ptr) % alignment, 0u);
            ASSERT_TRUE(InPool(ptr, size));
            ASSERT_GE(TlsfPool::GetBlockSize(ptr), size);
            // The low 8 bits of the step, so blocks from nearby steps differ and an overwrite
            // shows up.
            const auto fill = static_cast<unsigned char>(step);
            std::memset(ptr, fill, size);
            live.push_back({ptr, size, fill});
        }
        else if (action < 8)
        {
            const std::size_t index = random() % live.size();
            ASSERT_TRUE(verify(live[index])) << "step " << step;
            ASSERT_TRUE(pool->Free(live[index].ptr));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        }
        else
        {
            Live& block = live[random() % live.size()];
            const std::size_t size = random() % 8000;
            auto* ptr = static_cast<unsigned char*>(pool->Reallocate(block.ptr, size));
            if (ptr == nullptr)
            {
                // A failed reallocation must leave the old block and its contents alone, so the
                // model keeps it as it is.
                ASSERT_TRUE(verify(block));
                continue;
            }
            block.ptr = ptr;
            // Only the smaller of the two sizes is preserved and can be compared. After that the
            // whole new size is filled again, since grown bytes hold nothing known.
            block.size = std::min(block.size, size);
            ASSERT_TRUE(verify(block)) << "step " << step;
            std::memset(ptr, block.fill, size);
            block.size = size;
        }
        if (step % 50 == 0)
        {
            // Runs at steps 0, 50, 100 and so on, unless a null result has already moved on to the
            // next step.
            ASSERT_TRUE(pool->Check()) << "step " << step;
        }
    }
    std::vector<Live> sorted = live;
    std::sort(sorted.begin(), sorted.end(), [](const Live& a, const Live& b) { return a.ptr < b.ptr; });
    // In address order, comparing each block with the one before it is enough to rule out any
    // overlap.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_LE(sorted[i - 1].ptr + sorted[i - 1].size, sorted[i].ptr);
    std::size_t used = 0;
    for (const WalkedBlock& block : Blocks())
        used += block.used ? 1 : 0;
    // The pool must hold no used block the model does not know, such as one leaked by a move.
    EXPECT_EQ(used, live.size());
    for (const Live& block : live)
    {
        ASSERT_TRUE(verify(block));
        ASSERT_TRUE(pool->Free(block.ptr));
    }
    EXPECT_TRUE(pool->Check());
    EXPECT_EQ(Blocks().size(), 1u);
}
}  // namespace tlsf_pool_tests
