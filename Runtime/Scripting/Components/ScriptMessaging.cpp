#include "Runtime/Scripting/Components/ScriptMessaging.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Components/ScriptCalls.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"

namespace
{
constexpr float kSmallestRepeatRate = 0.00001f;
constexpr int32_t kInvokeMode = 3;

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(OMBRA_MALLOC(kMemScriptingNativeRuntime, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

void FreeName(void* name)
{
    FreeMemory(name, kMemScriptingNativeRuntime);
}

int InvokeCall(Object* object, void* userData)
{
    if (object == nullptr || !object->Is<QuarnBehaviour>())
        return 1;
    auto& component = static_cast<QuarnBehaviour&>(*object);
    if (component.GetInstance() == nullptr)
        return 1;
    const char* name = static_cast<const char*>(userData);
    if (ScriptingMethodPtr method = FindMethodInHierarchy(component.GetClass(), name, kMethodFilterNoParameters))
        component.CallMethod(method);
    return 1;
}

bool SameName(void* userData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(matchData)) == 0;
}

bool HasManager()
{
    return HasGameManager(ManagerIndex::DelayedCallManager);
}
}  // namespace

void InvokeDelayed(QuarnBehaviour& component, const char* methodName, float delay, float repeatRate)
{
    ASSERT_MAIN_THREAD();
    if (!(repeatRate > kSmallestRepeatRate || repeatRate == 0.0f))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    CallDelayed(&InvokeCall, component.GetInstanceID(), CopyName(methodName != nullptr ? methodName : ""), &FreeName,
                kInvokeMode, delay, repeatRate);
}

void CancelInvokeByName(QuarnBehaviour& component, const char* methodName)
{
    if (!HasManager())
        return;
    char* copy = CopyName(methodName != nullptr ? methodName : "");
    GetDelayedCallManager().CancelCallDelayed(component.GetInstanceID(), &InvokeCall, &SameName, copy);
    FreeName(copy);
}

void CancelAllInvokes(QuarnBehaviour& component)
{
    if (HasManager())
        GetDelayedCallManager().CancelCallDelayed(component.GetInstanceID(), &InvokeCall, nullptr, nullptr);
}

bool IsInvokingByName(QuarnBehaviour& component, const char* methodName)
{
    if (!HasManager())
        return false;
    return GetDelayedCallManager().HasDelayedCall(component.GetInstanceID(), &InvokeCall, &SameName,
                                                  const_cast<char*>(methodName != nullptr ? methodName : ""));
}

bool IsInvokingAny(QuarnBehaviour& component)
{
    return HasManager() &&
           GetDelayedCallManager().HasDelayedCall(component.GetInstanceID(), &InvokeCall, nullptr, nullptr);
}

bool SendMessage(GameObject& gameObject, const char* methodName, ScriptingManagedObject value, bool hasValue)
{
    ASSERT_MAIN_THREAD();
    if (!gameObject.IsActiveInHierarchy())
        return false;
    if ((GetCallRestrictions() & kCallRestrictionSendMessageWarns) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ombra::Component& candidate = gameObject.GetComponentAtIndex(i);
        if (!candidate.Is<QuarnBehaviour>())
            continue;
        auto& component = static_cast<QuarnBehaviour&>(candidate);
        if (component.GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodCached(component.GetClass(), methodName);
        if (method == nullptr)
            continue;
        CallMethodOrCoroutine(component, method, value, hasValue);
        if (InstanceIDToObject(gameObjectID) == nullptr)
            return true;
        found = true;
    }
    return found;
}

bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingManagedObject value, bool hasValue)
{
    ASSERT_MAIN_THREAD();
    bool found = SendMessage(gameObject, methodName, value, hasValue);
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return found;
    dynamic_array<int32_t> children(kMemTempAlloc);
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    for (int32_t id : children)
    {
        Object* child = InstanceIDToObject(id);
        if (child != nullptr && child->Is<GameObject>())
            found |= BroadcastMessage(static_cast<GameObject&>(*child), methodName, value, hasValue);
    }
    return found;
}

bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingManagedObject value, bool hasValue)
{
    ASSERT_MAIN_THREAD();
    const int32_t startID = gameObject.GetInstanceID();
    bool found = SendMessage(gameObject, methodName, value, hasValue);
    // The walk stops when a receiver destroyed the object it stands on.
    Object* current = InstanceIDToObject(startID);
    Transform* transform = current != nullptr ? static_cast<GameObject*>(current)->QueryTransform() : nullptr;
    while (transform != nullptr && (transform = transform->GetParent()) != nullptr)
    {
        GameObject* parent = transform->GetGameObjectPtr();
        if (parent == nullptr)
            break;
        const int32_t parentID = parent->GetInstanceID();
        found |= SendMessage(*parent, methodName, value, hasValue);
        Object* still = InstanceIDToObject(parentID);
        if (still == nullptr)
            break;
        transform = static_cast<GameObject*>(still)->QueryTransform();
    }
    return found;
}
