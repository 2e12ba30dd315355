/*
 * Exercises copying and moving between two handlers: local files in the fixture's folder and a
 * test volume mounted on a subfolder. The volume is an ordinary folder on disk, so results are
 * checked by plain reads while its handler counts calls and injects failures. A volume that
 * refuses renames drives the copy-and-delete route; one whose renames work drives the backup of a
 * replaced destination. The failure tests check that the original data survives and, where a
 * backup cannot be put back, that the report names its place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Runtime/FileSystem/FileOperations.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"
#include "Runtime/FileSystem/Tests/TestHandlers.h"

namespace file_operations_tests
{
// Local files in the test folder, and a second "device" below "volume/"
// served by its own handler: moves onto it, or within it, cannot rename.
class FileOperationsTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the folder and the front are needed for the mount. From
        // then on paths below "volume/" resolve to this handler and the others to the local one.
        FileSystemTest::SetUp();
        MakeDirectory(PathOf("volume"));
        m_Volume = std::make_unique<VolumeHandler>(PathOf("volume"));
        ASSERT_TRUE(Front().Mount(m_Volume.get()));
    }

    void TearDown() override
    {
        // The front was given a plain pointer, so the handler has to be unmounted while it still
        // exists.
        Front().Unmount(m_Volume.get());
        m_Volume.reset();
        FileSystemTest::TearDown();
    }

    // An entry picks its handler when it is built, so it must be made after SetUp has mounted the
    // volume.
    FileEntryData Entry(const std::string& relative) { return FileEntryData(PathOf(relative).c_str()); }

    // A rename keeps the inode number while a copy to a new file gets its own, which is how a test
    // tells the two apart. Returns 0 when the path cannot be examined.
    static ino_t Inode(const std::string& path)
    {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    static std::string Pattern(size_t size)
    {
        std::string data(size, '\0');
        // The i / 251 term shifts the letters by one every 251 bytes, so the text repeats only
        // after 13 * 251 = 3263 bytes instead of 26, and a chunk that is lost or written twice is
        // more likely to show. Index 0 gives 'a', index 1 gives 'h', and index 251 gives (1757 +
        // 1) % 26 = 16, which is 'q'.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
        return data;
    }

    std::unique_ptr<VolumeHandler> m_Volume;
};

// --- copy ----------------------------------------------------------------------

TEST_F(FileOperationsTest, CopyOfAnEmptyFileCreatesAnEmptyFile)
{
    WriteFile(PathOf("empty"), "");
    FileEntryData from = Entry("empty");
    FileEntryData to = Entry("volume/empty");
    EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    EXPECT_TRUE(PathExists(PathOf("volume/empty")));
    EXPECT_EQ(ReadFile(PathOf("volume/empty")), "");
}

TEST_F(FileOperationsTest, CopyBetweenHandlersGoesInChunks)
{
    const std::string data = Pattern(3 * kFileCopyChunkSize + 123);
    WriteFile(PathOf("big"), data);
    FileEntryData from = Entry("big");
    FileEntryData to = Entry("volume/big");
    // The premise of the test: both ends must be served by different handlers.
    ASSERT_NE(from.m_Handler, to.m_Handler);
    EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile(PathOf("volume/big")), data);
    // Three full chunks and a last one of 123 bytes make four writes, the largest exactly one
    // chunk long.
    EXPECT_EQ(m_Volume->writeCalls, 4);
    EXPECT_EQ(m_Volume->largestWrite, kFileCopyChunkSize);
    EXPECT_EQ(ReadFile(PathOf("big")), data);
}

TEST_F(FileOperationsTest, CopyWithinTheLocalHandler)
{
    WriteFile(PathOf("a"), "alpha");
    FileEntryData from = Entry("a");
    FileEntryData to = Entry("b");
    EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile(PathOf("b")), "alpha");

    FileEntryData missing = Entry("missing");
    EXPECT_FALSE(CopyFileOrDirectory(missing, to, 0));
    // The error is stored in the source entry, the one that could not be found; the destination
    // entry is not the place to look.
    EXPECT_EQ(missing.m_Error, kFileErrorNotFound);
}

TEST_F(FileOperationsTest, CopyOfATreeCreatesFoldersLevelByLevelAndReplacesFiles)
{
    MakeDirectory(PathOf("tree/sub/deeper"));
    WriteFile(PathOf("tree/top"), "top");
    WriteFile(PathOf("tree/sub/mid"), "mid");
    WriteFile(PathOf("tree/sub/deeper/low"), "low");
    // "sub" and "sub/mid" already exist at the destination, so the copy has to merge: reuse the
    // folder, replace the file and create only what is missing.
    MakeDirectory(PathOf("volume/copy/sub"));
    // Longer than the new "mid", so a copy that overwrote without truncating would leave a tail of
    // the old text.
    WriteFile(PathOf("volume/copy/sub/mid"), "an older and longer text");
    WriteFile(PathOf("volume/copy/extra"), "stays");

    FileEntryData from = Entry("tree");
    FileEntryData to = Entry("volume/copy");
    EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile(PathOf("volume/copy/top")), "top");
    EXPECT_EQ(ReadFile(PathOf("volume/copy/sub/mid")), "mid");
    EXPECT_EQ(ReadFile(PathOf("volume/copy/sub/deeper/low")), "low");
    EXPECT_EQ(ReadFile(PathOf("volume/copy/extra")), "stays");

    // Flag 1 clears the destination first.
    EXPECT_TRUE(CopyFileOrDirectory(from, to, kCopyDeleteDestination));
    EXPECT_FALSE(PathExists(PathOf("volume/copy/extra")));
}

TEST_F(FileOperationsTest, KeepExistingFilesLeavesADestinationFileAlone)
{
    WriteFile(PathOf("src"), "new");
    WriteFile(PathOf("dst"), "old");
    FileEntryData from = Entry("src");
    FileEntryData to = Entry("dst");
    // Keeping the existing file counts as success, so the result does not tell whether anything
    // was copied.
    EXPECT_TRUE(CopyFileOrDirectory(from, to, kCopyKeepExistingFiles));
    EXPECT_EQ(ReadFile(PathOf("dst")), "old");
    FileEntryData fresh = Entry("fresh");
    EXPECT_TRUE(CopyFileOrDirectory(from, fresh, kCopyKeepExistingFiles));
    EXPECT_EQ(ReadFile(PathOf("fresh")), "new");
}

TEST_F(FileOperationsTest, CopyWithoutHandlersFails)
{
    // A default entry has no handler; it is tried as the source and then as the destination, since
    // either side alone must fail the copy.
    FileEntryData none;
    FileEntryData to = Entry("x");
    EXPECT_FALSE(CopyFileOrDirectory(none, to, 0));
    EXPECT_FALSE(CopyFileOrDirectory(to, none, 0));
}

// --- move ----------------------------------------------------------------------

TEST_F(FileOperationsTest, MoveWithinOneVolumeIsARename)
{
    WriteFile(PathOf("from"), "data");
    const ino_t inode = Inode(PathOf("from"));
    FileEntryData from = Entry("from");
    FileEntryData to = Entry("to");
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_FALSE(PathExists(PathOf("from")));
    EXPECT_EQ(Inode(PathOf("to")), inode);
}

TEST_F(FileOperationsTest, MoveFailureOtherThanCrossingDevicesStops)
{
    FileEntryData from = Entry("missing");
    FileEntryData to = Entry("to");
    EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
    // Only the error for crossing devices leads on to copy and delete. A missing source is a
    // different error, so the move ends here and reports nothing.
    EXPECT_EQ(from.m_Error, kFileErrorNotFound);
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(FileOperationsTest, MoveBetweenHandlersCopiesAndDeletesTheSource)
{
    const std::string data = Pattern(100000);
    WriteFile(PathOf("file"), data);
    FileEntryData from = Entry("file");
    FileEntryData to = Entry("volume/file");
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    // The error of the refused rename stays in the source entry although the move then succeeds,
    // so m_Error alone must not be read as the result.
    EXPECT_EQ(from.m_Error, kFileErrorOtherDevice);
    EXPECT_EQ(ReadFile(PathOf("volume/file")), data);
    EXPECT_FALSE(PathExists(PathOf("file")));
    // With two different handlers a rename is ruled out before the volume is asked.
    EXPECT_EQ(m_Volume->moveCalls, 0);
}

TEST_F(FileOperationsTest, MoveOfAFolderAcrossDevicesSetsTheSourceAsideAndDeletesIt)
{
    MakeDirectory(PathOf("volume/folder/sub"));
    WriteFile(PathOf("volume/folder/a"), "a");
    WriteFile(PathOf("volume/folder/sub/b"), "b");
    // Both paths lie on the volume, which refuses renames even within itself, so one handler has
    // to serve the whole copy-and-delete route.
    FileEntryData from = Entry("volume/folder");
    FileEntryData to = Entry("volume/moved");
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile(PathOf("volume/moved/a")), "a");
    EXPECT_EQ(ReadFile(PathOf("volume/moved/sub/b")), "b");
    EXPECT_FALSE(PathExists(PathOf("volume/folder")));
    // The name used for setting the source aside; it must not remain after the move, whether or
    // not that rename worked.
    EXPECT_FALSE(PathExists(PathOf("volume/folder.tmp")));
    // The rename was tried, and the set-aside rename too: both refused.
    EXPECT_EQ(m_Volume->moveCalls, 2);
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(FileOperationsTest, FolderWhoseDeletionFailsIsPutBackTogether)
{
    MakeDirectory(PathOf("volume/folder"));
    WriteFile(PathOf("volume/folder/a"), "a");
    // The refusal strikes after the copy is complete. The move must then answer false even though
    // the new copy is whole, and must not leave a source with missing files.
    m_Volume->refuseDeleteOf = PathOf("volume/folder");
    FileEntryData from = Entry("volume/folder");
    FileEntryData to = Entry("volume/copy");
    EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
    EXPECT_EQ(from.m_Error, kFileErrorOther);
    // The data is in both places: the copy stays, the source is whole.
    EXPECT_EQ(ReadFile(PathOf("volume/folder/a")), "a");
    EXPECT_EQ(ReadFile(PathOf("volume/copy/a")), "a");
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(FileOperationsTest, MoveOfALocalFolderOntoTheOtherDevice)
{
    MakeDirectory(PathOf("local/sub"));
    WriteFile(PathOf("local/sub/x"), "x");
    FileEntryData from = Entry("local");
    FileEntryData to = Entry("volume/local");
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile(PathOf("volume/local/sub/x")), "x");
    EXPECT_FALSE(PathExists(PathOf("local")));
    EXPECT_FALSE(PathExists(PathOf("local.tmp")));
}

TEST_F(FileOperationsTest, ReplacingMoveFailsWhenTheDestinationCannotBeSetAside)
{
    WriteFile(PathOf("new"), "new data");
    WriteFile(PathOf("volume/target"), "old data");
    FileEntryData from = Entry("new");
    FileEntryData to = Entry("volume/target");
    // The volume refuses every rename, so "<to>.bak" cannot be made: nothing
    // is touched.
    EXPECT_FALSE(MoveFileOrDirectory(from, to, kMoveReplaceExisting));
    // The error sits in the destination entry this time, because the rename that failed was the
    // destination's own.
    EXPECT_EQ(to.m_Error, kFileErrorOtherDevice);
    EXPECT_EQ(ReadFile(PathOf("volume/target")), "old data");
    EXPECT_EQ(ReadFile(PathOf("new")), "new data");
}

// A second volume whose renames work, so that backups can be made there, while
// moves from the local files still cross handlers.
class RenamingVolume : public VolumeHandler
{
public:
    using VolumeHandler::VolumeHandler;
    // Goes straight to LocalFileSystemPosix::Move, past the refusal in VolumeHandler, and so has
    // to count the call itself. A limit is used up one rename at a time: with movesAllowed = 1 the
    // first rename works and the second fails. Starting from -1, each decrement leads further away
    // from 0, so the refusal is not reached.
    bool Move(FileEntryData& from, FileEntryData& to) override
    {
        ++moveCalls;
        if (movesAllowed == 0)
        {
            // Deliberately not kFileErrorOtherDevice, since that error would send a move on to
            // copy and delete instead of ending it.
            from.m_Error = kFileErrorOther;
            return false;
        }
        --movesAllowed;
        return LocalFileSystemPosix::Move(from, to);
    }

    // Renames that still succeed; negative: no limit.
    int movesAllowed = -1;
};

// Repeats the mount of the tests above with a volume that can rename, so "<to>.bak" can be made
// there, while moves from the root folder still go by copy.
class ReplacingMoveTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        MakeDirectory(PathOf("disk"));
        m_Disk = std::make_unique<RenamingVolume>(PathOf("disk"));
        ASSERT_TRUE(Front().Mount(m_Disk.get()));
    }
    void TearDown() override
    {
        // Unmounting must come before the reset, as the front would otherwise be left with a
        // pointer to a destroyed handler.
        Front().Unmount(m_Disk.get());
        m_Disk.reset();
        FileSystemTest::TearDown();
    }

    std::unique_ptr<RenamingVolume> m_Disk;
};

TEST_F(ReplacingMoveTest, BackupIsDeletedAfterASuccessfulMove)
{
    WriteFile(PathOf("new"), "new data");
    WriteFile(PathOf("disk/target"), "old data");
    FileEntryData from(PathOf("new").c_str());
    FileEntryData to(PathOf("disk/target").c_str());
    // The old target is renamed to "target.bak", the new data is copied into place, and both the
    // source and the backup are then deleted.
    EXPECT_TRUE(MoveFileOrDirectory(from, to, kMoveReplaceExisting));
    EXPECT_EQ(ReadFile(PathOf("disk/target")), "new data");
    EXPECT_FALSE(PathExists(PathOf("disk/target.bak")));
    EXPECT_FALSE(PathExists(PathOf("new")));
    EXPECT_TRUE(m_Capture.Reports().empty());
}

TEST_F(ReplacingMoveTest, FailedCopyRestoresTheOriginalDestination)
{
    WriteFile(PathOf("new"), std::string(5000, 'n'));
    MakeDirectory(PathOf("disk/target"));
    WriteFile(PathOf("disk/target/kept"), "original");
    // A budget of 100 against a file of 5000 bytes makes the copy fail after the target has
    // already been set aside, which is the moment a rollback is needed.
    m_Disk->writeBudget = 100;

    MakeDirectory(PathOf("source"));
    WriteFile(PathOf("source/big"), std::string(5000, 'n'));
    FileEntryData from(PathOf("source").c_str());
    FileEntryData to(PathOf("disk/target").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(from, to, kMoveReplaceExisting));

    EXPECT_EQ(ReadFile(PathOf("disk/target/kept")), "original");
    // The incomplete copy has to be cleared away, because the backup returns under the same name.
    EXPECT_FALSE(PathExists(PathOf("disk/target/big")));
    EXPECT_FALSE(PathExists(PathOf("disk/target.bak")));
    EXPECT_EQ(ReadFile(PathOf("source/big")), std::string(5000, 'n'));
    // A rollback that worked is silent; the message is for a backup that had to stay where it was.
    EXPECT_FALSE(Reported("rolling data back"));
}

TEST_F(ReplacingMoveTest, BackupThatCannotBePutBackIsReportedWithItsPlace)
{
    WriteFile(PathOf("new"), std::string(5000, 'n'));
    WriteFile(PathOf("disk/target"), "original");
    m_Disk->writeBudget = 100;
    m_Disk->movesAllowed = 1;  // setting the destination aside works, putting it back does not
    FileEntryData from(PathOf("new").c_str());
    FileEntryData to(PathOf("disk/target").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(from, to, kMoveReplaceExisting));

    // The original content now exists only under the backup name, so the report has to spell out
    // that path for someone to recover it.
    EXPECT_EQ(ReadFile(PathOf("disk/target.bak")), "original");
    EXPECT_TRUE(Reported("Error while rolling data back after failed file move operation from '" + PathOf("new") +
                         "' to '" + PathOf("disk/target") + "'. Backup is located at '" + PathOf("disk/target.bak") +
                         "'"));
    ASSERT_FALSE(m_Capture.Reports().empty());
    EXPECT_EQ(m_Capture.Reports().back().type, kLogTypeError);
}

TEST_F(ReplacingMoveTest, WithoutReplaceFlagAnExistingDestinationIsNotSetAside)
{
    WriteFile(PathOf("new"), "new");
    WriteFile(PathOf("disk/target"), "old");
    FileEntryData from(PathOf("new").c_str());
    FileEntryData to(PathOf("disk/target").c_str());
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile(PathOf("disk/target")), "new");
    // The existing target is overwritten by the copy even without the flag. What the flag adds
    // here is the backup, and zero renames show that none was made.
    EXPECT_EQ(m_Disk->moveCalls, 0);
}

TEST_F(ReplacingMoveTest, FailedCopyWithoutBackupCleansUpTheDestination)
{
    WriteFile(PathOf("new"), std::string(5000, 'n'));
    m_Disk->writeBudget = 10;
    FileEntryData from(PathOf("new").c_str());
    FileEntryData to(PathOf("disk/partial").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
    // The destination already exists when the writes run out of budget, so the clean-up has
    // something to delete and stays silent.
    EXPECT_FALSE(PathExists(PathOf("disk/partial")));
    EXPECT_TRUE(PathExists(PathOf("new")));
    EXPECT_FALSE(Reported("Unable to cleanup"));
}

TEST_F(ReplacingMoveTest, CopyThatNeverCreatedTheDestinationReportsTheCleanUp)
{
    FileEntryData from(PathOf("missing").c_str());
    FileEntryData to(PathOf("disk/never").c_str());
    // Enters the copy-and-delete step directly. The missing source fails the copy before any
    // destination exists, so deleting the destination fails too, and that second failure is what
    // gets reported.
    EXPECT_FALSE(MoveByCopyAndDelete(from, to, 0));
    EXPECT_TRUE(Reported("Unable to cleanup copied data after failed file move operation from '" + PathOf("missing") +
                         "' to '" + PathOf("disk/never") + "'."));
}
}  // namespace file_operations_tests
