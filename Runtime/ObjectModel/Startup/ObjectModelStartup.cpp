// The object model's row of the start-up order: every class registered and
// numbered, the message ids assigned (class initialisers register message
// callbacks with them), every class initialised, and the manager types known.
// The engine's graphics start resolves the message callbacks once the class
// post-initialisers have run.

#include "Runtime/ObjectModel/Startup/ObjectModelStartup.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

namespace
{
InstalledFunctionSlot<AdditionalClassesScope::RegisterClassesFunction> s_RegisterAdditionalClasses;

bool InstallTypeRegistry()
{
    Object::StaticInitialize();
    RegisterAllClasses();
    if (AdditionalClassesScope::RegisterClassesFunction registerClasses = s_RegisterAdditionalClasses.Get())
        registerClasses();
    GetTypeRegistry()->InitializeTypeIndices();
    GetMessageHandler().Initialize(*GetTypeRegistry(), *TypeOf<Object>());
    InitializeGameManagerTypes();
    GetTypeRegistry()->InitializeAllClasses();
    return true;
}

void RemoveTypeRegistry()
{
    ClearGameManagerTable();
    GetMessageHandler().Cleanup();
    GetTypeRegistry()->CleanupAllClasses();
    Object::StaticDestroy();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::TypeRegistry, &InstallTypeRegistry, &RemoveTypeRegistry);

AdditionalClassesScope::AdditionalClassesScope(RegisterClassesFunction registerClasses)
{
    ASSERT_MAIN_THREAD();
    if (registerClasses == nullptr)
        return;
    if (IsStartupStepInstalled(StartupStep::TypeRegistry))
    {
        AssertMsg(false, "Additional classes were given while the type registry's start-up row is installed: they "
                         "would never be registered");
        return;
    }
    if (s_RegisterAdditionalClasses.IsInstalled())
    {
        AssertMsg(false, "Additional classes were given while others are in place");
        return;
    }
    s_RegisterAdditionalClasses.Set(registerClasses);
    m_Installed = true;
}

AdditionalClassesScope::~AdditionalClassesScope()
{
    if (m_Installed)
        s_RegisterAdditionalClasses.Set(nullptr);
}
