/*
 * Starts and stops the managed runtime and keeps the list of functions that register internal
 * calls. Families are collected during static initialisation, and the start runs them, passes the
 * settings, initialises the runtime and installs the seams. The stop undoes this from the other
 * end. The start-up row runs both with the folders stored beforehand, so these must be set before
 * the row runs.
 */
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ScriptPlayableCalls.h"
#include "Runtime/Scripting/NativePeers/HeldPeers.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Scripting/Startup/PlayerScriptingSupport.h"
#include "Runtime/Scripting/Startup/ScriptLoadingSupport.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
// Filled from static initialisers, so constant-initialised.
InternalCallFamilyRegistrar s_Families[kMaxInternalCallFamilies] = {};
int s_FamilyCount = 0;

bool s_Started = false;
// True only when the start itself gave the thread the Attached role, so that the stop leaves alone
// a role the thread already had.
bool s_AddedAttachedRole = false;

core::string& ConfigFolder()
{
    // Built at first use, so the folder can be set even while other static objects are being
    // initialised.
    static core::string folder;
    return folder;
}

core::string& DataFolder()
{
    static core::string folder;
    return folder;
}

bool InstallScriptingRuntime()
{
    // Managed code reads the process's command line (Environment), the
    // engine's switches included; a process that parsed none has only its
    // name.
    if (GetCommandLineArgumentCount() > 0)
        return StartScriptingRuntime(ConfigFolder().c_str(), DataFolder().c_str(), GetCommandLineArgumentCount(),
                                     GetCommandLineArguments());
    const char* argv[] = {"ombra"};
    return StartScriptingRuntime(ConfigFolder().c_str(), DataFolder().c_str(), 1, argv);
}

void RemoveScriptingRuntime()
{
    StopScriptingRuntime();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::ScriptingRuntime, &InstallScriptingRuntime, &RemoveScriptingRuntime);

bool AddInternalCallFamily(InternalCallFamilyRegistrar registrar)
{
    // Refusing the 65th family keeps s_Families from being written past its 64 slots.
    if (s_FamilyCount >= kMaxInternalCallFamilies)
    {
        ErrorString("Internal-call family registration failed: too many families.");
        return false;
    }
    s_Families[s_FamilyCount++] = registrar;
    return true;
}

void RegisterAllInternalCalls()
{
    for (int i = 0; i < s_FamilyCount; ++i)
        s_Families[i]();
}

bool StartScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    ASSERT_MAIN_THREAD();
    // Internal calls, arguments and folders must all be in place before ScriptingRuntimeInit. The
    // installations come after it, since what they install works with the runtime.
    RegisterAllInternalCalls();
    quarn::ScriptingRuntimeSetCommandLine(argc, argv);
    quarn::ScriptingRuntimeSetConfigFolder(configFolder);
    quarn::ScriptingRuntimeSetDataFolder(dataFolder);
    quarn::ScriptingRuntimeInit(kScriptingRootDomainName);
    InstallScriptingGCHandles();
    InstallMethodNameCache();
    InstallScriptLoadingSupport();
    InstallPlayerScriptingSupport();
    InstallScriptFieldSerialization();
    InstallScriptPlayableCalls();
    s_AddedAttachedRole = !CurrentThreadHasRole(ThreadRole::Attached);
    if (s_AddedAttachedRole)
        AddCurrentThreadRole(ThreadRole::Attached);
    s_Started = true;
    return true;
}

void StopScriptingRuntime()
{
    ASSERT_MAIN_THREAD();
    // Managed code runs no more: what live managed objects still hold is
    // given back before the runtime goes.
    ReleaseHeldPeers();
    SetScriptStackTraceExtractor(nullptr);
    // Removal mirrors the installation order, with the class tables released in between. All of it
    // precedes the shutdown, because the class pointers belong to the runtime.
    RemoveScriptPlayableCalls();
    RemoveScriptFieldSerialization();
    RemovePlayerScriptingSupport();
    RemoveScriptLoadingSupport();
    RemoveMethodNameCache();
    ReleaseScriptingClassTables();
    RemoveScriptingGCHandles();
    quarn::ScriptingRuntimeShutdown();
    if (s_AddedAttachedRole)
        RemoveCurrentThreadRole(ThreadRole::Attached);
    s_AddedAttachedRole = false;
    s_Started = false;
}

bool IsScriptingRuntimeStarted()
{
    return s_Started;
}

void SetScriptingRuntimeFolders(const core::string& configFolder, const core::string& dataFolder)
{
    ConfigFolder() = configFolder;
    DataFolder() = dataFolder;
}
