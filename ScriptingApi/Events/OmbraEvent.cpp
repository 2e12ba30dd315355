/*
 * Binds an event's stored calls to methods by reflection and runs them. Deserialization marks the
 * calls dirty; the next Invoke has the stored group build its calls into m_Calls and then runs
 * that list. While building, each stored call comes back through FindMethod, which turns its mode
 * into a parameter list and walks the target's class chain for a match. Mode-0 calls go to the
 * concrete event instead, which supplies its own parameter types. The helpers in ombra_event do
 * the matching within one class.
 */
#include "ScriptingApi/Events/OmbraEvent.h"

#include <string>

#include "ScriptingApi/Loading/SceneManagement.h"

namespace OmbraEngine::Events
{

namespace ombra_event
{

// Primitive in the runtime's sense: booleans, characters, the integer and
// floating-point types and native integers; strings, enums and structs are not.
bool IsPrimitive(quarn::Class* klass)
{
    switch (quarn::ScriptingClassGetType(klass)->kind)
    {
    case quarn::TypeKind::Boolean:
    case quarn::TypeKind::Char:
    case quarn::TypeKind::I1:
    case quarn::TypeKind::U1:
    case quarn::TypeKind::I2:
    case quarn::TypeKind::U2:
    case quarn::TypeKind::I4:
    case quarn::TypeKind::U4:
    case quarn::TypeKind::I8:
    case quarn::TypeKind::U8:
    case quarn::TypeKind::R4:
    case quarn::TypeKind::R8:
    case quarn::TypeKind::I:
    case quarn::TypeKind::U: return true;
    default: return false;
    }
}

// Whether the method takes arguments of these types: exactly, or (when
// exact is false) each parameter accepting its argument's type.
bool TakesParameters(const quarn::MethodInfo* method, std::initializer_list<quarn::Class*> types, bool exact)
{
    // Testing the count first keeps the index passed to ScriptingMethodGetParam below within
    // range.
    if (quarn::ScriptingMethodGetParamCount(method) != types.size())
        return false;
    std::uint32_t index = 0;
    for (quarn::Class* wanted : types)
    {
        const quarn::TypeInfo* parameter = quarn::ScriptingMethodGetParam(method, index++);
        // The calls pass plain values and references, so a by-reference parameter rules the method
        // out even when its element type fits.
        if (quarn::ScriptingTypeIsByRef(parameter))
            return false;
        quarn::Class* taken = quarn::ScriptingClassFromType(parameter);
        // Asked for a String, a method taking Object fails the exact pass but passes the loose
        // one, because String derives from Object. An asked int also passes against Object here;
        // SamePrimitiveKinds turns that pair down afterwards.
        if (taken != wanted && (exact || !quarn::ScriptingClassIsSubclassOf(wanted, taken)))
            return false;
    }
    return true;
}

// The runtime's lookup in one class (declared members only): an instance
// method of that name taking exactly the types, else one whose parameters
// accept them.
const quarn::MethodInfo* DeclaredInstanceMethod(quarn::Class* klass, const std::string& name,
                                                std::initializer_list<quarn::Class*> types)
{
    // The exact pass covers the whole class before the loose one starts, so with Set(Object)
    // declared ahead of Set(String), a search for String still returns Set(String).
    for (bool exact : {true, false})
    {
        // The cursor is the enumeration's state and must start at null for each pass, or the loose
        // pass would not begin again at the first method.
        void* cursor = nullptr;
        while (const quarn::MethodInfo* method = quarn::ScriptingClassGetMethods(klass, &cursor))
        {
            if (quarn::ScriptingMethodIsInstance(method) && !quarn::ScriptingMethodIsGeneric(method) &&
                name == quarn::ScriptingMethodGetName(method) && TakesParameters(method, types, exact))
                return method;
        }
    }
    return nullptr;
}

bool SamePrimitiveKinds(const quarn::MethodInfo* method, std::initializer_list<quarn::Class*> types)
{
    // No count test is made: the method must already have passed TakesParameters with the same
    // types, as otherwise the index could run past its parameters.
    std::uint32_t index = 0;
    for (quarn::Class* wanted : types)
    {
        quarn::Class* taken = quarn::ScriptingClassFromType(quarn::ScriptingMethodGetParam(method, index++));
        if (IsPrimitive(wanted) != IsPrimitive(taken))
            return false;
    }
    return true;
}

// The listener delegate types and calls present in the library, created at
// start so that lookups by name find them.
const bool kEventTypesRegistered = [] {
    using SceneManagement::LoadSceneMode;
    using SceneManagement::Scene;
    using ObjectRef = quarn::Ref<quarn::Object>;
    (void)quarn::ClassOf<EventAction<>>();
    (void)quarn::ClassOf<EventAction<bool>>();
    (void)quarn::ClassOf<EventAction<std::int32_t>>();
    (void)quarn::ClassOf<EventAction<float>>();
    (void)quarn::ClassOf<EventAction<ObjectRef>>();
    (void)quarn::ClassOf<EventAction<Scene>>();
    (void)quarn::ClassOf<EventAction<ObjectRef, ObjectRef>>();
    (void)quarn::ClassOf<EventAction<Scene, LoadSceneMode>>();
    (void)quarn::ClassOf<EventAction<Scene, Scene>>();
    (void)quarn::ClassOf<EventAction<ObjectRef, ObjectRef, ObjectRef>>();
    (void)quarn::ClassOf<EventAction<ObjectRef, ObjectRef, ObjectRef, ObjectRef>>();
    (void)quarn::ClassOf<CachedArgumentCall<bool>>();
    (void)quarn::ClassOf<CachedArgumentCall<std::int32_t>>();
    (void)quarn::ClassOf<CachedArgumentCall<float>>();
    (void)quarn::ClassOf<CachedArgumentCall<quarn::Ref<quarn::String>>>();
    (void)quarn::ClassOf<OmbraEvent<>>();
    // The stored value carries no information; the work is in the ClassOf calls above, which run
    // when this constant is initialized.
    return true;
}();

}  // namespace ombra_event

namespace detail
{
quarn::Ref<quarn::String> QualifiedTypeName(quarn::Class* klass)
{
    std::string image = quarn::ScriptingImageGetName(quarn::ScriptingClassGetImage(klass));
    // An image named "Game.dll" is cut to "Game", and a name without that ending is kept whole.
    // The comparison is case-sensitive, and the size test keeps the subtraction from wrapping on
    // short names.
    if (image.size() > 4 && image.compare(image.size() - 4, 4, ".dll") == 0)
        image.resize(image.size() - 4);
    return quarn::Str(quarn::ScriptingTypeGetName(quarn::ScriptingClassGetType(klass)) + ", " + image);
}
}  // namespace detail

OmbraEventBase::OmbraEventBase()
    : m_Calls(quarn::New<EventCallList>()), m_SerializedCalls(quarn::New<SerializedCallGroup>()),
      m_TypeName(detail::QualifiedTypeName(GetClass()))
{
}

void OmbraEventBase::OnAfterDeserialize()
{
    // The built calls were made from the previous stored data, so they are dropped here. Nothing
    // is bound yet; that waits for the next RebuildIfDirty.
    MarkSerializedCallsDirty();
    // Replaces whatever name the data supplied with that of the object's actual class.
    m_TypeName = detail::QualifiedTypeName(GetClass());
}

void OmbraEventBase::MarkSerializedCallsDirty()
{
    // BuildInto only appends, so the old calls must go before a rebuild; otherwise two stored
    // calls would become four built ones and each listener would run twice.
    m_Calls->ClearSerializedCalls();
    m_CallsDirty = true;
}

void OmbraEventBase::RebuildIfDirty()
{
    if (!m_CallsDirty)
        return;
    m_SerializedCalls->BuildInto(m_Calls, this);
    m_CallsDirty = false;
}

void OmbraEventBase::Invoke(quarn::Ref<ArgumentArray> args)
{
    RebuildIfDirty();
    m_Calls->Invoke(args);
}

const quarn::MethodInfo* OmbraEventBase::FindMethod(quarn::Ref<SerializedCall> call)
{
    // The type is resolved whatever the mode is, but only ObjectArgument uses it in the overload
    // below.
    quarn::Class* argumentType = SerializedCall::ArgumentType(call->get_arguments());
    return FindMethod(call->get_methodName(), call->get_target(), call->get_mode(), argumentType);
}

const quarn::MethodInfo* OmbraEventBase::FindMethod(quarn::Ref<quarn::String> name, quarn::Ref<quarn::Object> listener,
                                                    SerializedCallMode mode, quarn::Class* argumentType)
{
    // Each fixed-argument mode asks for exactly one parameter of its type and NoArgument asks for
    // none. A stored mode outside the enumeration matches no case and ends at the null return,
    // which leaves the call out.
    switch (mode)
    {
    case SerializedCallMode::UseEventArguments: return FindListenerMethod(name, listener);
    case SerializedCallMode::NoArgument: return FindValidMethod(listener, name, {});
    case SerializedCallMode::ObjectArgument:
        return FindValidMethod(listener, name,
                               {argumentType != nullptr ? argumentType : quarn::ClassOf<OmbraEngine::Object>()});
    case SerializedCallMode::IntArgument: return FindValidMethod(listener, name, {quarn::ClassOf<std::int32_t>()});
    case SerializedCallMode::FloatArgument: return FindValidMethod(listener, name, {quarn::ClassOf<float>()});
    case SerializedCallMode::StringArgument: return FindValidMethod(listener, name, {quarn::ClassOf<quarn::String>()});
    case SerializedCallMode::BoolArgument: return FindValidMethod(listener, name, {quarn::ClassOf<bool>()});
    }
    return nullptr;
}

const quarn::MethodInfo* OmbraEventBase::FindValidMethod(quarn::Ref<quarn::Object> target,
                                                         quarn::Ref<quarn::String> name,
                                                         std::initializer_list<quarn::Class*> parameterTypes)
{
    quarn::Class* root = quarn::ClassOf<quarn::Object>();
    const std::string methodName = name ? name->ToUtf8() : std::string();
    // The walk goes from the most derived class upwards, so an override is met before the method
    // it overrides. It stops short of the root Object class, so a method declared only there is
    // not found.
    for (quarn::Class* klass = target->GetClass(); klass != nullptr && klass != root;
         klass = quarn::ScriptingClassGetParent(klass))
    {
        const quarn::MethodInfo* found = ombra_event::DeclaredInstanceMethod(klass, methodName, parameterTypes);
        // On a mismatch the search moves on to the parent class; other overloads in the same class
        // are not tried again.
        if (found != nullptr && ombra_event::SamePrimitiveKinds(found, parameterTypes))
            return found;
    }
    return nullptr;
}

quarn::Ref<quarn::String> OmbraEventBase::ToString()
{
    return quarn::Str(quarn::Object::ToString()->ToUtf8() + " " + GetType()->get_FullName()->ToUtf8());
}

}  // namespace OmbraEngine::Events

QUARN_DEFINE(OmbraEngine::Events::OmbraEventBase);
