#include "Runtime/Scripting/Twins/ManagedTwins.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

namespace
{
constexpr int kHideFlagDontSave = 4;
// Up to this many kept twins are gathered on the stack.
constexpr size_t kStackTwinCount = 249;

uint64_t NewStrongHandle(ScriptingObjectPtr object)
{
    return quarn::ScriptingGCHandleNew(static_cast<quarn::Object*>(object), true);
}

uint64_t NewWeakHandle(ScriptingObjectPtr object)
{
    return quarn::ScriptingGCHandleNewWeak(static_cast<quarn::Object*>(object), false);
}

ScriptingObjectPtr HandleTarget(uint64_t handle)
{
    return quarn::ScriptingGCHandleGetTarget(uint32_t(handle));
}

void FreeHandle(uint64_t handle)
{
    quarn::ScriptingGCHandleFree(uint32_t(handle));
}

const ScriptingGCHandleFunctions kRuntimeHandles = {&NewStrongHandle, &NewWeakHandle, &HandleTarget, &FreeHandle};

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(*GetBuiltinType(BuiltinType::QuarnBehaviour));
}

// Whether the object takes part in a search of scene objects.
bool IsSceneObject(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.Is<GameObject>())
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (object.Is<QuarnBehaviour>() && static_cast<QuarnBehaviour&>(object).IsScriptableObjectComponent())
        return true;
    if (object.Is<Ombra::Component>())
    {
        GameObject* gameObject = static_cast<Ombra::Component&>(object).GetGameObjectPtr();
        return gameObject != nullptr && gameObject->IsActiveInHierarchy();
    }
    return true;
}

void DisableBehaviours(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ombra::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Behaviour>())
            component.SetEnabled(false);
    }
}
}  // namespace

void InstallScriptingGCHandles()
{
    SetScriptingGCHandleFunctions(&kRuntimeHandles);
}

void RemoveScriptingGCHandles()
{
    SetScriptingGCHandleFunctions(nullptr);
}

ScriptingManagedObject LinkScriptingObject(ScriptingManagedObject managed, Object* native)
{
    if (managed == nullptr || native == nullptr)
        return nullptr;
    ObjectRegistryLock lock;
    if (ScriptingObjectPtr existing = native->GetCachedScriptingObject())
        return static_cast<ScriptingManagedObject>(existing);
    ScriptingObjectSetNativeAddress(managed, native);
    native->SetCachedScriptingObject(managed);
    return managed;
}

ScriptingManagedObject GetScriptingWrapper(Object* native)
{
    if (native == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = native->GetCachedScriptingObject())
        return static_cast<ScriptingManagedObject>(existing);
    if (IsScriptComponent(*native))
        return nullptr;
    QuarnManager* manager = GetQuarnManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const TypeRecord* objectType = TypeOf<Object>();
    for (const TypeRecord* type = native->GetType(); type != nullptr && type != objectType; type = type->base)
    {
        if (ScriptingClassPtr klass = manager->GetScriptingClassForNativeType(type->typeIndex))
            return ScriptingObjectNewLinked(klass, native);
    }
    return nullptr;
}

ScriptingManagedObject ScriptingWrapperForInstanceID(int32_t instanceID)
{
    return instanceID != 0 ? GetScriptingWrapper(InstanceIDToObject(instanceID)) : nullptr;
}

Object* NativeObjectFromScriptingObject(ScriptingManagedObject managed)
{
    return managed != nullptr ? static_cast<Object*>(ScriptingObjectGetNativeAddress(managed)) : nullptr;
}

