// The command line every program reads: help, version, unknown options,
// bad values, and the engine's switches passed through.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/System/ProgramOptions.h"

namespace program_options_tests
{
// A program with one flag, one option with a value and a rule for one engine
// switch, as the player has them.
struct Program
{
    // Parsing writes into the two members below, so they have to live as long as the options are
    // used.
    ProgramOptions options{"prog", "A test program."};
    bool flag = false;
    std::string value;

    // Without the engine switch rule, "-gfx-api" is an unknown option like any other; the cases
    // for both settings rely on this.
    explicit Program(bool engineSwitches)
    {
        options.App().add_flag("--flag", flag, "A flag");
        options.App().add_option("--value", value, "A value");
        if (engineSwitches)
            options.SetEngineSwitchRule("gfx-api", {"gles2", "gles3"});
    }
};

std::string ReadAll(std::FILE* file)
{
    // Parsing leaves the position at the end of what it wrote, so reading must start over from the
    // beginning.
    std::rewind(file);
    std::string text;
    // The character is held as an int because EOF lies outside the byte range; a char could
    // confuse it with byte 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

// What one parse produced: its exit code, where -1 means the program goes on, and the text of each
// stream.
struct Parsed
{
    int exitCode;
    std::string out;
    std::string err;
};

// Runs one parse with temporary files standing in for the two output streams, so a test can
// compare what was printed. The arguments are taken by value because the program's name is put in
// front of them.
Parsed Parse(ProgramOptions& options, std::vector<const char*> arguments)
{
    // A real command line starts with the program's name: {"--flag"} becomes {"prog", "--flag"}
    // with a count of 2.
    arguments.insert(arguments.begin(), "prog");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Parsed parsed;
    parsed.exitCode = options.Parse(int(arguments.size()), arguments.data(), out, err);
    parsed.out = ReadAll(out);
    parsed.err = ReadAll(err);
    // Closing a tmpfile also deletes it, so the text has to be read before this.
    std::fclose(out);
    std::fclose(err);
    return parsed;
}

Parsed Parse(Program& program, std::vector<const char*> arguments)
{
    return Parse(program.options, std::move(arguments));
}

TEST(ProgramOptions, HelpVersionAndMistakesEndTheProgramWithTheirCodes)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> arguments;
        int exitCode;     // -1: the program goes on
        const char* out;  // expected in the standard output (empty: nothing)
        const char* err;  // expected in the error output (empty: nothing)
    };
    // Help and version answer on the standard output with code 0, mistakes on the error output
    // with code 2. No row expects text on both, so a message sent to the wrong stream fails.
    const Case cases[] = {
        {"nothing", {}, -1, "", ""},
        {"its own options", {"--flag", "--value", "x"}, -1, "", ""},
        {"a value after '='", {"--value=x"}, -1, "", ""},
        {"help", {"--help"}, 0, "--value", ""},
        {"short help", {"-h"}, 0, "Usage:", ""},
        {"version", {"--version"}, 0, "prog ", ""},
        {"an unknown option", {"--bogus"}, 2, "", "prog: unknown option '--bogus'\n"},
        {"a typo", {"--flga"}, 2, "", "prog: unknown option '--flga'"},
        {"a stray argument", {"stray"}, 2, "", "prog: unexpected argument 'stray'"},
        {"a value missing", {"--value"}, 2, "", "prog: option '--value' needs a value"},
        {"engine switch unasked", {"-gfx-api", "gles3"}, 2, "", "prog: unknown option '-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new program for each case keeps values parsed in one row out of the next.
        Program program(false);
        const Parsed parsed = Parse(program, c.arguments);
        EXPECT_EQ(parsed.exitCode, c.exitCode);
        // Searching for an empty text succeeds in any output, so "nothing" has to be compared for
        // equality.
        if (*c.out == '\0')
            EXPECT_EQ(parsed.out, "");
        else
            EXPECT_NE(parsed.out.find(c.out), std::string::npos) << parsed.out;
        if (*c.err == '\0')
            EXPECT_EQ(parsed.err, "");
        else
            EXPECT_NE(parsed.err.find(c.err), std::string::npos) << parsed.err;
    }
}

TEST(ProgramOptions, UnknownOptionsBringTheUsage)
{
    Program program(false);
    const Parsed parsed = Parse(program, {"--bogus"});
    // The mistyped option is "--bogus", so "--flag" can only come from the usage text.
    EXPECT_NE(parsed.err.find("--flag"), std::string::npos) << parsed.err;
}

TEST(ProgramOptions, EngineSwitchesPassThroughInTheEnginesForm)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> arguments;
        std::vector<std::string> engine;  // after the program's name
        const char* error;                // null: accepted
    };
    // Program options are taken out and the rest keeps its order: in the third row "Full" stays
    // with its switch while "--value v" goes to the program. A rule needs one of its values right
    // after the switch, so a following "--flag" counts as no value.
    const Case cases[] = {
        {"a switch and its value", {"-gfx-api", "gles3", "--flag"}, {"-gfx-api", "gles3"}, nullptr},
        {"'=' split in two", {"-gfx-api=gles2"}, {"-gfx-api", "gles2"}, nullptr},
        {"a switch without a rule keeps its values",
         {"-startup-timings", "-stackTraceLogType", "Full", "--value", "v"},
         {"-startup-timings", "-stackTraceLogType", "Full"},
         nullptr},
        {"an unknown value", {"-gfx-api", "bogus"}, {}, "-gfx-api: unknown value 'bogus' (accepted: gles2, gles3)"},
        {"an unknown value after '='", {"-gfx-api=vulkan"}, {}, "unknown value 'vulkan' (accepted: gles2, gles3)"},
        {"no value", {"-gfx-api"}, {}, "-gfx-api needs one of: gles2, gles3"},
        {"no value before an option", {"-gfx-api", "--flag"}, {}, "-gfx-api needs one of: gles2, gles3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Program program(true);
        const Parsed parsed = Parse(program, c.arguments);
        if (c.error != nullptr)
        {
            // Rejected rows end here; their engine arguments are not looked at.
            EXPECT_EQ(parsed.exitCode, kUsageExitCode);
            EXPECT_NE(parsed.err.find(c.error), std::string::npos) << parsed.err;
            continue;
        }
        ASSERT_EQ(parsed.exitCode, -1) << parsed.err;
        const std::vector<const char*>& engine = program.options.GetEngineArguments();
        // Slot 0 holds the program's name, so "-gfx-api=gles2" gives three entries. The size is
        // asserted because the loop below would otherwise index past the end.
        ASSERT_EQ(engine.size(), c.engine.size() + 1);
        EXPECT_STREQ(engine[0], "prog");
        for (size_t i = 0; i < c.engine.size(); ++i)
            EXPECT_EQ(engine[i + 1], c.engine[i]);
    }
}

