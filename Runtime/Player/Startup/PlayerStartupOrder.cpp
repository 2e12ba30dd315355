// The player's rows of the start-up order: its services for the core, the
// object deletion thread with the high-level destroy, and the player-loop
// steps.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/PlayerRuntimeServices.h"
#include "Runtime/Player/Unloading/BatchDelete.h"

namespace
{
bool InstallServices()
{
    InstallPlayerRuntimeServices();
    return true;
}

bool InstallObjectDeletion()
{
    StartDeleteThread();
    SetHighLevelDestroyFunction(&DestroyObjectHighLevelDefault);
    return true;
}

void RemoveObjectDeletion()
{
    SetHighLevelDestroyFunction(nullptr);
    StopDeleteThread();
}

bool InstallLoopSteps()
{
    InstallPlayerLoopCallbacks();
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::PlayerRuntimeServices, &InstallServices, &RemovePlayerRuntimeServices);
OMBRA_STARTUP_STEP(StartupStep::ObjectDeletion, &InstallObjectDeletion, &RemoveObjectDeletion);
OMBRA_STARTUP_STEP(StartupStep::PlayerLoopSteps, &InstallLoopSteps, &RemovePlayerLoopCallbacks);
