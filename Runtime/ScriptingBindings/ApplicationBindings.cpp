// The internal calls of OmbraEngine.Application: quitting, the player state,
// the platform code, the application's folders, screenshots, opening web
// addresses, the frame-rate target, the system language, user authorisation,
// and forwarding the engine's log messages to managed log callbacks.

#include "Platform/Quarn/Threads.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Platform/CaptureAuthorization.h"
#include "Runtime/Player/Platform/OpenURLWithSystem.h"
#include "Runtime/Player/Platform/UserAuthorization.h"
#include "Runtime/Player/Preload/AsyncOperation.h"
#include "Runtime/Player/System/PlatformIdentity.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/ScriptingBindings/AsyncOperationHolders.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;

void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
    {
        input->SetShouldQuit(true);
        input->SetShouldStopPlayer(true);
    }
}

ScriptingBool Application_get_isPlaying()
{
    return NativeBoolToScripting(IsWorldPlaying());
}

ScriptingBool Application_get_isEditor()
{
    return NativeBoolToScripting(false);
}

int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}

void Application_CaptureScreenshot(ManagedString fileName, int32_t sizeFactor)
{
    RequestScreenCapture(GetPersistentDataPath(), ScriptingStringToCore(fileName), sizeFactor);
}

ManagedString Application_get_dataPath()
{
    return ScriptingStringFromCore(GetApplicationDataPath());
}

ManagedString Application_get_streamingAssetsPath()
{
    return ScriptingStringFromCore(GetStreamingAssetsPath());
}

ManagedString Application_get_persistentDataPath()
{
    return ScriptingStringFromCore(GetPersistentDataPath());
}

ManagedString Application_get_temporaryCachePath()
{
    return ScriptingStringFromCore(GetTemporaryCachePath());
}

void Application_Internal_ExternalCall(ManagedString script)
{
    const core::string text = ScriptingStringToCore(script);
    ReportFormat(kModeLog, 0, "External Call: %s", text.c_str());
}

void Application_OpenURL(ManagedString url)
{
    OpenURLWithSystem(ScriptingStringToCore(url));
}

void Application_set_targetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}

int32_t Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

// Hands every log message to Application.CallLogCallback on threads attached
// to the runtime. A message logged while a callback runs on the same thread
// (by the callback itself, or the report of its exception) is not forwarded
// again, so a callback that logs or raises cannot recurse without end.
void ForwardLogToManaged(const core::string& message, const core::string& stackTrace, LogType type, bool isMainThread)
{
    static thread_local bool forwarding = false;
    if (forwarding || !IsScriptingRuntimeStarted() || quarn::CurrentThread() == nullptr)
        return;
    ScriptingMethodPtr method = GetCoreScriptingClasses().application_CallLogCallback;
    if (method == nullptr)
        return;
    forwarding = true;
    ManagedInvocation invocation(method);
    invocation.AddString(message.c_str());
    invocation.AddString(stackTrace.c_str());
    invocation.AddEnum(static_cast<int32_t>(type));
    invocation.AddBool(isMainThread);
    invocation.Invoke();
    forwarding = false;
}

void Application_SetLogCallbackDefined(ScriptingBool defined)
{
    LogCallbackArray& listeners = GetGlobalCallbacks().logMessage;
    if (!ScriptingBoolToNative(defined))
        UnregisterLogListener(&ForwardLogToManaged);
    else if (!listeners.IsRegistered(&ForwardLogToManaged))
        RegisterLogListener(&ForwardLogToManaged);
}

// Null (a request already pending) stays null.
ManagedObject Application_RequestUserAuthorization(OmbraEngine::UserAuthorization mode)
{
    return WrapAsyncOperation(RequestCaptureAuthorization(static_cast<int32_t>(mode)));
}

ScriptingBool Application_HasUserAuthorization(OmbraEngine::UserAuthorization mode)
{
    return NativeBoolToScripting(OmbraHasUserAuthorization(static_cast<int32_t>(mode)) == 1);
}

void RegisterApplicationBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.Application::Quit", &Application_Quit);
    ScriptingAddInternalCall("OmbraEngine.Application::get_isPlaying", &Application_get_isPlaying);
    ScriptingAddInternalCall("OmbraEngine.Application::get_isEditor", &Application_get_isEditor);
    ScriptingAddInternalCall("OmbraEngine.Application::get_platform", &Application_get_platform);
    ScriptingAddInternalCall("OmbraEngine.Application::CaptureScreenshot", &Application_CaptureScreenshot);
    ScriptingAddInternalCall("OmbraEngine.Application::get_dataPath", &Application_get_dataPath);
    ScriptingAddInternalCall("OmbraEngine.Application::get_streamingAssetsPath", &Application_get_streamingAssetsPath);
    ScriptingAddInternalCall("OmbraEngine.Application::get_persistentDataPath", &Application_get_persistentDataPath);
    ScriptingAddInternalCall("OmbraEngine.Application::get_temporaryCachePath", &Application_get_temporaryCachePath);
    ScriptingAddInternalCall("OmbraEngine.Application::Internal_ExternalCall", &Application_Internal_ExternalCall);
    ScriptingAddInternalCall("OmbraEngine.Application::OpenURL", &Application_OpenURL);
    ScriptingAddInternalCall("OmbraEngine.Application::set_targetFrameRate", &Application_set_targetFrameRate);
    ScriptingAddInternalCall("OmbraEngine.Application::get_systemLanguage", &Application_get_systemLanguage);
    ScriptingAddInternalCall("OmbraEngine.Application::SetLogCallbackDefined", &Application_SetLogCallbackDefined);
    ScriptingAddInternalCall("OmbraEngine.Application::RequestUserAuthorization",
                             &Application_RequestUserAuthorization);
    ScriptingAddInternalCall("OmbraEngine.Application::HasUserAuthorization", &Application_HasUserAuthorization);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterApplicationBindings);
