// The internal calls of OmbraEngine.Object, GameObject, Component, Behaviour
// and ScriptableObject: names, hide flags, destruction, cloning, lookup by
// type, tags, layers, activity, component queries, messages, and creating
// game objects, components and scriptable objects from managed code.

#include <bit>
#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Named/TagManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Cloning/Instantiate.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/Components/ComponentQueries.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Components/ScriptMessaging.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Core/EngineObjects.h"

// Connects managed script calls to native objects through small file-local functions, which
// RegisterObjectBindings ties to their managed names and the macro at the end hands to the engine.
// A call converts its managed arguments, lets the native object or an engine helper do the work,
// and turns the result back into a managed value. Component queries meet in RunQuery or FastPath
// and messages in SendWith, while calls on a component first find its game object. Some failures
// raise a managed exception and others are only reported and leave the object as it was, so the
// two styles are not interchangeable for scripts.
static_assert(Object::kInstanceIDOffset == 8, "the managed side reads the instance id at byte 8 of a native object");

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
using ManagedArray = quarn::ArrayBase*;
using ManagedVector3 = OmbraEngine::Vector3;
using ManagedQuaternion = OmbraEngine::Quaternion;

// ---- Object ---------------------------------------------------------------------------------

ManagedObject Object_Internal_CloneSingle(ManagedObject original)
{
    return ScriptingReturnObject(CloneSingle(&ScriptingReceiver<Object>(original)));
}

// Original and parent are converted in separate statements, so the original comes first. Inside a
// single argument list C++ would leave that order open, and with two bad arguments the one
// complained about could vary.
ManagedObject Object_Internal_CloneSingleWithParent(ManagedObject original, ManagedObject parent,
                                                    ScriptingBool worldPositionStays)
{
    Object& source = ScriptingReceiver<Object>(original);
    Transform& parentTransform = ScriptingReceiver<Transform>(parent);
    return ScriptingReturnObject(
        CloneSingleWithParent(&source, &parentTransform, ScriptingBoolToNative(worldPositionStays)));
}

// The vector and the rotation arrive as pointers to managed structs and are read at once, so both
// must point at live values. std::bit_cast copies their bytes into the native types and compiles
// only while both sides have the same size, which turns a size change on one side into a build
// error.
ManagedObject Object_INTERNAL_CALL_Internal_InstantiateSingle(ManagedObject original, ManagedVector3* position,
                                                              ManagedQuaternion* rotation)
{
    Object& source = ScriptingReceiver<Object>(original);
    return ScriptingReturnObject(
        InstantiateSingle(&source, std::bit_cast<Vector3f>(*position), std::bit_cast<Quaternionf>(*rotation)));
}

ManagedObject Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ManagedObject original, ManagedObject parent,
                                                                        ManagedVector3* position,
                                                                        ManagedQuaternion* rotation)
{
    Object& source = ScriptingReceiver<Object>(original);
    Transform& parentTransform = ScriptingReceiver<Transform>(parent);
    return ScriptingReturnObject(InstantiateSingleWithParent(
        &source, &parentTransform, std::bit_cast<Vector3f>(*position), std::bit_cast<Quaternionf>(*rotation)));
}

// Lets managed code ask where the instance id lies in a native object. The assertion near the top
// pins the constant to 8, so a change to the layout of Object has to keep this answer, that
// constant and the managed reader in agreement.
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return Object::GetOffsetOfInstanceIDInCPlusPlusObject();
}

// Returns quietly on the main thread and raises a managed exception on another one, so a managed
// caller can place it ahead of work that must not run elsewhere.
void Object_EnsureRunningOnMainThread()
{
    if (!CurrentThread::IsMainThread())
        RaiseEngineException("EnsureRunningOnMainThread can only be called from the main thread");
}

// Passes on the instance id and the delay, not a native pointer, so the request does not hold an
// address while the delay runs. It is bound to two managed names, Destroy and DestroyObject, and a
// change here affects both.
void Object_Destroy(ManagedObject object, float delay)
{
    DestroyObjectFromScripting(ScriptingInstanceIDParameter(object), delay);
}

