// Small stored files: atomic replacement, reads bounded by size, damaged
// files set aside without overwriting an earlier one, backups, checked reads
// and every system call of a write failing or stopping in turn.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/System/StoredFiles.h"
#include "Platform/System/Tests/Support/FaultyFileOps.h"

namespace stored_files_tests
{
class StoredFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ombra-stored-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    std::string m_Folder;
};

TEST_F(StoredFiles, AWriteReplacesTheWholeFileAndMakesItsFolders)
{
    const std::string path = m_Folder + "/a/b/state.json";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "2nd", error)) << error;
    std::string data;
    EXPECT_EQ(ReadFileBounded(path, 100, data, error), StoredFileRead::Read);
    EXPECT_EQ(data, "2nd");
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder + "/a/b"), {}), 1);

    EXPECT_FALSE(WriteFileAtomically(m_Folder + "/a/b/state.json/inside", "x", error));
    EXPECT_FALSE(error.empty());
}

// The pid of a process that has ended and been reaped.
pid_t DeadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::vector<std::string> TemporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    }
    return names;
}

// Names planted where a writer with a guessable temporary would write: the
// write never goes through them, and temporaries of dead writers (of the
// current and the older name form) are removed by the next write, while a
// live writer's and other files' temporaries stay.
TEST_F(StoredFiles, AWriteNeverFollowsAPlantedLinkAndRemovesDeadWritersTemporaries)
{
    const std::string path = m_Folder + "/ud.json";
    const std::string victim = m_Folder + "/victim.txt";
    std::ofstream(victim) << "VICTIM";
    const std::string planted = path + ".tmp-" + std::to_string(getpid());
    std::filesystem::create_symlink(victim, planted);
    const pid_t dead = DeadPid();
    const std::string stale = path + ".tmp-" + std::to_string(dead) + "-a1B2c3";
    const std::string staleOld = path + ".tmp-" + std::to_string(dead);
    const std::string live = path + ".tmp-1-Zz9Yy8";  // pid 1 always runs
    const std::string otherFile = m_Folder + "/other.json.tmp-" + std::to_string(dead) + "-a1B2c3";
    for (const std::string& name : {stale, staleOld, live, otherFile})
        std::ofstream(name) << "half";

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "written", error)) << error;
    std::string data;
    EXPECT_EQ(ReadFileBounded(victim, 100, data, error), StoredFileRead::Read);
    EXPECT_EQ(data, "VICTIM");
    EXPECT_EQ(ReadFileBounded(path, 100, data, error), StoredFileRead::Read);
    EXPECT_EQ(data, "written");
    EXPECT_TRUE(std::filesystem::is_symlink(planted)) << "our own pid: maybe another thread's";
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(staleOld));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(otherFile)) << "another file's temporaries are its own";

    // A reader clears them as well.
    std::ofstream(stale) << "half";
    RemoveStaleTemporaries(path);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
}

// A writer killed at random points: the file on disk is always one whole
// version, never older than the last one seen, and no temporary outlives
// the next write.
TEST_F(StoredFiles, AKilledWriterLeavesAWholeVersionAndNoTemporaryAfterTheNextWrite)
{
    const std::string path = m_Folder + "/state.json";
    // Versions of different lengths, so that a torn file cannot pass.
    auto versionText = [](long version) {
        return "version " + std::to_string(version) + " " + std::string(size_t(version % 97) * 53, 'v') + " end";
    };
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, versionText(0), error)) << error;
    std::mt19937 random(158);
    long lastSeen = 0;
    for (int trial = 0; trial < 200; ++trial)
    {
        const long first = lastSeen + 1;
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
        {
            std::string childError;
            for (long version = first;; ++version)
                WriteFileAtomically(path, versionText(version), childError);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);

        std::string data;
        ASSERT_EQ(ReadFileBounded(path, 1 << 20, data, error), StoredFileRead::Read) << error;
        const long version = std::strtol(data.c_str() + std::strlen("version "), nullptr, 10);
        ASSERT_EQ(data, versionText(version)) << "trial " << trial << ": a torn file";
        ASSERT_GE(version, lastSeen) << "trial " << trial << ": an older version came back";

        lastSeen = version + 1;
        ASSERT_TRUE(WriteFileAtomically(path, versionText(lastSeen), error)) << error;
        ASSERT_EQ(TemporariesIn(m_Folder), std::vector<std::string>()) << "trial " << trial;
    }
}

