#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<PlayerServices> s_PlayerServices;
}

PlayerServices* SetPlayerServices(PlayerServices* services)
{
    return s_PlayerServices.Set(services);
}

PlayerServices* GetPlayerServices()
{
    return s_PlayerServices.Get();
}
