// The byte-range provider over an engine file, the block pool's ageing on a
// timer the test ticks, and the answers to the kit's resource requests for
// the custom scheme (content information, bursts before the tracks are
// known, one block after, other schemes, ranges that end early).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/Ombra/Video/VideoDataProvider.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"

namespace video_data_provider_tests
{

// Byte i holds i % 251. As 251 doesn't divide the usual powers of two, a read that is off by 256
// bytes gives other values (byte 256 is 5, not 0). The stream closes on return, so callers find
// the file complete.
std::string WriteCountingFile(const std::string& name, size_t size)
{
    const std::string path = ::testing::TempDir() + "/" + name;
    std::ofstream file(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
        file.put(char(i % 251));
    return path;
}

TEST(VideoDataFileProvider, RangesReadsAndPositionsStayInsideTheRange)
{
    static constexpr StartupStep kRows[] = {StartupStep::MainThread, StartupStep::FileSystem};
    object_test_support::ObjectUnitStartup startup(nullptr, kRows);
    ASSERT_TRUE(startup.Succeeded());
    const std::string path = WriteCountingFile("video-provider-1000.bin", 1000);
    struct Case
    {
        const char* name;
        // The range asked for and the size the provider should report. Size 0 means up to the
        // file's end: 1000 - 100 = 900.
        uint64_t offset, size, expectedSize;
    } cases[] = {
        {"size 0 runs to the end", 100, 0, 900},
        {"a given size", 100, 300, 300},
        {"an offset past the end is empty", 2000, 0, 0},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        VideoDataFileProvider provider;
        // Init succeeds even for an offset past the end; the provider is then empty.
        ASSERT_TRUE(provider.Init(path.c_str(), row.offset, row.size));
        EXPECT_EQ(provider.GetSize(), row.expectedSize);
        EXPECT_EQ(provider.GetPosition(), 0u);
    }

    VideoDataFileProvider provider;
    // The range covers file bytes 100 to 399, and positions below count from its start.
    ASSERT_TRUE(provider.Init(path.c_str(), 100, 300));
    unsigned char bytes[64] = {};
    // Position 10 in the range is file byte 110. ReadAt also moves the position, to 10 + 4 = 14.
    EXPECT_EQ(provider.ReadAt(10, 4, bytes), 4u);
    EXPECT_EQ(bytes[0], 110 % 251);
    EXPECT_EQ(provider.GetPosition(), 14u);
    // Reads stop at the range's end, however far the file goes on.
    EXPECT_EQ(provider.ReadAt(290, 64, bytes), 10u);
    EXPECT_EQ(provider.ReadAt(300, 64, bytes), 0u);
    // The position plus 64 would wrap to 48 in 64 bits and look like a place inside the range, so
    // the bound can't be checked with a plain sum.
    EXPECT_EQ(provider.ReadAt(0xFFFFFFFFFFFFFFF0ull, 64, bytes), 0u) << "no wrap in 64 bits";
    // Seek counts from the range's start too: 296 is file byte 396, and 4 bytes are left before
    // the range ends at 300.
    ASSERT_TRUE(provider.Seek(296));
    EXPECT_EQ(provider.Read(64, bytes), 4u);
    EXPECT_EQ(bytes[0], (100 + 296) % 251);

    // After a failed Init the provider stays usable as an empty one: size 0, reads of 0 bytes and
    // a refused seek.
    VideoDataFileProvider missing;
    EXPECT_FALSE(missing.Init((::testing::TempDir() + "/no-such-movie.bin").c_str(), 0, 0));
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.ReadAt(0, 4, bytes), 0u);
    EXPECT_FALSE(missing.Seek(0));
}

// A provider of `size` bytes of zeros that counts its reads.
class ZeroProvider final : public VideoDataProvider
{
public:
    explicit ZeroProvider(uint64_t size) : m_Size(size) {}
    bool Init(const char*, uint64_t, uint64_t) override { return true; }
    // Reads from the start each time, as this provider keeps no position.
    uint64_t Read(uint64_t count, void* buffer) override { return ReadAt(0, count, buffer); }
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override
    {
        ++reads;
        // The position is checked first, so the subtraction below can't go under zero.
        if (failReads || position >= m_Size)
            return 0;
        const uint64_t n = std::min(count, m_Size - position);
        std::memset(buffer, 0, n);
        return n;
    }
    bool Seek(uint64_t) override { return true; }
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override { return 0; }
    int reads = 0;
    // Can be switched on in the middle of a test, so that one provider first answers and then
    // fails.
    bool failReads = false;

private:
    uint64_t m_Size;
};

// Only counts the pool's calls and doesn't fire; the tests call AgeVideoBlocks themselves wherever
// a tick is due.
class ManualTimer final : public VideoBlockTimer
{
public:
    void Start() override { ++starts; }
    void Cancel() override { ++cancels; }
    int starts = 0;
    int cancels = 0;
};

class VideoBlockPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pool is shared by the whole process, so blocks left by an earlier test are dropped
        // before any are counted.
        DestroyVideoBlockPool();
        SetVideoBlockTimer(&m_Timer);
    }
    void TearDown() override
    {
        // The pool goes first, while its timer still exists. Then the pointer is reset, because
        // m_Timer dies with the fixture.
        DestroyVideoBlockPool();
        SetVideoBlockTimer(nullptr);
    }
    ManualTimer m_Timer;
};

