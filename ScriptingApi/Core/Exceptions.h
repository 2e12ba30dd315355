#pragma once
// The engine's managed exception, and the classes whose static methods the
// engine calls to turn exceptions and log messages into text.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

// The engine's general managed exception; its result code is always
// 0x80004003.
class OmbraException final : public quarn::Exception
{
public:
    static constexpr std::int32_t kResult = std::int32_t(0x80004003u);

    OmbraException() : quarn::Exception("An engine exception occurred.") { set_HResult(kResult); }
    explicit OmbraException(quarn::Ref<quarn::String> message, quarn::Ref<quarn::Exception> inner = nullptr)
        : quarn::Exception(message, inner)
    {
        set_HResult(kResult);
    }
    explicit OmbraException(std::string_view message, quarn::Ref<quarn::Exception> inner = nullptr)
        : quarn::Exception(message, inner)
    {
        set_HResult(kResult);
    }

    QUARN_CLASS("OmbraEngine", OmbraException, quarn::Exception) {}
};

// Stack traces and exception texts for the engine's log entries, one frame
// per line: "Namespace.Class:Method(ParamType,ParamType) (at path:line)".
class StackTraceUtility final : public quarn::Object
{
public:
    // Between an exception's class and its message ("Class: message"); the
    // download object's header lines separate name and value with it too.
    static constexpr std::string_view kMessageSeparator = ": ";

    // The folder cut off the front of file paths ("\" read as "/").
    static void SetProjectFolder(quarn::Ref<quarn::String> folder);
    // The caller's stack, without this method's frame.
    static quarn::Ref<quarn::String> ExtractStackTrace();
    static quarn::Ref<quarn::String> ExtractFormattedStackTrace(quarn::Ref<quarn::StackTrace> trace);
    // Whether a frame line belongs to the runtime's or the logger's own code.
    static bool IsSystemStacktraceType(quarn::Ref<quarn::Object> name);
    // The message line of the innermost exception ("Class: message") and
    // the chain's traces, innermost first, each outer one after a
    // "Rethrow as" line, then the current stack.
    static void ExtractStringFromExceptionInternal(quarn::Ref<quarn::Object> exceptionObject,
                                                   quarn::Ref<quarn::String>& message,
                                                   quarn::Ref<quarn::String>& stackTrace);
    // Cleans a trace for the log: blank and runtime-internal lines dropped,
    // offsets and the project folder removed, file locations as "(at ...)".
    static quarn::Ref<quarn::String> PostprocessStacktrace(quarn::Ref<quarn::String> oldString,
                                                           bool stripEngineInternalInformation);

    static inline quarn::Ref<quarn::String> projectFolder;

    QUARN_CLASS("OmbraEngine", StackTraceUtility, quarn::Object)
    {
        QUARN_METHOD(SetProjectFolder);
        QUARN_METHOD(ExtractStackTrace);
        QUARN_METHOD(ExtractFormattedStackTrace);
        QUARN_METHOD(IsSystemStacktraceType);
        QUARN_METHOD(PostprocessStacktrace);
        QUARN_METHOD(ExtractStringFromExceptionInternal);
    }
};

// Reports exceptions nothing caught: to the log, then to native code; the
// game goes on.
class UnhandledExceptionHandler final : public quarn::Object
{
public:
    using Handler = quarn::UnhandledExceptionEventHandler;

    static void RegisterUECatcher();
    static void HandleUnhandledException(quarn::Ref<quarn::Object> sender,
                                         quarn::Ref<quarn::UnhandledExceptionEventArgs> args);
    // Logs the exception, then each inner exception, outermost first.
    static void PrintException(quarn::Ref<quarn::String> title, quarn::Ref<quarn::Exception> exception);
    static void NativeUnhandledExceptionHandler(quarn::Ref<quarn::String> managedExceptionType,
                                                quarn::Ref<quarn::String> managedExceptionMessage,
                                                quarn::Ref<quarn::String> managedExceptionStack);

    static inline quarn::Ref<Handler> s_Handler;

    QUARN_CLASS("OmbraEngine", UnhandledExceptionHandler, quarn::Object)
    {
        QUARN_METHOD(RegisterUECatcher);
        QUARN_METHOD(HandleUnhandledException, quarn::MethodFlags::Private);
        QUARN_METHOD(PrintException, quarn::MethodFlags::Private);
        QUARN_METHOD(NativeUnhandledExceptionHandler, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine
