/*
 * Checks a byte stream in its three modes: a growable recording, a read-only replay of existing
 * memory, and a fixed ring shared by a writer and a reader thread. The writer reserves space and
 * then submits it; the reader sees only submitted bytes and releases them to make room again. Both
 * sides work out alignment, skipped tails and chunk layout for themselves, so reads repeat the
 * sizes and alignments of the writes. Cases that could hang hold a DeadlockGuard, and those that
 * must sleep wait for the other side's sleeping flag instead of relying on timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace threaded_stream_buffer_tests
{
using testsupport::DeadlockGuard;
using testsupport::WaitUntil;

// The i / 251 term breaks the 256-byte period that i * 31 alone would have. Byte 0 is 1 but byte
// 4096 is 17, so a chunk copied from the wrong place does not match by chance.
std::vector<std::uint8_t> Pattern(size_t size, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + i / 251);
    return bytes;
}

// The offset is in bytes from the start of the buffer. The copy through memcpy works for an offset
// that is not a multiple of 4.
std::uint32_t WordAt(const ThreadedStreamBuffer& stream, std::uint32_t offset)
{
    std::uint32_t word;
    std::memcpy(&word, static_cast<const char*>(stream.GetBuffer()) + offset, sizeof(word));
    return word;
}

// --- recording (growable) and replay (read-only) --------------------------------------

TEST(ThreadedStreamBufferTest, ConstructedStreamIsAnEmptyReadOnlyView)
{
    ThreadedStreamBuffer stream;
    EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetSpinCount(), 10000u);
    EXPECT_EQ(stream.GetRecordedSize(), 0u);
    EXPECT_EQ(stream.GetMaxNonStreamedSize(), 0u);
}

// 10,000 bytes in chunks of 4096 with alignment 4: size field, then
// 4096 + marker, 4096 + marker, 1808 + marker.
TEST(ThreadedStreamBufferTest, StreamedBlockLayout)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    const std::vector<std::uint8_t> data = Pattern(10000);
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 10000, 4, 4096));

    EXPECT_EQ(WordAt(stream, 0), 10000u);
    // The chunks start at 4, 4104 and 8204 and their markers at 4100, 8200 and 10012, so the block
    // ends at 10016.
    std::uint32_t offset = 4;
    std::uint32_t copied = 0;
    for (std::uint32_t chunk : {4096u, 4096u, 1808u})
    {
        EXPECT_EQ(std::memcmp(static_cast<const char*>(stream.GetBuffer()) + offset, data.data() + copied, chunk), 0);
        offset += chunk;
        copied += chunk;
        EXPECT_EQ(WordAt(stream, offset), 1234u) << "marker after the chunk ending at " << copied;
        offset += 4;
    }
    EXPECT_EQ(stream.GetRecordedSize(), offset);
    EXPECT_EQ(stream.GetWritePublished(), offset) << "everything written was submitted";

    std::vector<std::uint8_t> back(10000);
    // The reader passes the writer's size, alignment and chunk size. The read position must end
    // where the block does, or the next value would be read from the wrong place.
    ASSERT_TRUE(stream.ReadStreamingData(back.data(), 10000, 4, 4096));
    EXPECT_EQ(back, data);
    EXPECT_EQ(stream.GetReadPosition(), offset);
}

// Chunks of 20, 20 and 10 bytes start at 16, 64 and 112. After each marker the position is rounded
// up to 16 again: the first marker covers 48 to 51, so the next chunk starts at 64.
TEST(ThreadedStreamBufferTest, StreamedBlockWithLargerAlignmentPadsChunks)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    const std::vector<std::uint8_t> data = Pattern(50);
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 50, 16, 20));
    // size field at 0; chunks start at multiples of 16 and span 32 bytes
    // (20 rounded up to 16); each followed by a marker.
    EXPECT_EQ(WordAt(stream, 0), 50u);
    EXPECT_EQ(WordAt(stream, 16 + 32), 1234u);
    EXPECT_EQ(WordAt(stream, 64 + 32), 1234u);
    EXPECT_EQ(WordAt(stream, 112 + 16), 1234u) << "the last chunk of 10 bytes spans 16";

    std::vector<std::uint8_t> back(50);
    ASSERT_TRUE(stream.ReadStreamingData(back.data(), 50, 16, 20));
    EXPECT_EQ(back, data);
}

// With no bytes there is neither a chunk nor a marker, and the null data pointer is accepted on
// both sides.
TEST(ThreadedStreamBufferTest, StreamedBlockOfZeroBytesIsOnlyTheSizeField)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    ASSERT_TRUE(stream.WriteStreamingData(nullptr, 0, 4, 4096));
    EXPECT_EQ(stream.GetRecordedSize(), 4u);
    EXPECT_EQ(WordAt(stream, 0), 0u);
    EXPECT_TRUE(stream.ReadStreamingData(nullptr, 0, 4, 4096));
    EXPECT_EQ(stream.GetReadPosition(), 4u);
}

// Growth is the number of missing bytes or 8192, whichever is larger. From 1000 bytes, 100 more
// are missing, so the buffer becomes 9192; from 8192, 10,000 are missing and it becomes 18,192.
TEST(ThreadedStreamBufferTest, GrowableBufferGrowsByTheNeedOrAtLeast8192)
{
    struct Row
    {
        std::uint32_t initial, write, expected;
    };
    const Row rows[] = {
        {0, 100, 8192},     // 100 missing: grows by the minimum
        {0, 10000, 10000},  // 10,000 missing: grows by that
        {1000, 1100, 1000 + 8192},
        {8192, 8192 + 10000, 8192 + 10000},
    };
    for (const Row& row : rows)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, row.initial, kMemUtility);
        if (row.initial != 0)
        {
            // Uses up the initial size exactly, so that every byte of the next request is missing.
            ASSERT_NE(stream.GetWritePointer(row.initial, 1), nullptr);
        }
        const std::uint32_t extra = row.write - row.initial;
        char* destination = static_cast<char*>(stream.GetWritePointer(extra, 1));
        ASSERT_NE(destination, nullptr);
        // Touches the whole reserved span, so that a buffer smaller than its reported size can be
        // noticed by a memory checker.
        std::memset(destination, 0xAB, extra);
        EXPECT_EQ(stream.GetBufferSize(), row.expected) << row.initial << " + " << extra;
        EXPECT_EQ(stream.GetRecordedSize(), row.write);
    }
}

// Values of different sizes are read back in the order and with the types they were written. The
// submit comes first because a recording, too, hands out only submitted data.
TEST(ThreadedStreamBufferTest, ValuesRoundTripThroughARecording)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    stream.WriteValue<std::uint8_t>(7);
    stream.WriteValue<double>(2.5);
    stream.WriteValue<std::int32_t>(-3);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.ReadValue<std::uint8_t>(), 7);
    EXPECT_EQ(stream.ReadValue<double>(), 2.5);
    EXPECT_EQ(stream.ReadValue<std::int32_t>(), -3);

    // Replay the same bytes through a read-only view.
    const std::uint32_t size = stream.GetRecordedSize();
    ThreadedStreamBuffer replay;
    replay.CreateReadOnly(stream.GetBuffer(), size);
    EXPECT_EQ(replay.ReadValue<std::uint8_t>(), 7);
    EXPECT_EQ(replay.ReadValue<double>(), 2.5);
    EXPECT_EQ(replay.ReadValue<std::int32_t>(), -3);

    // A reset rewinds both ends: the read position had moved past three values, yet the next read
    // returns the new first one.
    stream.ResetGrowable();
    EXPECT_EQ(stream.GetRecordedSize(), 0u);
    stream.WriteValue<std::int32_t>(42);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.ReadValue<std::int32_t>(), 42);
}

// A refused read gives a null pointer, or 0 from ReadValue, and reports it. Callers that take raw
// pointers have to check for null.
TEST(ThreadedStreamBufferTest, ReadsPastTheRecordedDataAreRefused)
{
    ReportCapture reports;
    const std::uint32_t words[2] = {11, 22};
    ThreadedStreamBuffer replay;
    replay.CreateReadOnly(words, sizeof(words));
    EXPECT_EQ(replay.ReadValue<std::uint32_t>(), 11u);
    EXPECT_EQ(replay.ReadValue<std::uint32_t>(), 22u);
    EXPECT_EQ(replay.GetReadPointer(4), nullptr);
    EXPECT_EQ(replay.ReadValue<std::uint32_t>(), 0u);
    EXPECT_TRUE(reports.Contains("past the end of the recorded data"));

    EXPECT_EQ(replay.GetWritePointer(4), nullptr) << "a read-only stream cannot be written";
    EXPECT_TRUE(reports.Contains("read-only stream cannot be written"));

    EXPECT_EQ(replay.GetReadPointer(0xFFFFFFF0u, 1), nullptr) << "a size that wraps the 32-bit range";

    ThreadedStreamBuffer unsubmitted(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    unsubmitted.WriteValue<std::uint32_t>(5);
    EXPECT_EQ(unsubmitted.GetReadPointer(4), nullptr) << "unsubmitted data is not readable";
}

// The memory of a read-only stream belongs to the caller. Destroy only lets go of it, and the
// destructor then runs on a stream that has already been destroyed.
TEST(ThreadedStreamBufferTest, DestroyingAReadOnlyStreamLeavesTheMemoryAlone)
{
    std::vector<std::uint8_t> memory = Pattern(64);
    const std::vector<std::uint8_t> copy = memory;
    {
        ThreadedStreamBuffer replay;
        replay.CreateReadOnly(memory.data(), 64);
        EXPECT_NE(replay.GetReadPointer(16), nullptr);
        replay.Destroy();
        EXPECT_EQ(replay.GetBuffer(), nullptr);
    }
    EXPECT_EQ(memory, copy);
}

// --- the threaded ring on one thread: placement without waiting -------------------------

TEST(ThreadedStreamBufferTest, SpanThatDoesNotFitBeforeTheEndStartsTheNextLapOnBothSides)
{
    // One thread can play both sides here because each request finds its room or its data ready
    // and never has to wait.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64, kMemUtility);
    char* base = static_cast<char*>(stream.GetBuffer());

    ASSERT_EQ(stream.GetWritePointer(40, 4), base);
    stream.WriteSubmitData();
    ASSERT_EQ(stream.GetReadPointer(40, 4), base);
    stream.ReadReleaseData();

    // 40 + 40 > 64: both sides skip the tail and continue at offset 0.
    ASSERT_EQ(stream.GetWritePointer(40, 4), base);
    // The position is an offset in the current lap, while the published figure is a running total:
    // one lap of 64 plus 40 is 104. The 24 skipped bytes count, which keeps the two sides' totals
    // comparable.
    EXPECT_EQ(stream.GetWritePosition(), 40u);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.GetWritePublished(), 64u + 40u) << "the published total counts the skipped tail";
    ASSERT_EQ(stream.GetReadPointer(40, 4), base);
    stream.ReadReleaseData();
    EXPECT_EQ(stream.GetReadPublished(), 104u);
}

// The writer's in-place path takes only what fits below the limit it knows
// (never wrapping, never waiting) and leaves the position alone otherwise, so
// the caller can take the general path instead.
TEST(ThreadedStreamBufferTest, InPlaceWritesStopAtTheKnownLimit)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64, kMemUtility);
    char* base = static_cast<char*>(stream.GetBuffer());
    ASSERT_EQ(stream.GetWritePointer(4, 4), base);  // learns the limit
    const std::uint32_t limit = stream.GetWriteLimit();
    ASSERT_GT(limit, 4u);

    // No alignment is passed on this path; the span begins right at the current position, 4, and
    // moves it to 12.
    EXPECT_EQ(stream.TryGetWritePointerInPlace(8), base + 4);
    EXPECT_EQ(stream.GetWritePosition(), 12u);
    EXPECT_EQ(stream.TryGetWritePointerInPlace(limit - 12 + 1), nullptr) << "one byte past the limit";
    EXPECT_EQ(stream.GetWritePosition(), 12u) << "a refusal reserves nothing";
    // From position 12 a plain 32-bit sum would wrap to 4 and seem to lie below the limit.
    EXPECT_EQ(stream.TryGetWritePointerInPlace(0xFFFFFFF8u), nullptr) << "a size that wraps the 32-bit range";
    EXPECT_EQ(stream.TryGetWritePointerInPlace(limit - 12), base + 12) << "up to the limit exactly";
    EXPECT_EQ(stream.GetWritePosition(), limit);
}

// Batched publishing hands the reader nothing until a batch is complete,
// then everything written so far.
TEST(ThreadedStreamBufferTest, BatchedPublishWaitsForAWholeBatch)
{
    // After 40 and 80 bytes nothing is published. At 120 the batch of 100 is complete and all 120
    // go out, not just 100.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1024, kMemUtility);
    for (std::uint32_t written = 40; written <= 120; written += 40)
    {
        ASSERT_NE(stream.GetWritePointer(40), nullptr);
        stream.WriteSubmitDataInBatches(100);
        EXPECT_EQ(stream.GetWritePublished(), written < 100 ? 0u : written) << written << " bytes written";
    }
    ASSERT_NE(stream.GetWritePointer(40), nullptr);
    stream.WriteSubmitDataInBatches(100);
    EXPECT_EQ(stream.GetWritePublished(), 120u) << "the next batch has only 40 bytes";
    // A plain submit publishes whatever is pending, however small, so a batching writer needs one
    // at its end.
    stream.WriteSubmitData();
    EXPECT_EQ(stream.GetWritePublished(), 160u);
}

// A writer that runs out of room publishes what it had kept back first: the
// reader can only free room it was given.
TEST(ThreadedStreamBufferTest, FullWriterPublishesWhatItKeptBack)
{
    // Twelve records of 64 bytes are 768 bytes in a ring of 256, so the writer must run out of
    // room. If it slept with its records unpublished, the reader would have nothing to release and
    // both would wait forever.
    DeadlockGuard guard("full batched writer");
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemUtility);
    // No spinning: a side that has to wait goes straight to sleep.
    stream.SetSpinCount(0);
    std::thread reader([&] {
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_EQ(stream.ReadValue<std::uint32_t>(), static_cast<std::uint32_t>(i));
            EXPECT_NE(stream.GetReadPointer(60), nullptr);
            stream.ReadReleaseData();
        }
    });
    for (int i = 0; i < 12; ++i)
    {
        stream.WriteValue<std::uint32_t>(static_cast<std::uint32_t>(i));
        ASSERT_NE(stream.GetWritePointer(60), nullptr);
        stream.WriteSubmitDataInBatches(1 << 20);  // never a whole batch
    }
    // The last records are still held back at this point, and the reader needs them to finish its
    // loop.
    stream.WriteSubmitData();
    reader.join();
    EXPECT_EQ(stream.GetReadPublished(), stream.GetWritePublished());
}

// A span larger than the ring would wait for room that can never come, so it is refused at once
// with a null pointer.
TEST(ThreadedStreamBufferTest, SpansLargerThanTheRingAreRefusedOnBothSides)
{
    ReportCapture reports;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 1024, kMemUtility);
    EXPECT_EQ(stream.GetWritePointer(2048), nullptr);
    EXPECT_TRUE(reports.Contains("a write of 2048 bytes can never fit in a buffer of 1024 bytes"));
    EXPECT_EQ(stream.GetWritePointer(0xFFFFFFF0u, 1), nullptr) << "a size that wraps the 32-bit range";
    EXPECT_EQ(stream.GetReadPointer(0xFFFFFFF0u, 1), nullptr);

    const std::vector<std::uint8_t> data = Pattern(5000);
    // The chunk size is checked before the size field is written. Otherwise the reader would find
    // the start of a block that never follows.
    EXPECT_FALSE(stream.WriteStreamingData(data.data(), 5000, 4, 4096));
    EXPECT_EQ(stream.GetWritePosition(), 0u) << "a refused block writes nothing";
    // The refusal comes before the destination is used, which is why null will do here.
    EXPECT_FALSE(stream.ReadStreamingData(nullptr, 5000, 4, 4096)) << "the reader refuses it alike, without waiting";
    EXPECT_EQ(stream.GetReadPosition(), 0u);
    EXPECT_TRUE(reports.Contains("a streamed chunk of 4096 bytes can never fit"));
}

// An alignment of 3 is not a power of two, and chunks of 0 bytes would never get through the data.
TEST(ThreadedStreamBufferTest, BadStreamingParametersAreRefused)
{
    ReportCapture reports;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    EXPECT_FALSE(stream.WriteStreamingData("abc", 3, 3, 4096));
    EXPECT_FALSE(stream.WriteStreamingData("abc", 3, 4, 0));
    EXPECT_TRUE(reports.Contains("power-of-two alignment and a chunk size above 0"));
}

// --- the threaded ring between two threads ---------------------------------------------------

// The writer thread sends records of growing sizes (forcing wraps) and, in
// between, streamed blocks larger than the ring; the reader checks every
// byte. After each submit the writer is never more than one buffer ahead.
TEST(ThreadedStreamBufferTest, WriterAndReaderThreadsExchangeEverything)
{
    DeadlockGuard guard("stream exchange");
    constexpr std::uint32_t kRing = 4096;
    constexpr int kRecords = 3000;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRing, kMemUtility);
    stream.SetSpinCount(50);  // sleep often: exercises the wake-ups
    // 12,411 bytes, about three times the ring, so the block only gets through if both threads
    // work on it at the same time.
    const std::vector<std::uint8_t> block = Pattern(3 * kRing + 123, 9);
    // Atomic because the writer thread counts here and the main thread reads the result.
    std::atomic<int> aheadViolations{0};

    std::thread writer([&] {
        for (int i = 0; i < kRecords; ++i)
        {
            // Lengths run from 1 to 500 in steps of 7 that start over: 1, 8, 15 and so on up to
            // 498, then 5. Records therefore meet the end of the ring at many different offsets.
            const std::uint32_t length = 1 + static_cast<std::uint32_t>(i * 7) % 500;
            stream.WriteValue<std::uint32_t>(length);
            auto* bytes = static_cast<std::uint8_t*>(stream.GetWritePointer(length, 4));
            for (std::uint32_t b = 0; b < length; ++b)
                bytes[b] = static_cast<std::uint8_t>(i + b);
            stream.WriteSubmitData();
            // Only this thread moves the write total, and the reader can only make the gap
            // smaller, so a gap above the ring size is a real violation. The unsigned difference
            // stays right even if the totals wrap.
            if (stream.GetWritePublished() - stream.GetReadPublished() > kRing)
                aheadViolations.fetch_add(1);
            if (i % 500 == 0)
                stream.WriteStreamingData(block.data(), static_cast<std::uint32_t>(block.size()), 4, 1024);
        }
    });

    // Wrong bytes are counted and checked once after the loop, so damaged data gives one failure
    // and not thousands.
    int badRecords = 0;
    for (int i = 0; i < kRecords; ++i)
    {
        const std::uint32_t length = stream.ReadValue<std::uint32_t>();
        ASSERT_EQ(length, 1 + static_cast<std::uint32_t>(i * 7) % 500);
        auto* bytes = static_cast<const std::uint8_t*>(stream.GetReadPointer(length, 4));
        for (std::uint32_t b = 0; b < length; ++b)
            if (bytes[b] != static_cast<std::uint8_t>(i + b))
                ++badRecords;
        // Releasing after every record gives the writer its room back. The pointer must not be
        // used after this, since the writer may overwrite the bytes.
        stream.ReadReleaseData();
        if (i % 500 == 0)
        {
            std::vector<std::uint8_t> received(block.size());
            // The block sits right after record i, so it has to be read here with the writer's
            // alignment and chunk size before the next length is read.
            ASSERT_TRUE(stream.ReadStreamingData(received.data(), static_cast<std::uint32_t>(block.size()), 4, 1024));
            EXPECT_EQ(received, block) << "streamed block after record " << i;
        }
    }
    writer.join();
    EXPECT_EQ(badRecords, 0);
    EXPECT_EQ(aheadViolations.load(), 0);
    // Equal totals mean that everything published was also released, skipped tails included. The
    // join above makes both values final.
    EXPECT_EQ(stream.GetReadPublished(), stream.GetWritePublished());
}

// The writer asks for 64 bytes in a full ring of 256. The reader releases only after it has seen
// the writer's sleeping flag, so the case goes through the sleep and the wake-up on every run.
TEST(ThreadedStreamBufferTest, FullWriterSleepsUntilTheReaderReleases)
{
    DeadlockGuard guard("full writer");
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemUtility);
    stream.SetSpinCount(0);
    // Fill the ring; nothing has been released.
    ASSERT_NE(stream.GetWritePointer(256), nullptr);
    // Without this the reader could not take its 128 bytes, as it is given only submitted data.
    stream.WriteSubmitData();

    std::thread reader([&] {
        ASSERT_TRUE(WaitUntil([&] { return stream.IsWriterSleeping(); }));
        EXPECT_NE(stream.GetReadPointer(128), nullptr);
        stream.ReadReleaseData();
    });
    // Needs room: sleeps until the reader has released 128 bytes.
    EXPECT_NE(stream.GetWritePointer(64), nullptr);
    EXPECT_GE(stream.GetReadPublished(), 128u);
    // The limit is a place in the buffer and not a running total, so it never lies past the ring's
    // 256 bytes.
    EXPECT_LE(stream.GetWriteLimit(), 256u);
    reader.join();
    EXPECT_GT(stream.GetWriterWaitTime(), 0.0);
}

// The mirror case: the ring is empty, and the value is written only once the reader is seen
// asleep. Submitting is what wakes it.
TEST(ThreadedStreamBufferTest, EmptyReaderSleepsUntilTheWriterSubmits)
{
    DeadlockGuard guard("empty reader");
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemUtility);
    stream.SetSpinCount(0);
    std::thread writer([&] {
        ASSERT_TRUE(WaitUntil([&] { return stream.IsReaderSleeping(); }));
        stream.WriteValue<std::uint32_t>(99);
        stream.WriteSubmitData();
    });
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 99u);
    writer.join();
    EXPECT_GT(stream.GetReaderWaitTime(), 0.0);
    // The reader's wait time adds up until it is reset, so it can be measured over a chosen
    // stretch.
    stream.ResetReaderWaitTime();
    EXPECT_EQ(stream.GetReaderWaitTime(), 0.0);
}
// A side whose spins keep ending in a sleep (the other side makes no
// progress while it spins, as when both threads share one processor) spins
// less each time, down to a few dozen pauses, instead of burning the whole
// spin count before every hand-over. Here the other side acts only once it
// sees the sleeper's flag, so every spin ends in a sleep.
TEST(ThreadedStreamBufferTest, SpinsThatEndInSleepShrinkTheSpinBudget)
{
    // Each case wears down the budget of one side and checks that the other side, which never has
    // to wait on the stream, keeps its full one. Twelve rounds are enough to bring the default
    // count down to the floor of 64.
    DeadlockGuard guard("spin budget");
    constexpr int kRounds = 12;
    struct Case
    {
        const char* side;
        bool writerWaits;
    };
    for (const Case& c : {Case{"reader", false}, Case{"writer", true}})
    {
        SCOPED_TRACE(c.side);
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256, kMemUtility);
        ASSERT_EQ(stream.GetReaderSpinBudget(), stream.GetSpinCount());
        ASSERT_EQ(stream.GetWriterSpinBudget(), stream.GetSpinCount());
        if (c.writerWaits)
        {
            // The ring is full; each round the writer needs 128 bytes the
            // reader releases only while the writer sleeps.
            ASSERT_NE(stream.GetWritePointer(256), nullptr);
            stream.WriteSubmitData();
            // Waiting for the flag takes place outside the stream, so it costs the reader none of
            // its own spin budget. There are always submitted bytes left for it to read.
            std::thread reader([&] {
                for (int round = 0; round < kRounds; ++round)
                {
                    ASSERT_TRUE(WaitUntil([&] { return stream.IsWriterSleeping(); }));
                    ASSERT_NE(stream.GetReadPointer(128), nullptr);
                    stream.ReadReleaseData();
                }
            });
            for (int round = 0; round < kRounds; ++round)
            {
                // Each round takes exactly the 128 bytes just released, so the ring is full again
                // and the next request has to sleep too.
                ASSERT_NE(stream.GetWritePointer(128), nullptr);
                stream.WriteSubmitData();
            }
            reader.join();
            EXPECT_EQ(stream.GetWriterSpinBudget(), 64u);
            EXPECT_EQ(stream.GetReaderSpinBudget(), stream.GetSpinCount());
        }
        else
        {
            // Twelve words are 48 bytes, so the writer never runs out of room in a ring of 256 and
            // its budget stays untouched.
            std::thread writer([&] {
                for (int round = 0; round < kRounds; ++round)
                {
                    ASSERT_TRUE(WaitUntil([&] { return stream.IsReaderSleeping(); }));
                    stream.WriteValue<std::uint32_t>(static_cast<std::uint32_t>(round));
                    stream.WriteSubmitData();
                }
            });
            for (int round = 0; round < kRounds; ++round)
            {
                // The ring is empty at each read, because the writer adds one word per sleep. The
                // reader therefore spins in vain and then sleeps in every round.
                EXPECT_EQ(stream.ReadValue<std::uint32_t>(), static_cast<std::uint32_t>(round));
                stream.ReadReleaseData();
            }
            writer.join();
            EXPECT_EQ(stream.GetReaderSpinBudget(), 64u);
            EXPECT_EQ(stream.GetWriterSpinBudget(), stream.GetSpinCount());
        }
    }
}
}  // namespace threaded_stream_buffer_tests
