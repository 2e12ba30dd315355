// The user defaults' file (typed values across a restart, damaged files set
// aside, atomic saves that survive a kill mid-write) and the bundle's
// information dictionary and resources.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/UserDefaults.h"
#include "Platform/Host/HeadlessScript.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/System/ApplicationBundle.h"

using namespace host;
using namespace host_test;

namespace storage_tests
{
// Binary mode and the stream buffer keep every byte, zeros included, as the comparison with
// damaged content needs. A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A store of its own on a file of its own.
class UserDefaultsTest : public ::testing::Test
{
protected:
    // The config folder does not exist yet, so the first save has to create it.
    void SetUp() override { Defaults().SetFilePath(m_Folder.Path() + "/config/UserDefaults.json"); }
    // The store is one object for the whole process. TearDown runs before m_Folder is destroyed,
    // so the store has left this file by the time the folder goes.
    void TearDown() override { Defaults().SetFilePath(""); }
    static UserDefaults& Defaults() { return UserDefaults::Standard(); }
    // Reads the file again as a new process would.
    static void Restart() { Defaults().SetFilePath(Defaults().GetFilePath()); }

    TemporaryFolder m_Folder;
};
}  // namespace storage_tests
using namespace storage_tests;

TEST_F(UserDefaultsTest, ValuesSurviveARestartWithTheirKinds)
{
    Defaults().Set("level", Value::Integer(3, 'i'));
    // 2 to the power of 40 does not fit in 32 bits, so a narrower integer anywhere on the way
    // would show.
    Defaults().Set("big", Value::Integer(int64_t(1) << 40));
    Defaults().Set("volume", Value::Real(0.5));
    // Written simply as 2, this value would come back as an integer; the file has to keep the
    // difference.
    Defaults().Set("whole real", Value::Real(2.0));
    // The length is given because the text holds a zero byte after the a. With the é as two UTF-8
    // bytes the visible literal is 10 bytes long, so 11 also takes in its terminator: the value
    // ends in a zero byte too, and both must survive.
    Defaults().Set("name", Value::Text(std::string("a\0b \"q\" é", 11)));
    Defaults().Set("flag", Value::Boolean(true));
    Defaults().Set("languages", Value::List({Value::Text("pt-BR"), Value::Text("en")}));
    // Restart reads the file again, so anything not saved by then would be lost.
    EXPECT_TRUE(Defaults().Synchronize());
    Restart();
    EXPECT_EQ(Defaults().Get("level").AsInteger(), 3);
    EXPECT_EQ(Defaults().Get("big").AsInteger(), int64_t(1) << 40);
    EXPECT_EQ(Defaults().Get("volume").GetKind(), Value::Kind::Real);
    EXPECT_EQ(Defaults().Get("whole real").GetKind(), Value::Kind::Real) << "a real stays a real";
    EXPECT_EQ(Defaults().Get("name").AsText(), std::string("a\0b \"q\" é", 11));
    EXPECT_TRUE(Defaults().Get("flag").AsBoolean());
    ASSERT_EQ(Defaults().Get("languages").AsList().size(), 2u);
    EXPECT_EQ(Defaults().Get("languages").AsList()[0].AsText(), "pt-BR");
    EXPECT_TRUE(Defaults().Get("missing").IsNull());
    // Asked after the Get above, this also shows that reading a missing key does not create it.
    EXPECT_FALSE(Defaults().Has("missing"));
    // A removal has to reach the file as well, or the old value would return with the next start.
    Defaults().Remove("level");
    EXPECT_TRUE(Defaults().Synchronize());
    Restart();
    EXPECT_FALSE(Defaults().Has("level"));
}

