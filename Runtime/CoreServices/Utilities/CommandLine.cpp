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
CommandLineState gCommandLine;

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

bool IsSwitch(const char* argument, const char* name)
{
    return argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

int FindSwitch(const char* name)
{
    for (int i = 0; i < gCommandLine.argc; ++i)
    {
        if (gCommandLine.argv[i] != nullptr && IsSwitch(gCommandLine.argv[i], name))
            return i;
    }
    return -1;
}

bool StartsNextSwitch(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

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
    gCommandLine.argc = argv != nullptr ? argc : 0;
    gCommandLine.argv = argv;

    gCommandLine.batchMode = HasCommandLineArgument("batchmode");
    gCommandLine.testRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    gCommandLine.automated = HasCommandLineArgument("automated");
    ApplyStackTraceLogType();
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
    for (int i = index + 1; i < gCommandLine.argc; ++i)
    {
        const char* argument = gCommandLine.argv[i];
        if (argument == nullptr || StartsNextSwitch(argument))
            break;
        values.emplace_back(argument);
    }
    return values;
}

core::string GetCommandLineArgumentValue(const char* name)
{
    int index = FindSwitch(name);
    if (index < 0 || index + 1 >= gCommandLine.argc)
        return core::string();
    const char* argument = gCommandLine.argv[index + 1];
    if (argument == nullptr || StartsNextSwitch(argument))
        return core::string();
    return core::string(argument);
}

bool IsBatchMode()
{
    return gCommandLine.batchMode;
}
void SetBatchMode(bool batchMode)
{
    gCommandLine.batchMode = batchMode;
}
bool IsTestRun()
{
    return gCommandLine.testRun;
}
bool IsAutomated()
{
    return gCommandLine.automated;
}

bool IsInteractive()
{
    return !gCommandLine.batchMode && !gCommandLine.automated && !gCommandLine.testRun;
}

int GetCommandLineArgumentCount()
{
    return gCommandLine.argc;
}
const char* const* GetCommandLineArguments()
{
    return gCommandLine.argv;
}
