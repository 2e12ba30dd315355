#include "Runtime/CoreServices/Startup/StartupTimings.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"

namespace startup_timings_detail
{
// Fixed storage: marks are taken before the memory manager exists and while
// it is being torn down.
StartupTimingEntry g_Marks[kMaxStartupTimingMarks];
std::size_t g_MarkCount = 0;
std::size_t g_DroppedMarks = 0;
long long g_CpuNanosecondsAtFirstMark = -1;

long long ClockNanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The process's start on the monotonic clock, from the kernel's start time
// (clock ticks since boot, field 22 of /proc/self/stat); -1 when unknown.
long long ProcessStartSteadyNanoseconds()
{
    FILE* file = std::fopen("/proc/self/stat", "r");
    if (file == nullptr)
        return -1;
    char text[1024] = {};
    const std::size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The command name (field 2) may hold spaces and parentheses: count the
    // fields after its last ')'.
    const char* field = std::strrchr(text, ')');
    if (field == nullptr)
        return -1;
    for (int index = 2; index < 22 && field != nullptr; ++index)
        field = std::strchr(field + 1, ' ');
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (field == nullptr || ticksPerSecond <= 0)
        return -1;
    const unsigned long long startTicks = std::strtoull(field + 1, nullptr, 10);
    const long long startBoot = static_cast<long long>(startTicks * 1000000000ULL / unsigned(ticksPerSecond));
    // Boot time and the monotonic clock differ only by time spent suspended:
    // read both now to carry the start over.
    const long long steadyNow = ClockNanoseconds(CLOCK_MONOTONIC);
    const long long bootNow = ClockNanoseconds(CLOCK_BOOTTIME);
    return steadyNow - (bootNow - startBoot);
}

double Milliseconds(long long nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1.0e6;
}

void Mark(const char* phase, const char* detail)
{
    if (g_MarkCount == kMaxStartupTimingMarks)
    {
        ++g_DroppedMarks;
        return;
    }
    g_Marks[g_MarkCount++] = {phase, detail, ClockNanoseconds(CLOCK_MONOTONIC)};
}

void Print()
{
    const long long processStart = ProcessStartSteadyNanoseconds();
    PrintConsole("Start-up timings in ms (process start known to one clock tick; CPU time at the first mark: %.1f)\n",
                 Milliseconds(g_CpuNanosecondsAtFirstMark));
    PrintConsole("%9s %9s  %s\n", "phase", "total", "phase ended");
    long long previous = processStart >= 0 ? processStart : g_Marks[0].steadyNanoseconds;
    for (std::size_t i = 0; i < g_MarkCount; ++i)
    {
        const StartupTimingEntry& mark = g_Marks[i];
        const double own = Milliseconds(mark.steadyNanoseconds - previous);
        previous = mark.steadyNanoseconds;
        char total[32] = "-";
        if (processStart >= 0)
            std::snprintf(total, sizeof(total), "%.1f", Milliseconds(mark.steadyNanoseconds - processStart));
        PrintConsole("%9.1f %9s  %s%s%s\n", own, total, mark.phase, mark.detail != nullptr ? ": " : "",
                     mark.detail != nullptr ? mark.detail : "");
    }
    if (g_DroppedMarks > 0)
        PrintConsole("(%zu later marks were not kept)\n", g_DroppedMarks);
}

// The first mark, before the program's other static initialisers (priority
// 101 is the earliest one a program may use).
struct FirstMark
{
    FirstMark()
    {
        Mark("kernel, dynamic loader and shared libraries' initialisers", nullptr);
        g_CpuNanosecondsAtFirstMark = ClockNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    }
};
__attribute__((init_priority(101))) FirstMark g_FirstMark;
}  // namespace startup_timings_detail

void StartupTimingMark(const char* phase, const char* detail)
{
    startup_timings_detail::Mark(phase, detail);
}

bool StartupTimingsRequested()
{
    const char* variable = std::getenv("OMBRA_STARTUP_TIMINGS");
    if (variable != nullptr && *variable != '\0' && std::strcmp(variable, "0") != 0)
        return true;
    return HasCommandLineArgument("startup-timings");
}

void PrintStartupTimings()
{
    if (StartupTimingsRequested() && startup_timings_detail::g_MarkCount > 0)
        startup_timings_detail::Print();
}

void ResetStartupTimings()
{
    startup_timings_detail::g_MarkCount = startup_timings_detail::g_MarkCount > 0 ? 1 : 0;
    startup_timings_detail::g_DroppedMarks = 0;
}

const StartupTimingEntry* GetStartupTimings(std::size_t& count)
{
    count = startup_timings_detail::g_MarkCount;
    return startup_timings_detail::g_Marks;
}
