/*
 * Formats printf-style messages into a fixed stack buffer and passes them to one process-wide
 * handler held in an atomic pointer. That pointer starts at the stderr writer and never becomes
 * null, so it is called without a test. A fatal message goes the same way, then ends the process.
 */
#include "Platform/Quarn/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quarn
{
namespace
{

void WriteToStderr(LogSeverity severity, const char* message)
{
    // Indexed by the numeric severity, so the order must follow LogSeverity: Info, Warning, Error.
    static const char* const kPrefix[] = {"quarn: ", "quarn warning: ", "quarn error: "};
    std::fprintf(stderr, "%s%s\n", kPrefix[static_cast<int>(severity)], message);
}

std::atomic<LogHandler> s_Handler{&WriteToStderr};

void Emit(LogSeverity severity, const char* format, va_list args)
{
    // Longer messages are cut to 2047 characters plus the terminator.
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    s_Handler.load(std::memory_order_acquire)(severity, buffer);
}

}  // namespace

LogHandler SetLogHandler(LogHandler handler) noexcept
{
    return s_Handler.exchange(handler ? handler : &WriteToStderr, std::memory_order_acq_rel);
}

void Report(LogSeverity severity, const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    Emit(severity, format, args);
    va_end(args);
}

void Fatal(const char* format, ...) noexcept
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A fatal stop is always visible on stderr, whatever handler is installed.
    LogHandler handler = s_Handler.load(std::memory_order_acquire);
    // The default handler is skipped here, or the message would print twice.
    if (handler != &WriteToStderr)
        handler(LogSeverity::Error, buffer);
    WriteToStderr(LogSeverity::Error, buffer);
    std::fflush(stderr);
    std::abort();
}

}  // namespace quarn
