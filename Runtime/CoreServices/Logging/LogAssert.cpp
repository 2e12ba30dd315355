// The report pipeline: classification, stack traces, listeners, console forms,
// the console printer and ReportErrorOnce.
//
// Index: classification | settings | listeners | delivery | console | once

#include "Runtime/CoreServices/Logging/LogAssert.h"

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <tuple>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Utilities/Format.h"

// --- classification ------------------------------------------------------------

namespace
{
struct ModeRule
{
    std::int32_t bits;
    std::int32_t result;
};

// First match wins.
constexpr ModeRule kLogTypeRules[] = {
    {0x20000, kLogTypeException},
    {0x102951, kLogTypeError},
    {0x200002, kLogTypeAssert},
    {0x1280, kLogTypeWarning},
};
constexpr ModeRule kConsoleLevelRules[] = {
    {0x404, kConsoleLog},
    {0x280, kConsoleWarning},
    {0x200002, kConsoleAssert},
};

template <std::size_t N>
std::int32_t Classify(const ModeRule (&rules)[N], std::int32_t mode, std::int32_t otherwise)
{
    for (const ModeRule& rule : rules)
        if (mode & rule.bits)
            return rule.result;
    return otherwise;
}
}  // namespace

LogType LogTypeFromMode(std::int32_t mode)
{
    return static_cast<LogType>(Classify(kLogTypeRules, mode, kLogTypeLog));
}

ConsoleLevel ConsoleLevelFromMode(std::int32_t mode)
{
    return static_cast<ConsoleLevel>(Classify(kConsoleLevelRules, mode, kConsoleError));
}

const char* GetStackTraceLogTypeName(StackTraceLogType mode)
{
    switch (mode)
    {
    case kStackTraceNone: return "None";
    case kStackTraceScriptOnly: return "ScriptOnly";
    case kStackTraceFull: return "Full";
    }
    return "None";
}

// --- settings --------------------------------------------------------------------

namespace
{
std::atomic<std::int32_t> s_StackTraceModes[kLogTypeCount] = {
    kStackTraceScriptOnly,  // error
    kStackTraceScriptOnly,  // assert
    kStackTraceScriptOnly,  // warning
    kStackTraceNone,        // log
    kStackTraceScriptOnly,  // exception
    kStackTraceScriptOnly,  // (no log type)
};
InstalledFunctionSlot<ScriptStackTraceExtractor> s_Extractor;
// Tools and tests install it from whichever thread drives them.
InstalledFunctionSlot<ConsolePrintHook> s_ConsoleHook{ThreadRole::Any};
// One entry holds the function and its user data, so a report never meets
// the function of one observer with the data of another.
InstalledSlot<const LogRecordObserverEntry> s_Observer{ThreadRole::Any};

// Set while this thread delivers a report to the listeners, and while it
// extracts a report's stack trace.
thread_local bool t_Delivering = false;
thread_local bool t_Extracting = false;

// A report made on a thread that is delivering another one (a listener or a
// stack-trace extractor that logs) waits here, copied, and is delivered after
// the current report, in the order made: nothing is lost and no listener is
// re-entered. Each report made while delivering a queued one is one
// generation further; past kMaxReportGeneration (a listener that logs about
// every report it hears would never end) further ones are dropped, and the
// console says so once per chain.
struct PendingReport
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string file;
    LogMessageData record;  // the numbers; its texts point into the strings above when delivered
    int generation = 0;
};
constexpr int kMaxReportGeneration = 8;
// Made when a report first waits and deleted when the queue drains: a plain
// pointer, so that no thread-exit destructor can run before reports made by
// static destructors.
thread_local std::deque<PendingReport>* t_PendingReports = nullptr;
thread_local int t_DeliveringGeneration = 0;
thread_local bool t_ChainCutNoted = false;

