#pragma once
// ReadWriteLock: a reader/writer lock for data that is read often from many
// threads and written rarely (the type registry's placeholder table, the file
// system's mount table).
//
// Contract:
// - Any number of readers hold the lock together; a writer holds it alone.
// - Writers take precedence: once a writer is counted, new readers queue
//   behind it, so a steady stream of readers cannot starve a writer.
// - Not recursive: a thread must not take the lock again, for reading or for
//   writing, while it holds it (doing so can deadlock).
// - Every ReadLock is paired with one ReadUnlock on the same thread, every
//   WriteLock with one WriteUnlock; use the scoped helpers where possible.
// - At most 2^21 - 1 threads may be counted in each state at once.
//
// The whole state is one 64-bit word changed by compare-and-swap: active
// readers in bits 0-20, waiting readers in bits 21-41, writers (the one that
// holds the lock plus the ones waiting) in bits 42-62. Threads that must wait
// sleep on one of two counting semaphores, one for readers, one for writers.

#include <atomic>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"

class ReadWriteLock
{
public:
    ReadWriteLock();
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The raw state word, for tests and diagnostics.
    uint64_t GetState() const { return m_State.load(std::memory_order_acquire); }

    static constexpr int kCountBits = 21;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
    static constexpr int kActiveReadersShift = 0;
    static constexpr int kWaitingReadersShift = kCountBits;
    static constexpr int kWritersShift = 2 * kCountBits;

    static uint64_t ActiveReaders(uint64_t state) { return (state >> kActiveReadersShift) & kCountMask; }
    static uint64_t WaitingReaders(uint64_t state) { return (state >> kWaitingReadersShift) & kCountMask; }
    static uint64_t Writers(uint64_t state) { return (state >> kWritersShift) & kCountMask; }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_State;
    Semaphore m_ReadersSemaphore;
    Semaphore m_WritersSemaphore;
};
