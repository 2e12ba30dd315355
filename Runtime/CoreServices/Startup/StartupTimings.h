#pragma once
// Start-up timings: when each phase of the program's start-up and shutdown
// ended, printed as a table on request, so that the time from process start to
// the first frame (and the way down) can be split without a profiler.
//
// Contract:
// - `StartupTimingMark(phase, detail)` records that a phase ended now. Marks
//   are recorded always (one clock read each, no allocation) and from the main
//   thread only; `phase` and `detail` must be strings that live for the whole
//   process (literals, the start-up table's row names). Past kMaxMarks the
//   further marks are counted, not kept.
// - The first mark is taken by a static initialiser that runs before the
//   program's other static initialisers, so the table also shows the time the
//   kernel, the dynamic loader and the shared libraries took before it.
// - `StartupTimingsRequested()`: the program was started with the switch
//   "-startup-timings" (command line parsed) or with the environment variable
//   OMBRA_STARTUP_TIMINGS set to a non-empty value other than "0".
// - `PrintStartupTimings()` prints the table through the console (one line per
//   mark: the phase's own time and the time since process start, in
//   milliseconds) when requested, and does nothing otherwise. The process start
//   comes from the kernel's record of the process, whose resolution is one
//   clock tick (usually 10 ms); the line above the table also gives the
//   process's CPU time at the first mark, which is exact.
// - `ResetStartupTimings()` forgets every mark but the static initialiser's
//   (for tests).

#include <cstddef>

inline constexpr std::size_t kMaxStartupTimingMarks = 160;

void StartupTimingMark(const char* phase, const char* detail = nullptr);
bool StartupTimingsRequested();
void PrintStartupTimings();
void ResetStartupTimings();

struct StartupTimingEntry
{
    const char* phase;
    const char* detail;
    long long steadyNanoseconds;  // when the phase ended, on the monotonic clock
};
// The recorded marks in order (for tests); `count` receives how many there are.
const StartupTimingEntry* GetStartupTimings(std::size_t& count);
