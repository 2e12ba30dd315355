/*
 * Empties the object world in passes that reach further each time, from root game objects to
 * whatever is left at the end. The passes that search by type collect instance ids first and look
 * each one up again just before destroying it. Callbacks and the scripting bridge run between the
 * passes, while the global managers are still in their table.
 */
#include "Runtime/Player/Startup/PlayerShutdown.h"

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"

namespace
{
bool IsKept(const Object& object)
{
    return (object.GetHideFlags() & kKeptHideFlag) != 0;
}

bool IsManager(const Object& object)
{
    return object.IsDerivedFrom(*TypeOf<GameManager>());
}

// The instance ids of the live objects of a type, looked up again one by one
// when they are destroyed.
dynamic_array<int32_t> LiveInstanceIDs(const TypeRecord& type)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects, true);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

bool IsRoot(const GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryTransform();
    // A game object without a transform has no parent to be destroyed with, so it counts as a
    // root.
    return transform == nullptr || transform->GetParent() == nullptr;
}

void DestroyGameObjects(bool rootsNotKeptOnly)
{
    for (int32_t id : LiveInstanceIDs(*TypeOf<GameObject>()))
    {
        auto* gameObject = static_cast<GameObject*>(InstanceIDToObject(id));
        // Null means that an earlier destruction in this loop took the object along, such as a
        // child that went with its root.
        if (gameObject == nullptr || gameObject->IsPersistent())
            continue;
        if (rootsNotKeptOnly && (IsKept(*gameObject) || !IsRoot(*gameObject)))
            continue;
        DestroyObjectHighLevel(gameObject, true);
    }
}

template <class Predicate>
void DestroyObjectsWhere(Predicate destroy)
{
    for (int32_t id : LiveInstanceIDs(*TypeOf<Object>()))
    {
        Object* object = InstanceIDToObject(id);
        if (object != nullptr && destroy(*object))
            DestroySingleObject(object);
    }
}

void DestroyGlobalManagers()
{
    // Stops at 1, so entry 0 outlives the other managers and falls to the last sweep.
    for (int index = ManagerIndex::Count - 1; index >= 1; --index)
    {
        GameManager* manager = GetGameManagerPtr(index);
        if (manager == nullptr)
            continue;
        // The entry is cleared first, so code that runs during the destruction finds null in the
        // table instead of a manager that is half gone.
        SetGameManager(index, nullptr);
        DestroySingleObject(manager);  // unloads it from the persistent manager first
    }
}
}  // namespace

void DestroyAllObjects()
{
    GetGlobalCallbacks().beforeDestroyAllObjects.Invoke();
    DestroyGameObjects(true);
    // Without the filter this also takes kept game objects and children that are still alive;
    // persistent ones are left to the sweeps below.
    DestroyGameObjects(false);
    if (PlayerManagedCalls* managed = g_PlayerManagedCalls.Get())
        managed->DisableScriptsBeforeUnload();
    DestroyObjectsWhere([](const Object& object) { return !IsManager(object) && !IsKept(object); });
    GetGlobalCallbacks().afterDestroyingObjects.Invoke();
    DestroyObjectsWhere([](const Object& object) { return !IsManager(object); });
    DestroyGlobalManagers();
    DestroyObjectsWhere([](const Object&) { return true; });
    // The loop over the managers did not touch entry 0, whose object the sweep above has just
    // destroyed, so the table must not keep its pointer.
    ClearGameManagerTable();
}
