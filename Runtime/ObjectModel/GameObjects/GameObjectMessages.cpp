/*
 * Copies the instance ids into a list first, then looks each one up again at its turn, so no
 * object pointer is held while a receiver's code runs.
 */
#include "Runtime/ObjectModel/GameObjects/GameObjectMessages.h"

#include "Runtime/ObjectModel/GameObjects/GameObject.h"

void SendMessageToAllGameObjects(const ObjectMessage& message, MessageData* data)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<GameObject>(), found, true);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
    {
        // A receiver may have destroyed a later game object.
        auto* gameObject = static_cast<GameObject*>(InstanceIDToObject(id));
        // Activity is tested at the object's turn, so one that an earlier receiver deactivated is
        // passed over.
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->SendObjectMessage(message, data);
    }
}
