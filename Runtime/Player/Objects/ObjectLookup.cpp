/*
 * Finds an object by instance id among those loaded, and answers null while the persistent store
 * still returns that same pointer from its threaded-load lookup.
 */
#include "Runtime/Player/Objects/ObjectLookup.h"

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"

Object* FindRegisteredObject(int32_t instanceID)
{
    Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    PersistentObjectStore* store = GetPersistentObjectStore();
    if (object != nullptr && store != nullptr && store->FindLoadedObjectThreaded(instanceID) == object)
        return nullptr;
    return object;
}
