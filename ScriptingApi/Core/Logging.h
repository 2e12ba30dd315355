#pragma once
// Logging from managed code: Debug's static entry points, the default
// ScriptLogger with its type filter, and DebugLogHandler, which formats the
// message and hands it to the engine's console.
//
// Contract:
// - Log types 0 error, 1 assert, 2 warning, 3 log, 4 exception. A message
//   passes the filter when the logger is enabled and its type is 4 or not
//   above the filter level; LogException only needs the logger enabled.
// - A null message logs "Null"; any other message its ToString().
// - The default logger (enabled, level 3, over a DebugLogHandler) is made on
//   first use and never replaced by the library.
// - No lock: off the main thread the engine attaches no context object.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace OmbraEngine
{

enum class LogType : std::int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};
QUARN_ENUM("OmbraEngine", LogType);

class ILogHandler
{
public:
    virtual void LogFormat(LogType logType, quarn::Ref<OmbraEngine::Object> context, quarn::Ref<quarn::String> format,
                           quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args) = 0;
    virtual void LogException(quarn::Ref<quarn::Exception> exception, quarn::Ref<OmbraEngine::Object> context) = 0;

    QUARN_INTERFACE("OmbraEngine", ILogHandler)
    {
        QUARN_METHOD(LogFormat);
        QUARN_METHOD(LogException);
    }

protected:
    ~ILogHandler() = default;
};

class ILogger : public ILogHandler
{
public:
    virtual void Log(LogType logType, quarn::Ref<quarn::Object> message) = 0;
    virtual void LogWithContext(LogType logType, quarn::Ref<quarn::Object> message,
                                quarn::Ref<OmbraEngine::Object> context) = 0;

    QUARN_INTERFACE("OmbraEngine", ILogger)
    {
        QUARN_METHOD(Log);
        QUARN_METHOD_AS("Log", &ILogger::LogWithContext);
    }

protected:
    ~ILogger() = default;
};

// Hands formatted messages and exceptions to the engine's console.
class DebugLogHandler final : public quarn::Object, public ILogHandler
{
public:
    void LogFormat(LogType logType, quarn::Ref<OmbraEngine::Object> context, quarn::Ref<quarn::String> format,
                   quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args) override;
    void LogException(quarn::Ref<quarn::Exception> exception, quarn::Ref<OmbraEngine::Object> context) override;

    QUARN_CLASS("OmbraEngine", DebugLogHandler, quarn::Object) { QUARN_IMPLEMENTS(ILogHandler); }
};

class ScriptLogger final : public quarn::Object, public ILogger
{
public:
    ScriptLogger() = default;
    explicit ScriptLogger(quarn::Ref<quarn::Object> logHandler) : handler(logHandler) {}

    bool IsLogTypeAllowed(LogType logType) const;
    void Log(LogType logType, quarn::Ref<quarn::Object> message) override;
    void LogWithContext(LogType logType, quarn::Ref<quarn::Object> message,
                        quarn::Ref<OmbraEngine::Object> context) override;
    void LogFormat(LogType logType, quarn::Ref<OmbraEngine::Object> context, quarn::Ref<quarn::String> format,
                   quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args) override;
    void LogException(quarn::Ref<quarn::Exception> exception, quarn::Ref<OmbraEngine::Object> context) override;

    // An object implementing ILogHandler (null raises NullReferenceException
    // for every message that passes the filter).
    quarn::Ref<quarn::Object> handler;
    bool logEnabled = true;
    LogType filterLogType = LogType::Log;

    QUARN_CLASS("OmbraEngine", ScriptLogger, quarn::Object)
    {
        QUARN_IMPLEMENTS(ILogger);
        QUARN_FIELD(handler);
        QUARN_FIELD(logEnabled);
        QUARN_FIELD(filterLogType);
        QUARN_METHOD(IsLogTypeAllowed);
    }

private:
    ILogHandler& Handler() const;
};

class Debug final : public quarn::Object
{
public:
    static quarn::Ref<ScriptLogger> get_defaultLogger();
    static void Log(quarn::Ref<quarn::Object> message);
    static void LogError(quarn::Ref<quarn::Object> message);
    static void LogWarning(quarn::Ref<quarn::Object> message);
    static void LogWarningWithContext(quarn::Ref<quarn::Object> message, quarn::Ref<OmbraEngine::Object> context);
    static void LogException(quarn::Ref<quarn::Exception> exception);
    static bool get_isDebugBuild();

    QUARN_CLASS("OmbraEngine", Debug, quarn::Object)
    {
        QUARN_METHOD(get_defaultLogger);
        QUARN_METHOD(Log);
        QUARN_METHOD(LogError);
        QUARN_METHOD(LogWarning);
        QUARN_METHOD_AS("LogWarning", &Debug::LogWarningWithContext);
        QUARN_METHOD(LogException);
        QUARN_METHOD(get_isDebugBuild);
    }

private:
    static inline quarn::Ref<ScriptLogger> s_DefaultLogger;
};

}  // namespace OmbraEngine
