// The platform services' row of the start-up order: the screen manager, the
// touch store (with the engine's touch input reading it) and fresh device
// caches exist from here on.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/TouchStore.h"

namespace
{
bool InstallPlatformServices()
{
    ResetDeviceInfoCaches();
    CreateScreenManager();
    CreateTouchStore();
    return true;
}

void RemovePlatformServices()
{
    DestroyTouchStore();
    DestroyScreenManager();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::PlatformServices, &InstallPlatformServices, &RemovePlatformServices);
