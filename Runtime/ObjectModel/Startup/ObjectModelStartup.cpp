// The object model's row of the start-up order: every class registered,
// numbered and initialised, and the manager types known.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

namespace
{
bool InstallTypeRegistry()
{
    Object::StaticInitialize();
    RegisterAllClasses();
    GetTypeRegistry()->InitializeTypeIndices();
    InitializeGameManagerTypes();
    GetTypeRegistry()->InitializeAllClasses();
    return true;
}

void RemoveTypeRegistry()
{
    ClearGameManagerTable();
    GetTypeRegistry()->CleanupAllClasses();
    Object::StaticDestroy();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::TypeRegistry, &InstallTypeRegistry, &RemoveTypeRegistry);
