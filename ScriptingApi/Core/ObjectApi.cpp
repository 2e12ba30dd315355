// The members of Object, Component, Behaviour, GameObject and
// ScriptableObject: null semantics in managed code, everything else through
// internal calls.

#include <atomic>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
using ManagedArray = quarn::ArrayBase*;

// Shared last step of the three finders that return arrays. The internal call hands back an
// untyped ManagedArray, which is wrapped as a quarn::Object reference and then cast to an array of
// Object references.
quarn::Ref<quarn::Array<quarn::Ref<Object>>> ObjectArray(ManagedArray array)
{
    return quarn::Cast<quarn::Array<quarn::Ref<Object>>>(quarn::Ref<quarn::Object>(array));
}

// Internal calls that return an object give a bare quarn::Object pointer, and this turns it into
// the typed reference the wrapper declares. It uses Cast rather than the As found in Equals,
// because here the type is expected to match instead of being in question.
template <class T>
quarn::Ref<T> CastResult(ManagedObject object)
{
    return quarn::Cast<T>(quarn::Ref<quarn::Object>(object));
}

// The source check of the instantiate forms: a plain reference test.
void CheckOriginal(const quarn::Ref<Object>& original)
{
    // This looks at the reference alone, not at the native side. A wrapper whose native object is
    // gone therefore passes, although CompareEngineObjects would call it equal to null, and goes
    // on to the internal call.
    if (!original)
        quarn::Throw<quarn::ArgumentException>("The Object you want to instantiate is null.");
}
}  // namespace

// ---- Object -----------------------------------------------------------------------------

bool Object::CompareEngineObjects(quarn::Ref<Object> a, quarn::Ref<Object> b)
{
    // There are three outcomes: two null references are equal, a null against a wrapper depends on
    // the wrapper's native side, and two wrappers compare by identity. Two different wrappers are
    // thus unequal even when both have lost their native object, while either of them equals null.
    const bool aNull = !a;
    const bool bNull = !b;
    if (aNull && bNull)
        return true;
    // A wrapper that outlives its native object counts as null. For such an object HasNativeObject
    // gives false, so the comparison with null gives true; for a live object it gives false. The
    // next test is the same with the sides swapped.
    if (bNull)
        return !HasNativeObject(a.Get());
    if (aNull)
        return !HasNativeObject(b.Get());
    return a.Get() == b.Get();
}

bool Object::Equals(quarn::Object* other)
{
    // As yields null both when other is null and when it is of a foreign type, so the two cases
    // have to be told apart before comparing. Without the test below, a destroyed object would
    // equal a plain string: the string would turn into null, and a destroyed object equals null.
    quarn::Ref<Object> engineObject = quarn::As<Object>(quarn::Ref<quarn::Object>(other));
    if (other != nullptr && !engineObject)
        return false;
    return CompareEngineObjects(this, engineObject);
}

std::int32_t Object::GetInstanceID()
{
    // The native address is read once and the id only while it is set: a
    // destroyed object (address cleared) reads as 0, never as stale memory.
    auto* native = static_cast<const unsigned char*>(std::atomic_ref<void*>(m_NativeObjectAddress).load());
    if (native == nullptr)
        return 0;
    // The offset is shared by all objects, and -1 marks it as not yet asked for. Threads that meet
    // -1 together each ask and store. Relaxed order is enough because the number stands alone and
    // publishes no other data.
    std::int32_t offset = std::atomic_ref<std::int32_t>(s_InstanceIDOffset).load(std::memory_order_relaxed);
    if (offset == -1)
    {
        // This call takes no receiver, since the offset belongs to the native layout and not to
        // one object. It is made while the cached value is -1; later calls of GetInstanceID read
        // the id with no internal call at all.
        OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()");
        offset = call();
        std::atomic_ref<std::int32_t>(s_InstanceIDOffset).store(offset, std::memory_order_relaxed);
    }
    std::int32_t id = 0;
    // The byte copy needs neither alignment nor an int32 object at that place, which a cast
    // pointer would. With an offset of 8, for example, bytes 8 to 11 of the native object become
    // the id.
    std::memcpy(&id, native + offset, sizeof id);
    // The address is loaded a second time, and the id counts only if the field still holds the
    // address it was read through. If it was cleared or changed in between, the result is 0, the
    // same as for a destroyed object.
    return std::atomic_ref<void*>(m_NativeObjectAddress).load() == native ? id : 0;
}