void QueueReport(const LogMessageData& record)
{
    const int generation = t_DeliveringGeneration + 1;
    if (generation > kMaxReportGeneration)
    {
        if (!t_ChainCutNoted)
            std::fprintf(stderr, "Reports made while delivering reports nest too deeply; further ones are dropped.\n");
        t_ChainCutNoted = true;
        return;
    }
    if (t_PendingReports == nullptr)
        t_PendingReports = new std::deque<PendingReport>();
    PendingReport& pending = t_PendingReports->emplace_back();
    pending.message = record.message ? record.message : "";
    pending.strippedStackTrace = record.strippedStackTrace ? record.strippedStackTrace : "";
    pending.stackTrace = record.stackTrace ? record.stackTrace : "";
    pending.file = record.file ? record.file : "";
    pending.record = record;
    pending.generation = generation;
}
}  // namespace

void SetStackTraceLogTypeAll(StackTraceLogType mode)
{
    for (auto& entry : s_StackTraceModes)
        entry.store(mode, std::memory_order_relaxed);
}

void SetStackTraceLogType(LogType type, StackTraceLogType mode)
{
    if (type >= 0 && type < kLogTypeCount)
        s_StackTraceModes[type].store(mode, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= kLogTypeCount)
        return kStackTraceNone;
    return static_cast<StackTraceLogType>(s_StackTraceModes[type].load(std::memory_order_relaxed));
}

void SetScriptStackTraceExtractor(ScriptStackTraceExtractor extractor)
{
    s_Extractor.Set(extractor);
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    s_ConsoleHook.Set(hook);
}

ConsolePrintHook GetConsolePrintHook()
{
    return s_ConsoleHook.Get();
}

// --- listeners ---------------------------------------------------------------------

// The listeners live in the engine-wide callback record (the log slot), so
// every module registers through one mechanism.

void RegisterLogListener(LogListener listener)
{
    GetGlobalCallbacks().logMessage.Register(listener);
}

void RegisterLogListener(LogListenerWithUserData listener, void* userData)
{
    GetGlobalCallbacks().logMessage.Register(listener, userData);
}

void UnregisterLogListener(LogListener listener)
{
    GetGlobalCallbacks().logMessage.Unregister(listener);
}

void UnregisterLogListener(LogListenerWithUserData listener, void* userData)
{
    GetGlobalCallbacks().logMessage.Unregister(listener, userData);
}

// --- delivery ------------------------------------------------------------------------

void ReportMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                   int identifier, void* extra)
{
    LogMessageData record;
    record.message = message ? message : "";
    record.errorNum = errorNum;
    record.file = file ? file : "";
    record.line = line;
    record.mode = mode;
    record.instanceID = instanceID;
    record.identifier = identifier;
    record.extra = extra;
    AttachStackTraceAndLog(record);
}

void AttachStackTraceAndLog(LogMessageData& record)
{
    if (t_Extracting)
    {
        // Made by the extractor itself: delivered later without a trace of its own.
        record.strippedStackTrace = "";
        record.stackTrace = "";
        QueueReport(record);
        return;
    }
    core::string stripped(kMemLog);
    core::string full(kMemLog);
    record.strippedStackTrace = "";
    record.stackTrace = "";
    if (!(record.mode & kModeDontExtractStacktrace))
    {
        switch (GetStackTraceLogType(LogTypeFromMode(record.mode)))
        {
        case kStackTraceNone: break;
        case kStackTraceFull:
            record.strippedStackTrace = kStackTraceNotSupported;
            record.stackTrace = kStackTraceNotSupported;
            break;
        case kStackTraceScriptOnly:
            if (ScriptStackTraceExtractor extractor = s_Extractor.Get())
            {
                const char* file = record.file;
                int line = record.line;
                t_Extracting = true;  // a report from inside the extractor waits for this one
                extractor(record.message, stripped, full, record.errorNum, file, line, record.mode, record.instanceID);
                t_Extracting = false;
                record.file = file ? file : "";
                record.line = line;
                record.strippedStackTrace = stripped.c_str();
                record.stackTrace = full.c_str();
            }
            break;
        }
    }
    LogMessageToListeners(record);
}

