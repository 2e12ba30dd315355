#include "Classes/ShellLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Platform/Host/Log.h"
#include "Platform/Quarn/Log.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
std::mutex s_LogMutex;
std::FILE* s_LogFile = nullptr;
// What was in place before the shell's log (a test's capture): it still sees
// every line first, and the host's lines go back to it at the end.
ConsolePrintHook s_PreviousConsoleHook = nullptr;
host::LogSink s_PreviousHostSink = nullptr;
quarn::LogHandler s_PreviousQuarnHandler = nullptr;

void WriteToFile(const char* text, size_t length)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    if (s_LogFile == nullptr)
        return;
    std::fwrite(text, 1, length, s_LogFile);
    std::fflush(s_LogFile);
}

// The engine prints its console lines on standard output itself; the file
// gets a copy.
bool CopyConsoleToFile(ConsoleLevel level, const char* format, std::va_list args)
{
    if (s_PreviousConsoleHook != nullptr)
    {
        std::va_list forPrevious;
        va_copy(forPrevious, args);
        const bool print = s_PreviousConsoleHook(level, format, forPrevious);
        va_end(forPrevious);
        if (!print)
            return false;
    }
    char small[1024];
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0)
        return true;
    if (size_t(length) < sizeof(small))
    {
        WriteToFile(small, size_t(length));
        return true;
    }
    std::string large(size_t(length) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, args);
    WriteToFile(large.data(), size_t(length));
    return true;
}

// `stream` is stdout for information, stderr for warnings and errors.
void PrintToStreamAndFile(std::FILE* stream, const std::string& terminal, const std::string& file)
{
    {
        std::lock_guard<std::mutex> lock(s_LogMutex);
        std::fwrite(terminal.data(), 1, terminal.size(), stream);
        std::fflush(stream);
    }
    WriteToFile(file.data(), file.size());
}

// The host's lines join the engine's in order, information on standard
// output, warnings on standard error. The terminal gets them without the
// host's time and process stamp ("<date> <time> <program>[<pid>] "), which
// the file keeps.
void PrintHostLine(host::LogLevel level, const char* line)
{
    std::string text(line);
    text += '\n';
    if (s_PreviousHostSink != nullptr)
    {
        s_PreviousHostSink(level, line);
        WriteToFile(text.data(), text.size());
        return;
    }
    const size_t stampEnd = text.find("] ");
    const bool stamped = stampEnd != std::string::npos && text.find(' ') < stampEnd;
    PrintToStreamAndFile(level == host::LogLevel::Info ? stdout : stderr, stamped ? text.substr(stampEnd + 2) : text,
                         text);
}

// The managed runtime's reports, in its own words.
void PrintQuarnLine(quarn::LogSeverity severity, const char* message)
{
    static const char* const kPrefix[] = {"quarn: ", "quarn warning: ", "quarn error: "};
    std::string text = kPrefix[int(severity)];
    text += message;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    PrintToStreamAndFile(severity == quarn::LogSeverity::Info ? stdout : stderr, text, text);
}

void PrintLine(std::FILE* stream, const char* line)
{
    std::string text(line);
    text += '\n';
    PrintToStreamAndFile(stream, text, text);
}
}  // namespace

void PrintShellLine(const char* line)
{
    PrintLine(stdout, line);
}

void PrintShellError(const char* line)
{
    PrintLine(stderr, line);
}

std::string GetDefaultShellLogPath()
{
    const std::string root = GetApplicationFoldersRoot();
    return root.empty() ? root : root + "/Logs/Player.log";
}

bool InstallShellLog(const std::string& logFile, std::string& error)
{
    std::FILE* file = nullptr;
    if (!logFile.empty())
    {
        std::error_code ignored;
        const std::filesystem::path path(logFile);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ignored);
        file = std::fopen(logFile.c_str(), "w");
        if (file == nullptr)
        {
            error = "cannot write the log file '" + logFile + "': " + std::strerror(errno);
            return false;
        }
    }
    if (GetConsolePrintHook() != &CopyConsoleToFile)
        s_PreviousConsoleHook = GetConsolePrintHook();
    SetConsolePrintHook(&CopyConsoleToFile);
    const host::LogSink previous = host::SetLogSink(&PrintHostLine);
    if (previous != &PrintHostLine)
        s_PreviousHostSink = previous;
    const quarn::LogHandler previousQuarn = quarn::SetLogHandler(&PrintQuarnLine);
    if (previousQuarn != &PrintQuarnLine)
        s_PreviousQuarnHandler = previousQuarn;
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_LogFile = file;
    return true;
}

void UninstallShellLog()
{
    SetConsolePrintHook(s_PreviousConsoleHook);
    host::SetLogSink(s_PreviousHostSink);
    quarn::SetLogHandler(s_PreviousQuarnHandler);
    s_PreviousConsoleHook = nullptr;
    s_PreviousHostSink = nullptr;
    s_PreviousQuarnHandler = nullptr;
    std::lock_guard<std::mutex> lock(s_LogMutex);
    if (s_LogFile != nullptr)
        std::fclose(s_LogFile);
    s_LogFile = nullptr;
}