quarn::Ref<quarn::String> Object::get_name()
{
    // The pattern of nearly all members below: the macro provides call for the managed method
    // named by the string, with the C++ signature given first. An instance method takes its
    // receiver as the first argument although the string does not list it. Signature and string
    // have to be changed together.
    OMBRA_INTERNAL_CALL(ManagedString(ManagedObject), "OmbraEngine.Object::get_name()");
    return call(this);
}

void Object::set_name(quarn::Ref<quarn::String> value)
{
    // References cross as bare pointers taken with Get(). The value is not examined here, so what
    // a null name means is decided behind the call.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString), "OmbraEngine.Object::set_name(System.String)");
    call(this, value.Get());
}

HideFlags Object::get_hideFlags()
{
    OMBRA_INTERNAL_CALL(HideFlags(ManagedObject), "OmbraEngine.Object::get_hideFlags()");
    return call(this);
}

void Object::set_hideFlags(HideFlags value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, HideFlags), "OmbraEngine.Object::set_hideFlags(OmbraEngine.HideFlags)");
    call(this, value);
}

quarn::Ref<quarn::String> Object::ToString()
{
    // The text comes from an internal call of its own and is not put together from get_name here.
    OMBRA_INTERNAL_CALL(ManagedString(ManagedObject), "OmbraEngine.Object::ToString()");
    return call(this);
}

void Object::DontDestroyOnLoad(quarn::Ref<Object> target)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Object::DontDestroyOnLoad(OmbraEngine.Object)");
    call(target.Get());
}

bool Object::DoesObjectWithInstanceIDExist(std::int32_t instanceID)
{
    // Truth values cross as ScriptingBool, not as C++ bool. Results are therefore compared with 0,
    // and arguments further down are written out as 1 or 0.
    OMBRA_INTERNAL_CALL(ScriptingBool(std::int32_t), "OmbraEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)");
    return call(instanceID) != 0;
}

void Object::EnsureRunningOnMainThread()
{
    OMBRA_INTERNAL_CALL(void(), "OmbraEngine.Object::EnsureRunningOnMainThread()");
    call();
}

void Object::Destroy(quarn::Ref<Object> object, float delay)
{
    // Object and delay are handed on unchanged, with no test for null or for a negative delay on
    // this side.
    OMBRA_INTERNAL_CALL(void(ManagedObject, float), "OmbraEngine.Object::Destroy(OmbraEngine.Object,System.Single)");
    call(object.Get(), delay);
}

void Object::DestroyObject(quarn::Ref<Object> object, float delay)
{
    // DestroyObject has its own entry point with the same signature as Destroy, so a change to one
    // wrapper does not reach the other.
    OMBRA_INTERNAL_CALL(void(ManagedObject, float),
                        "OmbraEngine.Object::DestroyObject(OmbraEngine.Object,System.Single)");
    call(object.Get(), delay);
}

void Object::DestroyImmediate(quarn::Ref<Object> object, bool allowDestroyingAssets)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool),
                        "OmbraEngine.Object::DestroyImmediate(OmbraEngine.Object,System.Boolean)");
    call(object.Get(), allowDestroyingAssets ? 1 : 0);
}

quarn::Ref<quarn::Array<quarn::Ref<Object>>> Object::FindObjectsOfType(quarn::Ref<quarn::SystemType> type)
{
    // The System.Type argument crosses as an ordinary ManagedObject, and the string alone records
    // that it is a type.
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.Object::FindObjectsOfType(System.Type)");
    return ObjectArray(call(type.Get()));
}

quarn::Ref<quarn::Array<quarn::Ref<Object>>> Object::FindSceneObjectsOfType(quarn::Ref<quarn::SystemType> type)
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.Object::FindSceneObjectsOfType(System.Type)");
    return ObjectArray(call(type.Get()));
}

quarn::Ref<quarn::Array<quarn::Ref<Object>>> Object::FindObjectsOfTypeIncludingAssets(
    quarn::Ref<quarn::SystemType> type)
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject),
                        "OmbraEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)");
    return ObjectArray(call(type.Get()));
}

quarn::Ref<Object> Object::FindObjectOfType(quarn::Ref<quarn::SystemType> type)
{
    // The whole array is built first and all but its first element is dropped, so this costs as
    // much as FindObjectsOfType. An empty array gives null, and when there are several matches the
    // array's order decides which one is returned.
    quarn::Ref<quarn::Array<quarn::Ref<Object>>> found = FindObjectsOfType(type);
    if (found->Length() == 0)
        return nullptr;
    return (*found)[0];
}

namespace
{
quarn::Ref<Object> CloneSingle(const quarn::Ref<Object>& original)
{
    // No check is made here; callers that want the ArgumentException for a null original run
    // CheckOriginal first.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Object::Internal_CloneSingle(OmbraEngine.Object)");
    return CastResult<Object>(call(original.Get()));
}

quarn::Ref<Object> InstantiateSingle(const quarn::Ref<Object>& original, Vector3 position, Quaternion rotation)
{
    // The struct arguments cross by address, as the & in the string shows. position and rotation
    // are by-value parameters of this function, so the pointers refer to its own copies and are
    // valid for the length of the call.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, Vector3*, Quaternion*),
                        "OmbraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OmbraEngine.Object,"
                        "OmbraEngine.Vector3&,OmbraEngine.Quaternion&)");
    return CastResult<Object>(call(original.Get(), &position, &rotation));
}
}  // namespace

quarn::Ref<Object> Object::Instantiate(quarn::Ref<Object> original)
{
    // The check comes first so that a null original raises the ArgumentException on this side
    // instead of reaching the internal call.
    CheckOriginal(original);
    return CloneSingle(original);
}

quarn::Ref<Object> Object::Instantiate(quarn::Ref<Object> original, quarn::Ref<Transform> parent)
{
    // The short form places the clone relative to its parent: it passes false for
    // instantiateInWorldSpace.
    return Instantiate(original, parent, false);
}

quarn::Ref<Object> Object::Instantiate(quarn::Ref<Object> original, quarn::Ref<Transform> parent,
                                       bool instantiateInWorldSpace)
{
    // The parent is tested with op_Equality, not with the bare reference test that CheckOriginal
    // uses. Without a parent the plain clone is made, and instantiateInWorldSpace plays no part.
    if (op_Equality(parent, nullptr))
        return CloneSingle(original);
    CheckOriginal(original);
    OMBRA_INTERNAL_CALL(
        ManagedObject(ManagedObject, ManagedObject, ScriptingBool),
        "OmbraEngine.Object::Internal_CloneSingleWithParent(OmbraEngine.Object,OmbraEngine.Transform,System.Boolean)");
    return CastResult<Object>(call(original.Get(), parent.Get(), instantiateInWorldSpace ? 1 : 0));
}

quarn::Ref<Object> Object::Instantiate(quarn::Ref<Object> original, Vector3 position, Quaternion rotation)
{
    CheckOriginal(original);
    // This comes after the null check, so a null original gets the message about null and not this
    // one. Objects of other types go on to InstantiateSingle with their position and rotation.
    if (quarn::Is<ScriptableObject>(original))
        quarn::Throw<quarn::ArgumentException>("Cannot instantiate a ScriptableObject with a position and rotation");
    return InstantiateSingle(original, position, rotation);
}

quarn::Ref<Object> Object::Instantiate(quarn::Ref<Object> original, Vector3 position, Quaternion rotation,
                                       quarn::Ref<Transform> parent)
{
    // Without a parent this gives the same result as the form with position and rotation alone:
    // both end in InstantiateSingle.
    if (op_Equality(parent, nullptr))
        return InstantiateSingle(original, position, rotation);
    CheckOriginal(original);
    // The argument order is original, parent, then the two structs by address, as the string lists
    // them. Position and rotation again point at this function's own copies.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject, Vector3*, Quaternion*),
                        "OmbraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(OmbraEngine.Object,"
                        "OmbraEngine.Transform,OmbraEngine.Vector3&,OmbraEngine.Quaternion&)");
    return CastResult<Object>(call(original.Get(), parent.Get(), &position, &rotation));
}

// ---- Component ----------------------------------------------------------------------------

quarn::Ref<Transform> Component::get_transform()
{
    // Component and GameObject each have their own get_transform entry point, so this does not
    // take the way through get_gameObject.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Component::get_transform()");
    return CastResult<Transform>(call(this));
}

quarn::Ref<GameObject> Component::get_gameObject()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Component::get_gameObject()");
    return CastResult<GameObject>(call(this));
}

quarn::Ref<Component> Component::GetComponent(quarn::Ref<quarn::SystemType> type)
{
    // The lookups by type are forwarded to the owning GameObject, where the internal calls are
    // made. A change in GameObject's lookup thus changes the component's as well. Each forward
    // costs one more internal call, to fetch the GameObject.
    return get_gameObject()->GetComponent(type);
}

quarn::Ref<Component> Component::GetComponentByName(quarn::Ref<quarn::String> type)
{
    // The managed method is an overload of GetComponent that takes a string; the C++ name differs,
    // the string passed to the macro does not. Unlike the lookup by type, this one calls with the
    // component itself as receiver.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedString),
                        "OmbraEngine.Component::GetComponent(System.String)");
    return CastResult<Component>(call(this, type.Get()));
}

quarn::Ref<Component> Component::GetComponentInChildren(quarn::Ref<quarn::SystemType> type, bool includeInactive)
{
    return get_gameObject()->GetComponentInChildren(type, includeInactive);
}

quarn::Ref<quarn::Array<quarn::Ref<Component>>> Component::GetComponentsInChildren(quarn::Ref<quarn::SystemType> type,
                                                                                   bool includeInactive)
{
    return get_gameObject()->GetComponentsInChildren(type, includeInactive);
}

quarn::Ref<Component> Component::GetComponentInParent(quarn::Ref<quarn::SystemType> type)
{
    return get_gameObject()->GetComponentInParent(type);
}

quarn::Ref<quarn::Array<quarn::Ref<Component>>> Component::GetComponentsInParent(quarn::Ref<quarn::SystemType> type,
                                                                                 bool includeInactive)
{
    return get_gameObject()->GetComponentsInParent(type, includeInactive);
}

quarn::Ref<quarn::Array<quarn::Ref<Component>>> Component::GetComponents(quarn::Ref<quarn::SystemType> type)
{
    return get_gameObject()->GetComponents(type);
}

void Component::GetComponentsIntoList(quarn::Ref<quarn::SystemType> type, quarn::Ref<quarn::Object> results)
{
    // Nothing is returned: the caller's list object crosses as results, untyped, and is where the
    // components are delivered. The caller has to supply a list that suits type, as no check is
    // made here.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject, ManagedObject),
                        "OmbraEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
    call(this, type.Get(), results.Get());
}

quarn::Ref<quarn::String> Component::get_tag()
{
    // The tag is read from and written to the GameObject, so components of one GameObject share
    // it. CompareTag below goes to a Component entry point instead.
    return get_gameObject()->get_tag();
}

void Component::set_tag(quarn::Ref<quarn::String> value)
{
    get_gameObject()->set_tag(value);
}

bool Component::CompareTag(quarn::Ref<quarn::String> tag)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject, ManagedString),
                        "OmbraEngine.Component::CompareTag(System.String)");
    return call(this, tag.Get()) != 0;
}

void Component::SendMessage(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value,
                            SendMessageOptions options)
{
    // The three message forms of Component differ in the managed method they name and share one
    // signature. value is an untyped object, and options crosses as the enum itself.
    OMBRA_INTERNAL_CALL(
        void(ManagedObject, ManagedString, ManagedObject, SendMessageOptions),
        "OmbraEngine.Component::SendMessage(System.String,System.Object,OmbraEngine.SendMessageOptions)");
    call(this, methodName.Get(), value.Get(), options);
}

void Component::SendMessageUpwards(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value,
                                   SendMessageOptions options)
{
    OMBRA_INTERNAL_CALL(
        void(ManagedObject, ManagedString, ManagedObject, SendMessageOptions),
        "OmbraEngine.Component::SendMessageUpwards(System.String,System.Object,OmbraEngine.SendMessageOptions)");
    call(this, methodName.Get(), value.Get(), options);
}

void Component::BroadcastMessage(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value,
                                 SendMessageOptions options)
{
    OMBRA_INTERNAL_CALL(
        void(ManagedObject, ManagedString, ManagedObject, SendMessageOptions),
        "OmbraEngine.Component::BroadcastMessage(System.String,System.Object,OmbraEngine.SendMessageOptions)");
    call(this, methodName.Get(), value.Get(), options);
}

