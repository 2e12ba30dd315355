/*
 * Holds the installed store in one file-local slot, so both functions below work on the same
 * process-wide pointer.
 */
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<PersistentObjectStore> s_PersistentObjectStore;
}

PersistentObjectStore* SetPersistentObjectStore(PersistentObjectStore* store)
{
    return s_PersistentObjectStore.Set(store);
}

PersistentObjectStore* GetPersistentObjectStore()
{
    return s_PersistentObjectStore.Get();
}
