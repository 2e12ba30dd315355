#include "Runtime/CoreServices/Memory/AllocatorLock.h"

#include <sched.h>

namespace
{
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}  // namespace

void AllocatorLock::LockContended()
{
    for (int spins = 0;; ++spins)
    {
        // Wait on a plain load so that waiters do not fight over the line.
        while (m_Locked.load(std::memory_order_relaxed))
        {
            if (spins < 64)
            {
                CpuRelax();
                ++spins;
            }
            else
            {
                sched_yield();
            }
        }
        if (!m_Locked.exchange(true, std::memory_order_acquire))
            return;
    }
}
