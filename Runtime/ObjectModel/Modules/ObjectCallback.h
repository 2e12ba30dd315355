#pragma once
// ObjectCallbackRecord: the completion callback an asynchronous operation
// keeps for one engine object (the scripting bridge sets one so that a
// coroutine waiting on the operation resumes).
//
// Contract:
// - The record holds the target by instance id, never by pointer: the target
//   may be destroyed while the operation runs. Invoking resolves the id; a
//   target that is gone gets no call, but the clean-up still runs.
// - Invoking clears the record: a second invocation does nothing.
// - Set and invoke on the main thread (InstanceIDToObject may load the target).

#include <cstdint>

class Object;

using ObjectCallbackFunction = void (*)(Object* target, void* userData);
using ObjectCallbackCleanup = void (*)(void* userData);

struct ObjectCallbackRecord
{
    ObjectCallbackFunction callback = nullptr;  // null: nothing pending
    ObjectCallbackCleanup cleanup = nullptr;
    void* userData = nullptr;
    int32_t targetInstanceID = 0;  // 0: no target

    bool IsPending() const { return callback != nullptr; }
};

// Stores the callback, clean-up and user data, and the target's id (0 without target).
void SetObjectCallback(ObjectCallbackRecord& record, ObjectCallbackFunction callback, Object* target, void* userData,
                       ObjectCallbackCleanup cleanup);
// When pending: the callback with the target (when it still resolves), then
// the clean-up (always), then the record is cleared.
void InvokeObjectCallback(ObjectCallbackRecord& record);
