/*
 * Routes log reports to the capture made last, through a static pointer that the constructor sets
 * and the destructor clears, and counts the stored reports by text.
 */
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

ReportCapture::ReportCapture()
{
    s_Current = this;
    SetScriptStackTraceExtractor(&Extract);
    SetStackTraceLogTypeAll(kStackTraceScriptOnly);
    SetConsolePrintHook(&Console);
}

ReportCapture::~ReportCapture()
{
    SetConsolePrintHook(nullptr);
    SetScriptStackTraceExtractor(nullptr);
    SetStackTraceLogType(kLogTypeLog, kStackTraceNone);
    s_Current = nullptr;
}

int ReportCapture::Count(const std::string& text) const
{
    // A message that holds the text twice still adds one, as reports are counted and not
    // occurrences.
    int count = 0;
    for (const Report& report : m_Reports)
        if (report.message.find(text) != std::string::npos)
            ++count;
    return count;
}

void ReportCapture::Extract(const char* message, core::string&, core::string&, int, const char*&, int&, int mode, int)
{
    if (s_Current != nullptr)
        s_Current->m_Reports.push_back({message, mode});
}
