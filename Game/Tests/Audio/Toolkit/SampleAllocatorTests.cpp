// The sample allocator: its default sizes, bins and bin indices, reuse of
// released chunks, defragmentation, fixed windows, running out, releases on
// another thread, disposal, bad settings; and a property test of random
// allocate / release / defragment sequences checking the chunk list after
// every step.

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::FixedSampleBuffer;
using Game::PooledSampleBuffer;
using Game::SampleAllocator;
using Game::SampleAllocatorSettings;
using Chunk = Ref<PooledSampleBuffer>;

// A small allocator: 1 s at 48000 Hz, bins of 1024 samples, 8 bins (largest
// chunk 8192).
Ref<SampleAllocator> SmallAllocator(float seconds = 1.0f)
{
    Ref<SampleAllocatorSettings> settings = New<SampleAllocatorSettings>();
    settings->duration = seconds;
    // Bin width times bin count is the largest chunk: 1024 x 8 = 8192 samples. Many sizes in the
    // tests below sit on either side of these limits.
    settings->binWidth = 1024;
    settings->binCount = 8;
    settings->spareChunkObjects = 4;
    return New<SampleAllocator>(settings);
}

TEST(SampleAllocator, DefaultSettingsAndSizes)
{
    OutputFormat format(2, 1024, 48000);
    Ref<SampleAllocatorSettings> settings = New<SampleAllocatorSettings>();
    EXPECT_EQ(settings->duration, 100.0f);
    EXPECT_EQ(settings->spareChunkObjects, 50);
    EXPECT_EQ(settings->binWidth, 16384);
    EXPECT_EQ(settings->binCount, 20);
    Ref<SampleAllocator> allocator = New<SampleAllocator>(settings);
    // 100 s x 48000 Hz = 4800000 samples; the two output channels do not multiply it.
    EXPECT_EQ(allocator->get_TotalSize(), 4800000);
    EXPECT_EQ(allocator->get_Samples()->Length(), 4800000);
    // 20 bins of 16384 samples each: 20 x 16384 = 327680.
    EXPECT_EQ(allocator->get_LargestChunk(), 327680);
    EXPECT_EQ(allocator->get_BinCount(), 20);
    EXPECT_EQ(allocator->get_PooledSize(), 4800000);
    EXPECT_EQ(allocator->get_RemainderCapacity(), 4800000);
    EXPECT_EQ(allocator->chunkPool->Count(), 50);
    EXPECT_EQ(allocator->LargestAvailable(), 327680);
    // A size of 0 gives 0 and does not reach the division by the requested size.
    EXPECT_EQ(allocator->CountAvailable(0), 0);
    // With empty bins the answer is the remainder divided by the requested size: 4800000 / 300000
    // = 16.
    EXPECT_EQ(allocator->CountAvailable(300000), 16);
    EXPECT_TRUE(allocator->GetChunkInfos()->Count() == 0);

    // One bin width uses bin 0; one sample more bin 1 and two bin widths.
    Chunk exact = allocator->Allocate(16384);
    EXPECT_EQ(exact->get_Count(), 16384);
    EXPECT_EQ(exact->get_Capacity(), 16384);
    // Count is what was asked for, capacity is that rounded up to whole bin widths. One sample
    // over the width costs a second one, 2 x 16384 = 32768, and the chunk begins where the first
    // one ends.
    Chunk more = allocator->Allocate(16385);
    EXPECT_EQ(more->get_Count(), 16385);
    EXPECT_EQ(more->get_Capacity(), 32768);
    EXPECT_EQ(more->get_Offset(), 16384);
    Chunk largest = allocator->Allocate(327680);
    EXPECT_EQ(largest->get_Capacity(), 327680);
    allocator->Dispose();
}

// The index is (n - 1) / width for positive sizes, so a size of exactly one width stays in the
// lower bin: 1024 gives 0, 1025 gives 1. Zero and negative sizes give 0, and sizes beyond the last
// bin give -1 with a logged error.
TEST(SampleAllocator, BinIndices)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    struct Row
    {
        std::int32_t n;
        std::int32_t bin;
    };
    const Row rows[] = {{-3, 0}, {0, 0}, {1, 0}, {1024, 0}, {1025, 1}, {2048, 1}, {2049, 2}, {8192, 7}};
    LogCapture log;
    for (const Row& row : rows)
        EXPECT_EQ(allocator->BinIndex(row.n), row.bin) << row.n;
    // Checked before the oversized call, since the capture keeps collecting lines and that call
    // adds one.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(allocator->BinIndex(8193), -1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text, std::string(Game::ToolkitTexts::kBinIndexTooLarge) + "8193");
}