namespace
{
__attribute__((format(printf, 2, 3))) void ConsolePrintf(ConsoleLevel level, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ConsolePrint(level, format, args);
    va_end(args);
}

void PrintReport(const LogMessageData& record, LogType type)
{
    const ConsoleLevel level = ConsoleLevelFromMode(record.mode);
    const bool detailed =
        GetStackTraceLogType(type) != kStackTraceNone || (record.mode & (kModeScriptingError | kModeWarning));
    if (!detailed)
    {
        ConsolePrintf(level, "%s\n", record.message);
        return;
    }
    core::string text(record.message, kMemLog);
    if (record.stackTrace != nullptr)
    {
        text += '\n';
        text += record.stackTrace;
    }
    const bool multiLine = text.find('\n') != core::string::npos;
    // The place in parentheses only when there is one: a report without a
    // file names no line either (only its error number, if any).
    const bool hasFile = record.file != nullptr && record.file[0] != '\0';
    char place[64] = "";
    if (hasFile && record.errorNum != 0)
        std::snprintf(place, sizeof(place), "(Error: %i Filename: ", record.errorNum);
    else if (hasFile)
        std::snprintf(place, sizeof(place), "(Filename: ");
    else if (record.errorNum != 0)
        std::snprintf(place, sizeof(place), "(Error: %i)", record.errorNum);
    if (hasFile)
        ConsolePrintf(level, "%s %s%s%s Line: %i)%s", text.c_str(), multiLine ? "\n" : "", place, record.file,
                      record.line, multiLine ? "\n\n" : "\n");
    else if (place[0] != '\0')
        ConsolePrintf(level, "%s %s%s%s", text.c_str(), multiLine ? "\n" : "", place, multiLine ? "\n\n" : "\n");
    else
    {
        // The message and its trace alone, without the blank lines that
        // would stand around the place.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        ConsolePrintf(level, "%s\n", text.c_str());
    }
}
}  // namespace

const LogRecordObserverEntry* SetLogRecordObserver(const LogRecordObserverEntry* observer)
{
    return s_Observer.Set(observer);
}

namespace
{
void DeliverToListeners(const LogMessageData& record)
{
    t_Delivering = true;
    if (const LogRecordObserverEntry* observer = s_Observer.Get(); observer != nullptr && observer->function != nullptr)
        observer->function(observer->userData, record);
    const LogType type = LogTypeFromMode(record.mode);
    {
        const core::string message(record.message ? record.message : "", kMemLog);
        const core::string trace(record.strippedStackTrace ? record.strippedStackTrace : "", kMemLog);
        GetGlobalCallbacks().logMessage.Invoke(message, trace, type, CurrentThread::IsMainThread());
    }
    PrintReport(record, type);
    t_Delivering = false;
}
}  // namespace

void LogMessageToListeners(const LogMessageData& record)
{
    if (t_Delivering || t_Extracting)
    {
        QueueReport(record);
        return;
    }
    DeliverToListeners(record);
    // Reports made meanwhile, oldest first; delivering them may queue more.
    while (t_PendingReports != nullptr && !t_PendingReports->empty())
    {
        PendingReport pending = std::move(t_PendingReports->front());
        t_PendingReports->pop_front();
        pending.record.message = pending.message.c_str();
        pending.record.strippedStackTrace = pending.strippedStackTrace.c_str();
        pending.record.stackTrace = pending.stackTrace.c_str();
        pending.record.file = pending.file.c_str();
        t_DeliveringGeneration = pending.generation;
        DeliverToListeners(pending.record);
    }
    delete t_PendingReports;
    t_PendingReports = nullptr;
    t_DeliveringGeneration = 0;
    t_ChainCutNoted = false;
}

// --- console -----------------------------------------------------------------------------

