// Cachers and the block streams over them.

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Cachers/BlockCacheReader.h"
#include "Runtime/Persistence/Cachers/BlockCacheWriter.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

namespace cache_reader_tests
{
// Since 7 is odd, 256 consecutive bytes hold 256 different values before the pattern repeats, so a
// read that lands up to 255 bytes off shows as a mismatch.
dynamic_array<uint8_t> Counting(size_t size)
{
    dynamic_array<uint8_t> data(kMemTest);
    data.resize_uninitialized(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 7 + 1);
    return data;
}

// A memory cacher with small blocks that records what it is asked.
class RecordingCacher final : public CacheReaderBase
{
public:
    // Keeps a reference to the array, not a copy, so the array must outlive the cacher.
    RecordingCacher(const dynamic_array<uint8_t>& data, uint32_t blockSize) : m_Data(data), m_BlockSize(blockSize) {}

    // Logs the range before copying it. The range must lie inside the data.
    void ReadUncached(void* destination, uint64_t position, uint64_t size) override
    {
        uncached.push_back({position, size});
        std::memcpy(destination, m_Data.data() + position, size);
    }
    // The request is logged even when the block lies past the data. A block at or past the end
    // comes back as two nulls, and the last one may be short: with 200 bytes and blocks of 16,
    // block 12 starts at 192 and holds 8.
    void LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end) override
    {
        locked.push_back(block);
        const uint64_t start = block * m_BlockSize;
        if (start >= m_Data.size())
        {
            begin = end = nullptr;
            return;
        }
        begin = m_Data.data() + start;
        end = begin + std::min<uint64_t>(m_BlockSize, m_Data.size() - start);
    }
    // Nothing to give back, because LockBlock hands out pointers straight into the array.
    void UnlockBlock(uint64_t) override {}
    uint32_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return core::string("recorded"); }
    uint64_t GetLength() const override { return m_Data.size(); }

    struct Range
    {
        uint64_t position;
        uint64_t size;
    };
    std::vector<Range> uncached;
    std::vector<uint64_t> locked;

private:
    const dynamic_array<uint8_t>& m_Data;
    uint32_t m_BlockSize;
};

TEST(BlockCacheReaderTest, ReadStraddlingTwoBlocksReturnsBothInOrder)
{
    dynamic_array<uint8_t> data = Counting(1000);
    MemoryCacheReader cacher(data);
    BlockCacheReader reader;
    reader.Init(cacher, 0, data.size());
    // Twelve bytes from 250 end at 262, so the read covers both sides of offset 256.
    reader.SetPosition(250);
    uint8_t out[12];
    reader.Read(out, sizeof(out));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], data[250 + i]);
    EXPECT_EQ(reader.GetPosition(), 262u);
    // End returns the final position and also gives up the block the reader held, which is why the
    // lock count is checked only after it.
    EXPECT_EQ(reader.End(), 262u);
    EXPECT_EQ(cacher.GetLockCount(), 0);
}

TEST(BlockCacheReaderTest, LargeReadSplitsIntoSlowUncachedSlow)
{
    const uint32_t block = 16;
    dynamic_array<uint8_t> data = Counting(200);
    RecordingCacher cacher(data, block);
    BlockCacheReader reader;
    reader.Init(cacher, 0, data.size());
    // Starts at 27, 5 bytes before block 2. The 58 bytes then split into 5 up to offset 32, three
    // whole blocks (48 bytes) up to 80, and 5 more from block 5, ending at 85.
    reader.SetPosition(2 * block - 5);
    std::vector<uint8_t> out(3 * block + 10);
    reader.Read(out.data(), out.size());

    // A single entry shows that the three whole blocks were fetched in one request rather than
    // block by block.
    ASSERT_EQ(cacher.uncached.size(), 1u);
    EXPECT_EQ(cacher.uncached[0].position, 2u * block);  // after a slow read of 5
    EXPECT_EQ(cacher.uncached[0].size, 3u * block);
    EXPECT_EQ(reader.GetPosition(), 2u * block - 5 + out.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], data[2 * block - 5 + i]) << i;
    // The trailing 5 bytes came from the block after the uncached ones.
    EXPECT_EQ(cacher.locked.back(), 5u);
}

