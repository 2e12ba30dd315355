#pragma once
// AsyncOperation: the base of every operation that finishes later than the
// call that starts it (scene and asset loads, asset-bundle loads, unloading
// of unused assets, authorisation requests of the platform layer).
//
// Contract:
// - Reference counted (ThreadSharedObject): 1 after construction, the
//   creator's. The owner that finishes the operation, a managed wrapper and a
//   waiting coroutine each hold one reference; AddRef takes one, Release drops
//   one and the last Release deletes the object on whatever thread it runs.
//   Operations are created with plain `new` (the engine's global new).
// - Completion, by the owner on the main thread: finish its own work, publish
//   the finished state (release), InvokeCoroutine so a waiting coroutine
//   resumes in the same frame, then Release its reference. An owner that
//   shuts down with operations never performed calls CleanupCoroutine and
//   Release on each.
// - At most one coroutine waits on an operation: SetCoroutineCallback stores
//   it (all null detaches). The coroutine fields are main-thread only; the
//   reference count is the only field several threads change.
// - Derived classes define IsDone and GetProgress (read on the main thread
//   while another thread may be working: publish state with barriers); the
//   other virtuals have the defaults below.

#include <cstdint>

#include "Runtime/CoreServices/Memory/SharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject
{
public:
    // Resumes the waiting coroutine on `object` (its behaviour).
    using CoroutineCallback = void (*)(Object* object, void* userData);
    // Releases what the waiting coroutine keeps in the user data.
    using CoroutineCleanup = void (*)(void* userData);

    AsyncOperation() = default;
    ~AsyncOperation() override = default;

    virtual bool IsDone() = 0;
    // 0 to 1.
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Drops one reference (full barrier); the last one deletes the operation.
    virtual void Release();

    // Stores the waiting coroutine: the instance id of `object` (0 for null)
    // and the three values. All null detaches.
    void SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CoroutineCleanup cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    int32_t GetCoroutineObjectInstanceID() const { return m_CoroutineObjectID; }

    // With a coroutine waiting: resolves its object by instance id (loading
    // it as any id lookup does); calls the callback when the object exists;
    // then the clean-up (when set); then forgets the coroutine. Nothing
    // without a waiting coroutine. Main thread.
    void InvokeCoroutine();
    // With a coroutine waiting: the clean-up (when set), then forgets the
    // coroutine, without resuming it. Main thread.
    void CleanupCoroutine();

private:
    void ClearCoroutine();

    CoroutineCallback m_CoroutineCallback = nullptr;
    CoroutineCleanup m_CoroutineCleanup = nullptr;
    void* m_CoroutineUserData = nullptr;
    int32_t m_CoroutineObjectID = 0;
};
