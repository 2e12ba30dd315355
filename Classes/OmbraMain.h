#pragma once
// The program entry of the shell: prepares the process (start-up clock,
// crash logging, the platform's interface-version flags, console routing,
// command line, the engine's main thread) and hands control to the
// application platform with the controller as its delegate.

class OmbraAppController;

// Runs the application; returns the process's exit code (0, the platform's
// code when it could not start, or the command line's: 0 after --help or
// --version, 2 for a usage error -- nothing is started then).
int OmbraMain(int argc, const char** argv, OmbraAppController& controller);
// True when the last OmbraMain ended at its command line.
bool OmbraEndedAtCommandLine();

// The steps of the entry, for tests.
void OmbraInitShell();
void OmbraInitFromCommandLine(int argc, const char* const* argv);
void OmbraRegisterManagedModules();
void OmbraClearFeatureSwitches();
// Ends the process at once with a trap, without clean-up.
[[noreturn]] void OmbraCrashNow();
