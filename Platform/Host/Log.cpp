/*
 * Builds one stamped line per message and hands it to an installed sink or else to standard output
 * or error. Log and LogInfo differ only in level and meet in LogV, which ends in Emit; HostFatal
 * goes around both, writes straight to standard error and aborts.
 */
#include "Platform/Host/Log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace host
{
namespace
{
std::atomic<LogSink> s_Sink{nullptr};

std::string ProgramName()
{
    char path[4096];
    // readlink adds no terminator, so one byte is held back for the one written below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "ombra";
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void Emit(LogLevel level, const std::string& line)
{
    // The sink is loaded once, so the test and the call use the same pointer even if another
    // thread swaps it.
    if (LogSink sink = s_Sink.load())
    {
        sink(level, line.c_str());
        return;
    }
    const std::string withEnd = line + "\n";
    // One write per line: lines of different threads never interleave.
    const int stream = level == LogLevel::Info ? STDOUT_FILENO : STDERR_FILENO;
    [[maybe_unused]] const ssize_t written = write(stream, withEnd.data(), withEnd.size());
}
}  // namespace

void LogV(LogLevel level, const char* format, std::va_list args)
{
    char message[4096];
    // Longer messages are cut to 4095 bytes.
    std::vsnprintf(message, sizeof(message), format, args);
    std::string text(message);
    // Trailing newlines go because Emit adds its own; a sink gets the line without one.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1000000);
    static const std::string program = ProgramName();
    Emit(level, std::string(stamp) + " " + program + "[" + std::to_string(getpid()) + "] " + text);
}

void Log(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    LogV(LogLevel::Warning, format, args);
    va_end(args);
}

void LogInfo(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    LogV(LogLevel::Info, format, args);
    va_end(args);
}

LogSink SetLogSink(LogSink sink)
{
    // Returns the previous sink so that a caller can put it back.
    return s_Sink.exchange(sink);
}

void HostFatal(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    char message[4096];
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::fprintf(stderr, "host: %s\n", message);
    std::abort();
}

}  // namespace host
