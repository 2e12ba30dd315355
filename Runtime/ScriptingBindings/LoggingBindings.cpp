// The internal calls of OmbraEngine.Debug, OmbraEngine.DebugLogHandler and
// OmbraEngine.UnhandledExceptionHandler: the debug-build flag, the script log
// line into the engine's console, and the report of uncaught exceptions.

#include "Runtime/ScriptingBindings/LoggingBindings.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Core/Logging.h"

int32_t ScriptLogMode(int32_t logType)
{
    constexpr int32_t kFromScript = 0x4000;
    switch (logType)
    {
    case 0: return 0x100 | kFromScript;
    case 1: return 0x200000 | kFromScript;
    case 2: return 0x200 | kFromScript;
    case 3: return 0x400 | kFromScript;
    case 4: return 0x20000 | kFromScript;
    default: return 0x200000 | kFromScript;
    }
}

namespace
{
UnhandledManagedException s_LastUnhandled;
}  // namespace

const UnhandledManagedException& GetLastUnhandledManagedException()
{
    return s_LastUnhandled;
}

void ClearLastUnhandledManagedException()
{
    s_LastUnhandled = UnhandledManagedException();
}

namespace
{
using ManagedObject = quarn::Object*;

// The context's instance id, only on the main thread and for a live object.
int32_t ContextInstanceID(ManagedObject context)
{
    if (context == nullptr || !CurrentThread::IsMainThread())
        return 0;
    return ScriptingInstanceIDParameter(context);
}

ScriptingBool Debug_get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return NativeBoolToScripting(settings != nullptr && settings->GetIsDebugBuild());
}

// Managed code has no source files here: the line is reported without a
// place, and the console prints none (a made-up file would send a reader
// looking for it).
void DebugLogHandler_Internal_Log(OmbraEngine::LogType logType, quarn::String* message, ManagedObject context)
{
    const core::string text = ScriptingStringToCore(message);
    ReportMessage(text.c_str(), 0, "", 0, ScriptLogMode(static_cast<int32_t>(logType)), ContextInstanceID(context));
}

void DebugLogHandler_Internal_LogException(ManagedObject exception, ManagedObject context)
{
    LogScriptingException(ScriptingNullCheck(exception), ContextInstanceID(context));
}

// Off the main thread nothing happens; on it the texts are kept for the
// crash reporter. The exception has already been logged by the managed side.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(quarn::String* typeName, quarn::String* message,
                                                               quarn::String* stackTrace)
{
    if (!CurrentThread::IsMainThread())
        return;
    s_LastUnhandled.reported = true;
    s_LastUnhandled.typeName = ScriptingStringToCore(typeName);
    s_LastUnhandled.message = ScriptingStringToCore(message);
    s_LastUnhandled.stackTrace = ScriptingStringToCore(stackTrace);
}

void RegisterLoggingBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                                    &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
    quarn::ScriptingAddInternalCall("OmbraEngine.Debug::get_isDebugBuild", &Debug_get_isDebugBuild);
    quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DebugLogHandler_Internal_Log);
    quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_LogException",
                                    &DebugLogHandler_Internal_LogException);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterLoggingBindings);
