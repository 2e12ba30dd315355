/*
 * Runs the local file handler against a real disk: each test lays out files, directories, links or
 * locks below m_Root, drives the code under test, then compares its answers with what plain POSIX
 * calls or the fixture's helpers find there. FileAccessor covers open streams, FileEntryData
 * covers paths that need not be open, and Local() and Front() give direct calls. A failure shows
 * in the returned bool and often in m_Error on the entry as well. Current directory, environment
 * variables and application path are shared by the whole process, so tests set them just before
 * the calls that depend on them. HOME is expected to be PathOf("home") on entry.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "Platform/System/BackupExclusion.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"

namespace local_file_system_tests
{
using LocalFileSystem = FileSystemTest;

// Dereferences the handler without a null check, so the file system must exist and have its local
// handler by the time a test body calls this.
LocalFileSystemHandler& Local()
{
    return *GetFileSystem()->GetLocalFileSystem();
}

// The error codes are mapped in one place; as root, permission errors cannot
// be provoked on disk, so the table is checked directly.
TEST_F(LocalFileSystem, ErrnoMapsToEntryErrorCodes)
{
    // Three groups are pinned: success stays success, EPERM and EACCES share one code, and errors
    // without a code of their own, such as ENOSPC or EEXIST, collapse into kFileErrorOther. A
    // caller that sees that code cannot tell which of them occurred.
    const struct
    {
        int errnoValue;
        uint32_t code;
    } cases[] = {
        {0, kFileErrorNone},          {EPERM, kFileErrorAccessDenied}, {EACCES, kFileErrorAccessDenied},
        {ENOENT, kFileErrorNotFound}, {EXDEV, kFileErrorOtherDevice},  {EISDIR, kFileErrorOther},
        {ENOSPC, kFileErrorOther},    {EEXIST, kFileErrorOther},       {ENAMETOOLONG, kFileErrorOther},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the message carries the errno that
    // identifies the row.
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorFromErrno(c.errnoValue), c.code) << "errno " << c.errnoValue;
}

// --- open modes, reads and writes --------------------------------------------

TEST_F(LocalFileSystem, ReadModeOnMissingFileFailsWithNotFound)
{
    FileAccessor file;
    EXPECT_FALSE(file.Open(PathOf("missing").c_str(), kFileOpenRead));
    EXPECT_EQ(file.GetEntry().m_Error, kFileErrorNotFound);
}

TEST_F(LocalFileSystem, ReadWriteModeCreatesAMissingFile)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("created").c_str(), kFileOpenReadWrite));
    EXPECT_TRUE(PathExists(PathOf("created")));
    uint64_t written = 0;
    // Writing through the same accessor shows that the new file was opened for writing and not
    // merely created.
    EXPECT_TRUE(file.Write(3, "abc", written));
    EXPECT_EQ(written, 3u);
}

TEST_F(LocalFileSystem, ReadWriteModeKeepsAnExistingFile)
{
    WriteFile(PathOf("kept"), "hello");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("kept").c_str(), kFileOpenReadWrite));
    uint64_t written = 0;
    // Bytes 1 and 2 are overwritten in place: "hello" becomes "hELlo" and the length stays 5. A
    // mode that truncated on open would lose the "h" and the "lo".
    EXPECT_TRUE(file.WriteAt(1, 2, "EL", written));
    // Writes may still sit in the stream's buffer, and ReadFile goes to the disk by path, so the
    // accessor has to be closed before the contents are compared.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(PathOf("kept")), "hELlo");
}

TEST_F(LocalFileSystem, WriteModeTruncates)
{
    WriteFile(PathOf("old"), "old contents");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("old").c_str(), kFileOpenWrite));
    // Asked while the file is still open and before any write, so it is the open itself that must
    // have emptied it.
    EXPECT_EQ(file.Size(), 0u);
}

TEST_F(LocalFileSystem, AppendModeStartsAtTheEnd)
{
    WriteFile(PathOf("log"), "12345");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("log").c_str(), kFileOpenAppend));
    // Checked before the first write on purpose: C leaves the initial position of an append stream
    // to the implementation, so the end must be reported here without relying on a write to move
    // there.
    EXPECT_EQ(file.Position(), 5u);
    uint64_t written = 0;
    EXPECT_TRUE(file.Write(2, "67", written));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(PathOf("log")), "1234567");
}

TEST_F(LocalFileSystem, UnknownModeFailsWithOtherFailure)
{
    // The file exists, so a refusal can only come from the mode and not from a missing path.
    WriteFile(PathOf("file"), "x");
    FileAccessor file;
    EXPECT_FALSE(file.Open(PathOf("file").c_str(), 4));
    EXPECT_EQ(file.GetEntry().m_Error, kFileErrorOther);
}

TEST_F(LocalFileSystem, DirectoryDoesNotOpenAsAFile)
{
    MakeDirectory(PathOf("folder"));
    FileAccessor file;
    // On Linux a directory can be opened read-only by the system call, so a successful open proves
    // nothing; the type of what was opened has to be checked too.
    EXPECT_FALSE(file.Open(PathOf("folder").c_str(), kFileOpenRead));
    EXPECT_EQ(file.GetEntry().m_Error, kFileErrorOther);
}

// A FIFO without a writer would block the opening thread for ever, a device
// would feed it endless bytes: neither is a file, in any mode, and neither
// stalls the open. A link is followed to what it names.
TEST_F(LocalFileSystem, OnlyRegularFilesOpen)
{
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One device is reached through a link and /dev/null directly, so the type check must look at
    // the target. Judging the link itself would miss the first case.
    ASSERT_EQ(symlink("/dev/zero", PathOf("zero").c_str()), 0);
    WriteFile(PathOf("plain"), "bytes");
    ASSERT_EQ(symlink(PathOf("plain").c_str(), PathOf("link").c_str()), 0);
    for (const std::string& path : {fifo, PathOf("zero"), std::string("/dev/null")})
        for (uint32_t mode : {kFileOpenRead, kFileOpenReadWrite, kFileOpenAppend})
        {
            // A new accessor for each attempt keeps the m_Error of one path and mode from standing
            // in for the next.
            FileAccessor file;
            EXPECT_FALSE(file.Open(path.c_str(), mode)) << path << " " << mode;
            EXPECT_EQ(file.GetEntry().m_Error, kFileErrorOther) << path;
            // The report quotes the path as the caller gave it: for the linked device that is the
            // link's own path, not /dev/zero.
            EXPECT_TRUE(Reported("'" + path + "' is not a regular file; it is not opened")) << path;
        }
    FileAccessor linked;
    ASSERT_TRUE(linked.Open(PathOf("link").c_str(), kFileOpenRead));
    char buffer[5] = {};
    uint64_t read = 0;
    EXPECT_TRUE(linked.Read(sizeof(buffer), buffer, read));
    EXPECT_EQ(std::string(buffer, 5), "bytes");
}

TEST_F(LocalFileSystem, ReadAtPastTheEndSucceedsWithNothingButReadAtTheEndFails)
{
    WriteFile(PathOf("data"), "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("data").c_str(), kFileOpenRead));
    char buffer[16] = {};
    // Starts at a value no read here can deliver, so a call that forgets to set the count is
    // noticed.
    uint64_t count = 99;

    EXPECT_TRUE(file.ReadAt(100, 4, buffer, count));
    EXPECT_EQ(count, 0u);

    // Asks for bytes 8 to 11 of a ten-byte file: only 8 and 9 exist, so the count is 2 and the
    // call still succeeds. Callers must go by the count, not by the result alone.
    EXPECT_TRUE(file.ReadAt(8, 4, buffer, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");

    ASSERT_TRUE(file.Seek(0, kFileSeekBegin));
    // A request for 16 that delivers 10 is a success; only the next read, which delivers nothing,
    // returns false. The error stays kFileErrorNone then, which is how a caller tells the end of
    // the file from a real failure.
    EXPECT_TRUE(file.Read(16, buffer, count));
    EXPECT_EQ(count, 10u);
    EXPECT_FALSE(file.Read(16, buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.GetEntry().m_Error, kFileErrorNone);
}

// ReadAt reads at its position without moving the stream there first; what
// follows must still find the file as a seek and a read would leave it: the
// position after the delivered bytes, the next read and write there, bytes
// still buffered by an earlier write visible to the read, and a stream that
// cannot read refused with an error.
TEST_F(LocalFileSystem, ReadAtLeavesTheFileAfterTheBytesItDelivered)
{
    WriteFile(PathOf("data"), "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("data").c_str(), kFileOpenReadWrite));
    char buffer[16] = {};
    uint64_t count = 0;

    // A stream read first fills the stream's buffer past the later position.
    ASSERT_TRUE(file.Read(2, buffer, count));
    ASSERT_TRUE(file.ReadAt(5, 3, buffer, count));
    // The earlier read left the position at 2. Bytes 5 to 7 are delivered, so the position must
    // become 5 + 3 = 8.
    EXPECT_EQ(std::string(buffer, count), "567");
    EXPECT_EQ(file.Position(), 8u);
    // Must continue with "89" from position 8. Bytes buffered by the first read would give "234"
    // and onwards if they were not discarded.
    ASSERT_TRUE(file.Read(16, buffer, count));
    EXPECT_EQ(std::string(buffer, count), "89");

    // A short read at the end leaves the file at the end.
    ASSERT_TRUE(file.ReadAt(7, 8, buffer, count));
    // Position 7 plus the 3 bytes delivered gives 10, not the 15 that the requested length would
    // suggest.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(file.Position(), 10u);

    // A write after a positioned read lands behind it.
    ASSERT_TRUE(file.ReadAt(1, 2, buffer, count));
    // The positioned read covered bytes 1 and 2, so the position is 3 and "ab" replaces "34",
    // turning "0123456789" into "012ab56789".
    uint64_t written = 0;
    ASSERT_TRUE(file.Write(2, "ab", written));
    // Still in the stream's buffer: the positioned read must see it.
    ASSERT_TRUE(file.ReadAt(0, 10, buffer, count));
    EXPECT_EQ(std::string(buffer, count), "012ab56789");
    // The full read left the position at 10, so one step back gives 9. A relative seek must count
    // from where ReadAt ended, not from where the stream last stood by itself.
    ASSERT_TRUE(file.Seek(-1, kFileSeekCurrent));
    EXPECT_EQ(file.Position(), 9u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(PathOf("data")), "012ab56789");

    // kFileOpenWrite gives a stream that cannot read, which forces the failure path of ReadAt.
    FileAccessor writeOnly;
    ASSERT_TRUE(writeOnly.Open(PathOf("written").c_str(), kFileOpenWrite));
    ASSERT_TRUE(writeOnly.Write(4, "abcd", written));
    count = 99;
    // Unlike a read past the end, which succeeds with a count of 0, this one has to fail with an
    // error, and the count must still be reset from 99.
    EXPECT_FALSE(writeOnly.ReadAt(0, 4, buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(writeOnly.GetEntry().m_Error, kFileErrorOther);
    // The failed read still positioned the file where it was asked to read.
    ASSERT_TRUE(writeOnly.Write(1, "e", written));
    EXPECT_TRUE(writeOnly.Close());
    // After "abcd" the position was 4; the failed ReadAt moved it to 0, so "e" replaces "a".
    // Without that move the file would hold "abcde".
    EXPECT_EQ(ReadFile(PathOf("written")), "ebcd");
}

TEST_F(LocalFileSystem, SeekOriginsAndPosition)
{
    WriteFile(PathOf("data"), "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("data").c_str(), kFileOpenRead));
    // The rows build on each other, so their order matters: 4 from the start, 4 + 2 = 6, then 10 -
    // 3 = 7 from the end, then 1 from the start, then 1 - 1 = 0.
    const struct
    {
        int64_t offset;
        int origin;
        uint64_t position;
    } cases[] = {
        {4, kFileSeekBegin, 4},    {2, kFileSeekCurrent, 6},
        {-3, kFileSeekEnd, 7},     {1, 0, 1},  // anything else counts from the start
        {-1, kFileSeekCurrent, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(file.Seek(c.offset, c.origin));
        EXPECT_EQ(file.Position(), c.position) << "offset " << c.offset << " origin " << c.origin;
    }
    // A target before the start of the file is refused. The last row of the table goes back only
    // as far as 0, which is still allowed.
    EXPECT_FALSE(file.Seek(-1, kFileSeekBegin));
}

TEST_F(LocalFileSystem, SetLengthTruncatesAndExtendsAndSizeSeesBufferedWrites)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("sized").c_str(), kFileOpenWrite));
    uint64_t written = 0;
    ASSERT_TRUE(file.Write(6, "abcdef", written));
    // The six bytes need not have reached the disk yet, so Size has to count what the stream still
    // buffers.
    EXPECT_EQ(file.Size(), 6u);
    // Buffered bytes must be dealt with before the cut; if they were flushed afterwards, the file
    // would grow back to "abcdef" when closed.
    EXPECT_TRUE(file.SetLength(3));
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_TRUE(file.SetLength(8));
    EXPECT_TRUE(file.Close());
    // The explicit length of 8 is needed because a string built from the literal alone would end
    // at the first zero byte. The five bytes gained by growing from 3 to 8 read as zeros.
    EXPECT_EQ(ReadFile(PathOf("sized")), std::string("abc\0\0\0\0\0", 8));
}

TEST_F(LocalFileSystem, SizeWorksOnEntriesThatAreNotOpen)
{
    WriteFile(PathOf("four"), "four");
    FileEntryData entry(PathOf("four").c_str());
    EXPECT_EQ(entry.Size(), 4u);
    // A missing file reports 0, the same as an empty one, so Size cannot be used to find out
    // whether a file exists.
    FileEntryData missing(PathOf("none").c_str());
    EXPECT_EQ(missing.Size(), 0u);
}

TEST_F(LocalFileSystem, OperationsWithoutAnOpenStream)
{
    // The entry holds only a path and no stream, and every transfer call has to notice that before
    // using it.
    FileEntryData entry(PathOf("file").c_str());
    char buffer[4];
    uint64_t count = 0;
    EXPECT_FALSE(Local().Read(entry, 4, buffer, count));
    EXPECT_FALSE(Local().ReadAt(entry, 0, 4, buffer, count));
    EXPECT_FALSE(Local().Write(entry, 4, buffer, count));
    EXPECT_FALSE(Local().WriteAt(entry, 0, 4, buffer, count));
    EXPECT_FALSE(Local().Seek(entry, 0, kFileSeekBegin));
    EXPECT_EQ(Local().Position(entry), 0u);
    // Closing an entry that has nothing open counts as success, so cleanup code may close without
    // asking first.
    EXPECT_TRUE(Local().Close(entry));
}

// --- paths ----------------------------------------------------------------------

TEST_F(LocalFileSystem, ToAbsolutePath)
{
    const std::string home = PathOf("home");
    // The paths below are compared as text only; this test does not create the folder.
    FileSystem::SetCurrentDirectory("/data/folder");
    const struct
    {
        const char* path;
        std::string expected;
    } cases[] = {
        {"~/name", home + "/name"},
        {"~name", home + "name"},  // no separator is added
        {"/already/absolute", "/already/absolute"},
        {"level0", "/data/folder/level0"},
        {"", "/data/folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Local().ToAbsolutePath(c.path).c_str()), c.expected) << "'" << c.path << "'";
    EXPECT_TRUE(Local().IsAbsolutePath("/x"));
    EXPECT_FALSE(Local().IsAbsolutePath("x"));
    // Null is an accepted argument here and counts as not absolute.
    EXPECT_FALSE(Local().IsAbsolutePath(nullptr));
}

TEST_F(LocalFileSystem, GetParentPath)
{
    // A trailing separator is dropped before the last part is cut, so "a/b/" gives "a". "/a"
    // succeeds with an empty parent whereas "name" fails, so the result and not the empty string
    // tells whether there is a parent. Backslashes come back as slashes.
    const struct
    {
        const char* path;
        bool result;
        const char* parent;
    } cases[] = {
        {"/", false, ""},    {"a/b/", true, "a"},      {"/a", true, ""},
        {"name", false, ""}, {"/a/b/c", true, "/a/b"}, {"a\\b\\c", true, "a/b"},
    };
    for (const auto& c : cases)
    {
        // Filled beforehand so that a call which reports success without writing the parent fails
        // the comparison. After a failure the content is not checked, so callers should not rely
        // on it.
        core::string parent("unchanged");
        EXPECT_EQ(Local().GetParentPath(c.path, parent), c.result) << c.path;
        if (c.result)
        {
            EXPECT_EQ(std::string(parent.c_str()), c.parent) << c.path;
        }
    }
}

TEST_F(LocalFileSystem, GetFileName)
{
    EXPECT_STREQ(Local().GetFileName("name"), "name");
    EXPECT_STREQ(Local().GetFileName("/a/b"), "b");
    EXPECT_STREQ(Local().GetFileName("a\\b"), "b");
    // Both kinds of separator count in the same path, and the last one of either kind decides.
    EXPECT_STREQ(Local().GetFileName("a\\b/c"), "c");
}

TEST_F(LocalFileSystem, RelativePathsAreTakenFromTheCurrentDirectory)
{
    WriteFile(PathOf("relative.txt"), "here");
    // Set before the entry is built, so the test holds whether the path is resolved on
    // construction or at each query.
    FileSystem::SetCurrentDirectory(m_Root.c_str());
    FileEntryData entry("relative.txt");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), 4u);
}

// --- queries, create, delete --------------------------------------------------

TEST_F(LocalFileSystem, DirectoryFileAndLinkQueries)
{
    MakeDirectory(PathOf("dir"));
    WriteFile(PathOf("file"), "x");
    ASSERT_EQ(symlink(PathOf("dir").c_str(), PathOf("link").c_str()), 0);

    FileEntryData dir(PathOf("dir").c_str());
    FileEntryData file(PathOf("file").c_str());
    FileEntryData link(PathOf("link").c_str());
    FileEntryData missing(PathOf("missing").c_str());

    EXPECT_TRUE(dir.IsDirectory());
    EXPECT_TRUE(dir.IsDirectoryCreated());
    EXPECT_FALSE(file.IsDirectory());
    // IsDirectory follows links, so it cannot tell a directory from a link to one. Code that walks
    // or deletes trees needs IsSymLink as well.
    EXPECT_TRUE(link.IsDirectory());
    EXPECT_TRUE(Local().IsSymLink(link));
    EXPECT_FALSE(Local().IsSymLink(dir));
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(file.Exists());

    EXPECT_TRUE(Local().CanOpen(file, kFileOpenRead));
    // The file that can be opened for reading is still refused for kFileOpenWrite, so a false
    // answer here does not show that the file is write-protected.
    EXPECT_FALSE(Local().CanOpen(file, kFileOpenWrite));
    EXPECT_FALSE(Local().CanOpen(missing, kFileOpenRead));
}

TEST_F(LocalFileSystem, ModificationTimeAndTouch)
{
    WriteFile(PathOf("file"), "x");
    FileEntryData file(PathOf("file").c_str());
    // Access and modification time are both put far into the past, so Touch must visibly move the
    // time forward without a sleep and whatever the resolution of the disk's clock.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, PathOf("file").c_str(), times, 0), 0);
    EXPECT_EQ(Local().GetModificationTime(file).GetSeconds(), 1000000000u);

    EXPECT_TRUE(Local().Touch(file));
    EXPECT_GT(Local().GetModificationTime(file).GetSeconds(), 1000000000u);

    FileEntryData missing(PathOf("missing").c_str());
    // A missing file yields a default DateTime instead of an error, and Touch fails on it, unlike
    // the shell command of that name, which would create the file.
    EXPECT_EQ(Local().GetModificationTime(missing), DateTime());
    EXPECT_FALSE(Local().Touch(missing));
}

TEST_F(LocalFileSystem, CreateAsFileEmptiesAnExistingFile)
{
    WriteFile(PathOf("full"), "contents");
    FileEntryData entry(PathOf("full").c_str());
    // Creating over an existing file destroys its contents, so callers who want to keep them must
    // check first.
    EXPECT_TRUE(entry.CreateAsFile());
    EXPECT_EQ(ReadFile(PathOf("full")), "");

    // Missing parent folders are not created; the failure surfaces as not found although the call
    // was meant to create something.
    FileEntryData nowhere(PathOf("no/such/folder/file").c_str());
    EXPECT_FALSE(nowhere.CreateAsFile());
    EXPECT_EQ(nowhere.m_Error, kFileErrorNotFound);
}

TEST_F(LocalFileSystem, CreateAsDirectoryMakesOneLevel)
{
    FileEntryData one(PathOf("one").c_str());
    EXPECT_TRUE(one.CreateAsDirectory());
    EXPECT_TRUE(IsDirectoryOnDisk(PathOf("one")));
    // "x" does not exist, so "x/y" fails; a caller that needs a deeper path has to create each
    // level in turn.
    FileEntryData deep(PathOf("x/y").c_str());
    EXPECT_FALSE(deep.CreateAsDirectory());
}

TEST_F(LocalFileSystem, DeleteWithoutRecursionLeavesAFullDirectory)
{
    MakeDirectory(PathOf("tree/sub"));
    WriteFile(PathOf("tree/sub/file"), "x");
    WriteFile(PathOf("tree/top"), "y");

    FileEntryData tree(PathOf("tree").c_str());
    // Refusing must happen before anything is removed, which is why the deepest file is looked up
    // afterwards.
    EXPECT_FALSE(tree.Delete(false));
    EXPECT_TRUE(PathExists(PathOf("tree/sub/file")));

    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(PathExists(PathOf("tree")));
}

TEST_F(LocalFileSystem, DeletingALinkToADirectoryKeepsItsTarget)
{
    MakeDirectory(PathOf("target"));
    WriteFile(PathOf("target/file"), "x");
    ASSERT_EQ(symlink(PathOf("target").c_str(), PathOf("link").c_str()), 0);
    FileEntryData link(PathOf("link").c_str());
    // Recursion is requested although the entry is a link. IsDirectory is true for such a link, so
    // deletion must recognise the link first; descending through it would delete target/file.
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(PathExists(PathOf("link")));
    EXPECT_TRUE(PathExists(PathOf("target/file")));
}

TEST_F(LocalFileSystem, ResolveRealPath)
{
    MakeDirectory(PathOf("real"));
    ASSERT_EQ(symlink(PathOf("real").c_str(), PathOf("alias").c_str()), 0);
    char canonicalRoot[PATH_MAX];
    // The test root may itself lie behind a link, so the expected path is built from its resolved
    // form and not from m_Root.
    ASSERT_NE(realpath(m_Root.c_str(), canonicalRoot), nullptr);

    // Goes through the link, back up to the root, into "real" and through a "." so that links and
    // dot parts are all resolved in one path.
    FileEntryData alias(PathOf("alias/../real/.").c_str());
    FileEntryData result;
    ASSERT_TRUE(Local().ResolveRealPath(alias, result));
    EXPECT_EQ(std::string(result.GetPath()), std::string(canonicalRoot) + "/real");
    // The result entry starts out empty and must receive the handler along with the path, so that
    // it can be used like any other entry.
    EXPECT_EQ(result.m_Handler, &Local());

    FileEntryData missing(PathOf("missing").c_str());
    EXPECT_FALSE(Local().ResolveRealPath(missing, result));
}

TEST_F(LocalFileSystem, MoveRenamesWithinTheVolume)
{
    WriteFile(PathOf("from"), "data");
    FileEntryData from(PathOf("from").c_str());
    FileEntryData to(PathOf("to").c_str());
    EXPECT_TRUE(Local().Move(from, to));
    EXPECT_EQ(from.m_Error, kFileErrorNone);
    EXPECT_EQ(ReadFile(PathOf("to")), "data");

    FileEntryData missing(PathOf("missing").c_str());
    EXPECT_FALSE(Local().Move(missing, to));
    // The error of a failed move is recorded on the source entry, so that is where callers have to
    // look.
    EXPECT_EQ(missing.m_Error, kFileErrorNotFound);
}

TEST_F(LocalFileSystem, AvailableDiskSpace)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(Front().GetAvailableDiskSpace(m_Root.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    // A missing folder is a failure; the call does not fall back to the nearest parent that
    // exists, so the target folder must be created before asking.
    EXPECT_FALSE(Front().GetAvailableDiskSpace(PathOf("missing/folder").c_str(), bytes));
}

// --- enumeration ----------------------------------------------------------------

TEST_F(LocalFileSystem, EnumerateListsOneLevelOrTheWholeTree)
{
    MakeDirectory(PathOf("list/sub/deeper"));
    WriteFile(PathOf("list/a"), "1");
    WriteFile(PathOf("list/.hidden"), "2");
    WriteFile(PathOf("list/sub/b"), "3");

    FileEntryData list(PathOf("list").c_str());
    FileEntryInfoList flat;
    ASSERT_TRUE(Front().Enumerate(list, flat, false, kEnumerateAll));
    // "a", ".hidden" and "sub" make three: hidden files are listed, and what lies inside "sub" is
    // not.
    EXPECT_EQ(flat.size(), 3u);
    for (const FileEntryInfo& record : flat)
    {
        // Records are identified by name because the order in which a directory is read is not
        // fixed. Each record holds the full path, not just the name.
        const std::string name = GetPathFileName(record.path);
        EXPECT_EQ(std::string(record.path), PathOf("list/" + name));
        EXPECT_EQ(record.isDirectory, name == "sub") << name;
        EXPECT_EQ(record.isHidden, name == ".hidden") << name;
        EXPECT_FALSE(record.isSymLink);
        EXPECT_FALSE(record.modificationTime.GetSeconds() == 0) << name;
    }

    FileEntryInfoList tree;
    ASSERT_TRUE(Front().Enumerate(list, tree, true, kEnumerateAll));
    // The three entries of the first level plus "sub/deeper" and "sub/b".
    EXPECT_EQ(tree.size(), 5u);
}

TEST_F(LocalFileSystem, EnumerateOfAMissingDirectoryLeavesTheRecordsAlone)
{
    FileEntryInfoList records;
    // One record is present beforehand, so the check catches a failed call that clears the list as
    // well as one that adds to it.
    records.emplace_back();
    FileEntryData missing(PathOf("missing").c_str());
    EXPECT_FALSE(Front().Enumerate(missing, records, false, kEnumerateAll));
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(LocalFileSystem, EnumerateFiltersAndDescendsOnlyIntoKeptDirectories)
{
    MakeDirectory(PathOf("f/CVS"));
    MakeDirectory(PathOf("f/kept.tmp"));
    WriteFile(PathOf("f/CVS/inside"), "");
    WriteFile(PathOf("f/.dot"), "");
    WriteFile(PathOf("f/backup~"), "");
    WriteFile(PathOf("f/cvsfile"), "");
    WriteFile(PathOf("f/SCRATCH.TMP"), "");
    WriteFile(PathOf("f/kept.tmp/x"), "");

    // Lists the whole tree under one filter and returns paths relative to "f". A set makes the
    // comparison independent of the order in which the disk returns names.
    auto names = [&](uint32_t filter) {
        FileEntryData folder(PathOf("f").c_str());
        FileEntryInfoList records;
        EXPECT_TRUE(Front().Enumerate(folder, records, true, filter));
        std::set<std::string> result;
        for (const FileEntryInfo& record : records)
            result.insert(std::string(record.path).substr(PathOf("f/").size()));
        return result;
    };
    // Drops "CVS", ".dot" and "backup~". "CVS/inside" goes too, because a dropped directory is not
    // entered, while "cvsfile" stays since it only begins like the system name.
    EXPECT_EQ(names(kEnumerateSkipSystemNames),
              (std::set<std::string>{"cvsfile", "SCRATCH.TMP", "kept.tmp", "kept.tmp/x"}));
    // Only "SCRATCH.TMP" is dropped: the upper-case extension matches, but the directory
    // "kept.tmp" is kept and entered, since this filter applies to files alone.
    EXPECT_EQ(names(kEnumerateSkipTemporaryFiles),
              (std::set<std::string>{"CVS", "CVS/inside", ".dot", "backup~", "cvsfile", "kept.tmp", "kept.tmp/x"}));
}

TEST_F(LocalFileSystem, EnumerateRefusesRecordPathsThatDoNotFit)
{
    // A name that fits in the folder but not once joined to a long prefix.
    std::string folder = m_Root;
    // Each round adds 201 characters in a part short enough for the usual 255-byte limit on names.
    // The loop ends with at most kMaxPathLength - 100 characters, which leaves room for "/short".
    while (folder.size() < kMaxPathLength - 300)
        folder += "/" + std::string(200, 'd');
    MakeDirectory(folder);
    const std::string longName(250, 'n');
    WriteFile(folder + "/" + longName, "");
    WriteFile(folder + "/short", "");

    FileEntryData entry(folder.c_str());
    FileEntryInfoList records;
    // One entry that does not fit does not fail the listing: it is left out and reported, and the
    // others are still returned. A shortened path would name some other file.
    EXPECT_TRUE(Front().Enumerate(entry, records, false, kEnumerateAll));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::string(GetPathFileName(records[0].path)), "short");
    EXPECT_TRUE(Reported(longName.substr(0, 20)));
}

// --- locks ------------------------------------------------------------------------

TEST_F(LocalFileSystem, ExclusiveLockIsSeenByOthersUntilReleased)
{
    WriteFile(PathOf("locked"), "x");
    FileEntryData holder(PathOf("locked").c_str());
    FileEntryData other(PathOf("locked").c_str());

    // Both entries live in one process, yet they must conflict. Classic fcntl record locks belong
    // to the process and would not do so, which matters to anyone changing the kind of lock used.
    EXPECT_FALSE(other.IsLocked());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(other.IsLocked());
    EXPECT_FALSE(other.Lock(kFileLockShared));
    // A refused lock must not leave a stream open on the entry.
    EXPECT_EQ(other.m_File, nullptr);

    EXPECT_TRUE(holder.Lock(kFileLockRelease));
    // Release closes the stream too, so the entry is back to its state before Lock.
    EXPECT_EQ(holder.m_File, nullptr);
    EXPECT_FALSE(other.IsLocked());
    EXPECT_FALSE(holder.Lock(kFileLockRelease));  // nothing held any more
}

TEST_F(LocalFileSystem, SharedLocksCoexist)
{
    WriteFile(PathOf("shared"), "x");
    FileEntryData a(PathOf("shared").c_str());
    FileEntryData b(PathOf("shared").c_str());
    EXPECT_TRUE(a.Lock(kFileLockShared));
    EXPECT_TRUE(b.Lock(kFileLockShared));
    // IsLocked is true although only shared locks are held, and it may be asked through an entry
    // that holds one itself. It does not mean that a further shared lock would be refused.
    EXPECT_TRUE(a.IsLocked());
    EXPECT_TRUE(a.Lock(kFileLockRelease));
    EXPECT_TRUE(b.Lock(kFileLockRelease));
}

TEST_F(LocalFileSystem, LockingAMissingFileCreatesIt)
{
    FileEntryData entry(PathOf("lockfile").c_str());
    // The file need not exist beforehand, so a lock file can be used without a separate create
    // step.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive));
    EXPECT_TRUE(PathExists(PathOf("lockfile")));
    EXPECT_TRUE(entry.Lock(kFileLockRelease));
}

TEST_F(LocalFileSystem, LockHandsTheLockedFileToAnAccessor)
{
    WriteFile(PathOf("handed"), "");
    FileEntryData entry(PathOf("handed").c_str());
    FileAccessor accessor;
    // Given an accessor, Lock passes the locked stream on. The entry keeps nothing afterwards, so
    // the accessor alone holds the lock and closing it is what releases it.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
    EXPECT_EQ(entry.m_File, nullptr);
    uint64_t written = 0;
    EXPECT_TRUE(accessor.Write(5, "hello", written));
    // Queried through a new entry after the write, to show that using the stream does not drop the
    // lock.
    EXPECT_TRUE(FileEntryData(PathOf("handed").c_str()).IsLocked());
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadFile(PathOf("handed")), "hello");
    EXPECT_FALSE(FileEntryData(PathOf("handed").c_str()).IsLocked());
}

TEST_F(LocalFileSystem, DirectoryIsLockedWhenAnyFileBelowIsLocked)
{
    MakeDirectory(PathOf("locks/inner"));
    WriteFile(PathOf("locks/free"), "");
    WriteFile(PathOf("locks/inner/held"), "");
    FileEntryData folder(PathOf("locks").c_str());
    // Establishes that the free tree counts as unlocked, so the later answer is due to the held
    // file two levels down.
    EXPECT_FALSE(folder.IsLocked());

    FileEntryData held(PathOf("locks/inner/held").c_str());
    ASSERT_TRUE(held.Lock(kFileLockExclusive));
    EXPECT_TRUE(folder.IsLocked());
    EXPECT_TRUE(IsFileLocked(core::string(PathOf("locks").c_str())));
    held.Lock(kFileLockRelease);

    // The same check again with a relative path: the walk below the folder must find the held file
    // from the current directory too.
    FileSystem::SetCurrentDirectory(m_Root.c_str());
    ASSERT_TRUE(held.Lock(kFileLockExclusive));
    EXPECT_TRUE(FileEntryData("locks").IsLocked());
    held.Lock(kFileLockRelease);
}

TEST_F(LocalFileSystem, MissingPathIsNotLocked)
{
    FileEntryData missing(PathOf("missing").c_str());
    // Asking about a missing path is no error; it simply answers false, whereas Lock on such a
    // path would create the file.
    EXPECT_FALSE(missing.IsLocked());
}

// --- special folders and flags ----------------------------------------------------

TEST_F(LocalFileSystem, LinuxSpecialFoldersComeFromThePlatform)
{
    // Path and folder of the application are the same here, unlike in LocalFileSystemPosix, which
    // takes the folder to be the parent of the application path.
    EXPECT_EQ(std::string(Local().GetApplicationPath().c_str()), PathOf("bundle"));
    EXPECT_EQ(std::string(Local().GetApplicationFolder().c_str()), PathOf("bundle"));
    EXPECT_EQ(std::string(Front().GetApplicationFolder().c_str()), PathOf("bundle"));
    EXPECT_EQ(std::string(Local().GetDataFolder().c_str()), PathOf("bundle/Data"));
    EXPECT_EQ(std::string(Local().GetManagedFolder().c_str()), PathOf("bundle/Data/Managed"));
    EXPECT_EQ(std::string(Local().GetUserDataFolder().c_str()), PathOf("app-root/Library"));
    EXPECT_EQ(std::string(Local().GetCachesFolder().c_str()), PathOf("app-root/Library/Caches"));
    // Asking for the caches folder also creates it, parents included, so callers can write there
    // at once.
    EXPECT_TRUE(IsDirectoryOnDisk(PathOf("app-root/Library/Caches")));
    EXPECT_EQ(std::string(Local().GetLastErrorString().c_str()), "");
}

TEST_F(LocalFileSystem, UserConfigFolderIsCreatedUnderHome)
{
    const std::string expected = PathOf("home/.config/ombra3d");
    EXPECT_EQ(std::string(Local().GetUserConfigFolder().c_str()), expected);
    EXPECT_TRUE(IsDirectoryOnDisk(expected));
    struct stat status;
    ASSERT_EQ(stat(expected.c_str(), &status), 0);
    // Only the permission bits are compared: the folder is open to its owner and closed to group
    // and others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Comes last because it changes the environment of the whole process. With an empty HOME the
    // answer is an empty string, not a path that starts at the root directory.
    setenv("HOME", "", 1);
    EXPECT_EQ(std::string(Local().GetUserConfigFolder().c_str()), "");
}

TEST_F(LocalFileSystem, UserConfigFolderFollowsXdgConfigHome)
{
    struct Case
    {
        const char* name;
        std::string xdgConfigHome;
        std::string expected;
    };
    // Only an absolute value is used, and its missing parents are created. A relative or empty
    // value falls back to the folder under HOME, so the result never depends on the current
    // directory.
    const Case cases[] = {
        {"absolute, parents missing", PathOf("xdg/deeper/config"), PathOf("xdg/deeper/config/ombra3d")},
        {"relative: ignored", "relative/config", PathOf("home/.config/ombra3d")},
        {"empty: ignored", "", PathOf("home/.config/ombra3d")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The variable changes between calls on the same handler, so the folder must be worked out
        // anew each time and not remembered from the first case.
        setenv("XDG_CONFIG_HOME", c.xdgConfigHome.c_str(), 1);
        EXPECT_EQ(std::string(Local().GetUserConfigFolder().c_str()), c.expected);
        EXPECT_TRUE(IsDirectoryOnDisk(c.expected));
    }
    // Without HOME the XDG folder still holds.
    setenv("XDG_CONFIG_HOME", PathOf("xdg/deeper/config").c_str(), 1);
    setenv("HOME", "", 1);
    EXPECT_EQ(std::string(Local().GetUserConfigFolder().c_str()), PathOf("xdg/deeper/config/ombra3d"));
}

TEST_F(LocalFileSystem, PosixFoldersFollowTheApplicationPathAndHome)
{
    // Built directly because Local() takes these folders from the platform, while this class
    // derives them from the application path and HOME.
    LocalFileSystemPosix posix;
    LocalFileSystemPosix::SetApplicationPath("/opt/game/Game.app");
    EXPECT_EQ(std::string(posix.GetApplicationFolder().c_str()), "/opt/game");
    EXPECT_EQ(std::string(posix.GetDataFolder().c_str()), "/opt/game/Data");
    EXPECT_EQ(std::string(posix.GetManagedFolder().c_str()), "/opt/game/Data/Managed");
    EXPECT_EQ(std::string(posix.GetUserDataFolder().c_str()), PathOf("home/.config/ombra3d"));
    EXPECT_EQ(std::string(posix.GetCachesFolder().c_str()), PathOf("home/.config/ombra3d/Caches"));
    EXPECT_TRUE(IsDirectoryOnDisk(PathOf("home/.config/ombra3d/Caches")));
    EXPECT_EQ(std::string(posix.GetHomeDirectory().c_str()), PathOf("home"));
    // The application path is static and would carry over into later tests. The checks above are
    // EXPECTs, which do not leave the test early, so this line is reached even when one of them
    // fails.
    LocalFileSystemPosix::SetApplicationPath("");

    WriteFile(PathOf("plain"), "");
    FileEntryData entry(PathOf("plain").c_str());
    // This class accepts the backup flag and reports success but leaves the file unmarked, so
    // success alone does not prove that a file is excluded.
    EXPECT_TRUE(posix.SetFlags(entry, kFileFlagExcludeFromBackup, kFileFlagExcludeFromBackup));
    EXPECT_FALSE(IsExcludedFromBackup(PathOf("plain").c_str()));
}

// Tries a real attribute on the file, since support depends on the file system that holds it. The
// path must exist and be writable, as any failure to set the attribute counts as unsupported.
bool UserAttributesSupported(const std::string& path)
{
    const char value = 1;
    if (setxattr(path.c_str(), "user.ombra.probe", &value, 1, 0) != 0)
        return false;
    // Removed again so that the file carries no trace of the probe when the flags are tested.
    removexattr(path.c_str(), "user.ombra.probe");
    return true;
}

TEST_F(LocalFileSystem, BackupFlagsSetAndRemoveTheExclusionAttribute)
{
    WriteFile(PathOf("saved"), "x");
    if (!UserAttributesSupported(PathOf("saved")))
    {
        // No user attributes here: the flags change nothing and succeed.
        EXPECT_TRUE(SetFileFlags(core::string(PathOf("saved").c_str()), 1, 1));
        // Leaves the test at this point, so the steps below run only where attributes can be
        // stored.
        GTEST_SKIP() << "the temporary folder keeps no user extended attributes";
    }
    const core::string path(PathOf("saved").c_str());
    // Each step starts from the state the previous one left, so the order matters. Mask 1 can only
    // set the exclusion. With 8 in the mask the value decides: in 11/3 the value lacks 8 but has
    // 1, so the file stays excluded, while 9/0 has neither and removes it.
    const struct
    {
        uint32_t mask;
        uint32_t value;
        bool excludedAfter;
    } steps[] = {
        {2, 2, false},                 // no backup bit in the mask: nothing changes
        {1, 1, true},                  // set
        {1, 0, true},                  // mask 1 alone cannot remove it
        {8, 0, false},                 // mask 8 makes the value decide: removed
        {8, 8, true},  {11, 3, true},  // how a move marks its backup
        {9, 0, false},
    };
    for (const auto& step : steps)
    {
        EXPECT_TRUE(SetFileFlags(path, step.mask, step.value)) << step.mask << "/" << step.value;
        EXPECT_EQ(IsExcludedFromBackup(path.c_str()), step.excludedAfter) << step.mask << "/" << step.value;
    }
    // A missing file is a failure, unlike a file system without user attributes, where the call
    // succeeds and changes nothing.
    EXPECT_FALSE(SetFileFlags(core::string(PathOf("missing").c_str()), 1, 1));
}
}  // namespace local_file_system_tests
