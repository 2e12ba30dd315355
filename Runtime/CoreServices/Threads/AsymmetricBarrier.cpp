/*
 * Switches the process-wide barrier on if the system grants it, and issues it for the sleeping
 * side.
 */
#include "Runtime/CoreServices/Threads/AsymmetricBarrier.h"

#include "Platform/System/PlatformSystem.h"

bool EnableAsymmetricBarriers()
{
#if defined(__SANITIZE_THREAD__)
    // The flag stays false, so both sides use FullMemoryBarrier.
    return false;
#else
    if (!ombra_barrier_detail::g_ProcessBarrier.load(std::memory_order_relaxed) && EnableProcessMemoryBarrier())
        ombra_barrier_detail::g_ProcessBarrier.store(true, std::memory_order_relaxed);
    return ombra_barrier_detail::g_ProcessBarrier.load(std::memory_order_relaxed);
#endif
}

bool ombra_barrier_detail::SleepWithProcessBarrier()
{
    return ProcessMemoryBarrier();
}
