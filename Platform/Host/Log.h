#pragma once
// The host's log: one line to standard error with the time and the program
// name in front, as the platform's system log prints it. Any thread; each
// line is written with one call, so lines of different threads never mix.
//
// Programming errors of a caller of the host (a view added to itself, a
// display link used after it was invalidated) stop the process through
// HostFatal with a text that says what the caller did wrong.

#include <cstdarg>

namespace host
{

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(const char* format, std::va_list args);

// Where log lines go: standard error by default; tests capture them.
using LogSink = void (*)(const char* line);
LogSink SetLogSink(LogSink sink);

[[noreturn]] void HostFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