// Unlike Object_Destroy this resolves the native object now. The pointer can be null for a null or
// destroyed argument, and that case is passed on to the helper instead of being decided here.
void Object_DestroyImmediate(ManagedObject object, ScriptingBool /*allowDestroyingAssets*/)
{
    DestroyObjectImmediateFromScripting(ScriptingObjectParameter<Object>(object));
}

// Also bound as FindSceneObjectsOfType. It differs from the variant below only in the search flag,
// which here leaves assets out.
ManagedArray Object_FindObjectsOfType(ManagedObject type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

ManagedArray Object_FindObjectsOfTypeIncludingAssets(ManagedObject type)
{
    return FindAllObjectsOfType(type, kFindObjectsIncludingAssets);
}

ManagedString Object_get_name(ManagedObject self)
{
    return ScriptingStringFromCore(core::string(ScriptingReceiver<Object>(self).GetName()));
}

void Object_set_name(ManagedObject self, ManagedString name)
{
    Object& object = ScriptingReceiver<Object>(self);
    // The temporary string lives until the end of this statement, so the pointer from c_str() is
    // valid during SetName but not after it. As a C string, the name also ends at its first zero
    // byte.
    object.SetName(ScriptingStringToCore(name).c_str());
}

void Object_DontDestroyOnLoad(ManagedObject target)
{
    // Null and destroyed targets are ignored; the scene manager warns about
    // objects that are not roots.
    if (Object* native = ScriptingObjectParameter<Object>(target))
        GetSceneManager().DontDestroyOnLoad(native);
}

OmbraEngine::HideFlags Object_get_hideFlags(ManagedObject self)
{
    return static_cast<OmbraEngine::HideFlags>(ScriptingReceiver<Object>(self).GetHideFlags());
}

// The enum value goes through as a plain integer without masking, so the bits the script sets are
// the bits SetHideFlags receives.
void Object_set_hideFlags(ManagedObject self, OmbraEngine::HideFlags flags)
{
    ScriptingReceiver<Object>(self).SetHideFlags(static_cast<int>(flags));
}

// Takes the object as a parameter that may be null, not as a receiver, so the description helper
// also gets to answer for a null or destroyed object.
ManagedString Object_ToString(ManagedObject self)
{
    return ScriptingStringFromCore(GetObjectDescription(ScriptingObjectParameter<Object>(self)));
}

ScriptingBool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return NativeBoolToScripting(IsObjectAvailable(instanceID));
}

// ---- GameObject -----------------------------------------------------------------------------

ScriptingManagedObject RunQuery(GameObject& gameObject, ManagedObject type, bool recursive, bool single,
                                bool includeInactive, int32_t direction, bool typedArray, ManagedObject resultList)
{
    // Fills the query field by field because the callers pass a row of adjacent bools and an
    // integer: two swapped arguments would still compile. Direction 0 is the ordinary search and 1
    // goes towards the parents. With single set one component is wanted, otherwise a collection,
    // for which typedArray and resultList choose the form.
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.resultList = resultList;
    query.recursive = recursive;
    query.single = single;
    query.includeInactive = includeInactive;
    query.direction = direction;
    query.typedArray = typedArray;
    return QueryComponents(query);
}

// Looks on this object alone (recursive false) for one component (single true), and
// includeInactive is true, so the object's being inactive is no reason to leave it out.
ManagedObject GameObject_GetComponent(ManagedObject self, ManagedObject type)
{
    return RunQuery(ScriptingReceiver<GameObject>(self), type, false, true, true, 0, true, nullptr);
}

ManagedObject GameObject_GetComponentInChildren(ManagedObject self, ManagedObject type, ScriptingBool includeInactive)
{
    return RunQuery(ScriptingReceiver<GameObject>(self), type, true, true, ScriptingBoolToNative(includeInactive), 0,
                    true, nullptr);
}

// The script gets no choice about inactive objects here: includeInactive is fixed to false, while
// direction 1 turns the recursive search towards the parents.
ManagedObject GameObject_GetComponentInParent(ManagedObject self, ManagedObject type)
{
    return RunQuery(ScriptingReceiver<GameObject>(self), type, true, true, false, 1, true, nullptr);
}