int32_t InstanceIDFromScriptingObject(ScriptingManagedObject managed)
{
    Object* native = NativeObjectFromScriptingObject(managed);
    return native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingManagedObject ScriptingObjectNewLinked(ScriptingClassPtr klass, Object* native)
{
    // Created (C++ constructor included) before the registry lock is taken.
    ScriptingManagedObject managed = quarn::ScriptingObjectNew(klass);
    return LinkScriptingObject(managed, native);
}

ScriptingManagedObject ScriptingObjectNewLinkedConstructed(ScriptingClassPtr klass, Object* native,
                                                           ScriptingManagedObject* exception)
{
    ScriptingManagedObject managed = quarn::ScriptingObjectNew(klass);
    ScriptingManagedObject linked = LinkScriptingObject(managed, native);
    if (linked != nullptr)
        quarn::ScriptingObjectInit(linked, exception);
    return linked;
}

const TypeRecord* NativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    const TypeRecord* scriptComponent = GetBuiltinType(BuiltinType::QuarnBehaviour);
    const bool isScriptClass =
        klass != nullptr &&
        ((classes.quarnBehaviour != nullptr && quarn::ScriptingClassHasParent(klass, classes.quarnBehaviour)) ||
         (classes.scriptableObject != nullptr && quarn::ScriptingClassHasParent(klass, classes.scriptableObject)));
    for (ScriptingClassPtr current = klass;
         current != nullptr && classes.object != nullptr && quarn::ScriptingClassHasParent(current, classes.object);
         current = quarn::ScriptingClassGetParent(current))
    {
        const char* name =
            current == classes.scriptableObject ? "QuarnBehaviour" : quarn::ScriptingClassGetName(current);
        const TypeRecord* type = FindTypeByName(name);
        if (type == nullptr)
            continue;
        const bool nativeIsScript = IsDerivedFrom(*type, *scriptComponent);
        if (nativeIsScript == isScriptClass)
            return type;
    }
    return nullptr;
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingManagedObject systemType, int mode)
{
    ScriptingClassPtr klass = systemType != nullptr ? quarn::ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeRecord* type = NativeTypeForScriptingClass(klass);
    if (type == nullptr)
    {
        ErrorStringFormat("FindAllObjectsOfType: The type has to be derived from OmbraEngine.Object. Type is %s.",
                          quarn::ScriptingClassGetName(klass));
        return nullptr;
    }

    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(*type, objects, true);
    ScriptingManagedObject stackTwins[kStackTwinCount];
    ScriptingManagedObject* twins = stackTwins;
    // A kept twin is also held by its engine object's strong handle, so the
    // scratch buffer may be native memory.
    dynamic_array<ScriptingManagedObject> heapTwins(kMemTempAlloc);
    if (objects.size() > kStackTwinCount)
    {
        heapTwins.resize_initialized(objects.size(), nullptr);
        twins = heapTwins.data();
    }
    size_t kept = 0;
    for (Object* object : objects)
    {
        if ((object->GetHideFlags() & kHideFlagDontSave) == kHideFlagDontSave)
            continue;
        if (mode == kFindSceneObjects && !IsSceneObject(*object))
            continue;
        ScriptingManagedObject twin = GetScriptingWrapper(object);
        if (twin == nullptr || !quarn::ScriptingClassIsSubclassOf(quarn::ScriptingObjectGetClass(twin), klass))
            continue;
        twins[kept++] = twin;
    }
    ScriptingArrayPtr array = ScriptingArrayNewOf(klass, kept);
    for (size_t i = 0; i < kept; ++i)
        ScriptingArraySetObject(array, i, twins[i]);
    return array;
}

void DestroyObjectFromScripting(int32_t instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (object->Is<Behaviour>())
        {
            static_cast<Behaviour*>(object)->SetEnabled(false);
        }
        else if (object->Is<GameObject>())
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            Transform& transform = gameObject.GetTransform();
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
            {
                if (GameObject* child = transform.GetChild(i).GetGameObjectPtr())
                    DisableBehaviours(*child);
            }
        }
    }
    if (CheckDestroyAllowed(object))
        DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateFromScripting(Object* native)
{
    if (native != nullptr && CheckDestroyAllowed(native))
        DestroyObjectHighLevel(native);
}

