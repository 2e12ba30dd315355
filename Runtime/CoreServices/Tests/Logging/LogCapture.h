/*
 * Reports and console lines reach the capture by two different routes. The listener gets the
 * object back through its user data pointer, while the console hook has no such argument and finds
 * the object through the static s_Current, which is why a second live capture would take over the
 * console lines of the first. Both routes copy the text, so records stay valid after the report
 * ends.
 */
#pragma once
// LogCapture: collects every report delivered while it lives (through a log
// listener) and every console line (through the console hook, which keeps the
// lines off the test output). One capture at a time.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
        bool isMainThread;
    };

    // s_Current is set before the hook is installed, so the first console line already has a place
    // to go.
    LogCapture()
    {
        s_Current = this;
        RegisterLogListener(&OnLog, this);
        SetConsolePrintHook(&OnConsole);
    }
    // Unhooks before clearing s_Current. The hook is set to none, so one installed before the
    // capture does not come back.
    ~LogCapture()
    {
        SetConsolePrintHook(nullptr);
        UnregisterLogListener(&OnLog, this);
        s_Current = nullptr;
    }
    // The listener entry holds this object's address, so a copy would never receive reports.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    // Every console line, concatenated.
    const std::string& Console() const { return m_Console; }
    const std::vector<std::string>& ConsoleLines() const { return m_ConsoleLines; }
    // Runs parallel to ConsoleLines: the same index gives the level of that line.
    const std::vector<ConsoleLevel>& ConsoleLevels() const { return m_ConsoleLevels; }
    void Clear()
    {
        m_Entries.clear();
        m_Console.clear();
        m_ConsoleLines.clear();
        m_ConsoleLevels.clear();
    }
    // Searches messages only, not stack traces, for a case-sensitive substring.
    bool Contains(const std::string& text) const
    {
        for (const Entry& entry : m_Entries)
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static void OnLog(void* userData, const core::string& message, const core::string& stackTrace, LogType type,
                      bool isMainThread)
    {
        static_cast<LogCapture*>(userData)->m_Entries.push_back({std::string(message.c_str(), message.size()),
                                                                 std::string(stackTrace.c_str(), stackTrace.size()),
                                                                 type, isMainThread});
    }
    static bool OnConsole(ConsoleLevel level, const char* format, std::va_list args)
    {
        // Formatting uses up a va_list, so the measuring pass works on a copy and leaves args for
        // the second pass.
        std::va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string line(static_cast<std::size_t>(length), '\0');
        // The extra byte is the terminator, which lands on the string's own closing null.
        std::vsnprintf(line.data(), line.size() + 1, format, args);
        if (s_Current != nullptr)
        {
            s_Current->m_Console += line;
            s_Current->m_ConsoleLines.push_back(line);
            s_Current->m_ConsoleLevels.push_back(level);
        }
        return false;
    }

    static inline LogCapture* s_Current = nullptr;
    std::vector<Entry> m_Entries;
    std::string m_Console;
    std::vector<std::string> m_ConsoleLines;
    std::vector<ConsoleLevel> m_ConsoleLevels;
};