// The managed argument order differs from RunQuery's: typedArray comes first here but next to last
// there. For example typedArray true, recursive true, includeInactive false, towardsParents true
// and no list become recursive true, single false, includeInactive false, direction 1, typedArray
// true and a null list.
ManagedObject GameObject_GetComponentsInternal(ManagedObject self, ManagedObject type, ScriptingBool typedArray,
                                               ScriptingBool recursive, ScriptingBool includeInactive,
                                               ScriptingBool towardsParents, ManagedObject resultList)
{
    return RunQuery(ScriptingReceiver<GameObject>(self), type, ScriptingBoolToNative(recursive), false,
                    ScriptingBoolToNative(includeInactive), ScriptingBoolToNative(towardsParents) ? 1 : 0,
                    ScriptingBoolToNative(typedArray), resultList);
}

// The fast lookup's result slot is the pointer-sized place just before the
// address it is given; null goes there before any exception.
ManagedObject FastPath(GameObject* gameObject, ManagedObject type, intptr_t slotEnd)
{
    // Subtracting one from a pointer to pointers steps back a whole pointer: with 8-byte pointers
    // a slotEnd of 0x1008 gives the slot at 0x1000. The address is used as it comes, so the caller
    // must own the place before it.
    auto* slot = reinterpret_cast<ManagedObject*>(slotEnd) - 1;
    *slot = nullptr;
    if (gameObject == nullptr)
        RaiseNullReferenceExceptionEmpty();
    // The result goes out twice, through the slot and as the return value. Since the slot was
    // cleared beforehand, a lookup that raises leaves null there and not an old value.
    ManagedObject found = GetComponentFastPath(*gameObject, type);
    *slot = found;
    return found;
}

// Uses the conversion that can yield null, so a null or destroyed receiver still reaches FastPath,
// which clears the slot before it raises.
ManagedObject GameObject_GetComponentFastPath(ManagedObject self, ManagedObject type, intptr_t slotEnd)
{
    return FastPath(ScriptingObjectParameter<GameObject>(self), type, slotEnd);
}

// The shared path of the message calls: the caller picks the sending function, and the last
// argument tells it whether a value came along. A script passing "Hit" with a null value therefore
// sends "Hit" with null and false, the same as sending no value at all.
bool SendWith(bool (*send)(GameObject&, const char*, ScriptingManagedObject, bool), GameObject& gameObject,
              ManagedString methodName, ManagedObject value)
{
    // Held in a local so that the characters behind c_str() stay alive for the whole send, during
    // which script code may run.
    const core::string name = ScriptingStringToCore(methodName);
    return send(gameObject, name.c_str(), value, value != nullptr);
}

void GameObject_SendMessage(ManagedObject self, ManagedString methodName, ManagedObject value,
                            OmbraEngine::SendMessageOptions /*options*/)
{
    SendWith(&SendMessage, ScriptingReceiver<GameObject>(self), methodName, value);
}

ManagedObject GameObject_get_transform(ManagedObject self)
{
    return ScriptingReturnObject(&ScriptingReceiver<GameObject>(self).GetTransform());
}

ManagedString GameObject_get_tag(ManagedObject self)
{
    GameObject& gameObject = ScriptingReceiver<GameObject>(self);
    TagManager* tags = GetTagManager();
    // A missing tag manager and a tag id without a name both end as an empty name, so the one test
    // below covers the two cases.
    const core::string name = tags != nullptr ? tags->GetTagName(gameObject.GetTag()) : core::string();
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return ScriptingStringFromCore(name);
}

// A null or unknown tag is reported against this object and its old tag stays. The script sees no
// exception, in contrast to Component_CompareTag, which raises for the same two mistakes.
void GameObject_set_tag(ManagedObject self, ManagedString tag)
{
    GameObject& gameObject = ScriptingReceiver<GameObject>(self);
    if (tag == nullptr)
    {
        ReportFormat(kModeError, gameObject.GetInstanceID(), "Tag: tag name is null.");
        return;
    }
    const core::string name = ScriptingStringToCore(tag);
    TagManager* tags = GetTagManager();
    // Without a tag manager the id is -1, the value that also stands for an unknown name, so both
    // take the same exit.
    int32_t id = tags != nullptr ? tags->FindTagID(name) : -1;
    if (id == -1)
    {
        ReportFormat(kModeError, gameObject.GetInstanceID(), "Tag: %s is not defined.", name.c_str());
        return;
    }
    // The cast to 16 bits must come after the -1 test: -1 would turn into 65535 and be stored as
    // if it were a real tag.
    gameObject.SetTag(static_cast<uint16_t>(id));
}

