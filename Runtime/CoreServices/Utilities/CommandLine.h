#pragma once
// The process's command line: switches of the form "-name" and the values that
// follow them.
//
// Contract:
// - The application shell calls `ParseCommandLine` with the program's own
//   arguments once, before the engine starts and before other threads exist.
//   The argument vector is kept, not copied: it must outlive every query.
// - Switch names are compared without regard to ASCII letter case; the first
//   occurrence of a switch counts for the value queries.
// - `ParseCommandLine` reads the engine's own switches: "batchmode",
//   "runTests"/"runEditorTests", "automated" and "stackTraceLogType" (value
//   "None", "ScriptOnly" or "Full", exact case, sets the stack-trace mode of
//   every log type). "debugallocator" is read by the memory manager through
//   `HasCommandLineArgument` / `GetCommandLineArgumentValue`.
// - Queries are read-only and may come from any thread after parsing.

#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

void ParseCommandLine(int argc, const char* const* argv);

bool HasCommandLineArgument(const char* name);
// The arguments after the first "-name", up to (not including) the next
// argument that starts with '-' and has at least one more character.
std::vector<core::string> GetCommandLineArgumentValues(const char* name);
// The first of those values, or the empty string.
core::string GetCommandLineArgumentValue(const char* name);

bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsTestRun();
bool IsAutomated();
// True when none of batch mode, automated and test run is set.
bool IsInteractive();

int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();