TEST_F(UserDefaultsTest, ADamagedFileIsSetAsideAndReported)
{
    // In order: an object cut short, valid JSON that is not an object, control bytes, and a
    // complete object followed by text or by one zero byte. The object takes 8 characters, so the
    // length 9 keeps that zero; without it the file would be valid. The last two rows show that a
    // good beginning is not enough.
    for (const std::string& damage : {std::string("{\"a\": 1"), std::string("[1, 2]"), std::string("\x01\x02garbage"),
                                      std::string("{\"a\": 1} trailing"), std::string("{\"a\": 1}\0", 9)})
    {
        std::filesystem::create_directories(m_Folder.Path() + "/config");
        // The unnamed stream closes at the end of this statement, so the content is on file before
        // Restart.
        std::ofstream(Defaults().GetFilePath(), std::ios::binary) << damage;
        Restart();
        // The capture starts after Restart, so the report is expected from the first read, the Has
        // below, and not from setting the path.
        HostLogCapture log;
        EXPECT_FALSE(Defaults().Has("a")) << damage;
        EXPECT_TRUE(log.Contains("are damaged")) << damage;
        // Counts only copies whose bytes equal the damage, so a missing, altered or second copy
        // fails the test. The end of the name varies, hence the prefix match.
        int kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path() + "/config"))
            if (entry.path().filename().string().find("UserDefaults.json.damaged-") == 0)
                kept += ReadFile(entry.path()) == damage ? 1 : 0;
        EXPECT_EQ(kept, 1) << damage;
        // Clears the copy set aside, so that the next round counts from zero.
        std::filesystem::remove_all(m_Folder.Path() + "/config");
    }
}

// Whatever takes the file's place: a FIFO or a device neither blocks nor
// floods the start (the store starts empty and the next save puts a file
// there); a file beyond any size preferences take is damage, kept aside.
TEST_F(UserDefaultsTest, WhatTakesTheFilesPlaceNeitherBlocksNorFloods)
{
    const std::string config = m_Folder.Path() + "/config";
    const std::string path = Defaults().GetFilePath();
    struct Row
    {
        const char* name;
        // Returns void because ASSERT macros need that. A failed one leaves only the lambda, and
        // the row goes on.
        std::function<void()> make;
        const char* logged;
    };
    const Row rows[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "not a regular file"},
        {"a sparse 30 GB file",
         [&] {
             // One byte, then truncate extends the file to 30 * 2^30 bytes. The rest is a hole
             // that reads as zeros and takes hardly any disk space where sparse files are
             // supported.
             std::ofstream(path, std::ios::binary) << "{";
             ASSERT_EQ(truncate(path.c_str(), off_t(30) << 30), 0);
         },
         "are damaged"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::filesystem::create_directories(config);
        row.make();
        Restart();
        HostLogCapture log;
        // The first read opens whatever is at the path. An ordinary open of a FIFO without a
        // writer would hang here, and reading /dev/zero would never end.
        EXPECT_FALSE(Defaults().Has("a"));
        EXPECT_TRUE(log.Contains(row.logged));
        // A folder cannot be replaced by a file through a rename, so saving is tried only for the
        // other rows.
        if (!std::filesystem::is_directory(path))
        {
            // For the link row the save must replace the link itself: written through it, the
            // value would vanish in /dev/zero and the read after Restart would not find 1.
            Defaults().Set("a", Value::Integer(1));
            EXPECT_TRUE(Defaults().Synchronize());
            Restart();
            EXPECT_EQ(Defaults().Get("a").AsInteger(), 1);
        }
        std::filesystem::remove_all(config);
    }
}

