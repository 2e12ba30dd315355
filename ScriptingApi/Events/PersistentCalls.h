#pragma once
// The stored (serialized) listener calls of an event: what the scene data
// says to call, before it is bound to methods.
//
// Contract:
// - The engine's deserializer writes the fields below (target, method name,
//   mode, arguments, call state; the argument fields) and then runs
//   OnAfterDeserialize; nothing else fills them.
// - CreateRuntimeCall binds a stored call to a method through the event's
//   lookups (OmbraEvent.h); a call that is switched off, invalid or whose
//   method is not found builds nothing and says nothing.
// - CallArguments trims the assembly-qualified type name it keeps to the
//   type and assembly (the version, culture and key parts are cut off).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Events/EventCalls.h"

namespace OmbraEngine::Events
{

class OmbraEventBase;

// How a stored call passes its argument.
enum class SerializedCallMode : std::int32_t
{
    UseEventArguments = 0,  // the event's own arguments, to a method with its parameter types
    NoArgument = 1,
    ObjectArgument = 2,  // the stored engine object, to a method taking the stored argument type
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};
QUARN_ENUM("OmbraEngine.Events", SerializedCallMode);

// Whether a stored call runs: Off switches it off, any other value lets it run.
enum class SerializedCallState : std::int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};
QUARN_ENUM("OmbraEngine.Events", SerializedCallState);

// The fixed argument of a stored call.
class CallArguments final : public quarn::Object, public ISerializationCallbackReceiver
{
public:
    quarn::Ref<OmbraEngine::Object> get_objectArgument() { return m_ObjectArgument; }
    quarn::Ref<quarn::String> get_objectArgumentTypeName() { return m_ObjectArgumentTypeName; }
    std::int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    quarn::Ref<quarn::String> get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }

    // Cuts the type name at its first version, culture or public-key part.
    void TrimTypeName();
    void OnBeforeSerialize() override { TrimTypeName(); }
    void OnAfterDeserialize() override { TrimTypeName(); }

    quarn::Ref<OmbraEngine::Object> m_ObjectArgument;
    quarn::Ref<quarn::String> m_ObjectArgumentTypeName;  // null or empty: the engine object type
    std::int32_t m_IntArgument = 0;
    float m_FloatArgument = 0.0f;
    quarn::Ref<quarn::String> m_StringArgument;
    bool m_BoolArgument = false;

    QUARN_CLASS("OmbraEngine.Events", CallArguments, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_IMPLEMENTS(ISerializationCallbackReceiver);
        QUARN_FIELD(m_ObjectArgument, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_ObjectArgumentTypeName, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_IntArgument, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_FloatArgument, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_StringArgument, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_BoolArgument, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_METHOD(get_objectArgument);
        QUARN_METHOD(get_objectArgumentTypeName);
        QUARN_METHOD(get_intArgument);
        QUARN_METHOD(get_floatArgument);
        QUARN_METHOD(get_stringArgument);
        QUARN_METHOD(get_boolArgument);
        QUARN_METHOD(TrimTypeName, quarn::MethodFlags::Private);
        QUARN_METHOD(OnBeforeSerialize, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnAfterDeserialize, quarn::MethodFlags::Virtual);
    }
};

// One stored call: a target, the name of its method, and how to pass the argument.
class SerializedCall final : public quarn::Object
{
public:
    quarn::Ref<OmbraEngine::Object> get_target() { return m_Target; }
    quarn::Ref<quarn::String> get_methodName() { return m_MethodName; }
    SerializedCallMode get_mode() { return m_Mode; }
    quarn::Ref<CallArguments> get_arguments() { return m_Arguments; }

    // The target is alive (a destroyed one counts as null) and a method is named.
    bool IsValid();
    // The call bound for the event, or null (switched off, no method, unknown mode).
    quarn::Ref<EventCallBase> CreateRuntimeCall(quarn::Ref<OmbraEventBase> event);
    // A cached-argument call passing the stored object, or null when the
    // stored object is no instance of the argument type.
    static quarn::Ref<EventCallBase> CreateObjectArgumentCall(quarn::Ref<OmbraEngine::Object> target,
                                                              const quarn::MethodInfo* method,
                                                              quarn::Ref<CallArguments> arguments);
    // The type a mode-2 listener takes: the named type when it exists, else
    // the engine object type. A null arguments object raises NullReferenceException.
    static quarn::Class* ArgumentType(const quarn::Ref<CallArguments>& arguments);

    quarn::Ref<OmbraEngine::Object> m_Target;
    quarn::Ref<quarn::String> m_MethodName;
    SerializedCallMode m_Mode = SerializedCallMode::UseEventArguments;
    quarn::Ref<CallArguments> m_Arguments = quarn::New<CallArguments>();
    SerializedCallState m_CallState = SerializedCallState::RuntimeOnly;

    QUARN_CLASS("OmbraEngine.Events", SerializedCall, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(m_Target, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_MethodName, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_Mode, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_Arguments, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_FIELD(m_CallState, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
        QUARN_METHOD(get_target);
        QUARN_METHOD(get_methodName);
        QUARN_METHOD(get_mode);
        QUARN_METHOD(get_arguments);
        QUARN_METHOD(IsValid);
    }
};

// The stored calls of one event, in order.
class SerializedCallGroup final : public quarn::Object
{
public:
    using CallList = quarn::List<quarn::Ref<SerializedCall>>;

    // Appends the bound form of each valid stored call to the call list's
    // stored calls; clears nothing.
    void BuildInto(quarn::Ref<EventCallList> calls, quarn::Ref<OmbraEventBase> event);

    quarn::Ref<CallList> m_Calls = quarn::New<CallList>();

    QUARN_CLASS("OmbraEngine.Events", SerializedCallGroup, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(m_Calls, quarn::FieldFlags::Private, quarn::Attr<SerializeField>());
    }
};

}  // namespace OmbraEngine::Events
