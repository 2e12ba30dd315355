/*
 * Holds the state behind the transport's hooks: the manager pointer, the suspend callback array
 * and one random generator. A suspension travels from InvokeApplicationSuspend through the array
 * to OnApplicationSuspend if that is registered there. The registered clean-up ends in
 * ShutdownTransportManager, which takes the manager out of use before freeing it. The clock and
 * the random source work without a manager.
 */
#include "Runtime/OnlineServices/Transport/TransportManager.h"

#include <ctime>
#include <mutex>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

TransportManager* g_TransportManager = nullptr;

namespace
{
// The player-loop slot the transport's step would fill.
constexpr int kTransportLoopSlot = 65;

SuspendCallbackArray s_SuspendCallbacks;

void ShutdownAtCleanup(void*)
{
    ShutdownTransportManager();
}

StaticInitCleanupRegistration s_TransportShutdown(nullptr, &ShutdownAtCleanup, 0);

struct XorShift128
{
    uint32_t x = 0, y = 0, z = 0, w = 0;

    // An all-zero state would make Next return zero for ever, so the addends differ from zero.
    // With seconds = 0 the words are 1, 362436069, 521288629 and 88675123.
    void Seed(uint32_t seconds)
    {
        // Each word its own multiply-and-add of the seconds; never all zero.
        x = seconds * 1812433253u + 1u;
        y = seconds * 1566083941u + 362436069u;
        z = seconds * 1103515245u + 521288629u;
        w = seconds * 134775813u + 88675123u;
    }

    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

XorShift128 s_Random;
std::once_flag s_RandomSeeded;
std::mutex s_RandomLock;
}  // namespace

void ShutdownTransportManager()
{
    TransportManager* manager = g_TransportManager;
    if (manager == nullptr)
        return;
    // The loop step and the suspend entry go first, so neither is still installed when the manager
    // is freed.
    InstallPlayerLoopStep(kTransportLoopSlot, PlayerLoopOwner::None, nullptr);
    s_SuspendCallbacks.Unregister(&OnApplicationSuspend);
    manager->active = false;
    manager->~TransportManager();
    FreeMemory(manager, kMemOmbraNet);
    g_TransportManager = nullptr;
}

void OnApplicationSuspend(bool suspended)
{
    if (suspended && g_TransportManager != nullptr && g_TransportManager->active)
        ReportMessage("Network layer will still work after application suspends", 0, "", __LINE__, kModeLog, 0);
}

SuspendCallbackArray& GetApplicationSuspendCallbacks()
{
    return s_SuspendCallbacks;
}

bool RegisterSuspendCallback(SuspendCallbackArray::Callback callback,
                             SuspendCallbackArray::CallbackWithUserData userCallback, void* userData)
{
    return s_SuspendCallbacks.Register(callback, userCallback, userData);
}

void UnregisterSuspendCallback(SuspendCallbackArray::Callback callback, void* userData)
{
    s_SuspendCallbacks.Unregister(callback, userData);
}

void UnregisterSuspendCallback(SuspendCallbackArray::CallbackWithUserData callback, void* userData)
{
    s_SuspendCallbacks.Unregister(callback, userData);
}

void InvokeApplicationSuspend(bool suspended)
{
    s_SuspendCallbacks.Invoke(suspended);
}

uint32_t TransportTimeMs()
{
    // The fraction of a millisecond is dropped: 1.2349 seconds gives 1234.
    return uint32_t(GetTimeSinceStartup() * 1000.0);
}

uint32_t TransportRandom()
{
    // Seeding finishes before any caller passes this line. The lock below then keeps the four
    // words changing as one step, since Next shifts them all.
    std::call_once(s_RandomSeeded, [] { s_Random.Seed(uint32_t(std::time(nullptr))); });
    std::lock_guard<std::mutex> lock(s_RandomLock);
    return s_Random.Next();
}
