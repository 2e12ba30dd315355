#pragma once
// The program entry of the shell: prepares the process (start-up clock,
// crash logging, the platform's interface-version flags, console routing,
// command line, the engine's main thread) and hands control to the
// application platform with the controller as its delegate.

#include <functional>
#include <string>

class OmbraAppController;

// What the program does once the application has ended, while the log still
// takes lines (its last ones): gets the run's exit code and returns the
// process's.
using OmbraRunEnd = std::function<int(int status)>;

// Runs the application; returns the process's exit code (0, the platform's
// code when it could not start, or the command line's: 0 after --help or
// --version, 2 for a usage error or a log file that cannot be written --
// nothing is started then, and `runEnd` is not called).
int OmbraMain(int argc, const char** argv, OmbraAppController& controller, const OmbraRunEnd& runEnd = {});

// The steps of the entry, for tests. OmbraInitShell fails (with the reason)
// only when the log file the command line names cannot be written.
bool OmbraInitShell(std::string& error);
void OmbraInitFromCommandLine(int argc, const char* const* argv);
void OmbraRegisterManagedModules();
void OmbraClearFeatureSwitches();
// Ends the process at once with a trap, without clean-up.
[[noreturn]] void OmbraCrashNow();
