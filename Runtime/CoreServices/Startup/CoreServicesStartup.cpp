// The core's rows of the start-up order: the main thread and the job system.

#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace
{
bool InstallMainThread()
{
    InitMainThreadID();
    return true;
}

bool InstallJobSystem()
{
    CreateJobSystem();
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::MainThread, &InstallMainThread, nullptr);
OMBRA_STARTUP_STEP(StartupStep::JobSystem, &InstallJobSystem, &DestroyJobSystem);
