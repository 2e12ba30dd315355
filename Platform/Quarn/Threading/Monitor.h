#pragma once
// System.Threading.Monitor: the lock every managed object carries, as managed
// code takes it with `lock (someObject)`. Code that shares a managed list
// with another thread (the audio thread walks lists the main thread changes)
// guards it with the lock of an object both sides know.
//
//   {
//       quarn::MonitorLock hold(container->lockObject);   // Monitor::Enter
//       container->items->Insert(at, item);                // may raise: the lock is still released
//   }                                                       // Monitor::Exit
//
// Contract:
// - The lock is recursive: the owning thread may enter again and must exit
//   as often as it entered. Other threads wait until it is released.
// - Entering with null raises ArgumentNullException; exiting a lock the
//   calling thread does not own raises SynchronizationLockException.
// - Only attached threads use it (the object is a managed reference). An
//   object's lock costs nothing while nobody holds or waits for it: the
//   runtime keeps a record only for locks in use.

#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/Object.h"

namespace quarn
{

class Monitor final : public Object
{
public:
    static void Enter(Ref<Object> object);
    static void Exit(Ref<Object> object);
    // Whether the calling thread holds the object's lock.
    static bool IsEntered(Ref<Object> object);

    QUARN_CLASS("System.Threading", Monitor, Object)
    {
        QUARN_METHOD(Enter);
        QUARN_METHOD(Exit);
        QUARN_METHOD(IsEntered);
    }
};

// Holds an object's lock for a scope; released also when the scope is left
// by an exception.
class MonitorLock
{
public:
    explicit MonitorLock(Ref<Object> object) : object_(object) { Monitor::Enter(object_); }
    ~MonitorLock();
    MonitorLock(const MonitorLock&) = delete;
    MonitorLock& operator=(const MonitorLock&) = delete;

private:
    Ref<Object> object_;  // a local of the holder's stack: the collector sees it
};

}  // namespace quarn
