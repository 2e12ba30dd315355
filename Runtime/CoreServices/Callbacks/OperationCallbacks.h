#pragma once
// SimpleCallbackRecord: the completion callback a loading operation keeps --
// a function and its user data, run once when the operation finishes.
//
// Contract: InvokeSimpleCallback runs the function only while the record is
// pending and clears it first, so a second invocation (or one from inside the
// function) does nothing. The object-bound variant, which resolves its target
// by instance id, is ObjectCallbackRecord (ObjectModel/Modules/ObjectCallback.h).
// Not thread-safe: set and invoke on one thread, or under the operation's lock.

using SimpleCallbackFunction = void (*)(void* userData);

struct SimpleCallbackRecord
{
    const void* pending = nullptr;  // non-null while a call is due
    SimpleCallbackFunction function = nullptr;
    void* userData = nullptr;

    bool IsPending() const { return pending != nullptr; }
};

// Arms the record: the next InvokeSimpleCallback calls function(userData).
inline void SetSimpleCallback(SimpleCallbackRecord& record, SimpleCallbackFunction function, void* userData)
{
    record.function = function;
    record.userData = userData;
    record.pending = function != nullptr ? &record : nullptr;
}

inline void InvokeSimpleCallback(SimpleCallbackRecord& record)
{
    if (record.pending == nullptr)
        return;
    record.pending = nullptr;
    record.function(record.userData);
}
