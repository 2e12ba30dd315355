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
// - `kEngineSwitches` lists every switch the engine reads, here and in the
//   libraries above (the graphics device, the shell): programs that start
//   the engine refuse any other "-name", so a mistyped switch is an error
//   instead of being ignored. A new query adds its switch to the table (a
//   test reads the sources and fails on a switch the table lacks).

#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

void ParseCommandLine(int argc, const char* const* argv);

struct EngineSwitch
{
    const char* name;         // without the dash
    const char* valueName;    // the value it reads ("" for none)
    const char* description;  // one line, for a program's usage
};
inline constexpr EngineSwitch kEngineSwitches[] = {
    {"batchmode", "", "batch mode: no interactive run"},
    {"runTests", "", "a test run"},
    {"runEditorTests", "", "a test run"},
    {"automated", "", "an automated run"},
    {"stackTraceLogType", "None|ScriptOnly|Full", "the stack traces of every log type"},
    {"debugallocator", "[0|1]", "the debug allocator for every memory label (the value: its guard mode)"},
    {"startup-timings", "", "after the run, how long each phase of start and shutdown took"},
    {"gfx-api", "API", "the graphics API (the default: gles3)"},
    {"force-gfx-direct", "", "the graphics device called directly"},
    {"force-gfx-st", "", "the graphics device behind its client, on the main thread"},
    {"force-gfx-mt", "", "the graphics device behind its client, on a render thread"},
    {"force-gfx-jobs", "[off|native|legacy]", "graphics jobs on (or off)"},
    {"force-clamped", "", "OpenGL ES without its extensions (the clamped level)"},
    {"force-desktop-glcontext", "", "treat the OpenGL context as a desktop one"},
    {"no-extensions", "", "ignore the OpenGL ES driver's extensions"},
    {"gameservice", "none|offline", "run without the game service (offline: with made-up boards)"},
    {"game-map", "ID", "open the map with this id instead of the menu"},
    {"game-mode", "N", "the game mode of -game-map (0, 1 or 2)"},
    {"game-script", "ID", "the script of -game-map"},
    {"game-seed", "N", "the seed of -game-map's game"},
    {"game-checks", "", "check the game's invariants after every update"},
    {"game-record", "NAME", "record -game-map's game into the action log NAME"},
    {"game-replay", "NAME", "play the action log NAME back"},
    {"game-trace", "FILE", "write the game's events to FILE"},
    {"audio-output", "sdl|lockstep|nosound|wav:FILE",
     "the audio output (default: sdl with a window, lockstep headless; also OMBRA_AUDIO_OUTPUT)"},
    {"share-activity", "save|copy|file|upload|post", "the activity a share sheet picks (default: save)"},
};
// The entry of `name` (compared without regard to ASCII letter case), or null.
const EngineSwitch* FindEngineSwitch(const char* name);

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
