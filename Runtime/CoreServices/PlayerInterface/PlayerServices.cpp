#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<PlayerServices> gPlayerServices;
}

PlayerServices* SetPlayerServices(PlayerServices* services)
{
    return gPlayerServices.Set(services);
}

PlayerServices* GetPlayerServices()
{
    return gPlayerServices.Get();
}
