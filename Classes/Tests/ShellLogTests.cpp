// The player's log: every kind of line once on the terminal, information on
// standard output and trouble on standard error, and all of them in the log
// file in order; a log file that cannot be written is refused whole.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/ShellLog.h"
#include "Platform/Host/Log.h"
#include "Platform/Quarn/Log.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace shell_log_tests
{
namespace fs = std::filesystem;

// Runs the shell's log against real files in a scratch folder. One test installs the log, sends a
// line through each of several logging calls while both standard streams are captured, uninstalls
// it, then compares the captured streams with the file. The other asks for a path that cannot
// exist and expects an error text and an unchanged console hook. The fixture makes an empty folder
// before each test and deletes it afterwards.
class ShellLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep runs in parallel processes out of each other's
        // folders.
        m_Folder = fs::temp_directory_path() / ("ombra-shell-log-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers go first; a folder that isn't there is
        // no error here.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // A file that cannot be opened reads as an empty string, so it shows up as a missing line in
    // the checks.
    static std::string Read(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static int Count(const std::string& text, const std::string& line)
    {
        int count = 0;
        // The search resumes one character after each match, so overlapping matches count too:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    fs::path m_Folder;
};

TEST_F(ShellLogTest, EachLineOnceOnItsStreamAndAllInTheFile)
{
    // SetUp does not create "Logs", so installing has to cope with a missing parent folder.
    const fs::path file = m_Folder / "Logs" / "Player.log";
    std::string error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(InstallShellLog(file.string(), error)) << error;
    PrintConsole("console information\n");
    ErrorString("an engine error");
    WarningString("an engine warning");
    host::LogInfo("host information");
    host::Log("host warning");
    quarn::Report(quarn::LogSeverity::Info, "runtime information");
    quarn::Report(quarn::LogSeverity::Error, "runtime error");
    PrintShellLine("shell information");
    PrintShellError("shell error");
    UninstallShellLog();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string logged = Read(file);

    struct Line
    {
        const char* text;
        bool trouble;  // standard error
    };
    // Keep these in the order of the calls above, and let no text be part of another, or its count
    // becomes 2.
    const Line lines[] = {
        {"console information", false},       {"an engine error", true},    {"an engine warning", true},
        {"host information", false},          {"host warning", true},       {"quarn: runtime information", false},
        {"quarn error: runtime error", true}, {"shell information", false}, {"shell error", true},
    };
    size_t lastInFile = 0;
    for (const Line& line : lines)
    {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(Count(line.trouble ? errors : output, line.text), 1) << output << "\n--\n" << errors;
        EXPECT_EQ(Count(line.trouble ? output : errors, line.text), 0);
        const size_t at = logged.find(line.text);
        ASSERT_NE(at, std::string::npos) << logged;
        EXPECT_GE(at, lastInFile) << "the file keeps the order of the lines";
        EXPECT_EQ(Count(logged, line.text), 1);
        lastInFile = at;
    }
    // The terminal drops the host's time and process stamp; the file keeps it.
    EXPECT_NE(output.find("\nhost information\n"), std::string::npos) << output;
    // The counts above match text anywhere in a line, so only the newline in front shows whether a
    // stamp precedes it.
    EXPECT_EQ(logged.find("\nhost information\n"), std::string::npos) << logged;
}

TEST_F(ShellLogTest, AFileThatCannotBeWrittenIsRefusedAndNothingIsInstalled)
{
    // The temporary stream closes at the end of the statement, leaving a regular file where the
    // path needs a folder.
    std::ofstream(m_Folder / "a-file") << "not a folder";
    const std::string path = (m_Folder / "a-file" / "Player.log").string();
    const ConsolePrintHook before = GetConsolePrintHook();
    std::string error;
    EXPECT_FALSE(InstallShellLog(path, error));
    EXPECT_EQ(error, "cannot write the log file '" + path + "': Not a directory");
    EXPECT_EQ(GetConsolePrintHook(), before);
}
}  // namespace shell_log_tests