// Gives a managed object that already exists its native partner. Only a null name gets the default
// text. The link is made last and only when creation succeeded, so after a failure the managed
// object stays without a native one.
void GameObject_Internal_CreateGameObject(ManagedObject self, ManagedString name)
{
    ScriptingNullCheck(self);
    const core::string text = name != nullptr ? ScriptingStringToCore(name) : core::string("New Game Object");
    // The null entry ends the list of component names, as there is no separate count; a further
    // component has to go before it.
    static const char* const kTransformOnly[] = {"Transform", nullptr};
    GameObject* gameObject = CreateGameObject(text.c_str(), kTransformOnly);
    if (gameObject != nullptr)
        LinkScriptingObject(self, gameObject);
}

// Sorts the requested class in stages: no class, an interface or an abstract class is refused,
// then the script base itself, and what is left is either a script class or must be a native
// component type. Each refusal is reported and returns null, so a script has to check the result.
ManagedObject GameObject_Internal_AddComponentWithType(ManagedObject self, ManagedObject type)
{
    GameObject& gameObject = ScriptingReceiver<GameObject>(self);
    // A null type skips the class lookup and yields a null class, which the next test treats like
    // an interface or abstract class.
    ScriptingClassPtr klass = type != nullptr ? quarn::ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr || quarn::ScriptingClassIsInterface(klass) || quarn::ScriptingClassIsAbstract(klass))
    {
        ReportFormat(kModeWarning, gameObject.GetInstanceID(), "AddComponent asking for invalid type");
        return nullptr;
    }
    ScriptingClassPtr scriptBase = quarn::ClassOf<OmbraEngine::QuarnBehaviour>();
    // The exact base class is turned away before the subclass test, so the script branch below
    // deals only with classes derived from it.
    if (klass == scriptBase)
    {
        ReportFormat(kModeError, gameObject.GetInstanceID(),
                     "AddComponent with QuarnBehaviour is not allowed. Create a class that derives from "
                     "QuarnBehaviour and add it instead.");
        return nullptr;
    }
    core::string error;
    Ombra::Component* component = nullptr;
    if (quarn::ScriptingClassIsSubclassOf(klass, scriptBase))
    {
        // Script classes share one native type, that of QuarnBehaviour, and klass says which
        // script to attach. The native branch does the reverse: the type varies and the class is
        // null.
        component = AddComponent(gameObject, TypeOf<QuarnBehaviour>(), klass, &error);
    }
    else
    {
        const TypeRecord* nativeType = NativeTypeForScriptingClass(klass);
        // The null test has to stand first because the second half dereferences the record. A
        // known engine type that is not derived from Component is refused here too.
        if (nativeType == nullptr || !IsDerivedFrom(*nativeType, *TypeOf<Ombra::Component>()))
        {
            ReportFormat(kModeWarning, gameObject.GetInstanceID(),
                         "AddComponent asking for \"%s\" which is not a Ombra engine type.",
                         quarn::ScriptingClassGetName(klass));
            return nullptr;
        }
        component = AddComponent(gameObject, nativeType, nullptr, &error);
    }
    if (component == nullptr)
    {
        // AddComponent may fail without giving a text; the caller then gets null and nothing is
        // reported.
        if (!error.empty())
            ReportFormat(kModeError, gameObject.GetInstanceID(), "%s", error.c_str());
        return nullptr;
    }
    return ScriptingReturnObject(component);
}

int32_t GameObject_get_layer(ManagedObject self)
{
    return static_cast<int32_t>(ScriptingReceiver<GameObject>(self).GetLayer());
}