TEST_F(StoredFiles, ReadsAreBoundedBeforeAnythingIsRead)
{
    const std::string path = m_Folder + "/big";
    std::ofstream(path) << std::string(101, 'x');
    std::string data = "old";
    std::string error;
    EXPECT_EQ(ReadFileBounded(path, 100, data, error), StoredFileRead::TooLarge);
    EXPECT_TRUE(data.empty());
    EXPECT_NE(error.find("101 bytes"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBounded(path, 101, data, error), StoredFileRead::Read);
    EXPECT_EQ(data.size(), 101u);
    EXPECT_EQ(ReadFileBounded(m_Folder + "/none", 100, data, error), StoredFileRead::Missing);
    EXPECT_EQ(ReadFileBounded(m_Folder, 100, data, error), StoredFileRead::Failed) << "a folder is no file";
}

// What may take a stored file's place: nothing blocks (a FIFO without a
// writer, a device), nothing is read that is not a regular file, and a
// sparse file is judged by the size it claims, before anything is read.
TEST_F(StoredFiles, OnlyRegularFilesAreReadAndNothingBlocks)
{
    const std::string fifo = m_Folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(m_Folder + "/folder");
    std::ofstream(m_Folder + "/target") << "linked";
    std::filesystem::create_symlink(m_Folder + "/target", m_Folder + "/link");
    std::filesystem::create_symlink("/dev/zero", m_Folder + "/link-to-device");
    const std::string sparse = m_Folder + "/sparse";
    std::ofstream(sparse) << "x";
    std::filesystem::resize_file(sparse, std::uintmax_t(1) << 40);
    struct Row
    {
        const char* name;
        std::string path;
        StoredFileRead expected;
        const char* contents;
    };
    const Row rows[] = {
        {"a link to a file", m_Folder + "/link", StoredFileRead::Read, "linked"},
        {"a FIFO", fifo, StoredFileRead::Failed, ""},
        {"a device", "/dev/zero", StoredFileRead::Failed, ""},
        {"a link to a device", m_Folder + "/link-to-device", StoredFileRead::Failed, ""},
        {"a folder", m_Folder + "/folder", StoredFileRead::Failed, ""},
        {"a sparse terabyte", sparse, StoredFileRead::TooLarge, ""},
        {"below a file", m_Folder + "/target/inside", StoredFileRead::Missing, ""},
    };
    for (const Row& row : rows)
    {
        std::string data = "stale";
        std::string error;
        EXPECT_EQ(ReadFileBounded(row.path, 1 << 20, data, error), row.expected) << row.name;
        EXPECT_EQ(data, row.contents) << row.name;
        if (row.expected == StoredFileRead::Failed)
        {
            EXPECT_EQ(error, row.path + " is not a regular file") << row.name;
        }
    }
}

TEST_F(StoredFiles, PathsResolvedThroughLinksStayInsideTheirFolder)
{
    const std::string content = m_Folder + "/content";
    std::filesystem::create_directories(content + "/sub");
    std::ofstream(content + "/sub/file") << "x";
    std::filesystem::create_symlink("/etc/passwd", content + "/passwd");
    std::filesystem::create_symlink("sub/file", content + "/inner-link");
    std::filesystem::create_directory_symlink("/etc", content + "/etc");
    std::filesystem::create_directory(m_Folder + "/content-not");
    struct Row
    {
        const char* name;
        std::string path;
        bool inside;
    };
    const Row rows[] = {
        {"a file", content + "/sub/file", true},
        {"the folder itself", content, true},
        {"a file yet to be made", content + "/sub/new", true},
        {"a link that stays inside", content + "/inner-link", true},
        {"a link to a file outside", content + "/passwd", false},
        {"through a linked folder", content + "/etc/hostname", false},
        {"up and out", content + "/sub/../../content-not", false},
        {"a folder that only starts alike", m_Folder + "/content-not", false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ResolvesInsideFolder(content, row.path), row.inside) << row.name;
        EXPECT_EQ(ResolvesInsideFolder(content + "/", row.path), row.inside) << row.name << ", folder ending in /";
    }
}

TEST_F(StoredFiles, ADamagedFileIsSetAsideBesideEarlierOnes)
{
    const std::string path = m_Folder + "/state.json";
    std::ofstream(path) << "one";
    const std::string first = SetFileAside(path);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind(path + ".damaged-", 0), 0u);
    std::ofstream(path) << "two";
    const std::string second = SetFileAside(path);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    std::string data;
    std::string error;
    ReadFileBounded(first, 10, data, error);
    EXPECT_EQ(data, "one");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(SetFileAside(path), "") << "nothing to move";
}

std::string Contents(const std::string& path)
{
    std::string data;
    std::string error;
    return ReadFileBounded(path, 1 << 20, data, error) == StoredFileRead::Read ? data : "<none>";
}