TEST(ProgramOptions, TryParseSaysWhyWithoutPrinting)
{
    Program program(true);
    const char* arguments[] = {"prog", "--flag", "-gfx-api", "gles2", "--value", "v"};
    std::string error;
    // The count of 6 includes the program's name.
    ASSERT_TRUE(program.options.TryParse(6, arguments, error)) << error;
    EXPECT_TRUE(program.flag);
    EXPECT_EQ(program.value, "v");

    Program other(false);
    const char* help[] = {"prog", "--help"};
    // A request for help is no mistake, yet the program should not go on, so the result is false
    // and the error text gives the reason.
    EXPECT_FALSE(other.options.TryParse(2, help, error));
    EXPECT_EQ(error, "help requested");
}
}  // namespace program_options_tests

namespace program_options_tests
{
// A program that names its engine switches, as the player does.
struct NamedSwitchProgram
{
    ProgramOptions options{"prog", "A test program."};
    bool flag = false;

    // Naming switches changes the treatment of the rest: a single-dash switch that was not named
    // is refused, where a program with only a rule passes it through.
    NamedSwitchProgram()
    {
        options.App().add_flag("--flag", flag, "A flag");
        // The empty second argument marks a switch that takes no value.
        options.AddEngineSwitch("batchmode", "", "batch mode");
        options.AddEngineSwitch("gfx-api", "API", "the graphics API");
        // The help shows the rule's values in place of "API": "-gfx-api gles2|gles3".
        options.SetEngineSwitchRule("gfx-api", {"gles2", "gles3"});
    }
};

TEST(ProgramOptions, NamedEngineSwitchesAloneAreAccepted)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> arguments;
        int exitCode;
        std::vector<std::string> engine;  // when accepted
        const char* out;                  // expected in the standard output ("" for nothing)
        const char* err;                  // expected in the error output ("" for nothing)
    };
    // Names and rules match in any letter case, but the engine receives the spelling as typed,
    // such as "-GFX-API". An unknown "-frobnicate=1" is reported without its value, and "-flag"
    // does not pass for "--flag".
    const Case cases[] = {
        {"a named switch", {"-batchmode", "--flag"}, -1, {"-batchmode"}, "", ""},
        {"another letter case", {"-BatchMode", "-GFX-API", "gles2"}, -1, {"-BatchMode", "-GFX-API", "gles2"}, "", ""},
        {"an unknown switch", {"-frobnicate"}, 2, {}, "", "prog: unknown option '-frobnicate'\n"},
        {"unknown after '='", {"-frobnicate=1"}, 2, {}, "", "prog: unknown option '-frobnicate'\n"},
        {"a look-alike of an option", {"-flag"}, 2, {}, "", "prog: unknown option '-flag'"},
        {"the rule in another case", {"-Gfx-Api", "vulkan"}, 2, {}, "", "unknown value 'vulkan'"},
        {"-help", {"-help"}, 0, {}, "-gfx-api gles2|gles3  the graphics API", ""},
        {"-version", {"-version"}, 0, {}, "prog ", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NamedSwitchProgram program;
        const Parsed parsed = Parse(program.options, c.arguments);
        EXPECT_EQ(parsed.exitCode, c.exitCode) << parsed.err;
        if (*c.out == '\0')
            EXPECT_EQ(parsed.out, "");
        else
            EXPECT_NE(parsed.out.find(c.out), std::string::npos) << parsed.out;
        if (*c.err == '\0')
            EXPECT_EQ(parsed.err, "");
        else
            EXPECT_NE(parsed.err.find(c.err), std::string::npos) << parsed.err;
        // Only accepted command lines have engine arguments to compare.
        if (c.exitCode != -1)
            continue;
        const std::vector<const char*>& engine = program.options.GetEngineArguments();
        ASSERT_EQ(engine.size(), c.engine.size() + 1);
        // Both sides are offset by one, because the first entry is the program's name.
        for (size_t i = 0; i < c.engine.size(); ++i)
            EXPECT_EQ(engine[i + 1], c.engine[i]);
    }
}

// Programs without engine switches answer the single-dash help and version
// too.
TEST(ProgramOptions, SingleDashHelpAndVersionInEveryProgram)
{
    for (const char* argument : {"-help", "-version"})
    {
        SCOPED_TRACE(argument);
        Program program(false);
        const Parsed parsed = Parse(program, {argument});
        EXPECT_EQ(parsed.exitCode, 0);
        // Each argument has its own mark: the usage heading for help, the program's name and a
        // space for the version.
        EXPECT_NE(parsed.out.find(std::string(argument) == "-help" ? "Usage:" : "prog "), std::string::npos);
    }
}
}  // namespace program_options_tests
