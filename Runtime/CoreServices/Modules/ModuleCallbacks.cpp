#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
// Constant-initialised, so modules may add themselves from any static
// constructor whatever order the linker gives them.
constinit ModuleCallbacks g_ModuleCallbacks;
constinit StaticModuleRegistration g_StaticModules[kMaxStaticModules] = {};
constinit int g_StaticModuleCount = 0;
}  // namespace

ModuleCallbacks& GetModuleCallbacks()
{
    return g_ModuleCallbacks;
}

bool AddStaticModule(StaticModuleRegistration registration)
{
    AssertMsg(g_StaticModuleCount < kMaxStaticModules, "AddStaticModule: raise kMaxStaticModules");
    if (registration == nullptr || g_StaticModuleCount >= kMaxStaticModules)
        return false;
    g_StaticModules[g_StaticModuleCount++] = registration;
    return true;
}

void RegisterModules()
{
    if (g_ModuleCallbacks.registered)
        return;
    g_ModuleCallbacks.registered = true;
    for (int index = 0; index < g_StaticModuleCount; ++index)
        g_StaticModules[index](g_ModuleCallbacks);
    StaticInitCleanupRegistry::ExecuteInitializations();
    g_ModuleCallbacks.afterRegistration.Invoke();
}

void InvokeModuleInitializeCallbacks()
{
    g_ModuleCallbacks.initialize.Invoke();
}

void InvokeModuleCleanupCallbacks()
{
    g_ModuleCallbacks.cleanup.Invoke();
}

void ResetModuleCallbacks()
{
    g_ModuleCallbacks.initialize.Clear();
    g_ModuleCallbacks.reserved.Clear();
    g_ModuleCallbacks.cleanup.Clear();
    g_ModuleCallbacks.afterRegistration.Clear();
    g_ModuleCallbacks.registered = false;
}