TEST_F(UserDefaultsTest, AKillDuringASaveLeavesTheOldOrTheNewFile)
{
    // The child saves versions 1, 2, 3, ... each with a large value that
    // repeats its version; it reports each finished save through a pipe. The
    // parent kills it right after a report, while the next save is running.
    const std::string path = Defaults().GetFilePath();
    // The kill comes after round + 1 reports, so after 1 in the first round and 8 in the last, to
    // hit different saves.
    for (int round = 0; round < 8; ++round)
    {
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(reports[0]);
            for (int version = 1;; ++version)
            {
                Defaults().Set("version", Value::Integer(version));
                // The letter is derived from the version: 1 gives b, 25 gives z, 26 gives a. A
                // file mixing two neighbouring versions would not match its own number, and the
                // size makes each save long enough to be interrupted.
                Defaults().Set("payload", Value::Text(std::string(400000, char('a' + version % 26))));
                // The report follows the save, so the nth byte in the pipe means that version n is
                // complete. The child leaves through _exit, so it never runs the test framework's
                // own ending.
                if (!Defaults().Synchronize())
                    _exit(2);
                const char done = 1;
                if (write(reports[1], &done, 1) != 1)
                    _exit(3);
            }
        }
        // While the parent held the write end open, a child that died early would leave the read
        // below waiting forever instead of returning 0.
        close(reports[1]);
        char done = 0;
        for (int saves = 0; saves < 1 + round; ++saves)
            ASSERT_EQ(read(reports[0], &done, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone and writes no more before the file is read.
        waitpid(child, &status, 0);
        close(reports[0]);

        Restart();
        HostLogCapture log;
        const int64_t version = Defaults().Get("version").AsInteger();
        EXPECT_FALSE(log.Contains("damaged")) << "round " << round;
        // The child may have finished further saves between the last report read and the kill, so
        // the version has a lower bound, not an exact value.
        EXPECT_GE(version, 1 + round);
        EXPECT_EQ(Defaults().Get("payload").AsText(), std::string(400000, char('a' + version % 26)));
    }
}

TEST(HostBundle, ReadsInfoJsonAndFindsOnlyItsOwnResources)
{
    TemporaryFolder bundle;
    // The bundle path is process-wide; it is put back at the end, followed by a reload, so that
    // later tests do not see this bundle's information.
    const std::string previous = GetBundlePath();
    SetBundlePath(bundle.Path());
    bundle.Write("Info.json", R"({"CFBundleIdentifier": "com.example.metro", "UIStatusBarHidden": true,
        "UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"]})");
    bundle.Write("LaunchImage.png", "png");
    Bundle::Main().ReloadInfo();
    EXPECT_EQ(Bundle::Main().GetIdentifier(), "com.example.metro");
    EXPECT_TRUE(Bundle::Main().GetInfo("UIStatusBarHidden")->AsBoolean());
    EXPECT_EQ(Bundle::Main().GetInfo("UISupportedInterfaceOrientations")->AsList().size(), 1u);
    EXPECT_EQ(Bundle::Main().PathForResource("LaunchImage", "png"), bundle.Path() + "/LaunchImage.png");
    for (const char* name : {"Missing", "../LaunchImage", "sub/LaunchImage", ""})
        EXPECT_EQ(Bundle::Main().PathForResource(name, "png"), "") << name;

    // The JSON breaks off after the key. The identifier read earlier must not linger: after the
    // reload it is empty.
    bundle.Write("Info.json", "{\"CFBundleIdentifier\": ");
    Bundle::Main().ReloadInfo();
    {
        HostLogCapture log;
        EXPECT_EQ(Bundle::Main().GetIdentifier(), "");
        EXPECT_TRUE(log.Contains("Info.json is not valid JSON"));
    }
    SetBundlePath(previous);
    Bundle::Main().ReloadInfo();
}

// Info.json and the headless script are read only as regular files of a
// bounded size: a FIFO or a device in their place is reported, at once.
TEST(HostBundle, SpecialFilesInPlaceOfInfoJsonOrTheScriptAreRefused)
{
    TemporaryFolder bundle;
    const std::string previous = GetBundlePath();
    SetBundlePath(bundle.Path());
    ASSERT_EQ(mkfifo((bundle.Path() + "/Info.json").c_str(), 0600), 0);
    Bundle::Main().ReloadInfo();
    {
        HostLogCapture log;
        EXPECT_EQ(Bundle::Main().GetIdentifier(), "");
        EXPECT_TRUE(log.Contains("Info.json is not a regular file"));
    }
    SetBundlePath(previous);
    Bundle::Main().ReloadInfo();

    // The FIFO still lies in the temporary folder although the bundle path has been put back, so
    // it serves again as a script path, next to a device and a folder.
    for (const std::string& path : {std::string("/dev/zero"), bundle.Path() + "/Info.json", bundle.Path()})
    {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(LoadHeadlessScript(path, events, error)) << path;
        EXPECT_EQ(error, "cannot read the script: " + path + " is not a regular file");
    }
}

TEST(HostJson, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    Value value;
    std::string error;
    // The brackets balance, so depth is the only thing wrong with the text. A parser that used a
    // stack frame per level without a limit would need 200000 of them; this one has to stop at 64.
    EXPECT_FALSE(ParseJsonValue(std::string(200000, '[') + std::string(200000, ']'), value, error));
    EXPECT_EQ(error, "values nested more than 64 levels deep");
}
