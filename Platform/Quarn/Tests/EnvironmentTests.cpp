// System.Environment: the command line as managed code reads it, and the
// option reader every "-name" of the shell and the game goes through.

#include <ctime>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace environment_tests
{

// Three independent tests cover the argument array, the option lookup and the UTC clock. The first
// replaces the command line that the whole runtime shares, reads it back through Environment, and
// then puts the saved one back for the tests that follow. The option test runs each row through
// both overloads of FindCommandLineOption, native strings and a managed array, and expects the
// same answer.
TEST(QuarnEnvironment, TheArgumentsAreTheCommandLineTheRuntimeWasGiven)
{
    const std::vector<std::string> before = quarn::ScriptingRuntimeGetCommandLine();
    const char* const line[] = {"ombra", "--headless", "-game-map=vessmouth", "é"};
    quarn::ScriptingRuntimeSetCommandLine(4, line);
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> arguments = quarn::Environment::GetCommandLineArgs();
    ASSERT_EQ(arguments->Length(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*arguments)[i]->ToUtf8(), line[i]);
    // A new array each time: changing one changes nothing for the next reader.
    (*arguments)[0] = nullptr;
    EXPECT_EQ((*quarn::Environment::GetCommandLineArgs())[0]->ToUtf8(), "ombra");

    // These are pointers into the strings of the saved copy, so that copy has to stay alive and
    // unchanged until the call below returns.
    std::vector<const char*> restore;
    for (const std::string& argument : before)
        restore.push_back(argument.c_str());
    quarn::ScriptingRuntimeSetCommandLine(static_cast<int>(restore.size()), restore.data());
}

// The rows fix the lookup rules: names match whole and without regard to case, the first match
// wins, and element 0 is skipped as the program name. A following argument is taken as the value
// unless it starts with a dash, so "-gameservice -game-map x" gives gameservice an empty value.
TEST(QuarnEnvironment, OptionsReadTheirValueInEveryForm)
{
    const struct
    {
        std::vector<std::string> line;
        const char* name;
        // An empty string means the option is present without a value; nullopt means it is absent.
        std::optional<std::string> value;
    } rows[] = {
        {{"ombra", "-gameservice=none"}, "gameservice", "none"},
        {{"ombra", "-gameservice", "offline"}, "gameservice", "offline"},
        {{"ombra", "-GameService=none"}, "gameservice", "none"},
        {{"ombra", "-gameservice"}, "gameservice", ""},
        {{"ombra", "-gameservice", "-game-map", "x"}, "gameservice", ""},
        {{"ombra", "-gameservice="}, "gameservice", ""},
        {{"ombra", "-game-seed=-5"}, "game-seed", "-5"},
        {{"ombra", "-game-map=a", "-game-map=b"}, "game-map", "a"},
        {{"ombra", "-game-mapx=a"}, "game-map", std::nullopt},
        {{"ombra", "game-map=a"}, "game-map", std::nullopt},
        {{"-game-map=the-program-name"}, "game-map", std::nullopt},
        {{}, "game-map", std::nullopt},
        {{"ombra", "-", "-game-map", "m"}, "game-map", "m"},
    };
    for (const auto& row : rows)
    {
        // Calling back() on an empty vector is undefined, hence the separate label for the row
        // with no arguments.
        const std::string shown = row.line.empty() ? "(empty)" : row.line.back();
        EXPECT_EQ(quarn::FindCommandLineOption(std::span<const std::string>(row.line), row.name), row.value) << shown;
        quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> managed =
            quarn::Array<quarn::Ref<quarn::String>>::New(static_cast<std::int32_t>(row.line.size()));
        for (std::size_t i = 0; i < row.line.size(); ++i)
            (*managed)[static_cast<std::int32_t>(i)] = quarn::Str(row.line[i]);
        EXPECT_EQ(quarn::FindCommandLineOption(managed, row.name), row.value) << shown;
    }
    // A null array counts as a command line without options and does not raise.
    EXPECT_EQ(quarn::FindCommandLineOption(quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>(), "x"), std::nullopt);
}

TEST(QuarnEnvironment, TheUniversalTimeIsTheClockSince1970)
{
    // Reading the C clock on both sides gives bounds that hold however long the call between them
    // takes.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const quarn::DateTime now = quarn::DateTime::get_UtcNow();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_EQ(now.get_Kind(), quarn::DateTimeKind::Utc);
    // The subtraction moves the tick count to the 1970 start that std::time uses. The division
    // drops the fraction, so a moment 0.7 s into second 100 compares as 100.
    const std::int64_t seconds = (now.get_Ticks() - 621355968000000000) / quarn::DateTime::kTicksPerSecond;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

}  // namespace environment_tests
}  // namespace QuarnTests
