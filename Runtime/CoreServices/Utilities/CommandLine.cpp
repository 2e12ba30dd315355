/*
 * Answers switch queries by scanning the kept argument vector from the start each time, while the
 * batch, test and automated modes are read once into flags. ParseCommandLine stores the vector
 * first, because its own lookups go through the same queries. The state has no lock, so parsing
 * must finish before other threads ask.
 */
#include "Runtime/CoreServices/Utilities/CommandLine.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
struct CommandLineState
{
    int argc = 0;
    const char* const* argv = nullptr;
    bool batchMode = false;
    bool testRun = false;
    bool automated = false;
};
CommandLineState s_CommandLine;

// The one place that maps the "stackTraceLogType" values to modes.
struct StackTraceModeName
{
    const char* name;
    StackTraceLogType mode;
};
constexpr StackTraceModeName kStackTraceModeNames[] = {
    {"None", kStackTraceNone},
    {"ScriptOnly", kStackTraceScriptOnly},
    {"Full", kStackTraceFull},
};

// The name is compared from the second character on, so "-batchmode" matches "batchmode" but
// "--batchmode" does not.
bool IsSwitch(const char* argument, const char* name)
{
    return argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

int FindSwitch(const char* name)
{
    for (int i = 0; i < s_CommandLine.argc; ++i)
    {
        if (s_CommandLine.argv[i] != nullptr && IsSwitch(s_CommandLine.argv[i], name))
            return i;
    }
    return -1;
}

// A lone "-" still counts as a value, but a negative number such as "-5" ends the value list like
// a switch would.
bool StartsNextSwitch(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

// A missing switch, a missing value or an unknown name matches no entry and leaves the modes as
// they were.
void ApplyStackTraceLogType()
{
    core::string value = GetCommandLineArgumentValue("stackTraceLogType");
    for (const StackTraceModeName& entry : kStackTraceModeNames)
    {
        if (std::strcmp(value.c_str(), entry.name) == 0)
        {
            SetStackTraceLogTypeAll(entry.mode);
            return;
        }
    }
}
}  // namespace

void ParseCommandLine(int argc, const char* const* argv)
{
    // A null vector counts as empty, so the scans never dereference it.
    s_CommandLine.argc = argv != nullptr ? argc : 0;
    s_CommandLine.argv = argv;

    s_CommandLine.batchMode = HasCommandLineArgument("batchmode");
    s_CommandLine.testRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    s_CommandLine.automated = HasCommandLineArgument("automated");
    ApplyStackTraceLogType();
}

const EngineSwitch* FindEngineSwitch(const char* name)
{
    for (const EngineSwitch& entry : kEngineSwitches)
        if (StrICmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) >= 0;
}

std::vector<core::string> GetCommandLineArgumentValues(const char* name)
{
    std::vector<core::string> values;
    int index = FindSwitch(name);
    if (index < 0)
        return values;
    for (int i = index + 1; i < s_CommandLine.argc; ++i)
    {
        const char* argument = s_CommandLine.argv[i];
        if (argument == nullptr || StartsNextSwitch(argument))
            break;
        values.emplace_back(argument);
    }
    return values;
}

// Only the argument right after the switch is looked at: "-game-seed 7 8" gives "7", and
// "-game-seed -automated" gives the empty string.
core::string GetCommandLineArgumentValue(const char* name)
{
    int index = FindSwitch(name);
    if (index < 0 || index + 1 >= s_CommandLine.argc)
        return core::string();
    const char* argument = s_CommandLine.argv[index + 1];
    if (argument == nullptr || StartsNextSwitch(argument))
        return core::string();
    return core::string(argument);
}

bool IsBatchMode()
{
    return s_CommandLine.batchMode;
}
// Changes the flag alone; HasCommandLineArgument("batchmode") keeps answering from the arguments.
void SetBatchMode(bool batchMode)
{
    s_CommandLine.batchMode = batchMode;
}
bool IsTestRun()
{
    return s_CommandLine.testRun;
}
bool IsAutomated()
{
    return s_CommandLine.automated;
}

bool IsInteractive()
{
    return !s_CommandLine.batchMode && !s_CommandLine.automated && !s_CommandLine.testRun;
}

int GetCommandLineArgumentCount()
{
    return s_CommandLine.argc;
}
const char* const* GetCommandLineArguments()
{
    return s_CommandLine.argv;
}