TEST_F(VideoBlockPoolTest, FreeBlocksAgeOutByHowManyThereAre)
{
    struct Case
    {
        const char* name;
        int returned;                // blocks returned before the first tick
        int returnedAfterFirstTick;  // blocks returned between the first and second tick
        // In the rows for one and nine blocks, they go on the tick that finds count plus age at
        // 10: 1 + 9 and 9 + 1. In the row for ten, the first tick ages seven blocks, three more
        // come back, and the second tick keeps just those three.
        std::vector<size_t> counts;  // free blocks after each tick (and the returns after it)
    } cases[] = {
        // One block: its age reaches 9 on the ninth tick, it goes on the tenth.
        {"one block lasts nine ticks", 1, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"eleven blocks all go at once", 11, 0, {0}},
        // Exactly ten: only those returned since the previous tick survive.
        {"exactly ten keep the newest", 7, 3, {10, 3, 3}},
        {"nine blocks last one tick", 9, 0, {9, 0}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        DestroyVideoBlockPool();
        std::vector<void*> blocks;
        // All blocks are taken before any is returned. Taking the later ones after a return would
        // empty the pool again instead of adding to it.
        for (int i = 0; i < row.returned + row.returnedAfterFirstTick; ++i)
            blocks.push_back(TakeVideoBlock());
        for (int i = 0; i < row.returned; ++i)
            ReturnVideoBlock(blocks[size_t(i)]);
        for (size_t tick = 0; tick < row.counts.size(); ++tick)
        {
            AgeVideoBlocks();
            // Returned after the tick, so these blocks still have age 0 when the second tick
            // comes.
            if (tick == 0)
                for (int i = 0; i < row.returnedAfterFirstTick; ++i)
                    ReturnVideoBlock(blocks[size_t(row.returned + i)]);
            EXPECT_EQ(GetFreeVideoBlockCount(), row.counts[tick]) << "after tick " << tick + 1;
        }
        // The timer runs exactly while there are free blocks, whichever row has just ended.
        EXPECT_EQ(IsVideoBlockTimerRunning(), GetFreeVideoBlockCount() != 0);
    }
}

TEST_F(VideoBlockPoolTest, TheNewestFreeBlockIsTakenFirstAndTheTimerRunsWhileBlocksAreFree)
{
    void* a = TakeVideoBlock();
    void* b = TakeVideoBlock();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % kVideoBlockAlignment, 0u);
    // Taking blocks from an empty pool doesn't start the timer.
    EXPECT_EQ(m_Timer.starts, 0);
    ReturnVideoBlock(a);
    EXPECT_EQ(m_Timer.starts, 1) << "the first free block starts the timer";
    AgeVideoBlocks();
    ReturnVideoBlock(b);
    EXPECT_EQ(m_Timer.starts, 1);
    // Index 0 is the block returned first. It has lived through one tick, while the block returned
    // after that tick has age 0.
    EXPECT_EQ(GetFreeVideoBlockAge(0), 1);
    EXPECT_EQ(GetFreeVideoBlockAge(1), 0);
    // Last in, first out: the block returned most recently comes back first.
    EXPECT_EQ(TakeVideoBlock(), b);
    EXPECT_EQ(TakeVideoBlock(), a);
    ReturnVideoBlock(a);
    ReturnVideoBlock(b);
    // Two free blocks are gone within nine ticks, where a single one lasts until the tenth.
    for (int tick = 0; tick < 9; ++tick)
        AgeVideoBlocks();
    EXPECT_EQ(GetFreeVideoBlockCount(), 0u);
    // The count covers the whole test, including the point above where taking both blocks emptied
    // the pool; one cancel in all is expected.
    EXPECT_EQ(m_Timer.cancels, 1);
    EXPECT_FALSE(IsVideoBlockTimerRunning());
}

