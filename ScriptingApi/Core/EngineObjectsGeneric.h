/*
 * Lets callers name a managed class as a C++ type argument and get back references of that type.
 * TypeOf supplies the runtime type object that the other templates pass on. Single GetComponent
 * calls take a fast path with no checked cast, while array results of component searches come from
 * GameObject::GetComponentsInternal, which the Component forms reach through their game object.
 * Scene-wide searches instead copy their array element by element. The last two helpers validate
 * event arguments and search a class hierarchy for attributes.
 */
#pragma once
// The generic members of Object, Component, GameObject, ScriptableObject and
// Resources, and the generic helpers of events and attributes: each is the
// non-generic call with the type argument's System.Type, its result cast
// explicitly to T (InvalidCastException naming both types on a mismatch;
// null stays null) unless a member says otherwise.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Loading/Resources.h"

namespace OmbraEngine
{

// The System.Type of a managed class.
template <class T>
quarn::Ref<quarn::SystemType> TypeOf()
{
    // Goes from class to runtime type to its managed object; the downcast is unchecked because a
    // type object is what the last call returns.
    return static_cast<quarn::SystemType*>(
        quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(quarn::ClassOf<T>())));
}

namespace detail
{
// The single fast lookup: the engine writes the result into the slot just
// before the address it is given (and null there before it raises).
quarn::Object* ComponentFastPath(quarn::Object* receiver, bool fromComponent, quarn::Object* type);
}  // namespace detail

