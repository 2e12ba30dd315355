#pragma once
// Test helper: collects every report delivered while it lives, from any
// thread, whole (message, mode, log type, file, line, instance id, thread), and
// keeps reports and console lines off the test output. Tests assert on the
// report's mode and exact text. One capture at a time (it takes the log record
// observer and the console hook, and gives back what was there before).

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
        LogType type;
        int mode;
        std::string file;
        int line;
        int instanceID;
        bool isMainThread;
    };

    ReportCapture()
    {
        s_Current = this;
        m_PreviousObserver = SetLogRecordObserver({&ReportCapture::OnRecord, this});
        SetConsolePrintHook(&ReportCapture::OnConsole);
    }
    ~ReportCapture()
    {
        SetConsolePrintHook(nullptr);
        SetLogRecordObserver(m_PreviousObserver);
        s_Current = nullptr;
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
    // Console lines printed while the capture lives (reports and plain lines).
    std::vector<std::string> ConsoleLines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ConsoleLines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Reports.clear();
        m_ConsoleLines.clear();
    }

private:
    static void OnRecord(void* self, const LogMessageData& record)
    {
        ReportCapture& capture = *static_cast<ReportCapture*>(self);
        std::lock_guard<std::mutex> lock(capture.m_Mutex);
        capture.m_Reports.push_back({record.message ? record.message : "", LogTypeFromMode(record.mode), record.mode,
                                     record.file ? record.file : "", record.line, record.instanceID,
                                     CurrentThread::IsMainThread()});
    }
    static bool OnConsole(ConsoleLevel, const char* format, std::va_list args)
    {
        char line[4096];
        std::vsnprintf(line, sizeof(line), format, args);
        if (ReportCapture* capture = s_Current)
        {
            std::lock_guard<std::mutex> lock(capture->m_Mutex);
            capture->m_ConsoleLines.emplace_back(line);
        }
        return false;
    }

    static inline ReportCapture* s_Current = nullptr;
    LogRecordObserverEntry m_PreviousObserver;
    mutable std::mutex m_Mutex;
    std::vector<Report> m_Reports;
    std::vector<std::string> m_ConsoleLines;
};