TEST(BlockCacheReaderTest, ReadPastTheWindowReportsOnceAndYieldsZeros)
{
    ReportCapture capture;
    dynamic_array<uint8_t> data = Counting(600);
    MemoryCacheReader cacher(data);
    BlockCacheReader reader;
    // The window covers offsets 100 to 149. Reading 20 bytes from 140 would end at 160, outside
    // the window although the source has 600 bytes.
    reader.Init(cacher, 100, 50);
    reader.SetPosition(140);
    uint8_t out[20];
    // A non-zero fill proves that the zeros come from the read. All 20 bytes must be cleared,
    // including the 10 that lay inside the window.
    std::memset(out, 0xAB, sizeof(out));
    reader.Read(out, sizeof(out));
    for (uint8_t b : out)
        EXPECT_EQ(b, 0);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(reader.GetPosition(), 140u) << "a failed reader keeps its place";

    // Later reads, even inside the window, give zeros without another message.
    reader.SetPosition(100);
    uint32_t value = 0xFFFFFFFF;
    reader.Read(value);
    EXPECT_EQ(value, 0u);

    // Two reads were refused, but only the first one reports.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "The file 'MemoryStream' is corrupted! Remove it and launch ombra again!\n[Position out of bounds!]");
    EXPECT_EQ(capture.Reports()[0].mode, 0x8011);
    reader.End();
}

TEST(BlockCacheReaderTest, BoundsTestsCatchEveryKindOfEscape)
{
    struct Case
    {
        const char* name;
        uint64_t start, size, position, count;
        bool fails;
    };
    // With start 10 and size 100 the window ends at 110: 60 + 50 just fits, 61 + 50 does not. The
    // huge window size in the fifth case leaves the 500-byte source as the limit, which 490 + 20
    // exceeds. In the last case the count is 2^64 - 5, so adding it to 10 wraps round to 5, and a
    // plain check of the sum would accept it.
    const Case cases[] = {
        {"inside", 10, 100, 20, 50, false},
        {"up to the window end", 10, 100, 60, 50, false},
        {"past the window end", 10, 100, 61, 50, true},
        {"before the window", 10, 100, 5, 1, true},
        {"past the source", 0, ~uint64_t(0), 490, 20, true},
        {"count overflowing the position", 0, 500, 10, ~uint64_t(0) - 4, true},
    };
    dynamic_array<uint8_t> data = Counting(500);
    for (const Case& c : cases)
    {
        // Made anew for each case, as is the reader: reports must be counted per case, and a
        // failed reader stays failed.
        ReportCapture capture;
        MemoryCacheReader cacher(data);
        BlockCacheReader reader;
        reader.Init(cacher, c.start, c.size);
        EXPECT_EQ(!reader.BoundsTest(c.position, c.count), c.fails) << c.name;
        EXPECT_EQ(capture.Reports().size(), c.fails ? 1u : 0u) << c.name;
        reader.End();
    }
}

TEST(BlockCacheReaderTest, ReadAtAndSkipAndAlign)
{
    dynamic_array<uint8_t> data = Counting(1024);
    MemoryCacheReader cacher(data);
    BlockCacheReader reader;
    reader.Init(cacher, 0, data.size());
    uint16_t value = 0;
    reader.ReadAt(700, &value, 2);
    // The low byte comes first: bytes 37 and 44 give 44 * 256 + 37 = 11301.
    EXPECT_EQ(value, uint16_t(data[700] | data[701] << 8));
    // ReadAt left the position behind the two bytes it read, at 702, so skipping one gives 703.
    reader.Skip(1);
    EXPECT_EQ(reader.GetPosition(), 703u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 704u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 704u) << "an aligned position stays";
    reader.Skip(300);
    EXPECT_EQ(reader.GetPosition(), 1004u);
    reader.End();
}

TEST(BlockCacheWriterTest, WritesAcrossBlocksAndFinishesAtTheExactSize)
{
    dynamic_array<uint8_t> out(kMemTest);
    MemoryCacheWriter cacher(out);
    BlockCacheWriter writer;
    writer.Init(cacher);
    std::vector<uint8_t> bytes(300);
    // The values wrap to 0 after 255, which matches the uint8_t(i) the result is compared with.
    std::iota(bytes.begin(), bytes.end(), 0);
    writer.Write(bytes.data(), bytes.size());
    EXPECT_EQ(writer.GetPosition(), 300u);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 300u) << "300 is a multiple of 4: nothing written";
    EXPECT_TRUE(writer.FinishWriting());
    ASSERT_EQ(out.size(), 300u);
    // Capacity equal to size shows that finishing leaves no spare block space in the array.
    EXPECT_EQ(out.capacity(), 300u);
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(out[i], uint8_t(i));
    EXPECT_EQ(cacher.GetLockCount(), 0);
}

TEST(BlockCacheWriterTest, AlignWritesZerosToTheNextMultipleOfFour)
{
    dynamic_array<uint8_t> out(kMemTest);
    MemoryCacheWriter cacher(out);
    BlockCacheWriter writer;
    writer.Init(cacher);
    const uint8_t one = 0xEE;
    writer.Write(&one, 1);
    // From position 1 this adds three zero bytes, up to 4.
    writer.Align();
    writer.FinishWriting();
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{0xEE, 0, 0, 0}));
}

TEST(MemoryCacherTest, EmptyReaderLocksNothing)
{
    dynamic_array<uint8_t> empty(kMemTest);
    MemoryCacheReader cacher(empty);
    // Address 1 is only a marker and is never dereferenced; a block is empty when begin equals
    // end.
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(1);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(1);
    cacher.LockBlock(0, begin, end);
    EXPECT_EQ(begin, end);
    cacher.UnlockBlock(0);
}