// The layer becomes unsigned before SetLayer sees it, so a negative number arrives as a very large
// one: -1 as 4294967295.
void GameObject_set_layer(ManagedObject self, int32_t layer)
{
    ScriptingReceiver<GameObject>(self).SetLayer(static_cast<uint32_t>(layer));
}

void GameObject_SetActive(ManagedObject self, ScriptingBool value)
{
    ScriptingReceiver<GameObject>(self).SetActive(ScriptingBoolToNative(value));
}

// ---- Component, Behaviour ----------------------------------------------------------------------

GameObject& ComponentGameObject(ManagedObject self)
{
    // Component calls that need a game object come through here, so a component attached to none
    // raises a null reference exception before the query, message or tag work begins.
    // Component_get_transform makes its own check for the sake of a more telling message.
    GameObject* gameObject = ScriptingReceiver<Ombra::Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return *gameObject;
}

// Asks for all matches on the component's own object, not on children or parents, with inactive
// ones included. The typed array is switched off because the results are meant for the list the
// script passes in.
ManagedObject Component_GetComponentsForListInternal(ManagedObject self, ManagedObject type, ManagedObject resultList)
{
    return RunQuery(ComponentGameObject(self), type, false, false, true, 0, false, resultList);
}

ManagedObject Component_GetComponentFastPath(ManagedObject self, ManagedObject type, intptr_t slotEnd)
{
    // Does not use ComponentGameObject, which would raise before the result slot is cleared. A
    // dead component and one without a game object both become a null game object, and FastPath
    // clears the slot first and raises afterwards.
    auto* component = ScriptingObjectParameter<Ombra::Component>(self);
    return FastPath(component != nullptr ? component->GetGameObjectPtr() : nullptr, type, slotEnd);
}

void Component_SendMessage(ManagedObject self, ManagedString methodName, ManagedObject value,
                           OmbraEngine::SendMessageOptions /*options*/)
{
    SendWith(&SendMessage, ComponentGameObject(self), methodName, value);
}

// Differs from the plain send only in the function handed to SendWith; the conversion of name and
// value is the same, so a change there reaches the upward and broadcast forms as well.
void Component_SendMessageUpwards(ManagedObject self, ManagedString methodName, ManagedObject value,
                                  OmbraEngine::SendMessageOptions /*options*/)
{
    SendWith(&SendMessageUpwards, ComponentGameObject(self), methodName, value);
}

void Component_BroadcastMessage(ManagedObject self, ManagedString methodName, ManagedObject value,
                                OmbraEngine::SendMessageOptions /*options*/)
{
    SendWith(&BroadcastMessage, ComponentGameObject(self), methodName, value);
}

ManagedObject Component_get_transform(ManagedObject self)
{
    GameObject* gameObject = ScriptingReceiver<Ombra::Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return ScriptingReturnObject(&gameObject->GetTransform());
}

// The checks run in a fixed order: the attached game object, then a null tag, then an unknown tag,
// and each failure raises. False therefore means only that the tag is defined and the object
// carries another one.
ScriptingBool Component_CompareTag(ManagedObject self, ManagedString tag)
{
    GameObject& gameObject = ComponentGameObject(self);
    if (tag == nullptr)
        RaiseNullReferenceException("Tag: tag name is null.");
    const core::string name = ScriptingStringToCore(tag);
    TagManager* tags = GetTagManager();
    int32_t id = tags != nullptr ? tags->FindTagID(name) : -1;
    if (id == -1)
        RaiseEngineException("Tag: %s is not defined.", name.c_str());
    // An id of -1 cannot get this far, so the comparison is between the object's tag and a defined
    // one.
    return NativeBoolToScripting(gameObject.GetTag() == id);
}

// A component without a game object is no error here: the null pointer goes straight to the
// conversion, whereas Component_get_transform raises in that case.
ManagedObject Component_get_gameObject(ManagedObject self)
{
    return ScriptingReturnObject(ScriptingReceiver<Ombra::Component>(self).GetGameObjectPtr());
}

