/*
 * Exercises ArchiveStorageReader by building archives in memory, opening them and comparing what
 * it reads with the bytes they were built from. A test usually fills an archive description, turns
 * it into file bytes with a builder and passes those to OpenBytes, which writes a mem:/ file and
 * goes on to OpenReader. Reads then go through ReadAll, and Slice cuts the expected bytes out of
 * the source data. Decode and cache counters on the reader show whether blocks were shared,
 * bypassed or decoded again. The fixture holds the opened readers in one list and gives them up in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"
#include "Runtime/FileSystem/Tests/MemoryFiles/MemoryFileSystemFixture.h"

namespace archive_storage_reader_tests
{
using namespace ArchiveFixtures;

// Owns the readers of one test. Tests use the raw pointers from OpenReader and OpenBytes freely
// but must not call Release on them, because TearDown does that for the whole list.
class ArchiveReaderTest : public FileSystemTestSupport::MemoryFileSystemTest
{
protected:
    // Drops remaining file references first, then the reader itself, and runs the base teardown
    // last because the readers may still hold mem:/ files open until then.
    void TearDown() override
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            // The count differs per test: a failed open, an extra AcquireFile or a test that
            // released its references itself all end up here, so the loop runs until it reaches
            // zero.
            while (reader->GetFileOpenCount() > 0)
                reader->ReleaseFile();
            reader->Release();
        }
        MemoryFileSystemTest::TearDown();
    }

    // Opens an archive; the reader (and its file reference) is dropped at the end of the test.
    ArchiveStorageReader* OpenReader(const char* path, int expected = 0, uint64_t archiveStart = 0)
    {
        ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
        // Registered before Open, so a reader whose open fails is released as well.
        m_Readers.push_back(reader);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns a pointer. After an unexpected result the test goes on
        // with the reader.
        EXPECT_EQ(reader->Open(path, archiveStart), expected);
        return reader;
    }

    // Writes the bytes to a mem:/ file and expects the open to succeed. Tests that expect a
    // failing open call OpenReader with the expected code instead.
    ArchiveStorageReader* OpenBytes(const Bytes& file, uint64_t archiveStart = 0)
    {
        // The number of readers so far makes the name unique within a test: the first file is
        // mem:/archive0, the next mem:/archive1. Earlier files stay untouched while their readers
        // are in use.
        const std::string path = "mem:/archive" + std::to_string(m_Readers.size());
        EXPECT_TRUE(WriteFile(path.c_str(), file));
        return OpenReader(path.c_str(), 0, archiveStart);
    }

    // Reads into a buffer of the requested size and cuts it to the count the reader reports, so a
    // short read returns fewer bytes and fails a comparison with the full slice. The success flag
    // is separate: pass ok to tell an empty successful read from a failed one.
    static Bytes ReadAll(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        uint64_t got = 0;
        const bool result = reader.Read(offset, size, out.data(), got);
        if (ok)
            *ok = result;
        out.resize(got);
        return out;
    }

    // Does no bounds check: offset + size must not exceed data.size(), or the iterators run past
    // the end.
    static Bytes Slice(const Bytes& data, size_t offset, size_t size)
    {
        return Bytes(data.begin() + offset, data.begin() + offset + size);
    }

    // Also the source of the file numbers in OpenBytes, so entries must stay in the list until
    // TearDown.
    std::vector<ArchiveStorageReader*> m_Readers;
};

// One row of the layout test: a function that wraps the shared data in some archive form, and the
// file offset at which that archive begins.
struct LayoutCase
{
    const char* name;
    std::function<Bytes(const Bytes& data)> build;
    // Must equal the padding the builder puts in front of the archive, as with 777 in the case
    // that sits inside a larger file.
    uint64_t archiveStart;
};

// Every layout and block kind serves the same data stream.
TEST_F(ArchiveReaderTest, EveryLayoutServesItsDataStream)
{
    const Bytes data = MakeData(400000, 21);
    // Returns a builder that runs later, inside the loop. It captures by value because the
    // parameters of this call are gone by then. In the flags, 1 is LZMA, 2 LZ4 and 3 LZ4HC, and
    // 0x40 marks a streamed block, so 0x41 is streamed LZMA.
    auto fs = [](uint16_t flags, uint32_t blockSize, bool atEnd, size_t padding) {
        return [=](const Bytes& d) {
            FsArchive archive;
            archive.data = d;
            archive.blocks = SplitBlocks(d.size(), blockSize, flags);
            archive.blockInfoAtEnd = atEnd;
            archive.startPadding = padding;
            archive.blockInfoCompression = 2;
            return BuildFs(archive);
        };
    };
    const LayoutCase cases[] = {
        {"plain blocks", fs(0, 131072, false, 0), 0},
        {"LZ4 blocks", fs(2, 131072, false, 0), 0},
        {"LZ4HC blocks, block info at end", fs(3, 65536, true, 0), 0},
        {"LZMA blocks", fs(1, 131072, false, 0), 0},
        {"streamed LZMA blocks", fs(0x41, 200000, false, 0), 0},
        {"one streamed LZMA block", fs(0x41, 400000, false, 0), 0},
        {"streamed plain block", fs(0x40, 400000, false, 0), 0},
        {"LZ4 inside a larger file", fs(2, 131072, true, 777), 777},
        {"old archive with mixed blocks",
         [](const Bytes& d) {
             OldArchive archive;
             archive.data = d;
             // 400000 bytes at 100000 per block give four blocks, so indexes 1 to 3 below exist.
             // Block 0 stays LZ4, and the others become streamed LZMA, plain and LZMA.
             archive.blocks = SplitBlocks(d.size(), 100000, 2);
             archive.blocks[1].flags = 0x41;
             archive.blocks[2].flags = 0;
             archive.blocks[3].flags = 1;
             return BuildOldArchive(archive);
         },
         0},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveStorageReader* reader = OpenBytes(c.build(data), c.archiveStart);
        // A failed ASSERT leaves the whole test, so the layouts after this one are not run.
        ASSERT_EQ(reader->GetDataSize(), data.size());
        EXPECT_EQ(ReadAll(*reader, 0, data.size()), data);
        // Pieces that start and end inside blocks, in order and out of order.
        for (uint64_t offset : {131000u, 7u, 250000u, 399000u})
            EXPECT_EQ(ReadAll(*reader, offset, 1000), Slice(data, offset, 1000)) << offset;
    }
}

// The full read from offset 0 is what loads the directory here, so the node checks have to come
// after it. The compressed form shows up as streamed compressed blocks, the raw form does not.
TEST_F(ArchiveReaderTest, WebAndRawArchivesServeTheirPayload)
{
    const std::vector<WebFile> files = {{"level0", MakeData(5000, 1)}, {"big.resource", MakeData(200000, 2)}};
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "OmbraWeb" : "OmbraRaw");
        WebArchive archive;
        archive.compressed = compressed;
        archive.files = files;
        WebLayout layout;
        ArchiveStorageReader* reader = OpenBytes(BuildWeb(archive, &layout));
        EXPECT_EQ(reader->HasStreamedCompressedBlocks(), compressed);
        EXPECT_EQ(ReadAll(*reader, 0, layout.payload.size()), layout.payload);
        EXPECT_EQ(ReadAll(*reader, 3, 10), Slice(layout.payload, 3, 10));  // across the skipped size field
        ASSERT_TRUE(reader->IsDirectoryLoaded());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        const ArchiveNode& big = reader->GetNodes()[1];
        EXPECT_EQ(ReadAll(*reader, big.offset, big.size), files[1].contents);
    }
}

// Covers the limits of a read over three LZ4 blocks of 100000 bytes. A read that starts inside the
// data and runs over the end succeeds with fewer bytes, while one that starts at or after the end
// fails.
TEST_F(ArchiveReaderTest, ReadEdges)
{
    FsArchive archive;
    archive.data = MakeData(300000, 4);
    archive.blocks = SplitBlocks(archive.data.size(), 100000, 2);
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    bool ok = false;
    EXPECT_TRUE(ReadAll(*reader, 500, 0, &ok).empty());
    EXPECT_TRUE(ok) << "0 bytes at a valid offset";
    ReadAll(*reader, 300000, 1, &ok);
    EXPECT_FALSE(ok) << "at the exact end";
    ReadAll(*reader, 1u << 30, 1, &ok);
    EXPECT_FALSE(ok) << "past the end";
    // Three blocks in one read, in order; a read past the end stops there.
    EXPECT_EQ(ReadAll(*reader, 99990, 100020, &ok), Slice(archive.data, 99990, 100020));
    // Only 10 of the 100 bytes exist, from 299990 to 300000, and the read still counts as
    // successful.
    EXPECT_EQ(ReadAll(*reader, 299990, 100, &ok), Slice(archive.data, 299990, 10));
    EXPECT_TRUE(ok);

    // Without blocks no offset is valid, so even a read of 0 bytes fails, unlike the one at offset
    // 500 above.
    ArchiveStorageReader* empty = OpenBytes(BuildFs(FsArchive()));
    ReadAll(*empty, 0, 0, &ok);
    EXPECT_FALSE(ok) << "no blocks";
}

TEST_F(ArchiveReaderTest, CompressedTypeWithEqualSizesIsReadAsStored)
{
    FsArchive archive;
    archive.data = MakeData(5000, 5);
    // The third value stores the bytes unchanged although the flags say LZ4. Equal stored and
    // uncompressed sizes must make the reader copy them, since raw data put through an LZ4 decoder
    // would not come back as itself.
    archive.blocks = {{5000, 2, true}};
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    EXPECT_EQ(reader->GetBlockInfo().blocks[0].storedSize, 5000u);
    EXPECT_EQ(ReadAll(*reader, 0, 5000), archive.data);
}

TEST_F(ArchiveReaderTest, RepeatedReadsInsideABlockDecodeItOnce)
{
    FsArchive archive;
    archive.data = MakeData(262144, 6);
    archive.blocks = SplitBlocks(archive.data.size(), 131072, 2);
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    // 32 reads of 4096 bytes cover block 0 exactly and stop before block 1, which is why one
    // decode and one cached block are expected.
    for (uint64_t offset = 0; offset < 131072; offset += 4096)
        ASSERT_EQ(ReadAll(*reader, offset, 4096), Slice(archive.data, offset, 4096));
    EXPECT_EQ(reader->GetDecodeCount(), 1u);
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
}

// A read that covers a whole block needs no cached copy, so it leaves the cache empty. The decode
// count tells the paths apart: 2 after the full read, 3 after the partial read that fills the
// cache, and still 3 when the cached block is then read whole.
TEST_F(ArchiveReaderTest, WholeBlockReadsBypassTheCacheUnlessTheBlockIsThere)
{
    FsArchive archive;
    archive.data = MakeData(262144, 16);
    archive.blocks = SplitBlocks(archive.data.size(), 131072, 2);
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    EXPECT_EQ(ReadAll(*reader, 0, 262144), archive.data);
    EXPECT_EQ(reader->GetDecodeCount(), 2u);
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);

    // Once part of block 1 is cached, a whole read of it copies from the cache.
    EXPECT_EQ(ReadAll(*reader, 131072 + 5, 10), Slice(archive.data, 131072 + 5, 10));
    EXPECT_EQ(reader->GetDecodeCount(), 3u);
    EXPECT_EQ(ReadAll(*reader, 131072, 131072), Slice(archive.data, 131072, 131072));
    EXPECT_EQ(reader->GetDecodeCount(), 3u);
}

// For a streamed block the decode count goes up per window, not per block. Ten reads of 30000
// bytes cross window borders, for example 60000 to 90000 over the one at 65536, and must carry on
// in the same stream without starting again.
TEST_F(ArchiveReaderTest, StreamedBlockContinuesWhereTheLastReadStopped)
{
    FsArchive archive;
    archive.data = MakeData(300000, 7);
    archive.blocks = {{300000, 0x41}};
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    for (uint64_t offset = 0; offset < 300000; offset += 30000)
        ASSERT_EQ(ReadAll(*reader, offset, 30000), Slice(archive.data, offset, 30000));
    // 300000 bytes in windows of 65536: five windows, one decode pass.
    EXPECT_EQ(reader->GetDecodeCount(), 5u);
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);

    // Going back starts another decode of the stream in a second entry.
    EXPECT_EQ(ReadAll(*reader, 10, 100), Slice(archive.data, 10, 100));
    // Only the first window is needed for bytes 10 to 110, so the count rises by one and not by
    // five.
    EXPECT_EQ(reader->GetDecodeCount(), 6u);
}

TEST_F(ArchiveReaderTest, ConcurrentReadersShareDecodedBlocks)
{
    FsArchive archive;
    archive.data = MakeData(1 << 20, 8);
    archive.blocks = SplitBlocks(archive.data.size(), 131072, 2);
    archive.blocks[3].flags = 0x41;  // one streamed block among them
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));

    constexpr int kThreads = 8;
    // Mismatches are counted and returned from the thread function, and the one expectation runs
    // on the calling thread after the work is done.
    const int failures = testsupport::RunTogether(kThreads, [&](int t) {
        int mismatches = 0;
        // A different seed per thread gives each its own sequence, and the same one on every run.
        // The unsigned arithmetic wraps by definition.
        uint32_t state = 12345u + t;
        for (int i = 0; i < 200; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The offset is at most data.size() - 5001 and the size at most 5000, so neither the
            // read nor Slice can reach past the end.
            const uint64_t offset = state % (archive.data.size() - 5000);
            const uint64_t size = 1 + (state >> 8) % 5000;
            if (ReadAll(*reader, offset, size) != Slice(archive.data, offset, size))
                ++mismatches;
        }
        return mismatches;
    });
    EXPECT_EQ(failures, 0);
    // An entry is only ever held by one read at a time per thread.
    EXPECT_LE(reader->GetCachedBlockCount(), size_t(kThreads) * 2);
}

// Six threads read different pieces of one block. A thread that comes too late to wait for the
// decode finds the block in the cache, so the expected count of 1 does not depend on timing.
TEST_F(ArchiveReaderTest, ReadersOfABlockBeingDecodedWaitAndShareIt)
{
    FsArchive archive;
    archive.data = MakeData(1 << 20, 9);
    archive.blocks = {{1 << 20, 1}};  // one large LZMA block: slow enough for the others to arrive
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    constexpr int kThreads = 6;
    const int failures = testsupport::RunTogether(kThreads, [&](int t) {
        return ReadAll(*reader, t * 1000, 1000) != Slice(archive.data, t * 1000, 1000) ? 1 : 0;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(reader->GetDecodeCount(), 1u);
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
}

// The directory of a web archive lies at the start of its data, and the reader gathers it from the
// bytes that ordinary reads deliver. Only bytes that continue without a gap from offset 0 count.
TEST_F(ArchiveReaderTest, WebDirectoryIsCollectedFromTheFirstReads)
{
    WebArchive archive;
    for (int i = 0; i < 40; ++i)
        archive.files.push_back({"CAB-" + std::to_string(i) + "/level" + std::to_string(i), MakeData(100, i)});
    WebLayout layout;
    const Bytes file = BuildWeb(archive, &layout);
    // Makes sure the loop of 50-byte reads below runs at least four times before the directory is
    // complete.
    ASSERT_GT(layout.directorySize, 200u);

    // One read holding the whole directory loads it at once.
    ArchiveStorageReader* whole = OpenBytes(file);
    EXPECT_FALSE(whole->IsDirectoryLoaded());
    ReadAll(*whole, 0, layout.directorySize);
    EXPECT_TRUE(whole->IsDirectoryLoaded());
    EXPECT_EQ(whole->GetNodes().size(), 40u);

    // Small reads in order: loaded once the last directory byte has been read.
    ArchiveStorageReader* pieces = OpenBytes(file);
    uint64_t offset = 0;
    // The strict comparison leaves the last directory byte to the read after the loop. With a
    // directory of 250 bytes the loop reads up to 200, and the final read covers 200 to 250.
    for (; offset + 50 < layout.directorySize; offset += 50)
    {
        ReadAll(*pieces, offset, 50);
        ASSERT_FALSE(pieces->IsDirectoryLoaded()) << offset;
    }
    ReadAll(*pieces, offset, 50);
    EXPECT_TRUE(pieces->IsDirectoryLoaded());
    ASSERT_EQ(pieces->GetNodes().size(), 40u);
    EXPECT_EQ(std::string(pieces->GetNodes()[39].path.c_str()), "CAB-39/level39");
    EXPECT_EQ(pieces->GetNodes()[39].flags, 4u);

    // A read that leaves a gap before it does not count: zeros must not parse as a directory.
    ArchiveStorageReader* gap = OpenBytes(file);
    ReadAll(*gap, 100, 100000);
    EXPECT_FALSE(gap->IsDirectoryLoaded());
    // Bytes 0 to 10 start the gapless run, but the earlier read from 100 on has not been kept to
    // join it. The next read continues at 10 and goes past the directory's end.
    ReadAll(*gap, 0, 10);
    EXPECT_FALSE(gap->IsDirectoryLoaded());
    ReadAll(*gap, 10, layout.directorySize);
    EXPECT_TRUE(gap->IsDirectoryLoaded());
}

TEST_F(ArchiveReaderTest, FsDirectoryAtTheStartOfTheDataIsCollectedToo)
{
    // An "OmbraFS" archive whose block info holds no directory: its node
    // records lead the data stream.
    Bytes data;
    ByteWriter directory(data);
    // One node with offset 32, size 5, flags 4 and a path. The offset counts from the start of the
    // data stream, which is why the record is padded to 32 bytes before the contents follow.
    directory.U32(1).U64(32).U64(5).U32(4).String("level0");  // 31 bytes
    data.resize(32, 0);
    data.insert(data.end(), {'h', 'e', 'l', 'l', 'o'});
    FsArchive archive;
    archive.data = data;
    archive.blocks = {{uint32_t(data.size()), 2}};
    archive.directoryInBlockInfo = false;
    ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
    EXPECT_FALSE(reader->IsDirectoryLoaded());
    EXPECT_EQ(ReadAll(*reader, 0, 37), data);
    ASSERT_TRUE(reader->IsDirectoryLoaded());
    ASSERT_EQ(reader->GetNodes().size(), 1u);
    EXPECT_EQ(reader->GetNodes()[0].offset, 32u);
    EXPECT_EQ(std::string(reader->GetNodes()[0].path.c_str()), "level0");
}

// Open tells its failures apart: -1 with a message for a missing file or an unknown signature, and
// 1 without a message for an archive that ends too early. Each capture is created just before the
// open it checks.
TEST_F(ArchiveReaderTest, OpenResults)
{
    ReportCapture reports;
    OpenReader("mem:/missing", -1);
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Unable to open archive file: mem:/missing"});

    ReportCapture notArchive;
    ASSERT_TRUE(WriteFile("mem:/text.txt", Bytes{'h', 'i', 0, 0, 0, 0}));
    OpenReader("mem:/text.txt", -1);
    EXPECT_EQ(notArchive.Messages(),
              std::vector<std::string>{"Unable to read header from archive file: mem:/text.txt"});

    ReportCapture truncated;
    Bytes cut = BuildFs(FsArchive());
    // Keeps the signature but cuts off what must follow it.
    cut.resize(20);
    ASSERT_TRUE(WriteFile("mem:/cut", cut));
    OpenReader("mem:/cut", 1);
    EXPECT_EQ(truncated.Reports().size(), 0u);
}

// A successful Open holds one file reference. The cache survives as long as any reference is left;
// releasing the last one closes the file and empties the cache, but the reader itself stays usable
// and AcquireFile brings it back.
TEST_F(ArchiveReaderTest, FileReferencesKeepTheArchiveOpen)
{
    FsArchive archive;
    archive.data = MakeData(200000, 10);
    archive.blocks = SplitBlocks(archive.data.size(), 65536, 2);
    ASSERT_TRUE(WriteFile("mem:/refs.bundle", BuildFs(archive)));
    ArchiveStorageReader* reader = OpenReader("mem:/refs.bundle");
    EXPECT_EQ(reader->GetFileOpenCount(), 1);
    EXPECT_EQ(memoryFileSystem->GetNodeState("mem:/refs.bundle"), MemoryFileSystem::kNodeOpenForReading);
    EXPECT_TRUE(reader->AcquireFile());
    // The size matters: block 0 is read whole and bypasses the cache, while the 34464 bytes taken
    // from block 1 put that block into it. A read of exactly 65536 bytes would leave nothing
    // cached to check.
    ReadAll(*reader, 0, 100000);
    EXPECT_GT(reader->GetCachedBlockCount(), 0u);
    reader->ReleaseFile();
    EXPECT_GT(reader->GetCachedBlockCount(), 0u);
    reader->ReleaseFile();
    EXPECT_EQ(reader->GetFileOpenCount(), 0);
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    EXPECT_EQ(memoryFileSystem->GetNodeState("mem:/refs.bundle"), MemoryFileSystem::kNodeClosed);
    bool ok = true;
    ReadAll(*reader, 0, 10, &ok);
    EXPECT_FALSE(ok) << "no file reference, no reads";

    // The file opens again with the next reference.
    EXPECT_TRUE(reader->AcquireFile());
    EXPECT_EQ(ReadAll(*reader, 70000, 10), Slice(archive.data, 70000, 10));
    EXPECT_EQ(reader->GetArchiveDirectory(), "mem:");
}

TEST_F(ArchiveReaderTest, FailedBlockFailsTheReadAndIsRetriedLater)
{
    FsArchive archive;
    archive.data = MakeData(100000, 11);
    archive.blocks = SplitBlocks(archive.data.size(), 50000, 2);
    FsLayout layout;
    const Bytes good = BuildFs(archive, &layout);
    Bytes bad = good;
    for (size_t i = 0; i < 200; ++i)
        bad[layout.dataStart + layout.storedSizes[0] + 10 + i] ^= 0x5A;  // damage block 1
    ASSERT_TRUE(WriteFile("mem:/damaged", bad));
    ArchiveStorageReader* reader = OpenReader("mem:/damaged");
    EXPECT_EQ(ReadAll(*reader, 0, 1000), Slice(archive.data, 0, 1000));
    bool ok = true;
    // Takes 1000 bytes from each block. The good half does not save the read: one failing block
    // fails all of it.
    ReadAll(*reader, 49000, 2000, &ok);
    EXPECT_FALSE(ok);

    // Repair the bytes under the open reader (memory files share their store).
    FileAccessor writer;
    uint64_t written = 0;
    ASSERT_TRUE(writer.Open("mem:/damaged", kFileOpenReadWrite));
    // Writes the whole file back at the same size, so the block table the reader already loaded
    // still fits.
    ASSERT_TRUE(writer.WriteAt(0, good.size(), good.data(), written));
    writer.Close();
    EXPECT_EQ(ReadAll(*reader, 49000, 2000, &ok), Slice(archive.data, 49000, 2000));
    EXPECT_TRUE(ok);
}

TEST_F(ArchiveReaderTest, BlocksThatCannotDeliverTheirBytesFail)
{
    // Each case picks the blocks before the archive is built, then damages the finished bytes,
    // since the patch needs offsets from the layout. In the first block's table entry, the
    // uncompressed size is at blockInfoStart + 20 and the stored size at + 24.
    const struct
    {
        const char* name;
        std::function<void(FsArchive&)> change;
        std::function<void(Bytes&, const FsLayout&)> patch;
        // Counts the reports from the open and both failing reads together, so the unsupported
        // compression is expected to be reported once and not once per read.
        size_t reports;
    } cases[] = {
        {"decoded size differs from the table",
         [](FsArchive& a) {
             a.blocks = {{10000, 2}};
         },
         [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 20, 10001); }, 0},
        // Stored size patched below the real one, so that the block is not read as stored.
        {"unsupported block compression",
         [](FsArchive& a) {
             a.blocks = {{10000, 5, true}};
         },
         [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 20 + 4, 9999); }, 1},
        {"data cut off",
         [](FsArchive& a) {
             a.blocks = {{10000, 2}};
         },
         [](Bytes& f, const FsLayout& l) { f.resize(l.dataStart + 100); }, 0},
        {"plain data cut off",
         [](FsArchive& a) {
             a.blocks = {{10000, 0}};
         },
         [](Bytes& f, const FsLayout& l) { f.resize(l.dataStart + 100); }, 0},
        {"streamed data cut off",
         [](FsArchive& a) {
             a.blocks = {{10000, 0x41}};
         },
         [](Bytes& f, const FsLayout& l) { f.resize(l.dataStart + 100); }, 0},
        {"LZ4 block claiming an impossible ratio",
         [](FsArchive& a) {
             a.blocks = {{10000, 2}};
         },
         [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 20, 0x7fffffff); }, 0},
        {"stored size beyond the file",
         [](FsArchive& a) {
             a.blocks = {{10000, 2}};
         },
         [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 24, 0xfffffff0); }, 0},
        {"LZMA block claiming an impossible ratio",
         [](FsArchive& a) {
             a.blocks = {{10000, 1}};
         },
         [](Bytes& f, const FsLayout& l) { PatchU32(f, l.blockInfoStart + 20, 0xfffffff0); }, 0},
        // An empty stored payload within the ratio bounds: nothing may be read into an empty buffer.
        {"LZ4 block with no stored bytes",
         [](FsArchive& a) {
             a.blocks = {{10000, 2}};
         },
         [](Bytes& f, const FsLayout& l) {
             PatchU32(f, l.blockInfoStart + 20, 64);
             PatchU32(f, l.blockInfoStart + 24, 0);
         },
         0},
        {"LZMA block with no stored bytes",
         [](FsArchive& a) {
             a.blocks = {{10000, 1}};
         },
         [](Bytes& f, const FsLayout& l) {
             PatchU32(f, l.blockInfoStart + 20, 1000);
             PatchU32(f, l.blockInfoStart + 24, 0);
         },
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FsArchive archive;
        archive.data = MakeData(10000, 12);
        c.change(archive);
        FsLayout layout;
        Bytes file = BuildFs(archive, &layout);
        c.patch(file, layout);
        ReportCapture reports;
        ArchiveStorageReader* reader = OpenBytes(file);
        bool ok = true;
        ReadAll(*reader, 0, 10000, &ok);
        EXPECT_FALSE(ok);
        ReadAll(*reader, 5000, 10, &ok);
        EXPECT_FALSE(ok) << "the failure is not cached";
        EXPECT_EQ(reports.Reports().size(), c.reports);
    }
}

// Recomputes the expected size from the block table: the largest stored size, but at least 65536,
// divided by the smallest stored-to-uncompressed ratio. For the plain blocks of 131072 bytes the
// ratio is 1, which gives 131072.
TEST_F(ArchiveReaderTest, ReadAheadSizeFollowsTheBestRatio)
{
    const struct
    {
        const char* name;
        std::vector<Block> blocks;
        bool storeAsIs;
    } cases[] = {
        {"no blocks", {}, false},
        {"plain blocks", SplitBlocks(300000, 131072, 0), false},
        {"LZ4 blocks with an empty one", {{131072, 2}, {0, 2}, {131072, 2}}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FsArchive archive;
        uint64_t total = 0;
        for (const Block& block : c.blocks)
            total += block.uncompressedSize;
        archive.data = MakeData(total, 13);
        archive.blocks = c.blocks;
        archive.directoryInBlockInfo = true;
        ArchiveStorageReader* reader = OpenBytes(BuildFs(archive));
        const dynamic_array<ArchiveBlock>& blocks = reader->GetBlockInfo().blocks;
        if (blocks.empty())
        {
            EXPECT_EQ(reader->GetReadAheadSize(), 0u);
            continue;
        }
        uint32_t largest = 65536;
        float ratio = 3.4e38f;
        for (const ArchiveBlock& block : blocks)
        {
            largest = std::max(largest, block.storedSize);
            // The empty block would give 0 / 0, which is not a number, so it must not take part in
            // the ratio.
            if (block.uncompressedSize != 0)
                ratio = std::min(ratio, float(block.storedSize) / float(block.uncompressedSize));
        }
        // The ratio is kept as float and divided as double, then truncated. Another mix of types
        // could round differently and miss the exact match.
        EXPECT_EQ(reader->GetReadAheadSize(), uint32_t(double(largest) / double(ratio)));
    }
}

// Reads through a real file on disk in place of a mem:/ one, with the archive starting 4096 bytes
// into it.
TEST_F(ArchiveReaderTest, LocalArchiveFileAtAnOffset)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char folder[] = "/tmp/ombra-archive-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/data.ombra3d";
    FsArchive archive;
    archive.data = MakeData(500000, 14);
    archive.blocks = SplitBlocks(archive.data.size(), 131072, 2);
    archive.nodes = {{"globalgamemanagers", 0, 500000, 4}};
    archive.startPadding = 4096;
    const Bytes file = BuildFs(archive);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    // Closing flushes the buffered bytes, so the file is complete before the reader opens it.
    std::fclose(out);

    ArchiveStorageReader* reader = OpenReader(path.c_str(), 0, 4096);
    // The data start is a position in the file, not in the archive: padding, header and stored
    // block info all lie before it.
    EXPECT_EQ(reader->GetDataStart(),
              4096 + reader->GetHeader().GetHeaderSize() + reader->GetHeader().storedBlockInfoSize);
    EXPECT_EQ(ReadAll(*reader, 0, archive.data.size()), archive.data);
    EXPECT_EQ(reader->GetArchiveDirectory(), folder);
    // References are dropped here and not left to TearDown, so that the file is closed before it
    // is deleted. The file has to go before the folder, as rmdir removes only empty directories.
    while (reader->GetFileOpenCount() > 0)
        reader->ReleaseFile();
    std::remove(path.c_str());
    rmdir(folder);
}

// The probe needs the complete signature: a file shorter than it, one that shares only its first
// letters and an empty one all give false without failing to open.
TEST_F(ArchiveReaderTest, ProbingForASignature)
{
    const struct
    {
        const char* name;
        Bytes bytes;
        bool archive;
    } cases[] = {
        {"OmbraFS", BuildFs(FsArchive()), true},
        {"OmbraArchive", BuildOldArchive(OldArchive()), true},
        {"short text", Bytes{'O', 'm', 'b'}, false},
        {"other signature", Bytes{'O', 'm', 'b', 'r', 'a', 'X', 0, 0}, false},
        {"empty", Bytes(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile("mem:/probe", c.bytes));
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open("mem:/probe", kFileOpenRead));
        EXPECT_EQ(IsArchiveFile(accessor), c.archive);
    }
}
}  // namespace archive_storage_reader_tests
