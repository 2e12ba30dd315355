#pragma once
// Error and log reporting: the one entry through which every subsystem reports
// errors, warnings, assertions and log lines.
//
// ReportMessage classifies a report into a LogType by its mode bits, attaches
// a stack trace according to that type's stack-trace mode, hands it to the log
// listeners in registration order and prints it to the console in one of two
// fixed forms. The console is standard output for log lines and plain lines,
// standard error for errors, assertions and warnings.
//
// Contract:
// - Any thread may report; no lock is taken. Listeners, the console hook and
//   the stack-trace extractor run on the reporting thread.
// - A report raised while a report is being delivered on the same thread (from
//   a listener, the console hook or the extractor) is dropped silently.
// - Listener registration is not thread-safe: register and unregister during
//   start-up, scene changes and shut-down. At most kMaxLogListeners.
//
// Three tiers of errors, each with its helpers (file "" and the calling line,
// one way everywhere):
//   1. A caller broke a contract (debug builds only; the text says what the
//      caller did wrong):            AssertMsg(cond, "...") / AssertFormatMsg(cond, fmt, ...)
//   2. Bad data or a failed operation at run time: report, return a safe value:
//      ErrorString(msg) / WarningString(msg) / LogString(msg), their *Object
//      forms naming an engine object, ReportString(mode, instanceID, msg), ErrorStringFormat(fmt, ...) and the other
//      *Format forms, ReportFormat(mode, instanceID, fmt, ...), and
//      OMBRA_REPORT_RETURN_IF(cond, value, mode, fmt, ...).
//   3. Nothing can go on (the process state is broken): FatalError(fmt, ...)
//      reports, prints to stderr and aborts.

#include <cstdarg>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

// Report modes: a set of bits; the log type and console level follow from them.
enum LogMessageMode : std::int32_t
{
    kModeError = 0x1,
    kModeAssert = 0x2,
    kModeLog = 0x4,
    kModeFatal = 0x10,            // with kModeError: limit and overflow errors (0x11)
    kModeScriptingError = 0x100,  // an error printed in the detailed form
    kModeWarning = 0x200,         // also forces the detailed form
    kModeScriptCompileError = 0x800,
    kModeSevere = 0x8000,  // with kModeError | kModeFatal: out of memory, corrupted data (0x8011)
    kModeException = 0x20000,
    kModeDontExtractStacktrace = 0x40000,

    kModeLimitError = kModeError | kModeFatal,                 // 0x11
    kModeSevereError = kModeSevere | kModeFatal | kModeError,  // 0x8011
    kModeScriptError = kModeScriptCompileError | kModeLog,     // 0x804
};

enum LogType : std::int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeCount = 6  // entries of the stack-trace table (entry 5 has no log type)
};

enum StackTraceLogType : std::int32_t
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// Console levels of ConsolePrint.
enum ConsoleLevel : std::int32_t
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5,
};

// The record that travels through the pipeline.
struct LogMessageData
{
    const char* message = "";
    const char* strippedStackTrace = "";  // handed to listeners
    const char* stackTrace = "";          // printed to the console
    std::int32_t errorNum = 0;
    const char* file = "";
    std::int32_t line = 0;
    std::int32_t mode = 0;
    std::int32_t instanceID = 0;
    std::int32_t identifier = 0;
    void* extra = nullptr;
};

LogType LogTypeFromMode(std::int32_t mode);
ConsoleLevel ConsoleLevelFromMode(std::int32_t mode);
// "None", "ScriptOnly" or "Full".
const char* GetStackTraceLogTypeName(StackTraceLogType mode);

// The text printed when a full stack trace is asked for.
inline constexpr const char* kStackTraceNotSupported = "Stacktrace is not supported on this platform.";

void ReportMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID = 0,
                   int identifier = 0, void* extra = nullptr);
inline void ReportMessage(const core::string& message, int errorNum, const char* file, int line, int mode,
                          int instanceID = 0, int identifier = 0, void* extra = nullptr)
{
    ReportMessage(message.c_str(), errorNum, file, line, mode, instanceID, identifier, extra);
}
// Fills the stack traces of the record, then delivers it.
void AttachStackTraceAndLog(LogMessageData& record);
// Delivery of a record whose traces are filled.
void LogMessageToListeners(const LogMessageData& record);

// Stack-trace modes per log type. Start: ScriptOnly for every type but log
// (None).
void SetStackTraceLogTypeAll(StackTraceLogType mode);
void SetStackTraceLogType(LogType type, StackTraceLogType mode);
StackTraceLogType GetStackTraceLogType(LogType type);

// Producer of script stack traces: fills both traces (strings of its own that
// must stay valid until the report is delivered) and may replace file and line.
using ScriptStackTraceExtractor = void (*)(const char* message, core::string& strippedStackTrace,
                                           core::string& stackTrace, int errorNum, const char*& file, int& line,
                                           int mode, int instanceID);
void SetScriptStackTraceExtractor(ScriptStackTraceExtractor extractor);

// Sees every console line first; returns false to suppress it.
using ConsolePrintHook = bool (*)(ConsoleLevel level, const char* format, std::va_list args);
void SetConsolePrintHook(ConsolePrintHook hook);
// The hook in place (null for none): a new hook may hand lines on to it.
ConsolePrintHook GetConsolePrintHook();

