/*
 * Runs the real front over files on disk to check how the player data archive and the memory file
 * system are mounted, used and taken down. Mounting an archive replaces the default handler with a
 * chain that asks the archive before the device. The tests put files on disk or into an archive,
 * then read, write and enumerate through the front and compare. The memory file system counts its
 * users and is mounted while it has at least one. All of this state hangs on the one front the
 * fixture starts, so the order of mounting, acquiring and releasing within a test matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/FileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/HandlerChain/FileSystemLifeCycle.h"
#include "Runtime/FileSystem/HandlerChain/HandlerChain.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"
#include "Runtime/FileSystem/Tests/ArchiveFileSystem/ArchiveTestFiles.h"
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"

namespace file_system_life_cycle_tests
{
using ArchiveTestFiles::File;

// A front over a temporary data folder that is the current directory, as the
// player start-up leaves it.
class FileSystemLifeCycleTest : public FileSystemTest
{
protected:
    // The base has to run first: it creates the root that PathOf needs, and it saves the current
    // directory that its TearDown restores after the change made here.
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Data = PathOf("Data");
        MakeDirectory(m_Data);
        FileSystem::SetCurrentDirectory(m_Data.c_str());
    }

    // Plain console lines (not reports) printed while the test runs.
    std::vector<std::string> PlainConsoleLines() const
    {
        std::vector<std::string> plain;
        const std::vector<std::string> lines = m_Capture.ConsoleLines();
        const std::vector<ConsoleLevel> levels = m_Capture.ConsoleLevels();
        // The two lists run in parallel: the level at an index belongs to the line at the same
        // index.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (levels[i] == kConsolePlain)
                plain.push_back(lines[i]);
        return plain;
    }

    std::string DataPath(const std::string& name) const { return m_Data + "/" + name; }
    std::string ArchivePath() const { return DataPath(kPlayerDataArchiveName); }

    void WritePlayerArchive(const std::vector<ArchiveTestFiles::Entry>& entries)
    {
        ArchiveTestFiles::WriteArchive(ArchivePath(), entries);
    }

    // The file's contents through the front, and the name of the handler that
    // opened it; "<failed>" when it cannot be opened.
    std::string ReadThroughFront(const std::string& path, std::string* handlerName = nullptr)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileOpenRead))
            return "<failed>";
        // A successful open rebinds the entry from the chain to the handler that opened the file,
        // so the name has to be taken after Open and tells "Archive" from "Local".
        if (handlerName != nullptr)
            *handlerName = file.GetEntry().m_Handler->GetName();
        // An empty file skips the read and yields "", which keeps it distinct from "<failed>".
        std::string bytes(file.Size(), '\0');
        uint64_t read = 0;
        if (!bytes.empty() && !file.ReadAt(0, bytes.size(), bytes.data(), read))
            return "<failed>";
        // A short read is cut to the bytes that arrived, so a comparison fails on the length
        // instead of matching padding zeros.
        bytes.resize(read);
        return bytes;
    }

    // True only if the open, the write, the full byte count and the close all succeed. The
    // conditions short-circuit, so a failed open attempts no write.
    static bool WriteThroughFront(const std::string& path, const std::string& contents)
    {
        FileAccessor file;
        uint64_t written = 0;
        return file.Open(path.c_str(), kFileOpenWrite) && file.Write(contents.size(), contents.data(), written) &&
               written == contents.size() && file.Close();
    }

    std::string m_Data;
};

// --- the player data archive ---------------------------------------------------

TEST_F(FileSystemLifeCycleTest, WithoutTheArchiveThePlayerRunsOnTheDevice)
{
    WriteFile(DataPath("globalgamemanagers"), "device");
    EXPECT_FALSE(MountPlayerDataArchive(m_Data.c_str()));

    // The whole list is compared, so an extra plain line fails the test as surely as a missing
    // one, and the trailing newline is part of the text.
    EXPECT_EQ(PlainConsoleLines(), std::vector<std::string>{"Player data archive not found at `" + ArchivePath() +
                                                            "`, using local filesystem\n"});
    // Without an archive file no chain is built: the default handler is still the local one
    // itself.
    EXPECT_EQ(Front().GetDefaultHandler(), Front().GetLocalFileSystem());
    EXPECT_EQ(Front().GetDataArchiveHandler(), nullptr);
    EXPECT_EQ(ReadThroughFront("globalgamemanagers"), "device");
}

TEST_F(FileSystemLifeCycleTest, ArchiveNodesComeFromTheArchiveAndEverythingElseFromDisk)
{
    WritePlayerArchive({File("globalgamemanagers", "from archive"), File("level0", "archived level")});
    WriteFile(DataPath("level0"), "level on disk");  // hidden behind the archive's node
    WriteFile(DataPath("disk-only.txt"), "disk");
    ASSERT_TRUE(MountPlayerDataArchive(m_Data.c_str()));
    EXPECT_TRUE(PlainConsoleLines().empty());
    EXPECT_TRUE(m_Capture.Reports().empty());

    FileSystemHandler* chain = Front().GetDefaultHandler();
    EXPECT_STREQ(chain->GetName(), "Chain");
    ASSERT_NE(Front().GetDataArchiveHandler(), nullptr);

    // One lookup: the path to ask for, the contents expected, and the name of the handler that
    // must have served them.
    struct Case
    {
        std::string path;
        std::string contents;
        const char* handler;
    };
    // Covers a node found only in the archive, a name present in both places, and a file found
    // only on disk. The absolute and the relative spelling of a path must lead to the same
    // handler.
    const Case cases[] = {
        {DataPath("globalgamemanagers"), "from archive", "Archive"},
        {"globalgamemanagers", "from archive", "Archive"},  // relative to the data folder
        {DataPath("level0"), "archived level", "Archive"},
        {DataPath("disk-only.txt"), "disk", "Local"},
        {"disk-only.txt", "disk", "Local"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FileEntryData entry(c.path.c_str());
        // An entry that has not been opened belongs to the chain. Only the open inside
        // ReadThroughFront binds one to "Archive" or "Local".
        EXPECT_EQ(entry.m_Handler, chain);
        EXPECT_TRUE(entry.Exists());
        // The size must come from the same handler as the bytes: for level0 that is 14, the length
        // of "archived level", and not the 13 of "level on disk".
        EXPECT_EQ(entry.Size(), c.contents.size());
        std::string handler;
        EXPECT_EQ(ReadThroughFront(c.path, &handler), c.contents);
        EXPECT_EQ(handler, c.handler);
    }
    EXPECT_EQ(ReadThroughFront(DataPath("missing")), "<failed>");
    FileEntryData folder(m_Data.c_str());
    EXPECT_TRUE(folder.IsDirectory());  // the device answers for the folder itself
}

TEST_F(FileSystemLifeCycleTest, WritesGoToTheDevice)
{
    WritePlayerArchive({File("globalgamemanagers", "from archive")});
    ASSERT_TRUE(MountPlayerDataArchive(m_Data.c_str()));

    ASSERT_TRUE(WriteThroughFront(DataPath("save.dat"), "saved"));
    // ReadFile bypasses the front, which proves that the bytes reached the disk and were not
    // merely remembered by a handler.
    EXPECT_EQ(ReadFile(DataPath("save.dat")), "saved");
    EXPECT_EQ(ReadThroughFront(DataPath("save.dat")), "saved");

    // Writing a node's path creates the file on disk; reads keep coming from
    // the archive, which is asked first.
    ASSERT_TRUE(WriteThroughFront(DataPath("globalgamemanagers"), "written"));
    EXPECT_EQ(ReadFile(DataPath("globalgamemanagers")), "written");
    EXPECT_EQ(ReadThroughFront(DataPath("globalgamemanagers")), "from archive");

    // Creating a folder and deleting a file also pass through the chain to the device, since the
    // archive does not carry them out.
    FileEntryData folder(DataPath("made").c_str());
    EXPECT_TRUE(folder.CreateAsDirectory());
    EXPECT_TRUE(IsDirectoryOnDisk(DataPath("made")));
    FileEntryData saved(DataPath("save.dat").c_str());
    EXPECT_TRUE(saved.Delete(false));
    EXPECT_FALSE(PathExists(DataPath("save.dat")));
}

TEST_F(FileSystemLifeCycleTest, EnumerationListsTheArchiveThenTheDeviceWithDuplicates)
{
    WritePlayerArchive({File("globalgamemanagers", "g"), File("level0", "l")});
    WriteFile(DataPath("level0"), "disk");
    ASSERT_TRUE(MountPlayerDataArchive(m_Data.c_str()));

    FileEntryData folder(m_Data.c_str());
    FileEntryInfoList records(kMemTempAlloc);
    ASSERT_TRUE(Front().Enumerate(folder, records, false, kEnumerateAll));
    std::vector<std::string> paths;
    for (const FileEntryInfo& record : records)
        paths.push_back(record.path);
    // Two records come from the archive and two from the device: the archive file itself and the
    // level0 on disk. The name level0 is therefore listed twice, as the chain does not merge equal
    // paths.
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], DataPath("globalgamemanagers"));
    EXPECT_EQ(paths[1], DataPath("level0"));
    // The device's records, in its own order.
    std::vector<std::string> device(paths.begin() + 2, paths.end());
    // The order in which a device lists a folder is not fixed, so its part is sorted before
    // comparing. The archive's part above is checked in place.
    std::sort(device.begin(), device.end());
    EXPECT_EQ(device, (std::vector<std::string>{ArchivePath(), DataPath("level0")}));
}

// A file that exists but cannot be parsed differs from a missing one: the mount returns false in
// both cases, but here the chain and an archive handler without readers stay installed. Callers
// must not take false to mean that the default handler is unchanged.
TEST_F(FileSystemLifeCycleTest, UnreadableArchiveLeavesAnEmptyArchiveInFront)
{
    WriteFile(ArchivePath(), "this is not an archive");
    WriteFile(DataPath("globalgamemanagers"), "device");
    EXPECT_FALSE(MountPlayerDataArchive(m_Data.c_str()));

    EXPECT_EQ(PlainConsoleLines(),
              std::vector<std::string>{"Failed to install Player data archive: " + ArchivePath() + "!\n"});
    EXPECT_TRUE(Reported("Unable to read header from archive file: " + ArchivePath()));
    EXPECT_STREQ(Front().GetDefaultHandler()->GetName(), "Chain");
    ASSERT_NE(Front().GetDataArchiveHandler(), nullptr);
    EXPECT_FALSE(Front().GetDataArchiveHandler()->HasReaders());
    // With no readers the archive finds nothing, so the chain falls through to the device.
    EXPECT_EQ(ReadThroughFront("globalgamemanagers"), "device");
}

TEST_F(FileSystemLifeCycleTest, ASecondArchiveJoinsTheFirst)
{
    WritePlayerArchive({File("globalgamemanagers", "first"), File("level0", "level")});
    ArchiveTestFiles::WriteArchive(DataPath("patch.ombra3d"), {File("globalgamemanagers", "patched")});
    ASSERT_TRUE(MountPlayerDataArchive(m_Data.c_str()));
    FileSystemHandler* chain = Front().GetDefaultHandler();
    ArchiveFileSystem* archive = Front().GetDataArchiveHandler();

    // The second mount must reuse the chain and the archive handler. A new handler per archive
    // would raise the count above 2, which stands for the device and one archive handler.
    ASSERT_TRUE(Front().MountDataArchive(m_Data.c_str(), DataPath("patch.ombra3d").c_str()));
    EXPECT_EQ(Front().GetDefaultHandler(), chain);
    EXPECT_EQ(Front().GetDataArchiveHandler(), archive);
    EXPECT_EQ(static_cast<HandlerChain*>(chain)->GetHandlerCount(), 2u);
    // The archive added later wins for a name both contain, while level0, missing from the patch,
    // is still found in the first one.
    EXPECT_EQ(ReadThroughFront("globalgamemanagers"), "patched");
    EXPECT_EQ(ReadThroughFront("level0"), "level");

    EXPECT_FALSE(Front().MountDataArchive(m_Data.c_str(), DataPath("patch.ombra3d").c_str()));  // already in
}

TEST_F(FileSystemLifeCycleTest, MountedHandlersStillComeBeforeTheChain)
{
    WritePlayerArchive({File("globalgamemanagers", "g")});
    ASSERT_TRUE(MountPlayerDataArchive(m_Data.c_str()));
    // A path below a mounted root goes to the handler mounted there and does not reach the default
    // handler, so the chain is not asked about "mem:/bundle".
    MemoryFileSystem* memory = Front().AcquireMemoryFileSystem();
    ASSERT_TRUE(WriteThroughFront("mem:/bundle", "in memory"));
    std::string handler;
    EXPECT_EQ(ReadThroughFront("mem:/bundle", &handler), "in memory");
    EXPECT_EQ(handler, memory->GetName());
    Front().ReleaseMemoryFileSystem();
}

// --- the memory file system ------------------------------------------------------

TEST_F(FileSystemLifeCycleTest, MemoryFileSystemIsMountedWhileItHasUsers)
{
    // A lambda rather than a stored bool, so that the front is asked afresh after each acquire and
    // release.
    auto mounted = [&] { return Front().IsPathMounted("mem:/x"); };
    EXPECT_FALSE(mounted());

    MemoryFileSystem* first = Front().AcquireMemoryFileSystem();
    MemoryFileSystem* second = Front().AcquireMemoryFileSystem();
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first->GetRoot().c_str()), "mem:");
    EXPECT_TRUE(mounted());
    ASSERT_TRUE(WriteThroughFront("mem:/kept", "bytes"));

    // Two acquires need two releases: the first takes the count from 2 to 1 and the mount stays,
    // the second takes it to 0 and unmounts.
    Front().ReleaseMemoryFileSystem();
    EXPECT_TRUE(mounted());
    Front().ReleaseMemoryFileSystem();
    EXPECT_FALSE(mounted());

    // Mounted again on the next user, with the files it held.
    EXPECT_EQ(Front().AcquireMemoryFileSystem(), first);
    EXPECT_TRUE(mounted());
    // Unmounting hides the files without discarding them, because the same MemoryFileSystem object
    // is kept and mounted again.
    EXPECT_EQ(ReadThroughFront("mem:/kept"), "bytes");
    Front().ReleaseMemoryFileSystem();
    EXPECT_FALSE(mounted());
}

// The count must stop at zero. If the stray release took it to -1, the next acquire would only
// bring it back to 0 and mem: would not be mounted.
TEST_F(FileSystemLifeCycleTest, UnmatchedReleaseDoesNotUnbalanceTheCount)
{
    Front().ReleaseMemoryFileSystem();  // a debug build also reports an assert
    Front().AcquireMemoryFileSystem();
    EXPECT_TRUE(Front().IsPathMounted("mem:/x"));
    Front().ReleaseMemoryFileSystem();
    EXPECT_FALSE(Front().IsPathMounted("mem:/x"));
}

// Eight threads each run 200 acquire and release pairs, so the count keeps moving to and from zero
// while others use it. A thread that holds an acquire must see the mount, whatever the other
// threads release.
TEST_F(FileSystemLifeCycleTest, LoadingThreadsShareTheMemoryFileSystem)
{
    constexpr int kThreads = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
            {
                Front().AcquireMemoryFileSystem();
                // Asked between this thread's own acquire and release, when the count is at least
                // 1. A mount done after the count is visible to others would show up here as a
                // failure.
                if (!Front().IsPathMounted("mem:/x"))
                    ++failures;
                Front().ReleaseMemoryFileSystem();
            }
        });
    }
    // The joins come first, so that failures is final and no thread still holds the memory file
    // system when the mount is checked.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(Front().IsPathMounted("mem:/x"));
}

// --- creation and destruction ----------------------------------------------------

TEST_F(FileSystemLifeCycleTest, ShutdownOrderLeavesTheCurrentDirectoryUsable)
{
    WritePlayerArchive({File("globalgamemanagers", "g")});
    ASSERT_TRUE(MountPlayerDataArchive(m_Data.c_str()));
    Front().AcquireMemoryFileSystem();  // still mounted at shutdown: the front owns it

    DestroyFileSystem();
    EXPECT_EQ(GetFileSystem(), nullptr);
    // The current directory outlives the front: this static call works with no front present and
    // returns the previous directory while setting the new one, here empty.
    EXPECT_EQ(std::string(FileSystem::SetCurrentDirectory("").c_str()), m_Data);
    EXPECT_EQ(std::string(FileSystem::GetCurrentDirectory().c_str()), "");

    // A new front starts over: local handler only, nothing mounted.
    CreateFileSystem();
    EXPECT_EQ(Front().GetDefaultHandler(), Front().GetLocalFileSystem());
    EXPECT_EQ(Front().GetDataArchiveHandler(), nullptr);
    EXPECT_FALSE(Front().IsPathMounted("mem:/x"));
}
}  // namespace file_system_life_cycle_tests
