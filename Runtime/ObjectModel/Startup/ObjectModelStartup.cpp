// The object model's row of the start-up order: every class registered and
// numbered, the message ids assigned (class initialisers register message
// callbacks with them), every class initialised, and the manager types known.
// The engine's graphics start resolves the message callbacks once the class
// post-initialisers have run.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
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