namespace detail
{
quarn::Object* ComponentFastPath(quarn::Object* receiver, bool fromComponent, quarn::Object* type)
{
    // Slot one receives the result; the address of slot two is what crosses.
    void* slots[2] = {nullptr, nullptr};
    // The native side gets this address as a plain integer and writes one pointer below it, which
    // is slots[0]. The two slots must therefore stay neighbours in one array, in this order.
    auto address = reinterpret_cast<std::intptr_t>(&slots[1]);
    // Both branches make the same call with the same arguments; the flag picks the class whose
    // entry point is used. It has to agree with what receiver really is, since receiver is an
    // untyped object here.
    if (fromComponent)
    {
        OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject, std::intptr_t),
                            "OmbraEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
        call(receiver, type, address);
    }
    else
    {
        OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject, std::intptr_t),
                            "OmbraEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
        call(receiver, type, address);
    }
    // The return value of call is ignored and the result is taken from the slot. Both slots start
    // as null, so null comes back when nothing was written.
    return static_cast<quarn::Object*>(slots[0]);
}
}  // namespace detail

// ---- Behaviour -------------------------------------------------------------------------------

bool Behaviour::get_enabled()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.Behaviour::get_enabled()");
    return call(this) != 0;
}

void Behaviour::set_enabled(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.Behaviour::set_enabled(System.Boolean)");
    call(this, value ? 1 : 0);
}

// ---- GameObject ------------------------------------------------------------------------------

void GameObject::Internal_CreateGameObject(quarn::Ref<GameObject> self, quarn::Ref<quarn::String> name)
{
    // self already exists as a managed object when this runs; the call returns nothing and works
    // on the object it is given. The function is handed self as an argument, which is why the
    // string lists it as a parameter.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString),
                        "OmbraEngine.GameObject::Internal_CreateGameObject(OmbraEngine.GameObject,System.String)");
    call(self.Get(), name.Get());
}

quarn::Ref<Transform> GameObject::get_transform()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.GameObject::get_transform()");
    return CastResult<Transform>(call(this));
}

std::int32_t GameObject::get_layer()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.GameObject::get_layer()");
    return call(this);
}

void GameObject::set_layer(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t), "OmbraEngine.GameObject::set_layer(System.Int32)");
    call(this, value);
}

void GameObject::SetActive(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.GameObject::SetActive(System.Boolean)");
    call(this, value ? 1 : 0);
}

quarn::Ref<quarn::String> GameObject::get_tag()
{
    OMBRA_INTERNAL_CALL(ManagedString(ManagedObject), "OmbraEngine.GameObject::get_tag()");
    return call(this);
}

void GameObject::set_tag(quarn::Ref<quarn::String> value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString), "OmbraEngine.GameObject::set_tag(System.String)");
    call(this, value.Get());
}

void GameObject::SendMessage(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value,
                             SendMessageOptions options)
{
    OMBRA_INTERNAL_CALL(
        void(ManagedObject, ManagedString, ManagedObject, SendMessageOptions),
        "OmbraEngine.GameObject::SendMessage(System.String,System.Object,OmbraEngine.SendMessageOptions)");
    call(this, methodName.Get(), value.Get(), options);
}

quarn::Ref<Component> GameObject::GetComponent(quarn::Ref<quarn::SystemType> type)
{
    // The end point of both GameObject's and Component's lookup by type.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject),
                        "OmbraEngine.GameObject::GetComponent(System.Type)");
    return CastResult<Component>(call(this, type.Get()));
}

quarn::Ref<Component> GameObject::GetComponentInChildren(quarn::Ref<quarn::SystemType> type, bool includeInactive)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject, ScriptingBool),
                        "OmbraEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
    return CastResult<Component>(call(this, type.Get(), includeInactive ? 1 : 0));
}

quarn::Ref<Component> GameObject::GetComponentInParent(quarn::Ref<quarn::SystemType> type)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject),
                        "OmbraEngine.GameObject::GetComponentInParent(System.Type)");
    return CastResult<Component>(call(this, type.Get()));
}