// Looks up by type name instead of a type object. The helper's result is already a managed object,
// so it is returned without another conversion.
ManagedObject Component_GetComponent(ManagedObject self, ManagedString typeName)
{
    GameObject& gameObject = ComponentGameObject(self);
    const core::string name = ScriptingStringToCore(typeName);
    return GetComponentByTypeName(gameObject, name.c_str());
}

// The receiver is resolved as a Component, not as a narrower behaviour type, because the enabled
// flag is read and written through Component's own methods.
ScriptingBool Behaviour_get_enabled(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingReceiver<Ombra::Component>(self).GetEnabled());
}

void Behaviour_set_enabled(ManagedObject self, ScriptingBool value)
{
    ScriptingReceiver<Ombra::Component>(self).SetEnabled(ScriptingBoolToNative(value));
}

// ---- ScriptableObject ---------------------------------------------------------------------------

void ScriptableObject_Internal_CreateScriptableObject(ManagedObject self)
{
    // The managed object exists before its native side does, so it is only checked for null and
    // cannot be resolved as a receiver yet.
    InitializeScriptableObjectFromManaged(ScriptingNullCheck(self));
}

ManagedObject ScriptableObject_CreateInstance(ManagedString className)
{
    return CreateScriptableObjectFromName(ScriptingStringToCore(className));
}

ManagedObject ScriptableObject_CreateInstanceFromType(ManagedObject type)
{
    return CreateScriptableObjectFromType(type, true);
}

// ---- TextAsset -------------------------------------------------------------------------------

ManagedString TextAsset_get_text(ManagedObject self)
{
    const core::string& stored = ScriptingReceiver<TextAsset>(self).GetScriptText();
    return ScriptingStringFromCore(core::string(stored.c_str()));  // up to the first zero byte
}

// Returns the stored bytes in full, where TextAsset_get_text stops at a zero byte. Five stored
// bytes 'a', 'b', 0, 'c', 'd' give the text "ab" but an array of five. The array is a fresh copy,
// so a script writing to it leaves the asset unchanged.
ManagedArray TextAsset_get_bytes(ManagedObject self)
{
    const core::string& stored = ScriptingReceiver<TextAsset>(self).GetScriptText();
    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(stored.size()));
    // An empty asset gives an array of length 0, which has no element 0 whose address could be
    // taken, so the copy is skipped.
    if (!stored.empty())
        std::memcpy(&(*bytes)[0], stored.data(), stored.size());
    return bytes.Get();
}

