/*
 * Listens to the log from construction to destruction, storing each report under a mutex, while a
 * console hook that returns false is installed. Tests read the result through Reports or Messages,
 * which return copies, so a report arriving meanwhile cannot disturb the caller's vector.
 */
#pragma once
// Test helper: collects every report delivered while it lives (from any
// thread) and keeps them off the console.

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"

class ReportCapture
{
public:
    struct Report
    {
        std::string message;
        LogType type;
    };

    ReportCapture()
    {
        RegisterLogListener(&ReportCapture::OnLog, this);
        SetConsolePrintHook([](ConsoleLevel, const char*, std::va_list) { return false; });
    }
    ~ReportCapture()
    {
        SetConsolePrintHook(nullptr);
        UnregisterLogListener(&ReportCapture::OnLog, this);
    }
    // The log holds this object's address as listener data, so a copy destroyed later would
    // unregister an address that was never registered.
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

private:
    static void OnLog(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        ReportCapture& capture = *static_cast<ReportCapture*>(self);
        std::lock_guard<std::mutex> lock(capture.m_Mutex);
        capture.m_Reports.push_back({std::string(message.c_str(), message.size()), type});
    }

    // Mutable because the const Reports() has to lock it too.
    mutable std::mutex m_Mutex;
    std::vector<Report> m_Reports;
};