quarn::Ref<quarn::Object> GameObject::GetComponentsInternal(quarn::Ref<quarn::SystemType> type, bool typedResult,
                                                            bool recursive, bool includeInactive, bool towardsParents,
                                                            quarn::Ref<quarn::Object> resultList)
{
    // The four flags share one type, so a swapped pair would still compile. Their order is
    // typedResult, recursive, includeInactive, towardsParents, and it has to match the managed
    // parameter list.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject, ScriptingBool, ScriptingBool, ScriptingBool,
                                      ScriptingBool, ManagedObject),
                        "OmbraEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                        "System.Boolean,System.Boolean,System.Object)");
    return call(this, type.Get(), typedResult ? 1 : 0, recursive ? 1 : 0, includeInactive ? 1 : 0,
                towardsParents ? 1 : 0, resultList.Get());
}

quarn::Ref<quarn::Array<quarn::Ref<Component>>> GameObject::GetComponents(quarn::Ref<quarn::SystemType> type)
{
    // The flags read: untyped result, not recursive, inactive included, not towards parents. The
    // null list asks for the result as the return value, which is then cast to an array of
    // components.
    return quarn::Cast<quarn::Array<quarn::Ref<Component>>>(
        GetComponentsInternal(type, false, false, true, false, nullptr));
}

quarn::Ref<quarn::Array<quarn::Ref<Component>>> GameObject::GetComponentsInChildren(quarn::Ref<quarn::SystemType> type,
                                                                                    bool includeInactive)
{
    // Same call with recursive set and the caller's choice for inactive objects. towardsParents
    // stays false, so the search goes down the hierarchy.
    return quarn::Cast<quarn::Array<quarn::Ref<Component>>>(
        GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

quarn::Ref<quarn::Array<quarn::Ref<Component>>> GameObject::GetComponentsInParent(quarn::Ref<quarn::SystemType> type,
                                                                                  bool includeInactive)
{
    // Differs from the search in children by the fifth argument alone: recursive with
    // towardsParents set walks upwards.
    return quarn::Cast<quarn::Array<quarn::Ref<Component>>>(
        GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

quarn::Ref<Component> GameObject::AddComponent(quarn::Ref<quarn::SystemType> type)
{
    // The managed name differs from the C++ one; the new component comes back as a plain object
    // and is cast to Component, not to the type asked for.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject),
                        "OmbraEngine.GameObject::Internal_AddComponentWithType(System.Type)");
    return CastResult<Component>(call(this, type.Get()));
}

// ---- ScriptableObject ---------------------------------------------------------------------------

quarn::Ref<ScriptableObject> ScriptableObject::CreateInstance(quarn::Ref<quarn::String> className)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedString), "OmbraEngine.ScriptableObject::CreateInstance(System.String)");
    return CastResult<ScriptableObject>(call(className.Get()));
}

quarn::Ref<ScriptableObject> ScriptableObject::CreateInstance(quarn::Ref<quarn::SystemType> type)
{
    // The form that takes a type has a managed name of its own, CreateInstanceFromType, while the
    // form above takes a class name under CreateInstance.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject),
                        "OmbraEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    return CastResult<ScriptableObject>(call(type.Get()));
}

void ScriptableObject::Internal_CreateScriptableObject(quarn::Ref<ScriptableObject> self)
{
    // As with Internal_CreateGameObject, the managed object exists before the call and is passed
    // in as an argument; nothing is returned.
    OMBRA_INTERNAL_CALL(void(ManagedObject),
                        "OmbraEngine.ScriptableObject::Internal_CreateScriptableObject(OmbraEngine.ScriptableObject)");
    call(self.Get());
}

// ---- TextAsset -------------------------------------------------------------------------------

quarn::Ref<quarn::String> TextAsset::get_text()
{
    OMBRA_INTERNAL_CALL(ManagedString(ManagedObject), "OmbraEngine.TextAsset::get_text()");
    return call(this);
}

quarn::Ref<quarn::Array<std::uint8_t>> TextAsset::get_bytes()
{
    // The array comes back untyped and is cast to bytes here; ObjectArray does not fit, since it
    // casts to an array of object references.
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.TextAsset::get_bytes()");
    return quarn::Cast<quarn::Array<std::uint8_t>>(quarn::Ref<quarn::Object>(call(this)));
}

}  // namespace OmbraEngine
