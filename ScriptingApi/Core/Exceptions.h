#pragma once
// The engine's managed exception, and the classes whose static methods the
// engine calls to turn exceptions and log messages into text.

#include <cstdint>
#include <string>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

// The engine's general managed exception.
class OmbraException final : public quarn::Exception
{
public:
    using quarn::Exception::Exception;
    OmbraException() : quarn::Exception("Ombra exception") {}

    QUARN_CLASS("OmbraEngine", OmbraException, quarn::Exception) {}
};

// Stack traces and exception texts for the engine's log entries.
class StackTraceUtility final : public quarn::Object
{
public:
    static void SetProjectFolder(quarn::Ref<quarn::String> folder) {}
    // The calling thread's managed stack without this method's own frame.
    static quarn::Ref<quarn::String> ExtractStackTrace() { return quarn::Str(quarn::StackTrace::Capture(1)->Format()); }
    static quarn::Ref<quarn::String> PostprocessStacktrace(quarn::Ref<quarn::String> oldString,
                                                           bool stripEngineInternalInformation)
    {
        return oldString;
    }
    // Fills the message ("Namespace.Class: message") and the stack trace of
    // an exception (out parameters); a null exception raises.
    static void ExtractStringFromExceptionInternal(quarn::Ref<quarn::Object> exceptionObject,
                                                   quarn::Ref<quarn::String>& message,
                                                   quarn::Ref<quarn::String>& stackTrace)
    {
        if (exceptionObject == nullptr)
            quarn::Throw<quarn::ArgumentException>("ExtractStringFromException called with null exception");
        quarn::Ref<quarn::Exception> exception = quarn::Cast<quarn::Exception>(exceptionObject);
        quarn::Ref<quarn::SystemType> type =
            static_cast<quarn::SystemType*>(quarn::TypeObjectOf(exception->GetClass()));
        message = quarn::String::Concat(quarn::String::Concat(type->get_FullName(), quarn::Str(": ")),
                                        exception->get_Message());
        quarn::Ref<quarn::StackTrace> trace = exception->GetStackTrace();
        stackTrace = quarn::Str(trace != nullptr ? trace->Format() : std::string());
    }

    QUARN_CLASS("OmbraEngine", StackTraceUtility, quarn::Object)
    {
        QUARN_METHOD(SetProjectFolder);
        QUARN_METHOD(ExtractStackTrace);
        QUARN_METHOD(PostprocessStacktrace);
        QUARN_METHOD(ExtractStringFromExceptionInternal);
    }
};

// Installs the handler of exceptions nothing caught.
class UnhandledExceptionHandler final : public quarn::Object
{
public:
    static void RegisterUECatcher() {}

    QUARN_CLASS("OmbraEngine", UnhandledExceptionHandler, quarn::Object) { QUARN_METHOD(RegisterUECatcher); }
};

}  // namespace OmbraEngine