TEST_F(StoredFiles, TheKeepBackupFormKeepsTheReplacedFileAndWritesPrivateFiles)
{
    const std::string path = m_Folder + "/new/profile.json";
    std::string error;
    const StoredFileWrite keep{true, nullptr};
    ASSERT_TRUE(WriteFileAtomically(path, "one", error, keep)) << error;
    EXPECT_FALSE(std::filesystem::exists(BackupPathOf(path))) << "no old file, no backup";
    ASSERT_TRUE(WriteFileAtomically(path, "two", error, keep)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "three", error, keep)) << error;
    EXPECT_EQ(Contents(path), "three");
    EXPECT_EQ(Contents(BackupPathOf(path)), "two");
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((m_Folder + "/new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(TemporariesIn(m_Folder + "/new"), std::vector<std::string>());

    // The main file set aside (it was damaged): the backup is the only whole
    // copy left, and the next write keeps it instead of emptying its place.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "four", error, keep)) << error;
    EXPECT_EQ(Contents(BackupPathOf(path)), "two");
    ASSERT_TRUE(WriteFileAtomically(path, "five", error, keep)) << error;
    EXPECT_EQ(Contents(BackupPathOf(path)), "four");
}

using FaultyOps = stored_files_testing::FaultyFileOps;

// Every call of a keep-backup write fails, then stops the write, in turn:
// afterwards the file and a checked read hold the old text or the new one,
// never a mix and never nothing; a failed write says so and removes its
// temporary; a write whose rename happened reads the new text.
TEST_F(StoredFiles, EachCallOfAWriteFailingOrStoppingLeavesTheOldOrTheNewFile)
{
    const std::string path = m_Folder + "/state.json";
    const std::string oldText = std::string(3000, 'o');
    const std::string newText = std::string(5000, 'n');
    std::string error;
    // A clean write makes 9 calls: temporary, write, fsync, close, unlink,
    // link, rename, open folder, fsync (and close) of the folder.
    for (bool crash : {false, true})
    {
        for (int target = 1; target <= 10; ++target)
        {
            SCOPED_TRACE((crash ? "stop at call " : "fail at call ") + std::to_string(target));
            std::filesystem::remove_all(m_Folder);
            std::filesystem::create_directories(m_Folder);
            ASSERT_TRUE(WriteFileAtomically(path, oldText, error)) << error;
            FaultyOps::s_Calls = 0;
            FaultyOps::s_Target = target;
            FaultyOps::s_Crash = crash;
            bool result = false;
            bool crashed = false;
            try
            {
                result = WriteFileAtomically(path, newText, error, StoredFileWrite{true, &FaultyOps::Table()});
            }
            catch (const FaultyOps::Crash&)
            {
                crashed = true;
            }
            FaultyOps::s_Target = 0;
            const std::string onDisk = Contents(path);
            EXPECT_TRUE(onDisk == oldText || onDisk == newText) << onDisk.size() << " bytes";
            std::string data;
            std::string report;
            EXPECT_NE(ReadFileChecked(path, 1 << 20, nullptr, nullptr, data, report), StoredFileSource::None);
            EXPECT_EQ(data, onDisk);
            EXPECT_EQ(report, "");
            if (!crashed)
            {
                EXPECT_EQ(result, onDisk == newText) << error;
                EXPECT_EQ(TemporariesIn(m_Folder), std::vector<std::string>()) << "a failure removes its temporary";
            }
        }
    }
}

bool StartsWithBrace(const std::string& data, void*)
{
    return !data.empty() && data.front() == '{';
}

// What a checked read takes: the main file when it is good, else the
// backup; a main file that is there but bad is set aside (once) and
// reported without its contents; a bad backup is left alone.
TEST_F(StoredFiles, ACheckedReadTakesTheMainFileElseTheBackupAndSetsABadOneAside)
{
    const std::string path = m_Folder + "/p.json";
    const std::string backup = BackupPathOf(path);
    struct Row
    {
        const char* name;
        const char* main;  // null: no main file; "DIR": a folder in its place
        const char* backup;
        StoredFileSource source;
        const char* data;
        bool reported;
    };
    const Row rows[] = {
        {"a good main file", "{main}", "{bak}", StoredFileSource::Main, "{main}", false},
        {"no main file", nullptr, "{bak}", StoredFileSource::Backup, "{bak}", false},
        {"a bad main file", "secret garbage", "{bak}", StoredFileSource::Backup, "{bak}", true},
        {"a folder in its place", "DIR", "{bak}", StoredFileSource::Backup, "{bak}", true},
        {"too large", "{xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx}", "{bak}", StoredFileSource::Backup, "{bak}", true},
        {"both bad", "secret garbage", "bad too", StoredFileSource::None, "", true},
        {"nothing at all", nullptr, nullptr, StoredFileSource::None, "", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        if (row.main != nullptr && std::string(row.main) == "DIR")
            std::filesystem::create_directory(path);
        else if (row.main != nullptr)
            std::ofstream(path) << row.main;
        if (row.backup != nullptr)
            std::ofstream(backup) << row.backup;
        std::string data = "stale";
        std::string report;
        EXPECT_EQ(ReadFileChecked(path, 32, &StartsWithBrace, nullptr, data, report), row.source);
        EXPECT_EQ(data, row.data);
        EXPECT_EQ(report.empty(), !row.reported) << report;
        EXPECT_EQ(report.find("secret"), std::string::npos) << "never the contents";
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            aside += entry.path().filename().string().find(".damaged-") != std::string::npos;
        EXPECT_EQ(aside, row.reported ? 1 : 0);
        if (row.reported)
        {
            EXPECT_FALSE(std::filesystem::exists(path)) << "set aside, never to be written over";
            EXPECT_NE(report.find("set aside as " + path + ".damaged-"), std::string::npos) << report;
        }
        if (row.backup != nullptr)
        {
            EXPECT_EQ(Contents(backup), row.backup) << "the backup stays";
        }
    }
}
}  // namespace stored_files_tests
