#pragma once
// Reporting of the native plug-ins. They sit below the managed game and the
// engine, so a refused call is reported through one installable handler:
// stderr until the game installs its own. The handler may be called from any
// thread that calls a plug-in and must not throw.

namespace NativePlugins
{

using PluginReportHandler = void (*)(const char* message);

// Installs the handler and returns the previous one; null restores stderr.
PluginReportHandler SetPluginReportHandler(PluginReportHandler handler) noexcept;

// printf-style report through the installed handler.
void PluginReport(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

}  // namespace NativePlugins
