#pragma once
// The call objects of OmbraEngine.Events: one built listener call of an
// event each, and the list an event invokes them from.
//
// Contract:
// - A call is bound at construction to a target object and a method found by
//   reflection (OmbraEvent.h); the target must not be null (tested first),
//   nor the method (ArgumentNullException naming the parameter).
// - Invoke takes the event's arguments as an object array. A call whose
//   target is an engine object that has been destroyed does nothing and
//   raises nothing; it stays in its lists.
// - DelegateCall<T...> checks the array (null: NullReferenceException; a
//   length other than sizeof...(T): ArgumentException; an element of the
//   wrong type: ArgumentException), then converts and calls. A null element
//   for a value-type parameter raises NullReferenceException.
// - CachedArgumentCall<T> ignores the event's arguments and passes its one
//   stored argument, boxed once at construction.
// - EventCallList rebuilds the list it runs from (stored calls, then run-time
//   calls) only after its stored calls changed; an invocation of an unchanged
//   list allocates nothing. An exception from a call stops that invocation.
// - Main thread as a rule; no lock. Only the listener field of the zero- and
//   one-parameter calls may be updated from several threads (AddListener,
//   RemoveListener: compare-and-swap).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Events/EventAction.h"

namespace OmbraEngine::Events
{

using ArgumentArray = quarn::Array<quarn::Ref<quarn::Object>>;

namespace detail
{
// The class tested and converted to for a parameter type: the element class
// of a reference, the value type itself otherwise.
template <class T>
struct ParameterClass
{
    using Type = T;
};
template <class T>
struct ParameterClass<quarn::Ref<T>>
{
    using Type = T;
};

// One element of an argument array as the parameter type T: an explicit cast
// for references (null passes), an exact unboxing for values.
template <class T>
T ConvertArgument(const quarn::Ref<quarn::Object>& element)
{
    if constexpr (quarn::kIsRef<T>)
        return quarn::Cast<typename T::element_type>(element);
    else
        return quarn::Unbox<T>(element);
}

// The listener a call holds: calls the method on the target through the
// runtime. Its delegate's Target is the target (which MayInvoke tests).
template <class... T>
struct ReflectedListener
{
    quarn::Ref<quarn::Object> target;
    const quarn::MethodInfo* method;
    void operator()(T... arguments) const
    {
        void* pointers[sizeof...(T) + 1] = {quarn::ScriptingInvokeArgument(arguments)...};
        quarn::ScriptingInvoke(method, target.Get(), pointers, nullptr);
    }
};

// Raises ArgumentNullException naming "target", then "method".
void CheckCallTarget(const quarn::Ref<quarn::Object>& target, const quarn::MethodInfo* method);
// Raises ArgumentException when the method cannot be called with parameterCount arguments.
void CheckListenerArity(const quarn::MethodInfo* method, std::size_t parameterCount);
[[noreturn]] void RaiseArgumentCountMismatch();

template <class... T>
quarn::Ref<EventAction<T...>> BindListener(const quarn::Ref<quarn::Object>& target, const quarn::MethodInfo* method)
{
    CheckListenerArity(method, sizeof...(T));
    return quarn::MakeTargetedDelegate<EventAction<T...>>(target, ReflectedListener<T...>{target, method});
}
}  // namespace detail

// The common base of the built calls.
class EventCallBase : public quarn::Object
{
public:
    virtual void Invoke(quarn::Ref<ArgumentArray> args) = 0;

    // Whether a listener may run now: true for a static listener and for a
    // target that is no engine object; for an engine object, whether its
    // native object still exists. A null listener raises NullReferenceException.
    static bool MayInvoke(quarn::Ref<quarn::DelegateBase> listener);

    QUARN_CLASS("OmbraEngine.Events", EventCallBase, quarn::Object)
    {
        QUARN_METHOD(Invoke, quarn::MethodFlags::Virtual | quarn::MethodFlags::Abstract);
        QUARN_METHOD(MayInvoke);
    }

protected:
    EventCallBase(const quarn::Ref<quarn::Object>& target, const quarn::MethodInfo* method)
    {
        detail::CheckCallTarget(target, method);
    }
};

// A call of a listener taking the event's own arguments (T...), or none.
template <class... T>
class DelegateCall : public EventCallBase
{
public:
    using QuarnSelf = DelegateCall;
    using Listener = EventAction<T...>;

    static quarn::Class* StaticClass()
    {
        static quarn::Class* const klass = sizeof...(T) == 0
                                               ? quarn::detail::DeclareReferenceClass<DelegateCall, EventCallBase>(
                                                     "OmbraEngine.Events", "DelegateCall", nullptr)
                                               : quarn::detail::DeclareGenericClass<DelegateCall, EventCallBase>(
                                                     "OmbraEngine.Events", kGenericName, {quarn::ClassOf<T>()...});
        return klass;
    }
    static void QuarnDescribe(quarn::ClassBuilder<DelegateCall>& quarnBuilder)
    {
        QUARN_FIELD(m_Delegate, quarn::FieldFlags::Private);
        QUARN_METHOD(Invoke, quarn::MethodFlags::Virtual);
    }