template <class T>
quarn::Ref<T> Object::FindObjectOfType()
{
    return quarn::Cast<T>(FindObjectOfType(TypeOf<T>()));
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> Object::FindObjectsOfType()
{
    return CastObjectArray<T>(FindObjectsOfType(TypeOf<T>()));
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> Object::CastObjectArray(quarn::Ref<quarn::Array<quarn::Ref<Object>>> array)
{
    // A null array gives null, but an empty one gives a new empty array.
    if (!array)
        return nullptr;
    // A new array is built rather than the old one cast, so its element type is T whatever the
    // source's was. One element of another class raises and the whole result is lost.
    auto result = quarn::Array<quarn::Ref<T>>::New(array->Length());
    for (std::int32_t i = 0; i < array->Length(); ++i)
        (*result)[i] = quarn::Cast<T>(quarn::Ref<Object>((*array)[i]));
    return result;
}

template <class T, class... Args>
quarn::Ref<T> Object::Instantiate(quarn::Ref<T> original, Args... args)
{
    // Converting the original to Ref<Object> makes a non-template overload tie with this template
    // and win, provided the remaining arguments already have exactly that overload's parameter
    // types.
    return quarn::Cast<T>(Instantiate(quarn::Ref<Object>(original), args...));
}

template <class T>
quarn::Ref<T> Component::GetComponent()
{
    // The static_cast checks nothing at run time, so the result's class rests on the lookup
    // honouring the type passed. The flag true marks the receiver as a component; GameObject's
    // form passes false.
    return static_cast<T*>(detail::ComponentFastPath(this, true, TypeOf<T>().Get()));
}

template <class T>
quarn::Ref<T> Component::GetComponentInChildren(bool includeInactive)
{
    return quarn::Cast<T>(GetComponentInChildren(TypeOf<T>(), includeInactive));
}

template <class T>
quarn::Ref<T> Component::GetComponentInParent()
{
    return quarn::Cast<T>(GetComponentInParent(TypeOf<T>()));
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> Component::GetComponents()
{
    return get_gameObject()->template GetComponents<T>();
}

template <class T>
void Component::GetComponents(quarn::Ref<quarn::List<quarn::Ref<T>>> results)
{
    // Unlike the array form, this calls the component's own list method and does not go through
    // the game object.
    GetComponentsIntoList(TypeOf<T>(), results);
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> Component::GetComponentsInChildren(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
}

template <class T>
void Component::GetComponentsInChildren(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results)
{
    get_gameObject()->template GetComponentsInChildren<T>(includeInactive, results);
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> Component::GetComponentsInParent(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInParent<T>(includeInactive);
}

template <class T>
void Component::GetComponentsInParent(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results)
{
    get_gameObject()->template GetComponentsInParent<T>(includeInactive, results);
}

template <class T>
quarn::Ref<T> GameObject::GetComponent()
{
    return static_cast<T*>(detail::ComponentFastPath(this, false, TypeOf<T>().Get()));
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> GameObject::GetComponents()
{
    // Not recursive, with inactive objects included, so the caller has no flag to pass. The typed
    // result lets the array be cast as a whole, without a copy.
    return quarn::Cast<quarn::Array<quarn::Ref<T>>>(
        GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr));
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> GameObject::GetComponentsInChildren(bool includeInactive)
{
    return quarn::Cast<quarn::Array<quarn::Ref<T>>>(
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
}

template <class T>
void GameObject::GetComponentsInChildren(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results)
{
    // Same search as the array form, but the caller's list is passed as the last argument and the
    // return value is dropped.
    GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, results);
}

template <class T>
quarn::Ref<quarn::Array<quarn::Ref<T>>> GameObject::GetComponentsInParent(bool includeInactive)
{
    // Differs from the children search only in the towardsParents flag; recursive stays true.
    return quarn::Cast<quarn::Array<quarn::Ref<T>>>(
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, nullptr));
}

template <class T>
void GameObject::GetComponentsInParent(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results)
{
    GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, results);
}

template <class T>
quarn::Ref<T> GameObject::AddComponent()
{
    // As, not Cast, is what turns a mismatch into null here.
    return quarn::As<T>(AddComponent(TypeOf<T>()));
}

template <class T>
quarn::Ref<T> ScriptableObject::CreateInstance()
{
    // Passing a System.Type selects the overload taking a type, not the one taking a class name.
    return quarn::Cast<T>(CreateInstance(TypeOf<T>()));
}

template <class T>
quarn::Ref<T> Resources::Load(quarn::Ref<quarn::String> path)
{
    return quarn::Cast<T>(Load(path, TypeOf<T>()));
}

// Events: nothing for a null argument or a T; otherwise ArgumentException.
template <class T>
void CheckArgumentType(quarn::Ref<quarn::Object> argument)
{
    if (!argument || quarn::Is<T>(argument))
        return;
    // The order matches the placeholders: for a String passed where T is GameObject, {0} is the
    // String type and {1} the GameObject type.
    auto values = quarn::Array<quarn::Ref<quarn::Object>>::New(2);
    (*values)[0] = argument->GetType();
    (*values)[1] = TypeOf<T>();
    quarn::Ref<quarn::String> message = EngineString::Format(
        quarn::Str("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}"), values);
    quarn::Throw<quarn::ArgumentException>(message->ToUtf8());
}

// Attributes: the class's first custom attribute of type T (inherited ones
// included), or null.
template <class T>
quarn::Ref<T> FirstAttributeOfType(quarn::Ref<quarn::SystemType> type)
{
    // Climbs from the class itself to its parents, so an attribute on a derived class hides one on
    // its base.
    for (quarn::Class* klass = quarn::ScriptingClassFromSystemType(type.Get()); klass != nullptr;
         klass = quarn::ScriptingClassGetParent(klass))
    {
        const quarn::AttributeSet* attributes = quarn::ScriptingCustomAttrsFromClass(klass);
        // A class without attributes does not end the search; its parent may still have one.
        if (attributes == nullptr)
            continue;
        if (quarn::Object* found = quarn::ScriptingCustomAttrsGetAttr(attributes, quarn::ClassOf<T>()))
            return quarn::Cast<T>(quarn::Ref<quarn::Object>(found));
    }
    return nullptr;
}

}  // namespace OmbraEngine
