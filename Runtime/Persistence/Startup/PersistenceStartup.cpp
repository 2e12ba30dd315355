// The persistence row of the start-up order: the persistent manager.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace
{
bool InstallPersistentManager()
{
    InitPersistentManager();
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::PersistentManager, &InstallPersistentManager, &CleanupPersistentManager);