TEST(SampleAllocator, RefusesRequestsNoChunkCanHold)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    LogCapture log;
    // Zero and -1 raise without logging, so they are turned down without a failing bin lookup;
    // 8193 both logs and raises.
    for (std::int32_t n : {0, -1, 8193})
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { allocator->Allocate(n); })) << n;
    EXPECT_EQ(log.Lines().size(), 1u);  // the bin-index error of 8193
    EXPECT_EQ(allocator->CountAvailable(8193), 0);
    // A refused request must leave no trace: no chunk in the list and nothing cut from the
    // remainder.
    EXPECT_TRUE(allocator->GetChunkInfos()->Count() == 0);
    EXPECT_EQ(allocator->get_RemainderCapacity(), 48000);
}

TEST(SampleAllocator, ReleasedChunksAreReusedFromTheirBins)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    Chunk first = allocator->Allocate(1500);
    // Allocate hands out a chunk with a reference count of 0. The Retain is needed so that the
    // following Release takes the count from 1 back to 0 and returns the chunk.
    first->Retain();
    first->Release();
    EXPECT_EQ(first->get_Count(), 0);
    // 1500 samples are rounded up to 2048, which is bin 1.
    EXPECT_EQ((*allocator->bins)[1]->Count(), 1);
    // One chunk from the bin plus what the remainder yields: 1 + 45952 / 2000 = 1 + 22 = 23.
    EXPECT_EQ(allocator->CountAvailable(2000), 1 + (48000 - 2048) / 2000);
    // Same size class: the same chunk, at once.
    Chunk again = allocator->Allocate(2048);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->get_Count(), 2048);
    EXPECT_EQ(again->get_ReferenceCount(), 0);

    // A chunk released twice goes into its bin once.
    again->Retain();
    again->Release();
    // A chunk entered twice would be handed to two owners at once. The two allocations below would
    // then return the same object.
    again->Release();
    EXPECT_EQ((*allocator->bins)[1]->Count(), 1);
    Chunk a = allocator->Allocate(2048);
    Chunk b = allocator->Allocate(2048);
    EXPECT_NE(a, b);
}

TEST(SampleAllocator, LargestAvailable)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator(0.1f);  // 4800 samples: less than one largest chunk
    // The remainder of 4800 is smaller than a largest chunk and counts as nothing here, although
    // Allocate can still cut 2000 samples from it.
    EXPECT_EQ(allocator->LargestAvailable(), 0);
    Chunk chunk = allocator->Allocate(2000);
    chunk->Retain();
    chunk->Release();
    // Now a released chunk lies in bin 1, and its capacity of 2048 is reported.
    EXPECT_EQ(allocator->LargestAvailable(), 2048);
    Ref<SampleAllocator> roomy = SmallAllocator();
    EXPECT_EQ(roomy->LargestAvailable(), 8192);
}

TEST(SampleAllocator, DefragmentFoldsEverythingFreeIntoTheRemainder)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    quarn::GcVector<Chunk> chunks;
    // Mixed sizes, so that several bins are filled: the capacities become 1024, 3072, 1024, 8192,
    // 5120 and 1024.
    for (std::int32_t n : {100, 3000, 1024, 8000, 5000, 1})
    {
        chunks.push_back(allocator->Allocate(n));
        chunks.back()->Retain();
    }
    EXPECT_EQ(allocator->GetChunkInfos()->Count(), 6);
    for (Chunk& chunk : chunks)
        chunk->Release();
    allocator->Defragment();
    EXPECT_EQ(allocator->GetChunkInfos()->Count(), 0);
    // With no chunks left the head links straight to the remainder, which again starts at offset
    // 0.
    EXPECT_EQ(allocator->head->next, allocator->remainder);
    EXPECT_EQ(allocator->remainder->get_Offset(), 0);
    EXPECT_EQ(allocator->get_RemainderCapacity(), allocator->get_PooledSize());
    // The bins must be emptied along with the list. A chunk left in one would hand out memory that
    // now belongs to the remainder.
    for (std::int32_t bin = 0; bin < allocator->get_BinCount(); ++bin)
        EXPECT_EQ((*allocator->bins)[bin]->Count(), 0);
}

