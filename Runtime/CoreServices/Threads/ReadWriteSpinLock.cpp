#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"

#include <sched.h>

namespace
{
// A holder keeps the lock for one table operation, so a short spin usually
// suffices; after it the waiter yields so that the holder can run.
constexpr int kSpinsBeforeYield = 64;

void Backoff(int& spins)
{
    if (++spins >= kSpinsBeforeYield)
    {
        sched_yield();
        spins = 0;
    }
}
}  // namespace

void ReadWriteSpinLock::ReadLock()
{
    int spins = 0;
    std::uint64_t expected = 0;
    for (;;)
    {
        if (expected == kWriterMark)
            expected = 0;
        if (m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        Backoff(spins);
    }
}

void ReadWriteSpinLock::WriteLock()
{
    int spins = 0;
    std::uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire, std::memory_order_relaxed))
    {
        expected = 0;
        Backoff(spins);
    }
}
