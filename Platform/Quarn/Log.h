#pragma once
// Reporting of the managed runtime.
//
// The runtime sits below the engine, so it cannot use the engine's logging.
// Everything it has to say (an unhandled exception in a finaliser, a metadata
// file that does not match the compiled registration, a misuse caught at run
// time) goes through one installable handler, which writes to stderr until the
// engine installs its own with SetLogHandler. The handler may be called from
// any thread attached to the runtime and must not raise.
//
// Three tiers of errors, each with one helper:
//   QUARN_ASSERT(cond, "what the caller did wrong")  debug builds only;
//   Report(LogSeverity::Error, ...)                  bad data at run time: report, return a safe value;
//   Fatal(...)                                       nothing can go on (heap corrupted, object used after collection).

#include <cstdarg>

namespace quarn
{

enum class LogSeverity
{
    Info,
    Warning,
    Error
};

using LogHandler = void (*)(LogSeverity severity, const char* message);

// Installs the handler and returns the previous one; null restores stderr.
LogHandler SetLogHandler(LogHandler handler) noexcept;

// printf-style report through the installed handler.
void Report(LogSeverity severity, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

// Reports through the handler, then aborts.
[[noreturn]] void Fatal(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

}  // namespace quarn

#ifdef NDEBUG
#define QUARN_ASSERT(cond, message) ((void)0)
#else
#define QUARN_ASSERT(cond, message) \
    ((cond) ? (void)0 : ::quarn::Fatal("%s:%d: assertion '%s' failed: %s", __FILE__, __LINE__, #cond, message))
#endif