TEST(SampleAllocator, DefragmentMergesNeighboursAndSplitsLongRuns)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    // Five largest chunks and a small one after them; free the first four.
    quarn::GcVector<Chunk> chunks;
    // These take 5 x 8192 = 40960 samples, so the tail lies at 40960 with a capacity of 1024.
    for (std::int32_t i = 0; i < 5; ++i)
        chunks.push_back(allocator->Allocate(8192));
    Chunk tail = allocator->Allocate(10);
    for (Chunk& chunk : chunks)
        chunk->Retain();
    // The tail stays retained to the end, which keeps the free run in front of it from merging
    // with the remainder.
    tail->Retain();
    for (std::int32_t i = 0; i < 4; ++i)
        chunks[i]->Release();
    // A small chunk between the run and the kept one.
    chunks[4]->Release();
    // The freed chunks of 8192 are not split for a small request, so this one is cut from the
    // remainder at offset 41984. It is never retained, yet Defragment keeps it, because its
    // allocated length marks it as in use.
    Chunk small = allocator->Allocate(1000);  // from the remainder: no bin of 1024 holds a chunk
    EXPECT_GT(small->get_Offset(), tail->get_Offset());
    allocator->Defragment();
    // 5 x 8192 free before the tail: merged, then cut in pieces of at most 8192.
    auto infos = allocator->GetChunkInfos();
    // Five free pieces, the tail and the small chunk. This is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(infos->Count(), 7);
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ((*infos)[i].capacity, 8192) << i;
    EXPECT_EQ((*infos)[5].allocatedLength, 10);
    EXPECT_EQ((*infos)[6].allocatedLength, 1000);
    // The pieces must also be back in a bin, or Allocate could not find them; 8192 belongs to bin
    // 7.
    EXPECT_EQ((*allocator->bins)[7]->Count(), 5);
}

TEST(SampleAllocator, FixedWindowsComeFromTheFarEnd)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    Ref<FixedSampleBuffer> scratch = allocator->AllocateFixed(2048, quarn::Str("scratch"));
    EXPECT_EQ(scratch->get_Count(), 2048);
    // Fixed windows are cut downwards from the end of the memory, and the pooled part shrinks by
    // the same amount: 48000 - 2048 = 45952.
    EXPECT_EQ(scratch->get_Offset(), 48000 - 2048);
    EXPECT_EQ(allocator->get_FixedTotal(), 2048);
    EXPECT_EQ(allocator->get_PooledSize(), 48000 - 2048);
    EXPECT_EQ(allocator->get_RemainderCapacity(), 48000 - 2048);
    // The end sentinel marks the border: it moves down to the new end of the pooled part, and the
    // fixed windows are linked behind it.
    EXPECT_EQ(allocator->endSentinel->next, Chunk(scratch));
    EXPECT_EQ(allocator->endSentinel->get_Offset(), 48000 - 2048);

    Ref<FixedSampleBuffer> stream = allocator->AllocateFixed(100, quarn::Str("stream"));
    // The size is not rounded to bins: 100 samples take exactly 100, so the offset is 48000 - 2048
    // - 100 = 45852.
    EXPECT_EQ(stream->get_Offset(), 48000 - 2148);
    auto fixed = allocator->GetFixedChunkInfos();
    ASSERT_EQ(fixed->Count(), 2);
    // The newest window is nearest to the sentinel and therefore has index 0. The name is compared
    // with itself here, so this line checks only index and length; the next one checks the name.
    EXPECT_EQ((*fixed)[0], (Game::FixedChunkInfo{0, 100, (*fixed)[0].name}));
    EXPECT_EQ(Utf8((*fixed)[0].name), "stream");
    EXPECT_EQ(Utf8((*fixed)[1].ToString()), "Fixed chunk 1: 2048 samples, scratch");

    // Fixed windows are never returned, however often they are released.
    scratch->Retain();
    scratch->Release();
    EXPECT_EQ(scratch->get_Count(), 2048);
    // Only 45852 samples are left, so 48000 cannot fit. Neither this nor the request for 0 may
    // change the fixed total.
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { allocator->AllocateFixed(48000, quarn::Str("big")); }));
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { allocator->AllocateFixed(0, quarn::Str("none")); }));
    EXPECT_EQ(allocator->get_FixedTotal(), 2148);
}

