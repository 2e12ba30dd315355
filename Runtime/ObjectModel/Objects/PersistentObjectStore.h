#pragma once
// PersistentObjectStore: what the object model asks of the store that loads
// objects from stored files (the persistent manager of the serialization
// subsystem, which lies above the object model and installs itself here).
//
// Contract:
// - One store per process, installed with SetPersistentObjectStore at start-up
//   and removed (null) at shutdown, on the main thread, while no lookup runs.
// - Without a store no object is ever loaded: lookups of ids that are not live
//   give null, no id is available for loading, and making an object
//   unpersistent only clears its persistent bit.
// - The store does its own locking; the object model calls it without holding
//   the registry lock, except where an operation below says otherwise.
// - References inside stored data are converted by the serialization
//   subsystem's reference resolver (Runtime/Persistence/ReferenceResolution.h),
//   which the same manager installs; they are not part of this interface.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

class Object;

enum MakeUnpersistentMode : int
{
    kUnpersistentKeep = 0,
    kUnpersistentDestroy = 1,  // the id is recorded as destroyed in its file
};

class PersistentObjectStore
{
public:
    virtual ~PersistentObjectStore() = default;

    // Loads (or integrates a loaded) object, registers and awakes it; null
    // when it cannot be loaded or while another load is in progress.
    virtual Object* ReadObject(int32_t instanceID) = 0;
    // For the loading thread: a live object, an object read but not yet
    // integrated, else the object read without registering it.
    virtual Object* ReadObjectThreaded(int32_t instanceID) = 0;
    // An object read on the loading thread and not yet integrated; never reads.
    virtual Object* FindLoadedObjectThreaded(int32_t instanceID) = 0;
    virtual bool IsInstanceIDAvailable(int32_t instanceID) = 0;
    // Clears the object's persistent bit and forgets its stored identity.
    virtual void MakeObjectUnpersistent(int32_t instanceID, MakeUnpersistentMode mode) = 0;
    // The id of (stored-file path, local file id); a new positive id when the
    // pair is unknown.
    virtual int32_t GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localFileID) = 0;
    // Loads every listed object not loaded yet, in list order.
    virtual void LoadObjects(const int32_t* instanceIDs, int count) = 0;
    // Reads every object of a stored file; 0 on success.
    virtual int LoadFileCompletely(const core::string& path) = 0;
};

// Installs the store (null removes it); returns the previous one.
PersistentObjectStore* SetPersistentObjectStore(PersistentObjectStore* store);
PersistentObjectStore* GetPersistentObjectStore();
