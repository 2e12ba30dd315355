#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<PersistentObjectStore> g_PersistentObjectStore;
}

PersistentObjectStore* SetPersistentObjectStore(PersistentObjectStore* store)
{
    return g_PersistentObjectStore.Set(store);
}

PersistentObjectStore* GetPersistentObjectStore()
{
    return g_PersistentObjectStore.Get();
}
