#include "Runtime/CoreServices/Threads/ReadWriteLock.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
constexpr uint64_t kOneActiveReader = uint64_t(1) << ReadWriteLock::kActiveReadersShift;
constexpr uint64_t kOneWaitingReader = uint64_t(1) << ReadWriteLock::kWaitingReadersShift;
constexpr uint64_t kOneWriter = uint64_t(1) << ReadWriteLock::kWritersShift;
}  // namespace

ReadWriteLock::ReadWriteLock() : m_State(0) {}

ReadWriteLock::~ReadWriteLock()
{
    AssertMsg(GetState() == 0, "ReadWriteLock destroyed while held or waited on.");
}

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        // Behind a counted writer a reader queues; otherwise it enters at once.
        next = Writers(old) > 0 ? old + kOneWaitingReader : old + kOneActiveReader;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (Writers(old) > 0)
        m_ReadersSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    AssertMsg(ActiveReaders(old) > 0, "ReadUnlock without a matching ReadLock.");
    while (!m_State.compare_exchange_weak(old, old - kOneActiveReader, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
    {
    }

    // The last reader out hands the lock to one waiting writer.
    if (ActiveReaders(old) == 1 && Writers(old) > 0)
        m_WritersSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    uint64_t old = m_State.fetch_add(kOneWriter, std::memory_order_acq_rel);
    AssertMsg(Writers(old) < kCountMask, "Too many writers counted on a ReadWriteLock.");

    if (ActiveReaders(old) > 0 || Writers(old) > 0)
        m_WritersSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t released;
    do
    {
        AssertMsg(Writers(old) > 0, "WriteUnlock without a matching WriteLock.");
        next = old - kOneWriter;
        // Readers that queued while this writer held the lock go first, all
        // of them at once; the next writer waits for the last of them.
        released = WaitingReaders(old);
        if (released > 0)
        {
            next &= ~(kCountMask << kWaitingReadersShift);
            next |= released << kActiveReadersShift;
        }
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (released > 0)
    {
        for (uint64_t i = 0; i < released; ++i)
            m_ReadersSemaphore.Signal();
    }
    else if (Writers(old) > 1)
    {
        m_WritersSemaphore.Signal();
    }
}
