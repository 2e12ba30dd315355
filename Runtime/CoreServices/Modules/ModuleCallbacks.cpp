#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
// Constant-initialised, so modules may add themselves from any static
// constructor whatever order the linker gives them.
constinit ModuleCallbacks s_ModuleCallbacks;
constinit StaticModuleRegistration s_StaticModules[kMaxStaticModules] = {};
constinit int s_StaticModuleCount = 0;
}  // namespace

ModuleCallbacks& GetModuleCallbacks()
{
    return s_ModuleCallbacks;
}

bool AddStaticModule(StaticModuleRegistration registration)
{
    AssertMsg(s_StaticModuleCount < kMaxStaticModules, "AddStaticModule: raise kMaxStaticModules");
    if (registration == nullptr || s_StaticModuleCount >= kMaxStaticModules)
        return false;
    s_StaticModules[s_StaticModuleCount++] = registration;
    return true;
}

void RegisterModules()
{
    ASSERT_MAIN_THREAD();
    if (s_ModuleCallbacks.registered)
        return;
    s_ModuleCallbacks.registered = true;
    for (int index = 0; index < s_StaticModuleCount; ++index)
        s_StaticModules[index](s_ModuleCallbacks);
    StaticInitCleanupRegistry::ExecuteInitializations();
    s_ModuleCallbacks.afterRegistration.Invoke();
}

void InvokeModuleInitializeCallbacks()
{
    ASSERT_MAIN_THREAD();
    s_ModuleCallbacks.initialize.Invoke();
}

void InvokeModuleCleanupCallbacks()
{
    ASSERT_MAIN_THREAD();
    s_ModuleCallbacks.cleanup.Invoke();
}

void ResetModuleCallbacks()
{
    s_ModuleCallbacks.initialize.Clear();
    s_ModuleCallbacks.reserved.Clear();
    s_ModuleCallbacks.cleanup.Clear();
    s_ModuleCallbacks.afterRegistration.Clear();
    s_ModuleCallbacks.registered = false;
}
