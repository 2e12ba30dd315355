/*
 * Wraps a pthread mutex, made recursive by its attributes.
 */
#include "Runtime/CoreServices/Threads/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Handle, &attributes);
    // An initialised mutex no longer depends on the attributes object.
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Handle);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Handle);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Handle);
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Handle) == 0;
}

void Mutex::WaitUntilFree()
{
    // A caller that already holds the mutex passes straight through, because it is recursive.
    Lock();
    Unlock();
}
