/*
 * Tests the cache that gives one vertex declaration for each distinct layout, with a subclass that
 * counts creations and destructions. One test has eight threads ask for the same new layout at
 * once; the other follows a declaration from pending to published to cleared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/GfxDevice/Buffers/VertexDeclarationCache.h"

namespace vertex_declaration_cache_tests
{
class CountingCache final : public VertexDeclarationCache
{
public:
    // Clear has to run here: once the base destructor runs, virtual calls no longer reach this
    // class's DestroyVertexDeclaration.
    ~CountingCache() override { Clear(); }
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        ++created;
        VertexDeclaration* declaration = new VertexDeclaration;
        declaration->layout = layout;
        return declaration;
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++destroyed;
        delete declaration;
    }
};

// Two channels of three floats in one stream. An offset of 12 puts the second right after the
// first, 3 floats of 4 bytes.
VertexChannelsLayout Layout(std::uint8_t offset)
{
    VertexChannelsLayout layout;
    layout.channels[0] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[1] = {0, offset, kChannelFormatFloat, 3};
    return layout;
}

TEST(VertexDeclarationCache, ThreadsAskingForOneNewLayoutCreateOneDeclaration)
{
    testsupport::DeadlockGuard guard("vertex declarations from 8 threads");
    CountingCache cache;
    std::vector<VertexDeclaration*> results(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds the threads until all eight have started, so that their requests are likely to
            // overlap.
            while (ready.load() < 8)
                std::this_thread::yield();
            // Each thread writes its own element of a vector sized beforehand, so the results need
            // no lock.
            results[t] = cache.GetVertexDeclaration(Layout(12));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(cache.created.load(), 1);
    for (VertexDeclaration* result : results)
        EXPECT_EQ(result, results[0]);
}

TEST(VertexDeclarationCache, PendingUntilFlushedAndThePointerNeverChanges)
{
    CountingCache cache;
    VertexDeclaration* first = cache.GetVertexDeclaration(Layout(12));
    EXPECT_EQ(cache.GetPendingCount(), 1u);
    EXPECT_EQ(cache.GetPublishedCount(), 0u);
    cache.FlushPendingDeclarations();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetPublishedCount(), 1u);
    // The lookup now finds the published entry and must return the pointer handed out while it was
    // pending.
    EXPECT_EQ(cache.GetVertexDeclaration(Layout(12)), first);
    // Layouts differing in any byte, unused channels included, are other keys.
    VertexChannelsLayout other = Layout(12);
    other.channels[7].offset = 1;
    EXPECT_NE(cache.GetVertexDeclaration(other), first);
    EXPECT_EQ(cache.created.load(), 2);

    cache.Clear();
    // Clear destroys both kinds of entry: the first declaration is published, the second still
    // pending.
    EXPECT_EQ(cache.destroyed.load(), 2);
    cache.Clear();  // nothing left: nothing happens
    EXPECT_EQ(cache.destroyed.load(), 2);
    cache.GetVertexDeclaration(Layout(12));
    // After Clear the layout is unknown again, so this request creates a third declaration.
    EXPECT_EQ(cache.created.load(), 3);
}
}  // namespace vertex_declaration_cache_tests
