#pragma once
// Test helper: collects every report delivered while it lives, from any
// thread, whole (message, stack trace, mode, log type, file, line, instance id,
// thread), and keeps reports and console lines off the test output. Tests
// assert on the report's mode and exact text. Captures nest: an inner one
// takes the log record observer and the console lines while it lives and
// gives them back to the outer one.

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

class ReportCapture
{
public:
    struct Report
    {
        std::string message;
        std::string stackTrace;  // the stripped trace that listeners get
        LogType type;
        int mode;
        std::string file;
        int line;
        int instanceID;
        bool isMainThread;
    };

    ReportCapture() : m_Outer(s_Current)
    {
        s_Current = this;
        m_PreviousObserver = SetLogRecordObserver(&m_Observer);
        SetConsolePrintHook(&ReportCapture::OnConsole);
    }
    ~ReportCapture()
    {
        SetLogRecordObserver(m_PreviousObserver);
        s_Current = m_Outer;
        if (m_Outer == nullptr)
            SetConsolePrintHook(nullptr);
    }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reports;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Report& report : Reports())
            messages.push_back(report.message);
        return messages;
    }
    // Reports whose message contains the text.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const Report& report : Reports())
            count += report.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    bool Contains(const std::string& text) const { return Count(text) != 0; }
    // The first report whose message contains the text (null when none).
    const Report* Find(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Report& report : m_Reports)
            if (report.message.find(text) != std::string::npos)
                return &report;
        return nullptr;
    }
    // Console lines printed while the capture lives (reports and plain
    // lines), their levels, and all of them concatenated.
    std::vector<std::string> ConsoleLines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ConsoleLines;
    }
    std::vector<ConsoleLevel> ConsoleLevels() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ConsoleLevels;
    }
    std::string Console() const
    {
        std::string all;
        for (const std::string& line : ConsoleLines())
            all += line;
        return all;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Reports.clear();
        m_ConsoleLines.clear();
        m_ConsoleLevels.clear();
    }

private:
    static void OnRecord(void* self, const LogMessageData& record)
    {
        ReportCapture& capture = *static_cast<ReportCapture*>(self);
        std::lock_guard<std::mutex> lock(capture.m_Mutex);
        capture.m_Reports.push_back({record.message ? record.message : "",
                                     record.strippedStackTrace ? record.strippedStackTrace : "",
                                     LogTypeFromMode(record.mode), record.mode, record.file ? record.file : "",
                                     record.line, record.instanceID, CurrentThread::IsMainThread()});
    }
    static bool OnConsole(ConsoleLevel level, const char* format, std::va_list args)
    {
        std::va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string line(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        std::vsnprintf(line.data(), line.size() + 1, format, args);
        if (ReportCapture* capture = s_Current)
        {
            std::lock_guard<std::mutex> lock(capture->m_Mutex);
            capture->m_ConsoleLines.push_back(std::move(line));
            capture->m_ConsoleLevels.push_back(level);
        }
        return false;
    }

    static inline ReportCapture* s_Current = nullptr;
    ReportCapture* m_Outer;
    const LogRecordObserverEntry m_Observer{&ReportCapture::OnRecord, this};
    const LogRecordObserverEntry* m_PreviousObserver = nullptr;
    mutable std::mutex m_Mutex;
    std::vector<Report> m_Reports;
    std::vector<std::string> m_ConsoleLines;
    std::vector<ConsoleLevel> m_ConsoleLevels;
};
