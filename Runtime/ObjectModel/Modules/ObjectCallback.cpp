#include "Runtime/ObjectModel/Modules/ObjectCallback.h"

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"

void SetObjectCallback(ObjectCallbackRecord& record, ObjectCallbackFunction callback, Object* target, void* userData,
                       ObjectCallbackCleanup cleanup)
{
    record.callback = callback;
    record.cleanup = cleanup;
    record.userData = userData;
    record.targetInstanceID = target != nullptr ? target->GetInstanceID() : 0;
}

void InvokeObjectCallback(ObjectCallbackRecord& record)
{
    ASSERT_MAIN_THREAD();
    if (!record.IsPending())
        return;
    // Cleared first: a callback that invokes the record again finds nothing.
    const ObjectCallbackRecord pending = record;
    record = ObjectCallbackRecord();

    // A callback set without target runs with null; one whose target is gone
    // does not run at all.
    Object* target = pending.targetInstanceID != 0 ? InstanceIDToObject(pending.targetInstanceID) : nullptr;
    if (pending.targetInstanceID == 0 || target != nullptr)
        pending.callback(target, pending.userData);
    if (pending.cleanup != nullptr)
        pending.cleanup(pending.userData);
}
