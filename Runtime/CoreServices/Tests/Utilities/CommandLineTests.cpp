/*
 * Tests the command line parser, the queries on its result and the table of known switches. The
 * parsed arguments and the stack trace modes are process-wide, so the fixture saves the modes
 * before each test, and afterwards parses an empty line and restores them. Within a test each
 * Parse replaces the result of the one before. One further test scans the source tree, to compare
 * the switches that code queries with the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"

namespace command_line_tests
{
// Parses a command line for one test and leaves the process as it found it.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            m_SavedModes[type] = GetStackTraceLogType(static_cast<LogType>(type));
    }
    void TearDown() override
    {
        ParseCommandLine(0, nullptr);
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(static_cast<LogType>(type), m_SavedModes[type]);
    }
    // Puts a program name at index 0, where argv has it, so the given arguments start at index 1.
    // The array is kept in a member, so it stays valid after the call until the next Parse.
    void Parse(std::vector<const char*> arguments)
    {
        m_Arguments = std::move(arguments);
        m_Arguments.insert(m_Arguments.begin(), "ombra-player");
        ParseCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }
    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> values;
        // Copies by length, so a value would not be cut at an embedded zero character.
        for (const core::string& value : GetCommandLineArgumentValues(name))
            values.emplace_back(value.c_str(), value.size());
        return values;
    }

    std::vector<const char*> m_Arguments;
    StackTraceLogType m_SavedModes[kLogTypeCount];
};

TEST_F(CommandLineTest, SwitchesAreMatchedWithoutRegardToCase)
{
    Parse({"-BATCHMODE", "-logFile", "out.txt"});
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("LOGFILE"));
    // An argument without a leading dash is a value of the switch before it, not a switch.
    EXPECT_FALSE(HasCommandLineArgument("out.txt"));
    EXPECT_FALSE(HasCommandLineArgument("automated"));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractive());
}

TEST_F(CommandLineTest, EngineSwitchesSetTheModes)
{
    Parse({});
    EXPECT_TRUE(IsInteractive());

    Parse({"-runEditorTests"});
    EXPECT_TRUE(IsTestRun());
    EXPECT_FALSE(IsInteractive());

    Parse({"-automated"});
    EXPECT_TRUE(IsAutomated());
    // The earlier -runEditorTests no longer counts, because the new parse starts afresh.
    EXPECT_FALSE(IsTestRun());
    EXPECT_FALSE(IsInteractive());

    Parse({});
    SetBatchMode(true);
    EXPECT_FALSE(IsInteractive());
    SetBatchMode(false);
    EXPECT_TRUE(IsInteractive());
}

TEST_F(CommandLineTest, ValuesRunUpToTheNextSwitch)
{
    Parse({"-scenes", "a", "b", "-other", "c", "-scenes", "ignored"});
    // Collecting stops at -other, and the second -scenes adds nothing.
    EXPECT_EQ(Values("scenes"), (std::vector<std::string>{"a", "b"}));  // the first occurrence counts
    EXPECT_EQ(Values("other"), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(Values("missing").empty());
    EXPECT_STREQ(GetCommandLineArgumentValue("scenes").c_str(), "a");
    EXPECT_STREQ(GetCommandLineArgumentValue("missing").c_str(), "");

    Parse({"-input", "-", "x", "-next"});
    EXPECT_EQ(Values("input"), (std::vector<std::string>{"-", "x"}));  // a lone "-" is a value

    Parse({"-debugallocator"});
    EXPECT_TRUE(HasCommandLineArgument("debugallocator"));
    // A switch without a value and an absent switch both give an empty string; only
    // HasCommandLineArgument tells them apart.
    EXPECT_STREQ(GetCommandLineArgumentValue("debugallocator").c_str(), "");
    Parse({"-debugallocator", "1"});
    EXPECT_STREQ(GetCommandLineArgumentValue("debugallocator").c_str(), "1");
}

struct StackTraceCase
{
    const char* value;
    StackTraceLogType expected;  // for every log type
};

TEST_F(CommandLineTest, StackTraceLogTypeSetsEveryLogType)
{
    const StackTraceCase cases[] = {
        {"Full", kStackTraceFull},
        {"None", kStackTraceNone},
        {"ScriptOnly", kStackTraceScriptOnly},
    };
    for (const StackTraceCase& c : cases)
    {
        Parse({"-stackTraceLogType", c.value});
        for (int type = 0; type < 5; ++type)
            EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(type)), c.expected) << c.value << " type " << type;
    }
}

TEST_F(CommandLineTest, UnknownStackTraceValuesChangeNothing)
{
    // Switch names ignore case but these values do not: "Full" is accepted while "full" and "FULL"
    // leave the modes as they were.
    const char* values[] = {"full", "FULL", "Everything", ""};
    for (const char* value : values)
    {
        Parse({"-stackTraceLogType", value});
        EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), m_SavedModes[kLogTypeLog]) << value;
        EXPECT_EQ(GetStackTraceLogType(kLogTypeError), m_SavedModes[kLogTypeError]) << value;
    }
}

TEST_F(CommandLineTest, StackTraceFullReachesTheConsoleText)
{
    Parse({"-stackTraceLogType", "Full"});
    std::string printed;
    // The hook is a plain function pointer and cannot capture, so it reaches the local string
    // through this static pointer. The hook has to be removed before printed goes out of scope.
    static std::string* sink = nullptr;
    sink = &printed;
    SetConsolePrintHook([](ConsoleLevel, const char* format, std::va_list args) {
        char buffer[512];
        std::va_list copy;
        va_copy(copy, args);
        // Formats from a copy, since using a va_list leaves it indeterminate for further use. Text
        // beyond 511 characters is cut.
        vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        *sink += buffer;
        // The same result that ReportCapture's hook returns to keep lines off the test output.
        return false;
    });
    LogString("hello");
    SetConsolePrintHook(nullptr);
    EXPECT_NE(printed.find("hello\nStacktrace is not supported on this platform."), std::string::npos) << printed;
}
}  // namespace command_line_tests

namespace command_line_tests
{
// Every switch the engine's code asks for is in the table the programs
// accept: a query of a switch the table lacks would make the player refuse
// the switch it reads. The production sources are read for the queries
// (the test runs in Runtime/CoreServices/Tests).
TEST(EngineSwitches, TheTableNamesEverySwitchTheCodeReads)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path("../../..");
    // The root is relative to the working directory. Started elsewhere, the test stops here with
    // the absolute path in its message.
    ASSERT_TRUE(fs::exists(root / "Runtime/CoreServices/Utilities/CommandLine.h")) << fs::absolute(root);
    // Group 2 is the switch name up to a quote or an equals sign, so a literal "name=value" yields
    // name. Only queries with a string literal directly after the parenthesis match; a name passed
    // in a variable is not seen.
    const std::regex query(R"((HasCommandLineArgument|GetCommandLineArgumentValues?)\("([^"=]+)[^"]*"\))");
    int queries = 0;
    for (const char* folder : {"Runtime", "Classes", "Platform", "ScriptingApi", "Game"})
    {
        // Throws when a folder does not exist, so a moved folder fails the test instead of being
        // passed over.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder))
        {
            const std::string path = entry.path().generic_string();
            const std::string extension = entry.path().extension().string();
            // Tests are left out because they query made-up names, such as "missing" above, that
            // the table need not hold.
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h") ||
                path.find("/Tests/") != std::string::npos)
                continue;
            std::ifstream file(entry.path());
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator match(text.begin(), text.end(), query), end; match != end; ++match)
            {
                ++queries;
                const std::string name = (*match)[2].str();
                EXPECT_NE(FindEngineSwitch(name.c_str()), nullptr) << "'-" << name << "', read in " << path;
            }
        }
    }
    // Without this, a pattern that matches nothing, say after the query functions are renamed,
    // would let the test pass.
    EXPECT_GT(queries, 0);
}

TEST(EngineSwitches, TheTableIsFoundWithoutRegardToCase)
{
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_NE(FindEngineSwitch("BATCHMODE"), nullptr);
    EXPECT_STREQ(FindEngineSwitch("BATCHMODE")->name, "batchmode");
    EXPECT_STREQ(FindEngineSwitch("gfx-API")->name, "gfx-api");
    EXPECT_EQ(FindEngineSwitch("frobnicate"), nullptr);
    EXPECT_EQ(FindEngineSwitch(""), nullptr);
}
}  // namespace command_line_tests