TEST(SampleAllocator, RunningOutRaisesAndStaysUsable)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator(0.1f);  // 4800 samples
    quarn::GcVector<Chunk> held;
    // Uses 4 x 1024 = 4096 of the 4800 samples and leaves 704, too few for another bin width.
    for (std::int32_t i = 0; i < 4; ++i)
        held.push_back(allocator->Allocate(1024));
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { allocator->Allocate(2048); }));
    EXPECT_EQ(allocator->GetChunkInfos()->Count(), 4);
    // After freeing two neighbours the request is served from their merge.
    for (Chunk& chunk : held)
        chunk->Retain();
    // Chunks 1 and 2 lie side by side at offsets 1024 and 2048. Neither holds 2048 samples alone,
    // so Allocate has to merge them itself; the test does not call Defragment. Chunks 0 and 3 stay
    // held on either side.
    held[1]->Release();
    held[2]->Release();
    Chunk merged = allocator->Allocate(2048);
    EXPECT_EQ(merged->get_Offset(), 1024);
    EXPECT_EQ(merged->get_Capacity(), 2048);
    EXPECT_EQ(Utf8(allocator->GetChunkInfos()->get_Item(1).ToString()), "Chunk 1: 2048 of 2048 samples");
}

TEST(SampleAllocator, ReleaseOnAnotherThreadWaitsForTheMainThread)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    Chunk chunk = allocator->Allocate(3000);
    chunk->Retain();
    // The handle carries the chunk into the thread. The lambda captures it by reference, which
    // works because the thread is joined before the handle goes out of scope.
    quarn::Handle<PooledSampleBuffer> held(chunk);
    std::thread audio([&held] {
        // Attaches the thread to the runtime before it touches a managed object, and stays in
        // scope until the releases are done.
        quarn::ThreadAttachment attached;
        Ref<PooledSampleBuffer> c = held.Get();
        c->Release();
        c->Release();  // released too often: still queued once
    });
    // Joining first makes sure both releases have happened, so an unchanged count below means the
    // return is queued and not merely late.
    audio.join();
    EXPECT_EQ(chunk->get_Count(), 3000);  // not yet back in its bin
    EXPECT_EQ((*allocator->bins)[2]->Count(), 0);
    // The queue is emptied on the thread that calls this, so the bins are not changed from the
    // audio thread. The second call further down finds nothing left to return.
    Game::SampleBuffer::RunPendingDiscards();
    EXPECT_EQ(chunk->get_Count(), 0);
    EXPECT_EQ((*allocator->bins)[2]->Count(), 1);
    Game::SampleBuffer::RunPendingDiscards();
    EXPECT_EQ((*allocator->bins)[2]->Count(), 1);
    // 3072 is the upper limit of bin 2, so the chunk first allocated for 3000 samples fits and is
    // reused.
    EXPECT_EQ(allocator->Allocate(3072), chunk);
}

TEST(SampleAllocator, PointerAndDisposal)
{
    OutputFormat format;
    Ref<SampleAllocator> allocator = SmallAllocator();
    Chunk chunk = allocator->Allocate(10);
    EXPECT_EQ(allocator->get_Pointer(), static_cast<void*>(allocator->get_Samples()->Data()));
    // The first chunk starts at offset 0, so its pointer equals that of the whole memory.
    EXPECT_EQ(chunk->get_Pointer(), allocator->get_Pointer());
    // The array is pinned so that the garbage collector cannot move it while raw pointers into it
    // are in use.
    EXPECT_EQ(quarn::GCHandleKind(allocator->pinnedHandle), quarn::HandleKind::Pinned);
    allocator->Dispose();
    EXPECT_EQ(allocator->get_Pointer(), nullptr);
    EXPECT_EQ(allocator->pinnedHandle, 0u);
    // A second Dispose must be harmless: the handle is already 0 and must not be freed again.
    allocator->Dispose();
    EXPECT_EQ(allocator->get_Pointer(), nullptr);
    // A plain buffer has no pointer.
    EXPECT_EQ(New<Game::SampleBuffer>(Floats::New(1))->get_Pointer(), nullptr);
}

