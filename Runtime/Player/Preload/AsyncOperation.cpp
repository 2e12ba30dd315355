#include "Runtime/Player/Preload/AsyncOperation.h"

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"

void AsyncOperation::Release()
{
    ReleaseSharedObjectVirtual(this);
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData,
                                          CoroutineCleanup cleanup)
{
    ASSERT_MAIN_THREAD();
    m_CoroutineCallback = callback;
    m_CoroutineObjectID = object != nullptr ? object->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    ASSERT_MAIN_THREAD();
    if (m_CoroutineCallback == nullptr)
        return;
    // Copy first: the callback may resume code that detaches or re-attaches.
    CoroutineCallback callback = m_CoroutineCallback;
    CoroutineCleanup cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    int32_t objectID = m_CoroutineObjectID;
    ClearCoroutine();

    if (Object* object = InstanceIDToObject(objectID))
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    ASSERT_MAIN_THREAD();
    if (m_CoroutineCallback == nullptr)
        return;
    CoroutineCleanup cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    ClearCoroutine();
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::ClearCoroutine()
{
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineObjectID = 0;
}
