#pragma once
// PPtr<T>: a reference to an engine object of class T (or derived) by
// instance id, and its stored form "PPtr<" + class name + ">" (fields
// "m_FileID" and "m_PathID", see ObjectReferenceTransfer.h).
//
// Contract:
// - The reference holds only the id: it never keeps an object alive, and it
//   answers null once the object is gone or when the object is not a T.
// - Dereferencing (Resolve) may load the object from its stored file
//   (InstanceIDToObject); ResolveForTransfer is what a Transfer function uses
//   after reading: on the loading thread it takes the loading-thread lookup.
// - GetTypeString builds the stored type name from T's registered class name
//   into a per-thread buffer; the type-tree backend copies it.

#include <cstddef>
#include <cstdio>

#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Serialize/TransferFlags.h"
#include "Runtime/ObjectModel/Objects/Object.h"

template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object, or null when the id names nothing of class T.
    T* Resolve() const { return Cast(InstanceIDToObject(m_InstanceID)); }

    // The object a reader just read the id of: under threaded serialization
    // through the loading-thread lookup, which may read it from its file.
    template <class TransferFunction>
    T* ResolveForTransfer(TransferFunction& transfer) const
    {
        if (transfer.GetFlags() & kThreadedSerialization)
            return Cast(InstanceIDToObjectForLoadingThread(m_InstanceID, true));
        return Resolve();
    }

    // "m_FileID" and "m_PathID": the bytes a stored reference takes.
    static constexpr size_t kMinimumStoredSize = 12;

    static const char* GetTypeString()
    {
        thread_local char name[128];
        std::snprintf(name, sizeof(name), "PPtr<%s>", TypeOf<T>()->className);
        return name;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferObjectReference(m_InstanceID, transfer);
    }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    static T* Cast(Object* object) { return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr; }

    int32_t m_InstanceID = 0;
};
