#pragma once
// The engine's managed exception, and the classes whose static methods the
// engine calls to turn exceptions and log messages into text.

#include <cstdint>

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
    static quarn::Ref<quarn::String> ExtractStackTrace() { return quarn::Str(""); }
    static quarn::Ref<quarn::String> PostprocessStacktrace(quarn::Ref<quarn::String> oldString,
                                                           bool stripEngineInternalInformation)
    {
        return oldString;
    }
    // Fills the message and the stack trace of an exception (out parameters).
    static void ExtractStringFromExceptionInternal(quarn::Ref<quarn::Object> exception,
                                                   quarn::Ref<quarn::String>& message,
                                                   quarn::Ref<quarn::String>& stackTrace)
    {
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