void ConsolePrint(ConsoleLevel level, const char* format, std::va_list args)
{
    if (ConsolePrintHook hook = s_ConsoleHook.Get())
    {
        std::va_list copy;
        va_copy(copy, args);
        const bool print = hook(level, format, copy);
        va_end(copy);
        if (!print)
            return;
    }
    // Errors, assertions and warnings go where a terminal user and a script
    // look for trouble; everything else is the run's information.
    std::FILE* stream = IsTroubleLevel(level) ? stderr : stdout;
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

bool IsTroubleLevel(ConsoleLevel level)
{
    return level == kConsoleError || level == kConsoleAssert || level == kConsoleWarning;
}

void PrintConsole(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ConsolePrint(kConsolePlain, format, args);
    va_end(args);
}

void PrintConsoleError(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ConsolePrint(kConsoleError, format, args);
    va_end(args);
}

namespace
{
bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

void PrintPiece(const char* piece, std::size_t length)
{
    char buffer[1024];
    if (length < sizeof(buffer))
    {
        std::memcpy(buffer, piece, length);
        buffer[length] = '\0';
        PrintConsole("%s\n", buffer);
        return;
    }
    const core::string copy(piece, length, kMemLog);
    PrintConsole("%s\n", copy.c_str());
}
}  // namespace

namespace
{
std::atomic<bool> s_VerboseConsole{false};
}

void SetVerboseConsole(bool verbose)
{
    s_VerboseConsole.store(verbose);
}

bool IsVerboseConsole()
{
    return s_VerboseConsole.load();
}

void PrintConsoleLines(const char* text, int width)
{
    if (text == nullptr)
        return;
    const std::size_t pieceWidth = width > 0 ? static_cast<std::size_t>(width) : 1023;
    const char* p = text;
    while (*p != '\0')
    {
        // Runs of line breaks between lines (and before the first) print nothing.
        while (IsLineBreak(*p))
            ++p;
        if (*p == '\0')
            break;
        const char* lineEnd = p;
        while (*lineEnd != '\0' && !IsLineBreak(*lineEnd))
            ++lineEnd;
        for (std::size_t rest = static_cast<std::size_t>(lineEnd - p); rest > 0;)
        {
            const std::size_t length = rest < pieceWidth ? rest : pieceWidth;
            PrintPiece(p, length);
            p += length;
            rest -= length;
        }
    }
}

// --- once ----------------------------------------------------------------------------------

namespace
{
struct OnceKey
{
    core::string message;
    int mode;
    int instanceID;

    bool operator<(const OnceKey& other) const
    {
        return std::tie(message, mode, instanceID) < std::tie(other.message, other.mode, other.instanceID);
    }
};

struct OnceMessages
{
    Mutex mutex;
    std::set<OnceKey> seen;
};

// Never destroyed: reports may come from static destructors.
OnceMessages& GetOnceMessages()
{
    static OnceMessages* messages = new OnceMessages();
    return *messages;
}
}  // namespace

void ReportErrorOnce(const char* message, int mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    {
        OnceMessages& once = GetOnceMessages();
        Mutex::AutoLock lock(once.mutex);
        if (!once.seen.insert(OnceKey{core::string(message, kMemUtility), mode, instanceID}).second)
            return;
    }
    ReportMessage(message, 0, "", 0, mode, instanceID);
}

void ClearReportErrorOnceMessages()
{
    OnceMessages& once = GetOnceMessages();
    Mutex::AutoLock lock(once.mutex);
    once.seen.clear();
}

// --- tiers -------------------------------------------------------------------------------

void ReportMessageFormat(const char* file, int line, int mode, int instanceID, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const core::string message = VFormat(format, args);
    va_end(args);
    ReportMessage(message.c_str(), 0, file, line, mode, instanceID);
}

void ReportFatalAndAbort(const char* file, int line, int mode, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    char message[1024];
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // The report may be dropped (a report already being delivered on this
    // thread) or go to a listener that keeps it: stderr always gets it.
    std::fprintf(stderr, "Fatal error: %s\n", message);
    std::fflush(stderr);
    ReportMessage(message, 0, file, line, mode);
    std::abort();
}
