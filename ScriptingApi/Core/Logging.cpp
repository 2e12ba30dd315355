/*
 * Carries log messages from Debug's static calls through a filtering logger to the engine's native
 * log calls. Debug passes each message to the shared default ScriptLogger, which checks its filter
 * and then calls whatever ILogHandler it holds. DebugLogHandler, the default one, does the final
 * formatting and makes the internal call. Exceptions take a parallel path that passes the object
 * itself, without formatting it here.
 */
#include "ScriptingApi/Core/Logging.h"

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{
namespace
{
// The single-argument format of the plain log operations, and the text of a null message.
constexpr const char* kMessageFormat = "{0}";
constexpr const char* kNullMessage = "Null";

// Turns the message into a string first, so the handler's array holds finished text. The text
// travels as an argument and never as the format, so braces in a message such as "{x}" are logged
// as they are and not parsed.
quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> MessageText(const quarn::Ref<quarn::Object>& message)
{
    // The message's own text; a boxed number or value type formats as its value.
    auto args = quarn::Array<quarn::Ref<quarn::Object>>::New(1);
    (*args)[0] = message;
    // Null is handled here because Format would turn it into empty text.
    quarn::Ref<quarn::String> text =
        message ? EngineString::Format(quarn::Str(kMessageFormat), args) : quarn::Str(kNullMessage);
    (*args)[0] = text;
    return args;
}
}  // namespace

void DebugLogHandler::LogFormat(LogType logType, quarn::Ref<OmbraEngine::Object> context,
                                quarn::Ref<quarn::String> format,
                                quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args)
{
    // Formatting comes before the native call, so a malformed format throws and nothing is logged.
    quarn::Ref<quarn::String> text = EngineString::Format(format, args);
    OMBRA_INTERNAL_CALL(
        void(LogType, quarn::String*, quarn::Object*),
        "OmbraEngine.DebugLogHandler::Internal_Log(OmbraEngine.LogType,System.String,OmbraEngine.Object)");
    call(logType, text.Get(), context.Get());
}

void DebugLogHandler::LogException(quarn::Ref<quarn::Exception> exception, quarn::Ref<OmbraEngine::Object> context)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::Object*),
                        "OmbraEngine.DebugLogHandler::Internal_LogException(System.Exception,OmbraEngine.Object)");
    call(exception.Get(), context.Get());
}

// handler is a plain object reference, so its interface is looked up on every call. Callers test
// the filter first, so a missing or unsuitable handler raises nothing for messages that are
// filtered out.
ILogHandler& ScriptLogger::Handler() const
{
    if (!handler)
        quarn::Throw<quarn::NullReferenceException>();
    auto* target = quarn::AsInterface<ILogHandler>(handler);
    if (target == nullptr)
        quarn::Throw<quarn::InvalidCastException>("The log handler does not implement ILogHandler.");
    return *target;
}

bool ScriptLogger::IsLogTypeAllowed(LogType logType) const
{
    // Lower numbers are more severe, except Exception (4), which needs its own test. With the
    // filter at Warning (2), Error and Assert pass, Log (3) is dropped and Exception still passes.
    return logEnabled && (logType == LogType::Exception ||
                          static_cast<std::int32_t>(logType) <= static_cast<std::int32_t>(filterLogType));
}

// The filter runs before MessageText, so a rejected message never has its ToString called.
void ScriptLogger::Log(LogType logType, quarn::Ref<quarn::Object> message)
{
    if (IsLogTypeAllowed(logType))
        Handler().LogFormat(logType, nullptr, quarn::Str(kMessageFormat), MessageText(message));
}

void ScriptLogger::LogWithContext(LogType logType, quarn::Ref<quarn::Object> message,
                                  quarn::Ref<OmbraEngine::Object> context)
{
    if (IsLogTypeAllowed(logType))
        Handler().LogFormat(logType, context, quarn::Str(kMessageFormat), MessageText(message));
}

void ScriptLogger::LogFormat(LogType logType, quarn::Ref<OmbraEngine::Object> context, quarn::Ref<quarn::String> format,
                             quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args)
{
    if (IsLogTypeAllowed(logType))
        Handler().LogFormat(logType, context, format, args);
}

// filterLogType is not consulted, in line with IsLogTypeAllowed, which lets Exception through at
// every level.
void ScriptLogger::LogException(quarn::Ref<quarn::Exception> exception, quarn::Ref<OmbraEngine::Object> context)
{
    if (logEnabled)
        Handler().LogException(exception, context);
}

// Later calls return the same logger, so a change to its handler, filter or enabled flag affects
// every method of Debug that logs.
quarn::Ref<ScriptLogger> Debug::get_defaultLogger()
{
    if (!s_DefaultLogger)
        s_DefaultLogger = quarn::New<ScriptLogger>(quarn::New<DebugLogHandler>());
    return s_DefaultLogger;
}

void Debug::Log(quarn::Ref<quarn::Object> message)
{
    get_defaultLogger()->Log(LogType::Log, message);
}

void Debug::LogError(quarn::Ref<quarn::Object> message)
{
    get_defaultLogger()->Log(LogType::Error, message);
}

void Debug::LogWarning(quarn::Ref<quarn::Object> message)
{
    get_defaultLogger()->Log(LogType::Warning, message);
}

void Debug::LogWarningWithContext(quarn::Ref<quarn::Object> message, quarn::Ref<OmbraEngine::Object> context)
{
    get_defaultLogger()->LogWithContext(LogType::Warning, message, context);
}

void Debug::LogException(quarn::Ref<quarn::Exception> exception)
{
    get_defaultLogger()->LogException(exception, nullptr);
}

bool Debug::get_isDebugBuild()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), "OmbraEngine.Debug::get_isDebugBuild()");
    // The flag crosses as a 32-bit integer, and any non-zero value means true.
    return call() != 0;
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::ILogHandler);
QUARN_DEFINE(OmbraEngine::ILogger);
QUARN_DEFINE(OmbraEngine::DebugLogHandler);
QUARN_DEFINE(OmbraEngine::ScriptLogger);
QUARN_DEFINE(OmbraEngine::Debug);
