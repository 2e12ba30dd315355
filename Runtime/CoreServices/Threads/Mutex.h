#pragma once
// Mutex: the engine's recursive mutex.
//
// The thread that holds it may lock it again and must unlock it as often.
// Mutex::AutoLock locks for the lifetime of a scope. A Mutex may be a static
// object used before main: it needs no allocation to be constructed.

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken without waiting.
    bool TryLock();
    // Returns once no other thread holds the mutex (locks and unlocks at once).
    void WaitUntilFree();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Handle;
};