void ConsolePrint(ConsoleLevel level, const char* format, std::va_list args);
// Whether a console level prints on standard error (errors, assertions,
// warnings) rather than standard output.
bool IsTroubleLevel(ConsoleLevel level);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A plain line that reports a failure (a start that cannot go on): printed at
// the error level, so on standard error.
void PrintConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether the console also prints long lists (the graphics driver's
// extensions): off unless the program is asked to be verbose.
void SetVerboseConsole(bool verbose);
bool IsVerboseConsole();
// Prints a long text line by line; lines longer than width (1023 for -1) are
// cut into pieces; empty lines are skipped.
void PrintConsoleLines(const char* text, int width = -1);

// Reports a message only the first time this (message, mode, instance id) is
// seen since the last ClearReportErrorOnceMessages.
void ReportErrorOnce(const char* message, int mode, int instanceID = 0);
void ClearReportErrorOnceMessages();

// --- log listeners -------------------------------------------------------------
// Called for every delivered report with the message, the stripped stack trace,
// the log type and whether the reporting thread is the main thread. The
// strings borrow the record's texts: copy them to keep them.
using LogListener = void (*)(const core::string& message, const core::string& stackTrace, LogType type,
                             bool isMainThread);
using LogListenerWithUserData = void (*)(void* userData, const core::string& message, const core::string& stackTrace,
                                         LogType type, bool isMainThread);

inline constexpr int kMaxLogListeners = 64;

// Sees every delivered record whole (mode, file, line, instance id), before the
// listeners; one at a time, for tools and tests that assert on modes.
// SetLogRecordObserver installs an entry (null removes it) from any thread and
// returns the previous one; the entry must outlive its installation and stay
// unchanged while installed.
using LogRecordObserver = void (*)(void* userData, const LogMessageData& record);
struct LogRecordObserverEntry
{
    LogRecordObserver function = nullptr;
    void* userData = nullptr;
};
const LogRecordObserverEntry* SetLogRecordObserver(const LogRecordObserverEntry* observer);

void RegisterLogListener(LogListener listener);
void RegisterLogListener(LogListenerWithUserData listener, void* userData);
// Removes the first entry with this function (and user data).
void UnregisterLogListener(LogListener listener);
void UnregisterLogListener(LogListenerWithUserData listener, void* userData);

// --- helpers -------------------------------------------------------------------
#define ErrorString(msg) ReportMessage((msg), 0, "", __LINE__, kModeError, 0)
#define WarningString(msg) ReportMessage((msg), 0, "", __LINE__, kModeWarning, 0)
#define LogString(msg) ReportMessage((msg), 0, "", __LINE__, kModeLog, 0)
#define ErrorStringObject(msg, instanceID) ReportMessage((msg), 0, "", __LINE__, kModeError, (instanceID))
// A text built already (or built without the heap, as out-of-memory reports
// are), with any mode.
#define ReportString(mode, instanceID, msg) ReportMessage((msg), 0, "", __LINE__, (mode), (instanceID))
#define WarningStringObject(msg, instanceID) ReportMessage((msg), 0, "", __LINE__, kModeWarning, (instanceID))

// Formats (printf rules, cut at 10240 bytes like Format) and reports.
void ReportMessageFormat(const char* file, int line, int mode, int instanceID, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Reports, prints the message to stderr (the console may be redirected) and
// aborts. For states nothing can recover from.
[[noreturn]] void ReportFatalAndAbort(const char* file, int line, int mode, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define ReportFormat(mode, instanceID, ...) ReportMessageFormat("", __LINE__, (mode), (instanceID), __VA_ARGS__)
#define ErrorStringFormat(...) ReportMessageFormat("", __LINE__, kModeError, 0, __VA_ARGS__)
#define WarningStringFormat(...) ReportMessageFormat("", __LINE__, kModeWarning, 0, __VA_ARGS__)
#define LogStringFormat(...) ReportMessageFormat("", __LINE__, kModeLog, 0, __VA_ARGS__)
#define ErrorStringObjectFormat(instanceID, ...) \
    ReportMessageFormat("", __LINE__, kModeError, (instanceID), __VA_ARGS__)

// Report-and-return for bad data: when cond holds, reports the formatted text
// with the mode and returns value from the calling function (write nothing
// for value in a void function: OMBRA_REPORT_RETURN_IF(cond, , mode, ...)).
#define OMBRA_REPORT_RETURN_IF(cond, value, mode, ...)                 \
    do                                                                 \
    {                                                                  \
        if (cond)                                                      \
        {                                                              \
            ReportMessageFormat("", __LINE__, (mode), 0, __VA_ARGS__); \
            return value;                                              \
        }                                                              \
    } while (0)

// The fatal tier: reported with mode 0x8011 (kModeSevereError).
#define FatalError(...) ReportFatalAndAbort("", __LINE__, kModeSevereError, __VA_ARGS__)

#if !defined(OMBRA_ASSERTS)
#if defined(NDEBUG)
#define OMBRA_ASSERTS 0
#else
#define OMBRA_ASSERTS 1
#endif
#endif

// Debug builds: reports msg (an assert, with file and line) when cond is
// false. Release builds: the condition is not evaluated.
#if OMBRA_ASSERTS
#define AssertMsg(cond, msg)                                             \
    do                                                                   \
    {                                                                    \
        if (!(cond))                                                     \
            ReportMessage((msg), 0, __FILE__, __LINE__, kModeAssert, 0); \
    } while (0)
#define AssertFormatMsg(cond, ...)                                                \
    do                                                                            \
    {                                                                             \
        if (!(cond))                                                              \
            ReportMessageFormat(__FILE__, __LINE__, kModeAssert, 0, __VA_ARGS__); \
    } while (0)
#else
#define AssertMsg(cond, msg) \
    do                       \
    {                        \
        (void)sizeof(cond);  \
    } while (0)
#define AssertFormatMsg(cond, ...) \
    do                             \
    {                              \
        (void)sizeof(cond);        \
    } while (0)
#endif
