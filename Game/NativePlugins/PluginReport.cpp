/*
 * Formats each message into a fixed buffer and hands it to one atomically held handler, which is
 * the stderr writer by default and never null, so a report calls it without a check.
 */
#include "Game/NativePlugins/PluginReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace NativePlugins
{

namespace
{

void WriteToStderr(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

std::atomic<PluginReportHandler> s_Handler{&WriteToStderr};

}  // namespace

PluginReportHandler SetPluginReportHandler(PluginReportHandler handler) noexcept
{
    PluginReportHandler previous = s_Handler.exchange(handler ? handler : &WriteToStderr);
    return previous == &WriteToStderr ? nullptr : previous;
}

void PluginReport(const char* format, ...) noexcept
{
    char message[512];
    va_list args;
    va_start(args, format);
    // Output is cut to fit, so at most 511 characters and the terminator reach the handler.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    s_Handler.load()(message);
}

}  // namespace NativePlugins
