#pragma once
// PropertyAccess: delegates bound to a property of an object found by name,
// for code that animates or binds properties named in data (tweens, tuning
// settings):
//
//   auto setAlpha = PropertyAccess::CreateSetter<quarn::Delegate<void(float)>>(node, quarn::Str("alpha"));
//   if (setAlpha) setAlpha->Invoke(0.5f);                 // node->set_alpha(0.5f)
//
// A property is its registered accessor methods: "get_<name>" without
// parameters and "set_<name>" with one (QUARN_METHOD), public, instance or
// static, declared by the object's class or a base. The registration is the
// only reflection there is; the lookup is made once per class and name and
// kept.
//
// - A null target raises NullReferenceException, a null name
//   ArgumentNullException.
// - No such accessor: one Debug.Log line naming the property, and null.
// - An accessor whose type does not fit the delegate raises
//   ArgumentException: a getter must return the delegate's result class (or
//   a class derived from it, for references), a setter must take the
//   delegate's parameter class (or a base of it, for references).
// - The delegate's Target is the object; calling it calls the accessor
//   through the runtime, so exceptions propagate to the caller. A getter of
//   a value type boxes its result once per call; a setter allocates nothing.
// Main thread only (the lookup cache has no lock).

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace Game
{

namespace detail
{
template <class D>
struct AccessorDelegate;
template <class R, class... A, class N>
struct AccessorDelegate<quarn::Delegate<R(A...), N>>
{
    using Result = R;
    using Parameters = std::tuple<A...>;
};

template <class R>
R AccessorResult(quarn::Object* result)
{
    if constexpr (quarn::kIsRef<R>)
        return quarn::detail::RefOf<typename R::element_type>::From(result);
    else
    {
        R value;
        std::memcpy(&value, quarn::ScriptingObjectUnbox(result), sizeof value);
        return value;
    }
}

struct BoundAccessor
{
    quarn::Ref<quarn::Object> target;
    const quarn::MethodInfo* method;

    // The instance pointer a call passes: the value inside a boxed struct.
    void* Instance() const;
};

template <class R>
struct BoundGetter : BoundAccessor
{
    R operator()() const { return AccessorResult<R>(quarn::ScriptingInvoke(method, Instance(), nullptr, nullptr)); }
};

template <class V>
struct BoundSetter : BoundAccessor
{
    void operator()(V value) const
    {
        void* arguments[1] = {quarn::ScriptingInvokeArgument(value)};
        quarn::ScriptingInvoke(method, Instance(), arguments, nullptr);
    }
};
}  // namespace detail

class PropertyAccess final
{
public:
    enum class Accessor
    {
        Getter,
        Setter,
    };

    // D: a delegate without parameters returning the property's type.
    template <class D>
    static quarn::Ref<D> CreateGetter(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::String> name)
    {
        using Signature = detail::AccessorDelegate<D>;
        static_assert(std::tuple_size_v<typename Signature::Parameters> == 0, "a getter delegate takes no arguments");
        using R = typename Signature::Result;
        const quarn::MethodInfo* method = FindAccessor(target, name, Accessor::Getter, quarn::ClassOf<R>());
        if (method == nullptr)
            return nullptr;
        return quarn::MakeTargetedDelegate<D>(target, detail::BoundGetter<R>{{target, method}});
    }

    // D: a delegate without result taking the property's type.
    template <class D>
    static quarn::Ref<D> CreateSetter(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::String> name)
    {
        using Signature = detail::AccessorDelegate<D>;
        static_assert(std::is_void_v<typename Signature::Result> &&
                          std::tuple_size_v<typename Signature::Parameters> == 1,
                      "a setter delegate takes the value and returns nothing");
        using V = std::tuple_element_t<0, typename Signature::Parameters>;
        const quarn::MethodInfo* method = FindAccessor(target, name, Accessor::Setter, quarn::ClassOf<V>());
        if (method == nullptr)
            return nullptr;
        return quarn::MakeTargetedDelegate<D>(target, detail::BoundSetter<V>{{target, method}});
    }

    // The named accessor of target's class, checked against the delegate's
    // value class; null (after the log line) when there is none.
    static const quarn::MethodInfo* FindAccessor(const quarn::Ref<quarn::Object>& target,
                                                 const quarn::Ref<quarn::String>& name, Accessor accessor,
                                                 quarn::Class* valueClass);
};

}  // namespace Game
