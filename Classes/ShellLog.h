#pragma once
// The player's log: every line -- the engine's console, the host's log, the
// managed runtime's reports and the shell's own lines -- printed once, and
// written to the log file. Information goes to standard output; errors and
// warnings (the console's error, assertion and warning levels, the host's
// warnings, the runtime's warnings and errors) go to standard error.
//
// Contract: InstallShellLog once at the program's entry (before other threads
// exist), UninstallShellLog when the run is over. Lines may come from any
// thread afterwards; each reaches the stream and the file whole.

#include <string>

// The log file of a run when the command line names none:
// <application folders' root>/Logs/Player.log (empty when there is no root).
std::string GetDefaultShellLogPath();

// Opens `logFile` (created with its folder, emptied) when it is not empty,
// and routes the engine's console and the host's log through the sink. False,
// with the reason naming the file, when the file cannot be opened: nothing is
// installed then.
bool InstallShellLog(const std::string& logFile, std::string& error);
void UninstallShellLog();

// One line of the shell's own, through the sink: information (its life-cycle
// lines) and errors.
void PrintShellLine(const char* line);
void PrintShellError(const char* line);
