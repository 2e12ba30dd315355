#pragma once
// AllocatorLock: the short lock the heap allocators hold around their
// statistics and ownership maps.
//
// The sections it guards are a few dozen instructions and never call out, so
// an uncontended lock costs one atomic exchange and a release store. A waiter
// spins briefly, then yields its processor to the holder. Not recursive: code
// that holds it must not call back into the allocator.

#include <atomic>

class AllocatorLock
{
public:
    AllocatorLock() = default;
    AllocatorLock(const AllocatorLock&) = delete;
    AllocatorLock& operator=(const AllocatorLock&) = delete;

    void Lock()
    {
        if (!m_Locked.exchange(true, std::memory_order_acquire))
            return;
        LockContended();
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        AllocatorLock& m_Lock;
    };

private:
    void LockContended();

    std::atomic<bool> m_Locked{false};
};