TEST_F(VideoBlockPoolTest, RequestsAreAnsweredInPooledBlocksThatComeBackWhenTheKitLetsGo)
{
    constexpr int64_t kMiB = 1 << 20;
    struct Case
    {
        const char* name;
        std::string url;
        int64_t providerSize, offset, length;
        bool tracksReady;
        bool answered;
        // The number of bytes the request should receive, which may be less than `length`: the
        // range can end early, and the size of one answer is limited.
        int64_t bytes;
        bool finished;
    } cases[] = {
        {"before the tracks: 8 MiB of 20", "ombravideo:///m.mp4", 32 * kMiB, 0, 20 * kMiB, false, true, 8 * kMiB, true},
        {"after the tracks: one block", "ombravideo:///m.mp4", 32 * kMiB, 0, 20 * kMiB, true, true, 131072, true},
        {"a short last block", "ombravideo:///m.mp4", 1000, 0, 1000, false, true, 1000, true},
        {"past the range: what is there", "ombravideo:///m.mp4", 1000, 900, 4096, false, true, 100, true},
        {"another scheme is declined", "file:///m.mp4", 1000, 0, 100, false, false, 0, false},
        {"the scheme is exact", "OMBRAVIDEO:///m.mp4", 1000, 0, 100, false, false, 0, false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        ZeroProvider provider(uint64_t(row.providerSize));
        media::ResourceLoadingRequest request(row.url, row.offset, row.length, false);
        EXPECT_EQ(AnswerVideoDataRequest(provider, request, row.tracksReady), row.answered);
        EXPECT_EQ(request.IsFinished(), row.finished);
        // The request's offset is absolute and starts at row.offset, so the difference is what was
        // delivered: 1000 - 900 = 100 in the row that runs past the range.
        EXPECT_EQ(request.GetCurrentOffset() - row.offset, row.bytes);
        // A declined request has no data to collect.
        if (!row.finished)
            continue;
        std::vector<media::DataChunk> chunks;
        media::ContentInformationRequest info;
        media::Error error;
        ASSERT_TRUE(request.Wait(chunks, info, error));
        // Rounded up to whole blocks: 1000 bytes take one chunk, 8 MiB takes 64.
        EXPECT_EQ(chunks.size(), size_t((row.bytes + 131071) / 131072));
        // Counted while the chunks still hold their blocks. Earlier rows may have left free ones
        // behind, so only the increase is compared.
        const size_t before = GetFreeVideoBlockCount();
        // Dropping the chunks is what returns the blocks. The request is still alive here, so it
        // must not hold on to any of them itself.
        chunks.clear();
        EXPECT_EQ(GetFreeVideoBlockCount(), before + size_t((row.bytes + 131071) / 131072))
            << "every block back in the pool";
    }
}

TEST_F(VideoBlockPoolTest, ContentInformationAndAReadThatFails)
{
    ZeroProvider provider(3000000);
    // The last argument asks for content information; with a length of 0 no data is wanted.
    media::ResourceLoadingRequest info("ombravideo:///m.mp4", 0, 0, true);
    ASSERT_TRUE(AnswerVideoDataRequest(provider, info, false));
    // An ASSERT, since the pointer is followed in the lines below.
    ASSERT_NE(info.GetContentInformationRequest(), nullptr);
    EXPECT_EQ(info.GetContentInformationRequest()->contentLength, 3000000);
    // A uniform type identifier, not a MIME type such as video/mp4.
    EXPECT_EQ(info.GetContentInformationRequest()->contentType, "public.mpeg-4");
    EXPECT_TRUE(info.GetContentInformationRequest()->byteRangeAccessSupported);
    EXPECT_TRUE(info.IsFinished());

    provider.failReads = true;
    media::ResourceLoadingRequest data("ombravideo:///m.mp4", 0, 4096, false);
    EXPECT_FALSE(AnswerVideoDataRequest(provider, data, false));
    EXPECT_FALSE(data.IsFinished()) << "a read that gives nothing leaves the request unfinished";
    // The pool was empty at the start, so the one free block is the one taken for the failed read.
    // The information request above took none.
    EXPECT_EQ(GetFreeVideoBlockCount(), 1u) << "the unused block went back";
}

}  // namespace video_data_provider_tests