void UnloadAssetFromScripting(Object* native)
{
    if (native == nullptr)
        return;
    if (!native->IsPersistent())
    {
        ErrorStringObject("UnloadAsset can only be used on assets;", native->GetInstanceID());
        return;
    }
    const bool isComponent = native->Is<Ombra::Component>();
    const bool isBundle = native->IsDerivedFrom(*GetBuiltinType(BuiltinType::AssetBundle));
    QuarnBehaviour* scriptObject = native->Is<QuarnBehaviour>() ? static_cast<QuarnBehaviour*>(native) : nullptr;
    const bool isScriptAsset =
        scriptObject != nullptr && (scriptObject->GetScriptType() == kScriptTypeScriptableObject ||
                                    scriptObject->GetScriptType() == kScriptTypeNotDerived);
    if (!native->Is<GameObject>() && !isBundle && (isScriptAsset || !isComponent))
    {
        if (scriptObject != nullptr)
            scriptObject->CallDisableBeforeUnload();
        ObjectRegistryLock lock;
        DestroyObjectNoLock(native);
        return;
    }
    ErrorStringObject("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                      "Components or AssetBundles",
                      native->GetInstanceID());
}

core::string FormatScriptableObjectMustBeInstantiated(ScriptingClassPtr klass)
{
    const char* namespaze = quarn::ScriptingClassGetNamespace(klass);
    const char* name = quarn::ScriptingClassGetName(klass);
    const bool hasNamespace = namespaze != nullptr && *namespaze != '\0';
    return Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                  hasNamespace ? namespaze : "", hasNamespace ? "." : "", name, name);
}

namespace
{
QuarnBehaviour* NewScriptObject()
{
    Object* object = Object::Produce(TypeOf<QuarnBehaviour>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    return static_cast<QuarnBehaviour*>(object);
}
}  // namespace

ScriptingManagedObject CreateScriptableObjectFromType(ScriptingManagedObject systemType, bool awake)
{
    ScriptingClassPtr klass = systemType != nullptr ? quarn::ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    QuarnBehaviour* object = NewScriptObject();
    object->SetClass(klass);
    if (awake)
        object->ResetAndAwake(true);
    return object->GetInstance();
}

ScriptingManagedObject CreateScriptableObjectFromName(const core::string& className)
{
    QuarnManager* manager = GetQuarnManagerPtr();
    QuarnScript* script = manager != nullptr ? FindScriptByFullName(manager->GetScripts(), className.c_str()) : nullptr;
    if (script == nullptr)
    {
        ErrorStringFormat("Instance of %s couldn't be created because there is no script with that name.",
                          className.c_str());
        return nullptr;
    }
    QuarnScriptCache* cache = script->GetScriptCache();
    if (cache == nullptr || cache->scriptType != kScriptTypeScriptableObject)
    {
        if (cache != nullptr && cache->klass == nullptr)
            ErrorStringFormat("Instance of %s couldn't be created. All script needs to successfully compile first!",
                              className.c_str());
        else
            ErrorStringFormat("Instance of %s couldn't be created. The the script class needs to derive from "
                              "ScriptableObject.",
                              className.c_str());
        return nullptr;
    }
    QuarnBehaviour* object = NewScriptObject();
    object->SetScript(script->GetInstanceID());
    object->ResetAndAwake(true);
    return object->GetInstance();
}

void InitializeScriptableObjectFromManaged(ScriptingManagedObject managed)
{
    if (managed == nullptr || ScriptingObjectGetNativeAddress(managed) != nullptr)
        return;
    ScriptingClassPtr klass = quarn::ScriptingObjectGetClass(managed);
    WarningString(FormatScriptableObjectMustBeInstantiated(klass).c_str());
    QuarnBehaviour* object = NewScriptObject();
    object->SetClass(klass, managed);
    object->ResetAndAwake(true);
}
