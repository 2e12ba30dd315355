#pragma once
// OmbraEngine.Events.OmbraEvent: a serializable event field of a script
// component. The scene data supplies its listener calls (a target, a method
// name, an optional fixed argument); the event binds them to methods by
// reflection on its first invocation after they changed, then calls them in
// order.
//
// Contract:
// - Stored calls change only through deserialization: the deserializer fills
//   the stored call group and runs OnAfterDeserialize, which drops the built
//   calls; the next Invoke rebuilds them (once) and later invocations reuse
//   them. Reflection runs only at a rebuild.
// - A stored call that is invalid, switched off or names no suitable method
//   is left out silently and reconsidered at the next rebuild. A listener
//   whose target was destroyed is skipped at each invocation.
// - Listener methods are instance methods, public or not, of the target's
//   class or a base class (the nearest class that has one with the name and
//   parameter types); static methods are never found. A method whose
//   parameter differs from the asked type in being primitive or not (int
//   asked, object taken) is rejected at that class.
// - An exception from a listener leaves Invoke; later listeners of that
//   invocation do not run; the built calls stay.
// - Main thread as a rule, no lock.

#include <cstdint>
#include <initializer_list>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Events/EventCalls.h"
#include "ScriptingApi/Events/PersistentCalls.h"

namespace OmbraEngine::Events
{

class OmbraEventBase : public quarn::Object, public ISerializationCallbackReceiver
{
public:
    // The concrete event's listener method for mode 0 (its own parameter types), or null.
    virtual const quarn::MethodInfo* FindListenerMethod(quarn::Ref<quarn::String> name,
                                                        quarn::Ref<quarn::Object> targetObj) = 0;
    // A call of a mode-0 listener with the event's own parameter types.
    virtual quarn::Ref<EventCallBase> CreateDelegateCall(quarn::Ref<quarn::Object> target,
                                                         const quarn::MethodInfo* method) = 0;

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void MarkSerializedCallsDirty();
    void RebuildIfDirty();
    // Rebuilds when dirty, then runs every call with the arguments.
    void Invoke(quarn::Ref<ArgumentArray> args);

    const quarn::MethodInfo* FindMethod(quarn::Ref<SerializedCall> call);
    const quarn::MethodInfo* FindMethod(quarn::Ref<quarn::String> name, quarn::Ref<quarn::Object> listener,
                                        SerializedCallMode mode, quarn::Class* argumentType);
    // The instance method of the target's class or the nearest base that has
    // one of that name taking exactly these parameter types (see the
    // contract); null when none. A null target raises NullReferenceException.
    static const quarn::MethodInfo* FindValidMethod(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::String> name,
                                                    std::initializer_list<quarn::Class*> parameterTypes);

    // The object's default text, " ", then its type's full name.
    quarn::Ref<quarn::String> ToString() override;

    quarn::Ref<EventCallList> m_Calls;
    quarn::Ref<SerializedCallGroup> m_SerializedCalls;
    quarn::Ref<quarn::String> m_TypeName;
    bool m_CallsDirty = true;

    QUARN_CLASS("OmbraEngine.Events", OmbraEventBase, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_IMPLEMENTS(ISerializationCallbackReceiver);
        QUARN_FIELD(m_Calls, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_FIELD(m_SerializedCalls, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_TypeName, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_CallsDirty, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_METHOD(OnBeforeSerialize, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnAfterDeserialize, quarn::MethodFlags::Virtual);
        QUARN_METHOD(MarkSerializedCallsDirty);
        QUARN_METHOD(RebuildIfDirty);
        QUARN_METHOD(Invoke);
    }

protected:
    OmbraEventBase();
};

namespace detail
{
quarn::Ref<quarn::String> QualifiedTypeName(quarn::Class* klass);
}

// The concrete events, with zero to four parameters.
template <class... T>
class OmbraEvent final : public OmbraEventBase
{
public:
    using QuarnSelf = OmbraEvent;

    static quarn::Class* StaticClass()
    {
        static quarn::Class* const klass =
            sizeof...(T) == 0 ? quarn::detail::DeclareReferenceClass<OmbraEvent, OmbraEventBase>("OmbraEngine.Events",
                                                                                                 "OmbraEvent", nullptr)
                              : quarn::detail::DeclareGenericClass<OmbraEvent, OmbraEventBase>(
                                    "OmbraEngine.Events", kGenericName, {quarn::ClassOf<T>()...});
        return klass;
    }
    static void QuarnDescribe(quarn::ClassBuilder<OmbraEvent>& quarnBuilder)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(m_InvokeArray, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        if constexpr (sizeof...(T) == 1)
            quarnBuilder.template Method<&OmbraEvent::InvokeWith>("Invoke");
    }

    OmbraEvent() : m_InvokeArray(ArgumentArray::New(sizeof...(T))) {}

    const quarn::MethodInfo* FindListenerMethod(quarn::Ref<quarn::String> name,
                                                quarn::Ref<quarn::Object> targetObj) override
    {
        return FindValidMethod(targetObj, name, {quarn::ClassOf<T>()...});
    }
    quarn::Ref<EventCallBase> CreateDelegateCall(quarn::Ref<quarn::Object> target,
                                                 const quarn::MethodInfo* method) override
    {
        return quarn::New<DelegateCall<T...>>(target, method);
    }

    using OmbraEventBase::Invoke;
    // The one-parameter event's typed invocation: the argument (boxed for a
    // value type) goes into the reused invocation array.
    void Invoke(T... argument) requires(sizeof...(T) == 1) { InvokeWith(argument...); }

    quarn::Ref<ArgumentArray> m_InvokeArray;

private:
    static constexpr const char* kGenericName = sizeof...(T) == 1   ? "OmbraEvent`1"
                                                : sizeof...(T) == 2 ? "OmbraEvent`2"
                                                : sizeof...(T) == 3 ? "OmbraEvent`3"
                                                                    : "OmbraEvent`4";
    static_assert(sizeof...(T) <= 4, "events take at most four arguments");

    void InvokeWith(T... argument)
    {
        if constexpr (sizeof...(T) == 1)
        {
            if constexpr ((quarn::kIsRef<T> && ...))
                (*m_InvokeArray)[0] = (quarn::Ref<quarn::Object>(argument), ...);
            else
                (*m_InvokeArray)[0] = (quarn::Box(argument), ...);
        }
        OmbraEventBase::Invoke(m_InvokeArray);
    }
};

}  // namespace OmbraEngine::Events
