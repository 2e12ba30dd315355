#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"

namespace
{
PersistentObjectStore* g_PersistentObjectStore = nullptr;
}

void SetPersistentObjectStore(PersistentObjectStore* store)
{
    g_PersistentObjectStore = store;
}

PersistentObjectStore* GetPersistentObjectStore()
{
    return g_PersistentObjectStore;
}