// Each name is namespace, class, "::" and method, and must match the managed declaration exactly.
// The text and the function are paired only here, so a function whose parameters change needs the
// same change on the managed side; the compiler cannot compare the two.
void RegisterObjectBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
    ScriptingAddInternalCall("OmbraEngine.Object::Internal_CloneSingleWithParent",
                             &Object_Internal_CloneSingleWithParent);
    ScriptingAddInternalCall("OmbraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                             &Object_INTERNAL_CALL_Internal_InstantiateSingle);
    ScriptingAddInternalCall("OmbraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                             &Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent);
    ScriptingAddInternalCall("OmbraEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
                             &Object_GetOffsetOfInstanceIDInCPlusPlusObject);
    ScriptingAddInternalCall("OmbraEngine.Object::EnsureRunningOnMainThread", &Object_EnsureRunningOnMainThread);
    ScriptingAddInternalCall("OmbraEngine.Object::Destroy", &Object_Destroy);
    ScriptingAddInternalCall("OmbraEngine.Object::DestroyObject", &Object_Destroy);
    ScriptingAddInternalCall("OmbraEngine.Object::DestroyImmediate", &Object_DestroyImmediate);
    ScriptingAddInternalCall("OmbraEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
    ScriptingAddInternalCall("OmbraEngine.Object::FindSceneObjectsOfType", &Object_FindObjectsOfType);
    ScriptingAddInternalCall("OmbraEngine.Object::FindObjectsOfTypeIncludingAssets",
                             &Object_FindObjectsOfTypeIncludingAssets);
    ScriptingAddInternalCall("OmbraEngine.Object::get_name", &Object_get_name);
    ScriptingAddInternalCall("OmbraEngine.Object::set_name", &Object_set_name);
    ScriptingAddInternalCall("OmbraEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
    ScriptingAddInternalCall("OmbraEngine.Object::get_hideFlags", &Object_get_hideFlags);
    ScriptingAddInternalCall("OmbraEngine.Object::set_hideFlags", &Object_set_hideFlags);
    ScriptingAddInternalCall("OmbraEngine.Object::ToString", &Object_ToString);
    ScriptingAddInternalCall("OmbraEngine.Object::DoesObjectWithInstanceIDExist",
                             &Object_DoesObjectWithInstanceIDExist);
    ScriptingAddInternalCall("OmbraEngine.GameObject::GetComponent", &GameObject_GetComponent);
    ScriptingAddInternalCall("OmbraEngine.GameObject::GetComponentInChildren", &GameObject_GetComponentInChildren);
    ScriptingAddInternalCall("OmbraEngine.GameObject::GetComponentInParent", &GameObject_GetComponentInParent);
    ScriptingAddInternalCall("OmbraEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
    ScriptingAddInternalCall("OmbraEngine.GameObject::GetComponentFastPath", &GameObject_GetComponentFastPath);
    ScriptingAddInternalCall("OmbraEngine.GameObject::SendMessage", &GameObject_SendMessage);
    ScriptingAddInternalCall("OmbraEngine.GameObject::get_transform", &GameObject_get_transform);
    ScriptingAddInternalCall("OmbraEngine.GameObject::get_tag", &GameObject_get_tag);
    ScriptingAddInternalCall("OmbraEngine.GameObject::set_tag", &GameObject_set_tag);
    ScriptingAddInternalCall("OmbraEngine.GameObject::Internal_CreateGameObject",
                             &GameObject_Internal_CreateGameObject);
    ScriptingAddInternalCall("OmbraEngine.GameObject::Internal_AddComponentWithType",
                             &GameObject_Internal_AddComponentWithType);
    ScriptingAddInternalCall("OmbraEngine.GameObject::get_layer", &GameObject_get_layer);
    ScriptingAddInternalCall("OmbraEngine.GameObject::set_layer", &GameObject_set_layer);
    ScriptingAddInternalCall("OmbraEngine.GameObject::SetActive", &GameObject_SetActive);
    ScriptingAddInternalCall("OmbraEngine.Component::GetComponentsForListInternal",
                             &Component_GetComponentsForListInternal);
    ScriptingAddInternalCall("OmbraEngine.Component::GetComponentFastPath", &Component_GetComponentFastPath);
    ScriptingAddInternalCall("OmbraEngine.Component::SendMessage", &Component_SendMessage);
    ScriptingAddInternalCall("OmbraEngine.Component::SendMessageUpwards", &Component_SendMessageUpwards);
    ScriptingAddInternalCall("OmbraEngine.Component::BroadcastMessage", &Component_BroadcastMessage);
    ScriptingAddInternalCall("OmbraEngine.Component::get_transform", &Component_get_transform);
    ScriptingAddInternalCall("OmbraEngine.Component::CompareTag", &Component_CompareTag);
    ScriptingAddInternalCall("OmbraEngine.Component::get_gameObject", &Component_get_gameObject);
    ScriptingAddInternalCall("OmbraEngine.Component::GetComponent", &Component_GetComponent);
    ScriptingAddInternalCall("OmbraEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
    ScriptingAddInternalCall("OmbraEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
    ScriptingAddInternalCall("OmbraEngine.ScriptableObject::Internal_CreateScriptableObject",
                             &ScriptableObject_Internal_CreateScriptableObject);
    ScriptingAddInternalCall("OmbraEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
    ScriptingAddInternalCall("OmbraEngine.ScriptableObject::CreateInstanceFromType",
                             &ScriptableObject_CreateInstanceFromType);
    ScriptingAddInternalCall("OmbraEngine.TextAsset::get_text", &TextAsset_get_text);
    ScriptingAddInternalCall("OmbraEngine.TextAsset::get_bytes", &TextAsset_get_bytes);
}
}  // namespace

// The functions above are local to this file, and this line is the one place that refers to
// RegisterObjectBindings. Without it none of these managed calls would be bound.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterObjectBindings);
