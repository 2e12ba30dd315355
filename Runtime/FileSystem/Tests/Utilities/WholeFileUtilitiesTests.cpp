/*
 * Exercises whole-file helpers and the File handle on real files below the fixture's root, going
 * through the file-system front. Results are checked from the other side where possible: what the
 * helpers write is read back with the fixture's ReadFile, and what they read was put there with
 * WriteFile. Failures that a disk does not give on demand come from a handler mounted over a
 * folder. Such handlers are locals of a test, so the test that mounts one also unmounts it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"
#include "Runtime/FileSystem/Tests/TestHandlers.h"
#include "Runtime/FileSystem/Utilities/File.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"

namespace whole_file_utilities_tests
{
using WholeFileUtilities = FileSystemTest;

core::string Path(const std::string& path)
{
    return core::string(path.c_str());
}

TEST_F(WholeFileUtilities, WrittenBytesReadBackWhole)
{
    // The count of 16 covers "line one" with its newline (9), the NUL (1) and "binary" (6);
    // without it the string would end at the NUL.
    const std::string bytes("line one\n\0binary", 16);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), Path(PathOf("data.bin"))));
    EXPECT_EQ(ReadFile(PathOf("data.bin")), bytes);

    // Starts with other contents to show that reading replaces the text and does not append to it.
    core::string text("left over");
    ASSERT_TRUE(ReadStringFromFile(text, Path(PathOf("data.bin"))));
    EXPECT_EQ(std::string(text.c_str(), text.size()), bytes);

    // Writing again replaces the contents.
    ASSERT_TRUE(WriteBytesToFile("xy", 2, Path(PathOf("data.bin"))));
    EXPECT_EQ(ReadFile(PathOf("data.bin")), "xy");
}

TEST_F(WholeFileUtilities, ReadStringFromFileNeverLeavesAPartialText)
{
    WriteFile(PathOf("empty"), "");
    // The preset text makes an untouched result visible. An empty file and a failed read both
    // leave the text empty, so only the return value tells them apart.
    core::string text("previous");
    EXPECT_TRUE(ReadStringFromFile(text, Path(PathOf("empty"))));
    EXPECT_TRUE(text.empty());

    text = "previous";
    EXPECT_FALSE(ReadStringFromFile(text, Path(PathOf("missing"))));
    EXPECT_TRUE(text.empty());

    MakeDirectory(PathOf("folder"));
    text = "previous";
    EXPECT_FALSE(ReadStringFromFile(text, Path(PathOf("folder"))));
    EXPECT_TRUE(text.empty());
}

TEST_F(WholeFileUtilities, ReadFromFileReadsExactlyTheRange)
{
    // With ten bytes, offset 3 and length 4 take the digits at indices 3 to 6. Offset 8 with
    // length 4 has only two bytes to give, so it counts as a failure.
    WriteFile(PathOf("digits"), "0123456789");
    char buffer[5] = {};
    ASSERT_TRUE(ReadFromFile(Path(PathOf("digits")), buffer, 3, 4));
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // A range that runs past the end is not a successful read.
    EXPECT_FALSE(ReadFromFile(Path(PathOf("digits")), buffer, 8, 4));
    EXPECT_FALSE(ReadFromFile(Path(PathOf("missing")), buffer, 0, 1));
}

TEST_F(WholeFileUtilities, WriteToAMissingFolderFails)
{
    // Writing does not create the missing parent folders.
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path(PathOf("no/such/file"))));
}

TEST_F(WholeFileUtilities, CreateEmptyFileIfMissing)
{
    EXPECT_TRUE(CreateEmptyFileIfMissing(Path(PathOf("new"))));
    EXPECT_TRUE(PathExists(PathOf("new")));
    WriteFile(PathOf("kept"), "contents");
    // An existing file counts as success and keeps its contents; a directory under that name,
    // tried below, does not.
    EXPECT_TRUE(CreateEmptyFileIfMissing(Path(PathOf("kept"))));
    EXPECT_EQ(ReadFile(PathOf("kept")), "contents");
    MakeDirectory(PathOf("dir"));
    EXPECT_FALSE(CreateEmptyFileIfMissing(Path(PathOf("dir"))));
}

TEST_F(WholeFileUtilities, CreateDirectoryAt)
{
    EXPECT_TRUE(CreateDirectoryAt(Path(PathOf("one")), false));
    EXPECT_TRUE(IsDirectoryOnDisk(PathOf("one")));
    // Asking for a directory that already exists is a success, so callers need not check first.
    EXPECT_TRUE(CreateDirectoryAt(Path(PathOf("one")), false));
    EXPECT_TRUE(CreateDirectoryAt(Path(PathOf("a/b/c")), true));
    EXPECT_TRUE(IsDirectoryOnDisk(PathOf("a/b/c")));
    WriteFile(PathOf("file"), "x");
    // A regular file in the way is a failure even when parents may be created.
    EXPECT_FALSE(CreateDirectoryAt(Path(PathOf("file")), true));
}

TEST_F(WholeFileUtilities, DeletePath)
{
    // A missing path is a failure, not a deletion already done.
    EXPECT_FALSE(DeletePath(Path(PathOf("missing")), true));
    MakeDirectory(PathOf("tree/inner"));
    WriteFile(PathOf("tree/inner/f"), "x");
    // Without the recursive flag a folder with contents is refused, and nothing below it is lost.
    EXPECT_FALSE(DeletePath(Path(PathOf("tree")), false));
    EXPECT_TRUE(PathExists(PathOf("tree/inner/f")));
    EXPECT_TRUE(DeletePath(Path(PathOf("tree")), true));
    EXPECT_FALSE(PathExists(PathOf("tree")));
}

TEST_F(WholeFileUtilities, PathsAreTakenFromTheCurrentDirectory)
{
    SetCurrentDirectory(Path(m_Root));
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), Path(m_Root));
    MakeDirectory(PathOf("sub"));
    // A relative argument is joined to the directory set before it, so this call depends on the
    // absolute one above.
    SetCurrentDirectory("sub");
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), Path(PathOf("sub")));

    ASSERT_TRUE(WriteBytesToFile("rel", 3, "relative.txt"));
    EXPECT_EQ(ReadFile(PathOf("sub/relative.txt")), "rel");

    // Empty text clears the setting; it is not resolved against the directory in force.
    SetCurrentDirectory("");
    EXPECT_TRUE(FileSystem::GetCurrentDirectory().empty());
}

TEST_F(WholeFileUtilities, MountedPathsAreKnown)
{
    PrefixHandler archive("archive:/");
    ASSERT_TRUE(Front().Mount(&archive));
    EXPECT_TRUE(IsPathMounted("archive:/CAB-1/CAB-1.resS"));
    EXPECT_FALSE(IsPathMounted(Path(PathOf("file"))));
    // The handler lives on this test's stack, so the front must drop it before the test returns.
    Front().Unmount(&archive);
}

// --- File -----------------------------------------------------------------------

using FileHandle = FileSystemTest;

TEST_F(FileHandle, SequentialAndPositionedAccess)
{
    File file;
    ASSERT_TRUE(file.Open(Path(PathOf("f")), kFileOpenWrite));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), Path(PathOf("f")));
    EXPECT_TRUE(file.Write("abc", 3));
    EXPECT_TRUE(file.Write("def", 3));
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_EQ(file.GetFileLength(), 6u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(Path(PathOf("f")), kFileOpenRead));
    EXPECT_EQ(file.GetPosition(), 0u);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    // Asks for eight bytes from position 4 of a six-byte file: two come back, and the current
    // position becomes 4 + 2 = 6. The sequential read after it therefore starts at the end and
    // gives 0.
    EXPECT_EQ(file.Read(4, buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_EQ(file.Read(buffer, 8), 0u);
}

TEST_F(FileHandle, AppendingStartsAtTheEnd)
{
    WriteFile(PathOf("log"), "one");
    File file;
    ASSERT_TRUE(file.Open(Path(PathOf("log")), kFileOpenAppend));
    // The position is already 3 before anything is written, because Open sets it to the file's
    // size in append mode.
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_TRUE(file.Write("two", 3));
    file.Close();
    EXPECT_EQ(ReadFile(PathOf("log")), "onetwo");
}

TEST_F(FileHandle, ReopeningClosesThePreviousFile)
{
    WriteFile(PathOf("a"), "A");
    WriteFile(PathOf("b"), "B");
    File file;
    ASSERT_TRUE(file.Open(Path(PathOf("a")), kFileOpenRead));
    char c = 0;
    // Moves the position to 1, so that finding 0 after the second open proves it was reset.
    file.Read(&c, 1);
    ASSERT_TRUE(file.Open(Path(PathOf("b")), kFileOpenRead));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'B');
}

TEST_F(FileHandle, FailedOpenLeavesItClosed)
{
    File file;
    EXPECT_FALSE(file.Open(Path(PathOf("missing")), kFileOpenRead));
    EXPECT_FALSE(file.IsOpen());
    // With no accessor behind it, the handle reads 0 bytes and refuses writes. Closing has nothing
    // that could fail, so it returns true.
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_TRUE(file.Close());
}

// Local files below a folder whose closing always fails (after closing).
class FailingCloseHandler : public LocalFileSystemPosix
{
public:
    explicit FailingCloseHandler(const std::string& folder) : m_Folder(folder + "/") {}
    // The slash added to the folder keeps out siblings that merely begin alike, such as
    // "volume2/f".
    bool CanHandlePath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    bool Close(FileEntryData& entry) override
    {
        // The real close runs first, so the underlying file is released; only its outcome is
        // replaced by an error.
        LocalFileSystemPosix::Close(entry);
        entry.m_Error = kFileErrorOther;
        return false;
    }

private:
    std::string m_Folder;
};

TEST_F(FileHandle, AFailedCloseIsReportedAndNotSuccess)
{
    MakeDirectory(PathOf("volume"));
    FailingCloseHandler handler(PathOf("volume"));
    ASSERT_TRUE(Front().Mount(&handler));

    File file;
    ASSERT_TRUE(file.Open(Path(PathOf("volume/f")), kFileOpenWrite));
    EXPECT_FALSE(file.Close());
    // The File frees its entry and accessor whatever the handler answered, so a failed close
    // cannot leave it half open.
    EXPECT_FALSE(file.IsOpen());
    // Taken before the whole-file write below, whose close fails as well, so that exactly one
    // report is expected.
    const std::vector<ReportCapture::Report> reports = m_Capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Closing file " + PathOf("volume/f"));
    EXPECT_EQ(reports[0].type, kLogTypeError);

    // Whole-file writes count the close too.
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path(PathOf("volume/g"))));
    Front().Unmount(&handler);
}

// The one test that sleeps for real: the retries wait between attempts.
TEST_F(FileHandle, RetriedOpenGivesUpAfterFiveAttempts)
{
    File file;
    const double start = GetTimeSinceStartup();
    EXPECT_FALSE(file.Open(Path(PathOf("missing")), kFileOpenRead, kFileRetryOnOpenFail));
    const double elapsed = GetTimeSinceStartup() - start;
    // Five attempts have four waits of 0.2 s between them, 0.8 s in all. The lower bound leaves a
    // little room for timer error, the upper one plenty for a busy machine.
    EXPECT_GE(elapsed, 0.75);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileHandle, LockIsSeenThroughTheFront)
{
    WriteFile(PathOf("locked"), "x");
    File file;
    ASSERT_TRUE(file.Open(Path(PathOf("locked")), kFileOpenReadWrite));
    EXPECT_TRUE(file.Lock(kFileLockExclusive));
    // Asked by path and not through the handle, so the lock has to be visible outside the File
    // that took it. After the release the file is still open but no longer counts as locked.
    EXPECT_TRUE(IsFileLocked(Path(PathOf("locked"))));
    EXPECT_TRUE(file.Lock(kFileLockRelease));
    EXPECT_FALSE(IsFileLocked(Path(PathOf("locked"))));
}
}  // namespace whole_file_utilities_tests
