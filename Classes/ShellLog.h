#pragma once
// The player's log: every line -- the engine's console, the host's log, the
// managed runtime's reports and the shell's own lines -- printed once, on
// standard output, and written to the log file.
//
// Contract: InstallShellLog once at the program's entry (before other threads
// exist), UninstallShellLog when the run is over. Lines may come from any
// thread afterwards; each reaches the stream and the file whole.

#include <string>

// The log file of a run when the command line names none:
// <application folders' root>/Logs/Player.log (empty when there is no root).
std::string GetDefaultShellLogPath();

// Routes the engine's console and the host's log through the sink, and opens
// `logFile` (created with its folder, emptied) when it is not empty. False,
// with the reason, when the file cannot be opened; the lines still print.
bool InstallShellLog(const std::string& logFile, std::string& error);
void UninstallShellLog();

// One line of the shell's own (its life-cycle lines), through the sink.
void PrintShellLine(const char* line);