TEST(SampleAllocator, RefusesSettingsWithoutUsableMemory)
{
    OutputFormat format;
    struct Row
    {
        const char* name;
        float duration;
        std::int32_t binWidth;
        std::int32_t binCount;
        std::int32_t spare;
    };
    // Each row spoils one thing and keeps the rest usable. 1e6 s x 48000 Hz is 4.8e10 samples, and
    // 2^20 x 2^12 is 2^32; both exceed a signed 32-bit count.
    const Row rows[] = {
        {"negative duration", -1.0f, 1024, 8, 0},
        {"duration beyond 32-bit counts", 1e6f, 1024, 8, 0},
        {"bin width 0", 1.0f, 0, 8, 0},
        {"bin count 0", 1.0f, 1024, 0, 0},
        {"largest chunk beyond 32 bits", 1.0f, 1 << 20, 1 << 12, 0},
        {"negative spares", 1.0f, 1024, 8, -1},
    };
    for (const Row& row : rows)
    {
        Ref<SampleAllocatorSettings> settings = New<SampleAllocatorSettings>();
        settings->duration = row.duration;
        settings->binWidth = row.binWidth;
        settings->binCount = row.binCount;
        settings->spareChunkObjects = row.spare;
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { New<SampleAllocator>(settings); })) << row.name;
    }
}

// ---- Property test ------------------------------------------------------------

// Checks the chunk list against the allocator's rules and the test's own
// record of the live chunks: addresses in order and contiguous, capacities
// whole bins of at most the largest chunk, every free chunk in exactly one
// bin (and nothing else in a bin), sizes adding up, and every live chunk
// still holding the pattern written into it.
void ExpectConsistent(SampleAllocator& allocator, const quarn::GcMap<PooledSampleBuffer*, std::int32_t>& live,
                      const std::string& step)
{
    // The ASSERT macros below return from this function only, so a caller has to test
    // HasFatalFailure to stop as well.
    SCOPED_TRACE(step);
    // Counts how often each chunk occurs in the bins; a value of 2 would mean it could be handed
    // out twice.
    quarn::GcMap<PooledSampleBuffer*, std::int32_t> inBins;
    for (std::int32_t bin = 0; bin < allocator.get_BinCount(); ++bin)
        for (Chunk& chunk : *(*allocator.bins)[bin])
        {
            ++inBins[chunk.Get()];
            // Bin 2, for example, may hold only chunks of 3 x 1024 = 3072 samples.
            ASSERT_EQ(chunk->get_Capacity(), (bin + 1) * allocator.get_BinWidth());
        }

    ASSERT_EQ(allocator.head->get_Offset(), 0);
    // The capacities are added up here and must fill the pooled part exactly once the remainder is
    // included.
    std::int64_t sum = 0;
    quarn::GcSet<PooledSampleBuffer*> seenLive;
    std::int32_t freeInList = 0;
    // The head and the remainder are not chunks anyone can hold, so the walk starts after the one
    // and stops at the other.
    for (Chunk chunk = allocator.head->next; chunk != allocator.remainder; chunk = chunk->next)
    {
        std::int32_t capacity = chunk->get_Capacity();
        ASSERT_GT(capacity, 0);
        ASSERT_EQ(capacity % allocator.get_BinWidth(), 0);
        ASSERT_LE(capacity, allocator.get_LargestChunk());
        sum += capacity;
        if (chunk->allocatedLength == 0)
        {
            ++freeInList;
            // Indexing adds an entry of 0 for a missing chunk, but then the assertion fails and
            // returns, so the size compared below is not distorted.
            ASSERT_EQ(inBins[chunk.Get()], 1) << "free chunk at " << chunk->get_Offset();
            continue;
        }
        auto found = live.find(chunk.Get());
        ASSERT_NE(found, live.end()) << "allocated chunk nobody holds at " << chunk->get_Offset();
        // Uses count and not indexing, because an inserted entry would upset the comparison of
        // sizes after the loop.
        ASSERT_EQ(inBins.count(chunk.Get()), 0u);
        ASSERT_LE(chunk->get_Count(), capacity);
        seenLive.insert(chunk.Get());
        // Reading every 97th sample keeps the check quick while still spreading over the chunk,
        // about 85 reads for 8192 samples.
        for (std::int32_t k = 0; k < chunk->get_Count(); k += 97)
            ASSERT_EQ(chunk->get_Item(k), static_cast<float>(found->second)) << "overwritten chunk";
    }
    // Each free chunk in the list was found in one bin, so equal totals prove that the bins hold
    // nothing else.
    ASSERT_EQ(static_cast<std::int32_t>(inBins.size()), freeInList) << "a bin holds a chunk outside the list";
    // Catches a live chunk that has dropped out of the list, which the walk itself could not
    // notice.
    ASSERT_EQ(seenLive.size(), live.size());
    ASSERT_EQ(allocator.remainder->next, Chunk(allocator.endSentinel));
    ASSERT_EQ(allocator.endSentinel->get_Offset(), allocator.get_PooledSize());
    ASSERT_EQ(sum + allocator.get_RemainderCapacity(), allocator.get_PooledSize());
}

