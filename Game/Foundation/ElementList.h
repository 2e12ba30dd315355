#pragma once
// ElementList::AddOrdered: the ordered insertion of the audio toolkit's
// containers whose elements sit at numbered orders (a filter stack's slots)
// and are walked by the audio thread while the main thread changes them.
//
//   Ref<AudioFilter> filter = ElementList::AddOrdered<DelayFilter>(stack, 999);
//
// What the container C and its element type E offer (checked at compile time):
//   container->GetElements()      Ref<List<Ref<E>>>, kept in ascending order
//   container->GetUnitCount()     int32, set when the container was made (a stack's channels)
//   container->GetLockObject()    Ref<Object> whose lock the audio thread takes to walk the list
//   element->GetOrder(), element->SetOrder(int32)
//   element->GetUnitCount()       int32; 1 means the element handles one unit only
//   element->Widen(int32 units)   Ref<E>: an element that handles that many units in its place
//
// AddOrdered<T>(container, order), T derived from E (AddOrderedWith takes
// the creation of step 2 as a function returning a Ref<E>, for a class
// known only at run time):
// 1. An element already at that order: returns null, nothing changes. The
//    new element goes before the first element of a higher order (else last).
// 2. Creates a T (engine scriptable objects through ScriptableObject::
//    CreateInstance, other classes with New); a result that compares equal
//    to null is warned about (Debug.LogWarning). A null reference then
//    raises NullReferenceException in step 3; a destroyed engine object goes on.
// 3. Sets its order. When it handles one unit and the container has more,
//    it is replaced by its widened element, which gets the order too.
// 4. Inserts it under the container's lock (released also when the
//    insertion raises) and returns it: the widened element where there was
//    one, so the result is an E.
// Main thread; only the insertion itself takes the lock.

#include <cstdint>
#include <type_traits>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

namespace detail
{
// The element class of a container's ordered list.
template <class C>
using OrderedElement = typename decltype(std::declval<C&>().GetElements())::element_type::value_type::element_type;

// Creates a T as the game creates its toolkit objects: engine scriptable
// objects through the engine, other managed classes directly.
template <class T>
quarn::Ref<T> CreateToolkitObject()
{
    if constexpr (std::is_base_of_v<OmbraEngine::ScriptableObject, T>)
        return OmbraEngine::ScriptableObject::CreateInstance<T>();
    else
        return quarn::New<T>();
}

// Whether a new object compares equal to null: a null reference, or an
// engine object whose native object is gone.
template <class T>
bool ComparesEqualToNull(const quarn::Ref<T>& object)
{
    if constexpr (std::is_base_of_v<OmbraEngine::Object, T>)
        return OmbraEngine::Object::op_Equality(object, nullptr);
    else
        return !object;
}

void WarnElementNotCreated();
}  // namespace detail

class ElementList final
{
public:
    template <class T, class C>
    static quarn::Ref<detail::OrderedElement<C>> AddOrdered(const quarn::Ref<C>& container, std::int32_t order);
    template <class C, class Create>
    static quarn::Ref<detail::OrderedElement<C>> AddOrderedWith(const quarn::Ref<C>& container, std::int32_t order,
                                                                Create create);
};

template <class T, class C>
quarn::Ref<detail::OrderedElement<C>> ElementList::AddOrdered(const quarn::Ref<C>& container, std::int32_t order)
{
    using E = detail::OrderedElement<C>;
    static_assert(std::is_base_of_v<E, T>, "AddOrdered<T> adds elements of the container's element class");
    return AddOrderedWith(container, order, [] {
        quarn::Ref<T> created = detail::CreateToolkitObject<T>();
        return quarn::Ref<E>(created);
    });
}

template <class C, class Create>
quarn::Ref<detail::OrderedElement<C>> ElementList::AddOrderedWith(const quarn::Ref<C>& container, std::int32_t order,
                                                                  Create create)
{
    using E = detail::OrderedElement<C>;
    auto elements = container->GetElements();
    std::int32_t count = elements->Count();
    std::int32_t position = count;
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t existing = (*elements)[i]->GetOrder();
        if (existing == order)
            return nullptr;
        if (existing > order && position == count)
            position = i;
    }

    quarn::Ref<E> element = create();
    if (detail::ComparesEqualToNull(element))
        detail::WarnElementNotCreated();
    element->SetOrder(order);
    std::int32_t units = container->GetUnitCount();
    if (element->GetUnitCount() == 1 && units > 1)
    {
        element = element->Widen(units);
        element->SetOrder(order);
    }

    quarn::MonitorLock hold(container->GetLockObject());
    elements->Insert(position, element);
    return element;
}

}  // namespace Game
