#pragma once
// Exceptions across the bridge, both ways: native code serving an internal
// call raises managed exceptions; a managed exception that reaches native code
// becomes one log entry with its message, stack trace and the instance id of
// the object concerned; ordinary log messages get the managed stack trace of
// the moment.
//
// Contract:
// - The raisers never return: they unwind the native frames (running their
//   destructors) into the managed caller. Only call them while serving an
//   internal call. Messages are formatted with printf rules and cut at 5119
//   characters.
// - LogScriptingException hands one entry (mode 0x20100) to the log listeners
//   without attaching another stack trace.
// - Failures inside the stack-trace machinery never raise: they print one
//   console line or report one error and leave the texts empty.
// - ExtractStackTraceForLog does nothing on threads not attached to the
//   runtime and for modes holding 0x40000.

#include <cstdarg>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

inline constexpr int kScriptingExceptionMessageBytes = 5120;
inline constexpr int32_t kScriptingExceptionLogMode = 0x20100;
inline constexpr const char* kScriptingExceptionFileText = "currently not available on quarn";

[[noreturn]] void RaiseManagedException(const char* namespaze, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionEmpty();

// Returns the value when it is not null; else raises NullReferenceException "(null)".
template <class T>
T ScriptingNullCheck(T value)
{
    if (!value)
        RaiseNullReferenceException("(null)");
    return value;
}

// "Unsupported enum type '%s' used for field '%s' in class '%s'".
core::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field);

// What a log entry says of an exception.
struct ScriptingExceptionRecord
{
    core::string message;
    core::string postprocessedStackTrace;
    core::string stackTrace;
    int32_t errorNumber = 0;
    core::string file;
    int32_t line = -1;
};

void LogScriptingException(ScriptingManagedObject exception, int32_t instanceID);
void ExtractExceptionStrings(ScriptingManagedObject exception, ScriptingExceptionRecord& record);
// Leaves `out` unchanged when the engine library cannot postprocess.
void PostprocessStackTrace(const char* text, core::string& out);
// The log pipeline's script stack-trace extractor (SetScriptStackTraceExtractor).
void ExtractStackTraceForLog(const char* message, core::string& strippedStackTrace, core::string& stackTrace,
                             int errorNum, const char*& file, int& line, int mode, int instanceID);