TEST(SampleAllocator, RandomSequencesKeepTheChunkListSound)
{
    OutputFormat format;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        Ref<SampleAllocator> allocator = SmallAllocator(0.5f);  // 24000 samples, bins of 1024 up to 8192
        // The generator gives the same numbers for a seed on each platform, and plain remainders
        // are used instead of library distributions, whose results may differ. A failure can be
        // repeated from its seed and step.
        std::mt19937 random(seed);
        quarn::GcMap<PooledSampleBuffer*, std::int32_t> live;
        quarn::GcVector<Chunk> held;
        // Starts at 1 so that the pattern differs from zeroed memory. With at most 400 steps, each
        // id is exact as a float.
        std::int32_t nextId = 1;
        std::int32_t outOfSpace = 0;
        for (std::int32_t step = 0; step < 400; ++step)
        {
            // 0 to 4 allocates, 5 to 8 releases and 9 defragments. A release with nothing held
            // falls through to defragmenting.
            std::uint32_t action = random() % 10;
            std::string what;
            if (action < 5)
            {
                std::int32_t n = 1 + static_cast<std::int32_t>(random() % 8192);
                what = "allocate " + std::to_string(n);
                try
                {
                    Chunk chunk = allocator->Allocate(n);
                    ASSERT_EQ(live.count(chunk.Get()), 0u) << "a live chunk handed out again";
                    ASSERT_EQ(chunk->get_Count(), n);
                    chunk->Retain();
                    std::int32_t id = nextId++;
                    // Fills the whole chunk, so that an overlap with another one shows up as a
                    // foreign id in a later check.
                    for (std::int32_t k = 0; k < n; ++k)
                        chunk->set_Item(k, static_cast<float>(id));
                    live[chunk.Get()] = id;
                    held.push_back(chunk);
                }
                catch (const quarn::ManagedException& e)
                {
                    // Running out of memory is expected in a random sequence; another kind of
                    // exception ends the test. The list is still checked afterwards, since a
                    // failed request may have rearranged it.
                    ASSERT_TRUE(e.Is<Game::ToolkitException>()) << e.what();
                    ++outOfSpace;
                }
            }
            else if (action < 9 && !held.empty())
            {
                std::size_t index = random() % held.size();
                what = "release " + std::to_string(held[index]->get_Offset());
                // Removed from the record while held still refers to the chunk; after the erase
                // below, the index would point to another one.
                live.erase(held[index].Get());
                held[index]->Release();
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
            }
            else
            {
                what = "defragment";
                allocator->Defragment();
            }
            ExpectConsistent(*allocator, live,
                             "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
            // Stops at the first broken step, before later ones bury the cause.
            if (HasFatalFailure())
                return;
        }
        // Guards the test itself: without a single refusal the path for full memory would not have
        // been exercised.
        EXPECT_GT(outOfSpace, 0) << "the sequence never filled the memory";
        for (Chunk& chunk : held)
            chunk->Release();
        live.clear();
        // With every chunk released, defragmenting must give all of the pooled memory back to the
        // remainder, whatever the sequence did before.
        allocator->Defragment();
        ExpectConsistent(*allocator, live, "all released");
        EXPECT_EQ(allocator->get_RemainderCapacity(), allocator->get_PooledSize());
    }
}

}  // namespace
}  // namespace GameTests::toolkit