    // Binds the method to the target: the zero- and one-parameter forms add
    // the listener to the (empty) field, the others assign it.
    DelegateCall(const quarn::Ref<quarn::Object>& target, const quarn::MethodInfo* method)
        : EventCallBase(target, method)
    {
        quarn::Ref<Listener> bound = detail::BindListener<T...>(target, method);
        if constexpr (sizeof...(T) <= 1)
            AddListener(bound);
        else
            m_Delegate = bound;
    }

    void AddListener(quarn::Ref<Listener> listener) requires(sizeof...(T) <= 1)
    {
        UpdateListener([&](quarn::Ref<Listener> current) { return quarn::Combine(current, listener); });
    }
    void RemoveListener(quarn::Ref<Listener> listener) requires(sizeof...(T) <= 1)
    {
        UpdateListener([&](quarn::Ref<Listener> current) { return quarn::Remove(current, listener); });
    }

    void Invoke(quarn::Ref<ArgumentArray> args) override
    {
        if constexpr (sizeof...(T) == 0)
        {
            if (MayInvoke(m_Delegate))
                m_Delegate->Invoke();
        }
        else
        {
            InvokeWith(args, std::index_sequence_for<T...>{});
        }
    }

    quarn::Ref<Listener> m_Delegate;

private:
    static constexpr const char* kGenericName = sizeof...(T) == 1   ? "DelegateCall`1"
                                                : sizeof...(T) == 2 ? "DelegateCall`2"
                                                : sizeof...(T) == 3 ? "DelegateCall`3"
                                                                    : "DelegateCall`4";
    static_assert(sizeof...(T) <= 4, "event calls take at most four arguments");

    template <std::size_t... I>
    void InvokeWith(const quarn::Ref<ArgumentArray>& args, std::index_sequence<I...>)
    {
        if (args->Length() != static_cast<std::int32_t>(sizeof...(T)))
            detail::RaiseArgumentCountMismatch();
        (CheckArgumentType<typename detail::ParameterClass<T>::Type>((*args)[I]), ...);
        if (!MayInvoke(m_Delegate))
            return;
        // Converted in order before the call, so a failing element raises
        // before any listener runs.
        std::tuple<T...> converted{detail::ConvertArgument<T>((*args)[I])...};
        m_Delegate->Invoke(std::get<I>(converted)...);
    }

    template <class Update>
    void UpdateListener(Update update)
    {
        std::atomic_ref<Listener*> slot(*reinterpret_cast<Listener**>(&m_Delegate));
        Listener* current = slot.load();
        for (;;)
        {
            quarn::Ref<Listener> next = update(quarn::Ref<Listener>(current));
            if (slot.compare_exchange_weak(current, next.Get()))
                return;
        }
    }
};

// A call that passes one fixed argument, whatever the event was invoked with.
template <class T>
class CachedArgumentCall final : public DelegateCall<T>
{
public:
    using QuarnSelf = CachedArgumentCall;

    static quarn::Class* StaticClass()
    {
        static quarn::Class* const klass = quarn::detail::DeclareGenericClass<CachedArgumentCall, DelegateCall<T>>(
            "OmbraEngine.Events", "CachedArgumentCall`1", {quarn::ClassOf<T>()});
        return klass;
    }
    static void QuarnDescribe(quarn::ClassBuilder<CachedArgumentCall>& quarnBuilder)
    {
        QUARN_FIELD(m_Arg1, quarn::FieldFlags::Private);
        QUARN_METHOD(Invoke, quarn::MethodFlags::Virtual);
    }

    CachedArgumentCall(const quarn::Ref<quarn::Object>& target, const quarn::MethodInfo* method, T argument)
        : DelegateCall<T>(target, method), m_Arg1(ArgumentArray::New(1))
    {
        if constexpr (quarn::kIsRef<T>)
            (*m_Arg1)[0] = argument;
        else
            (*m_Arg1)[0] = quarn::Box(argument);
    }

    void Invoke(quarn::Ref<ArgumentArray>) override { DelegateCall<T>::Invoke(m_Arg1); }

    quarn::Ref<ArgumentArray> m_Arg1;
};

// The calls of one event: stored calls (built from the serialized
// descriptions), run-time calls, and the list an invocation walks.
class EventCallList final : public quarn::Object
{
public:
    using CallList = quarn::List<quarn::Ref<EventCallBase>>;

    void AddSerializedCall(quarn::Ref<EventCallBase> call);
    void ClearSerializedCalls();
    void Invoke(quarn::Ref<ArgumentArray> args);

    quarn::Ref<CallList> m_SerializedCalls = quarn::New<CallList>();
    quarn::Ref<CallList> m_RuntimeCalls = quarn::New<CallList>();
    quarn::Ref<CallList> m_ExecutingCalls = quarn::New<CallList>();
    bool m_NeedsUpdate = true;

    QUARN_CLASS("OmbraEngine.Events", EventCallList, quarn::Object)
    {
        QUARN_FIELD(m_SerializedCalls, quarn::FieldFlags::Private);
        QUARN_FIELD(m_RuntimeCalls, quarn::FieldFlags::Private);
        QUARN_FIELD(m_ExecutingCalls, quarn::FieldFlags::Private);
        QUARN_FIELD(m_NeedsUpdate, quarn::FieldFlags::Private);
        QUARN_METHOD(AddSerializedCall);
        QUARN_METHOD(ClearSerializedCalls);
        QUARN_METHOD(Invoke);
    }
};

}  // namespace OmbraEngine::Events
