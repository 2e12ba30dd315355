/*
 * Registers with the log system on construction and unregisters on destruction, so its lifetime
 * bounds what is collected. The static callback gets the object back through the user pointer and
 * appends under a mutex. The readers all start from a copy taken under that mutex, so a test may
 * query while other threads still log.
 */
#pragma once
// Records the reports delivered while it lives (from any thread), so tests can
// assert on their exact texts.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace FileSystemTestSupport
{
class ReportRecorder
{
public:
    struct Report
    {
        std::string message;
        LogType type;
    };

    ReportRecorder() { RegisterLogListener(&ReportRecorder::OnReport, this); }
    ~ReportRecorder() { UnregisterLogListener(&ReportRecorder::OnReport, this); }

    // The listener is registered with this object's address, so a copy would receive nothing.
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The copy is made while the lock is still held, so callers can walk it without locking.
        return m_Reports;
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const Report& report : Reports())
            if (report.type == kLogTypeError)
                errors.push_back(report.message);
        return errors;
    }

    size_t Count() const { return Reports().size(); }

    bool HasError(const std::string& message) const
    {
        const std::vector<std::string> errors = Errors();
        return std::find(errors.begin(), errors.end(), message) != errors.end();
    }

private:
    static void OnReport(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        ReportRecorder& recorder = *static_cast<ReportRecorder*>(self);
        std::lock_guard<std::mutex> lock(recorder.m_Mutex);
        recorder.m_Reports.push_back({std::string(message.c_str(), message.size()), type});
    }

    mutable std::mutex m_Mutex;
    std::vector<Report> m_Reports;
};
}  // namespace FileSystemTestSupport