TEST(MemoryCacherTest, BlocksReaderReadsThroughItsBlocks)
{
    uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t b[8] = {9, 10, 11, 0, 0, 0, 0, 0};
    uint8_t* blocks[] = {a, b};
    // Eleven bytes in blocks of 8: all of the first block and 3 bytes of the second, whose
    // trailing zeros are not part of the data.
    MemoryCacherReadBlocks cacher(blocks, 11, 8);
    BlockCacheReader reader;
    reader.Init(cacher, 0, 11);
    uint8_t out[11];
    reader.Read(out, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(out[i], i + 1);
    // The address is that of the caller's own first block, not of a copy.
    EXPECT_EQ(cacher.GetAddressOfMemory(), a);
    reader.End();
}

TEST(MemoryCacherTest, UnsupportedAddressOfMemoryIsReported)
{
    ReportCapture capture;
    dynamic_array<uint8_t> out(kMemTest);
    MemoryCacheWriter cacher(out);
    // The call reports and returns null instead of stopping the program, so callers have to handle
    // null.
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(capture.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}

// Gives each test a real 10000-byte file and the start-up steps up to the file system. Cachers are
// locals of the test bodies, so they are gone before TearDown removes the file and then undoes the
// start-up.
class FileCacherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Startup.emplace(StartupStep::FileSystem);
        ASSERT_TRUE(m_Startup->Succeeded());
        // The process id keeps test processes running side by side from sharing a file.
        m_Path = ::testing::TempDir() + "/ombra-file-cacher-" + std::to_string(::getpid()) + ".bin";
        std::FILE* file = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        m_Data = Counting(10000);
        std::fwrite(m_Data.data(), 1, m_Data.size(), file);
        std::fclose(file);
    }
    void TearDown() override
    {
        std::remove(m_Path.c_str());
        m_Startup.reset();
    }

    // Optional so that start-up runs in SetUp, where its success can be asserted, and is undone
    // explicitly in TearDown.
    std::optional<StartupScope> m_Startup;
    std::string m_Path;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemTest);
};

TEST_F(FileCacherTest, SequentialAndLargeReadsDeliverTheFile)
{
    FileCacherRead cacher(m_Path.c_str(), 1024);
    ASSERT_TRUE(cacher.IsOpen());
    EXPECT_EQ(cacher.GetLength(), 10000u);
    BlockCacheReader reader;
    reader.Init(cacher, 0, cacher.GetLength());
    std::vector<uint8_t> out(10000);
    reader.Read(out.data(), 100);
    // Covers 100 to 5100: 924 bytes finish block 0, blocks 1 to 3 are whole (3072 bytes), and 1004
    // come from block 4.
    reader.Read(out.data() + 100, 5000);  // whole blocks go uncached
    // Forty-nine small reads go on inside block 4 and run to the end of the file, where the last
    // block holds only 784 bytes.
    for (size_t at = 5100; at < 10000; at += 100)
        reader.Read(out.data() + at, 100);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.End(), 10000u);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], m_Data[i]) << i;
}

TEST_F(FileCacherTest, UncachedReadPastTheEndIsReportedAndZeroFilled)
{
    ReportCapture capture;
    FileCacherRead cacher(m_Path.c_str(), 1024);
    std::vector<uint8_t> out(200, 0xCC);
    // Only 100 of the 200 bytes exist. Unlike a read through BlockCacheReader that leaves its
    // window, this one still delivers the available bytes and clears just the rest.
    cacher.ReadUncached(out.data(), 9900, 200);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(out[i], m_Data[9900 + i]);
    for (size_t i = 100; i < 200; ++i)
        EXPECT_EQ(out[i], 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // The message is the text of the condition that held: 10000 - 9900 = 100, less than 200.
    EXPECT_EQ(capture.Reports()[0].message, "m_FileSize - position < size");
    EXPECT_EQ(capture.Reports()[0].mode, 0x8011);
}

TEST_F(FileCacherTest, LastBlockIsShortAndBlocksPastTheEndAreEmpty)
{
    FileCacherRead cacher(m_Path.c_str(), 4096);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    cacher.LockBlock(2, begin, end);
    // Block 2 starts at 8192 and holds the remaining 1808 bytes, not a full 4096.
    EXPECT_EQ(end - begin, 10000 - 8192);
    EXPECT_EQ(begin[0], m_Data[8192]);
    cacher.UnlockBlock(2);
    // Block 3 would start at 12288, past the end. Locking it succeeds with an empty range and is
    // still paired with an unlock.
    cacher.LockBlock(3, begin, end);
    EXPECT_EQ(begin, end);
    cacher.UnlockBlock(3);
}
}  // namespace cache_reader_tests
