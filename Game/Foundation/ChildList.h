#pragma once
// ChildList: the child factories of the audio toolkit's containers that keep
// their children in a plain list.
//
// What the container C offers: container->GetChildren(), a Ref<List<Ref<E>>>
// with T derived from E. What the child T offers where a factory calls it:
//   child->Initialise(container, index)   AddInitialisedChild
//   child->Initialise(value, container)   CreateBound; its second parameter's
//                                         class is the container class it expects
//
// - AddChild<T>: a new T (New), appended.
// - InsertChild<T>(index): a new T inserted at index; an index beyond the
//   count is lowered to the count, a negative one raises
//   ArgumentOutOfRangeException (the list's range error).
// - AddInitialisedChild<T>: a new T, initialised with (container, the
//   list's count before it is added), then appended.
// - CreateBound<T>(value): a T made as an engine scriptable object
//   (ScriptableObject::CreateInstance), initialised with (value, the
//   container when it is of the class the initialisation expects, else
//   null); not added to any list.
// Each returns the new child. Main thread only.

#include <cstdint>
#include <type_traits>

#include "Game/Foundation/ElementList.h"

namespace Game
{

namespace detail
{
// The class of the second parameter of an initialisation (value, container).
template <class Method>
struct BoundContainerOf;
template <class R, class Class, class Value, class Container>
struct BoundContainerOf<R (Class::*)(Value, Container)>
{
    using Type = typename std::remove_cvref_t<Container>::element_type;
};

template <class C>
using ChildElement = typename decltype(std::declval<C&>().GetChildren())::element_type::value_type::element_type;
}  // namespace detail

class ChildList final
{
public:
    template <class T, class C>
    static quarn::Ref<T> AddChild(const quarn::Ref<C>& container)
    {
        static_assert(std::is_base_of_v<detail::ChildElement<C>, T>, "children are of the container's child class");
        quarn::Ref<T> child = quarn::New<T>();
        container->GetChildren()->Add(child);
        return child;
    }

    template <class T, class C>
    static quarn::Ref<T> InsertChild(const quarn::Ref<C>& container, std::int32_t index)
    {
        static_assert(std::is_base_of_v<detail::ChildElement<C>, T>, "children are of the container's child class");
        quarn::Ref<T> child = quarn::New<T>();
        auto children = container->GetChildren();
        children->Insert(index > children->Count() ? children->Count() : index, child);
        return child;
    }

    template <class T, class C>
    static quarn::Ref<T> AddInitialisedChild(const quarn::Ref<C>& container)
    {
        static_assert(std::is_base_of_v<detail::ChildElement<C>, T>, "children are of the container's child class");
        quarn::Ref<T> child = quarn::New<T>();
        auto children = container->GetChildren();
        child->Initialise(container, children->Count());
        children->Add(child);
        return child;
    }

    template <class T, class C, class V>
    static quarn::Ref<T> CreateBound(const quarn::Ref<C>& container, const V& value)
    {
        using Expected = typename detail::BoundContainerOf<decltype(&T::Initialise)>::Type;
        quarn::Ref<T> child = OmbraEngine::ScriptableObject::CreateInstance<T>();
        child->Initialise(value, quarn::As<Expected>(container));
        return child;
    }
};

}  // namespace Game
