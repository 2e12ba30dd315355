// The player's rows of the start-up order: its services for the core and the
// player-loop steps.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Player/PlayerRuntimeServices.h"

namespace
{
bool InstallServices()
{
    InstallPlayerRuntimeServices();
    return true;
}

bool InstallLoopSteps()
{
    InstallPlayerLoopCallbacks();
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::PlayerRuntimeServices, &InstallServices, &RemovePlayerRuntimeServices);
OMBRA_STARTUP_STEP(StartupStep::PlayerLoopSteps, &InstallLoopSteps, &RemovePlayerLoopCallbacks);
