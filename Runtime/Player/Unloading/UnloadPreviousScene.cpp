/*
 * Destroys the previous scene's game objects in two passes over a list of instance ids, then lets
 * the hooks and the global callbacks finish the unload. Ids are kept rather than pointers because
 * destroying one object can remove others further down the list. The printed time leaves out the
 * wait for graphics work.
 */
#include "Runtime/Player/Unloading/UnloadPreviousScene.h"

#include <chrono>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Objects/ObjectLookup.h"

namespace
{
}

void UnloadPreviousSceneObjects(UnloadPreviousSceneHooks* hooks)
{
    ASSERT_MAIN_THREAD();
    if (hooks != nullptr)
        hooks->WaitForPendingGraphicsWork();
    const auto start = std::chrono::steady_clock::now();

    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<GameObject>(), gameObjects, false);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (Object* object : gameObjects)
        if (!object->IsPersistent() && (object->GetHideFlags() & kKeptHideFlag) == 0)
            ids.push_back(object->GetInstanceID());

    // Roots first, each with its hierarchy; then what is left (children of
    // kept parents), alone.
    for (int32_t id : ids)
    {
        // An earlier destruction may have taken this object along with its hierarchy, so the id is
        // looked up again just before use.
        Object* object = FindRegisteredObject(id);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        Transform* transform = static_cast<GameObject*>(object)->QueryTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectHighLevel(object);
    }
    // With a kept parent K and a listed child C, the first pass skips C because it has a parent;
    // this pass destroys it.
    for (int32_t id : ids)
        DestroyObjectHighLevel(FindRegisteredObject(id));

    if (hooks != nullptr)
        hooks->UnloadAllLoadedScenes();
    GetGlobalCallbacks().afterUnloadPass.Invoke();

    const float seconds =
        float(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) *
        1e-9f;
    PrintConsole("UnloadTime: %f ms\n", double(seconds * 1000.0f));
}
