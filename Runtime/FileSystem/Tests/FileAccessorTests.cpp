/*
 * Checks FileAccessor on two kinds of entry: real files opened by path in the fixture's folder,
 * and an entry wrapped around an already open in-memory file. The path tests pin what Open, Close
 * and the destructor do to the open mark, to a previously opened file and to written data. For the
 * wrapped file, StringFile counts its own destruction in an int of the test, which shows whether
 * closing destroyed the file or left it to its owner.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/IFile.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"

namespace file_accessor_tests
{
using FileAccessorTest = FileSystemTest;

TEST_F(FileAccessorTest, CloseOfANeverOpenedAccessorSucceeds)
{
    FileAccessor accessor;
    EXPECT_FALSE(accessor.IsMarkedOpen());
    // Closing with nothing open is a success, so clean-up code may call Close without asking
    // first.
    EXPECT_TRUE(accessor.Close());
    uint64_t count = 0;
    char byte;
    EXPECT_FALSE(accessor.Read(1, &byte, count));
    EXPECT_EQ(accessor.Size(), 0u);
    EXPECT_EQ(accessor.Position(), 0u);
}

TEST_F(FileAccessorTest, AnEntryWithoutHandlerFailsEveryOperation)
{
    // A path longer than the limit leaves the entry without a handler.
    ReportCapture capture;
    const std::string tooLong(kMaxPathLength + 8, 'a');
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(tooLong.c_str(), kFileOpenReadWrite));
    EXPECT_EQ(accessor.GetEntry().m_AccessorHandler, nullptr);
    uint64_t count = 0;
    char byte = 0;
    EXPECT_FALSE(accessor.Read(1, &byte, count));
    EXPECT_FALSE(accessor.ReadAt(0, 1, &byte, count));
    EXPECT_FALSE(accessor.Write(1, &byte, count));
    EXPECT_FALSE(accessor.WriteAt(0, 1, &byte, count));
    EXPECT_FALSE(accessor.Seek(0, 0));
    EXPECT_FALSE(accessor.SetLength(1));
    EXPECT_EQ(accessor.Size(), 0u);
    EXPECT_EQ(accessor.Position(), 0u);
    // Close fails here, unlike on an accessor that was never opened: after the refused Open there
    // is no handler to carry it out.
    EXPECT_FALSE(accessor.Close());
}

TEST_F(FileAccessorTest, FailedOpenStillMarksTheAccessorOpen)
{
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(PathOf("missing").c_str(), kFileOpenRead));
    // The mark says that Open was called, not that it worked, so success has to be taken from
    // Open's result.
    EXPECT_TRUE(accessor.IsMarkedOpen());
    EXPECT_TRUE(accessor.Close());  // nothing open: nothing to do
}

TEST_F(FileAccessorTest, ReopeningClosesThePreviousFile)
{
    WriteFile(PathOf("one"), "1");
    WriteFile(PathOf("two"), "22");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(PathOf("one").c_str(), kFileOpenRead));
    ASSERT_TRUE(accessor.Open(PathOf("two").c_str(), kFileOpenRead));
    // "one" holds one byte and "two" holds two, so the size tells which file is being served.
    EXPECT_EQ(accessor.Size(), 2u);
}

TEST_F(FileAccessorTest, DestructorClosesAndFlushes)
{
    {
        // The inner scope ends the accessor without an explicit Close, so the bytes must have
        // reached the file by the time the destructor is done.
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(PathOf("written").c_str(), kFileOpenWrite));
        uint64_t written = 0;
        ASSERT_TRUE(accessor.Write(4, "data", written));
    }
    EXPECT_EQ(ReadFile(PathOf("written")), "data");
}

// An open file that keeps its bytes in memory.
class StringFile : public IFile
{
public:
    // The counter belongs to the test and must outlive the file, since the destructor increments
    // it through this pointer.
    explicit StringFile(std::string data, int* destroyed) : m_Data(std::move(data)), m_Destroyed(destroyed) {}
    ~StringFile() override { ++*m_Destroyed; }

    bool IsValid() override { return true; }
    bool Close() override { return closeResult; }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        // Clamps the request to what is left: with "payload", 4 bytes at position 3 give min(4, 7
        // - 3) = 4, and a read at position 7 gives 0.
        bytesRead = position < m_Data.size() ? std::min<uint64_t>(size, m_Data.size() - position) : 0;
        m_Data.copy(static_cast<char*>(buffer), bytesRead, position);
        return true;
    }
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        ReadAt(m_Position, size, buffer, bytesRead);
        m_Position += bytesRead;
        // Reports the end of the data as false, whereas ReadAt answers true with a count of 0.
        return bytesRead > 0;
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(uint64_t, const void*, uint64_t&) override { return false; }
    // The origin is ignored and the offset counts from the start, which fits the one seek made
    // here, with kFileSeekBegin.
    bool Seek(int64_t offset, int) override
    {
        m_Position = static_cast<uint64_t>(offset);
        return true;
    }
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Data.size(); }

    // Set to false by a test to find out whether Close is forwarded: a forwarded call would
    // surface as a failed close of the accessor.
    bool closeResult = true;

private:
    std::string m_Data;
    uint64_t m_Position = 0;
    int* m_Destroyed;
};

TEST_F(FileAccessorTest, EntryAroundAnOpenFileServesOneOpenCloseCycle)
{
    int destroyed = 0;
    // The block comes from the same label that is passed on below, because the entry takes
    // ownership (last argument true) and the file is destroyed on close.
    StringFile* file = new (AllocateMemory(sizeof(StringFile), 16, kMemFile)) StringFile("payload", &destroyed);
    FileEntryData entry;
    AttachOpenFileToEntry(entry, file, kMemFile, true);
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_EQ(entry.m_Handler, nullptr);
    ASSERT_NE(entry.m_AccessorHandler, nullptr);
    EXPECT_EQ(entry.Size(), 7u);

    // The adapter is driven directly, without a FileAccessor, so that the entry's own fields can
    // be watched through the cycle.
    FileAccessorHandler* adapter = entry.m_AccessorHandler;
    ASSERT_TRUE(adapter->Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(entry.m_File, file);
    char buffer[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(adapter->ReadAt(entry, 3, 4, buffer, count));
    EXPECT_EQ(std::string(buffer, count), "load");
    EXPECT_TRUE(adapter->Seek(entry, 1, kFileSeekBegin));
    EXPECT_EQ(adapter->Position(entry), 1u);

    EXPECT_TRUE(adapter->Close(entry));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(entry.m_File, nullptr);
    EXPECT_EQ(entry.m_AccessorHandler, nullptr);

    FileAccessor again;
    // The adapter removed itself from the entry on Close, so a second Open finds nothing to serve
    // it.
    EXPECT_FALSE(again.Open(entry, kFileOpenRead));
}

TEST_F(FileAccessorTest, AdapterThatDoesNotOwnTheFileLeavesIt)
{
    int destroyed = 0;
    // Lives on the stack and keeps its ownership here (last argument false), so the adapter must
    // never destroy it; the counter has to stay at 0.
    StringFile file("abc", &destroyed);
    file.closeResult = false;
    FileEntryData entry;
    AttachOpenFileToEntry(entry, &file, kMemFile, false);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
        char buffer[3];
        uint64_t count = 0;
        EXPECT_TRUE(accessor.Read(3, buffer, count));
        EXPECT_EQ(count, 3u);
        EXPECT_TRUE(accessor.Close());   // the file's own Close is not asked
        EXPECT_FALSE(accessor.Close());  // the adapter is gone
    }
    EXPECT_EQ(destroyed, 0);
}
}  // namespace file_accessor_tests
