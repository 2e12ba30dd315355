#pragma once
// The host's log: one line with the time and the program name in front, as
// the platform's system log prints it -- warnings (Log: something failed or
// was refused) on standard error, information (LogInfo: what the host chose
// to do) on standard output. Any thread; each line is written with one call,
// so lines of different threads never mix.
//
// Programming errors of a caller of the host (a view added to itself, a
// display link used after it was invalidated) stop the process through
// HostFatal with a text that says what the caller did wrong.

#include <cstdarg>

namespace host
{

enum class LogLevel
{
    Info,
    Warning,
};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(LogLevel level, const char* format, std::va_list args);

// Where log lines go: the streams above by default; the shell's log and
// tests take them.
using LogSink = void (*)(LogLevel level, const char* line);
LogSink SetLogSink(LogSink sink);

[[noreturn]] void HostFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
