#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

#include <atomic>

namespace
{
std::atomic<PlayerServices*> gPlayerServices{nullptr};
}

PlayerServices* SetPlayerServices(PlayerServices* services)
{
    return gPlayerServices.exchange(services);
}

PlayerServices* GetPlayerServices()
{
    return gPlayerServices.load(std::memory_order_acquire);
}
