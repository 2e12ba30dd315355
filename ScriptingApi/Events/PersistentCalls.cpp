/*
 * Turns the stored descriptions of listener calls into callable objects. BuildInto walks the group
 * in order, drops entries without a live target or a method name, and asks each remaining one for
 * a runtime call. CreateRuntimeCall has the event find the method, then picks the call type by
 * mode: the event's own arguments, none, or one fixed value. For object arguments, the stored type
 * name is resolved to a class that serves both the method lookup and the check of the stored
 * object.
 */
#include "ScriptingApi/Events/PersistentCalls.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Events/OmbraEvent.h"

namespace OmbraEngine::Events
{

namespace persistent_calls
{

// The parts of an assembly-qualified type name that TrimTypeName cuts off.
constexpr std::string_view kTypeNameMarkers[] = {", Version=", ", Culture=", ", PublicKeyToken="};
constexpr const char* kEngineAssembly = "OmbraEngine";

std::string_view Trimmed(std::string_view text)
{
    // Only the space character is removed; tabs and other white space stay part of the name.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

quarn::Class* ClassInAssembly(const char* assembly, std::string_view fullName)
{
    quarn::Assembly* opened = quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), assembly);
    quarn::Image* image = opened != nullptr ? quarn::ScriptingAssemblyGetImage(opened) : nullptr;
    if (image == nullptr || fullName.empty())
        return nullptr;
    // The last dot separates namespace from class: "A.B.C" gives "A.B" and "C", while a name
    // without a dot is looked up in the empty namespace.
    const std::size_t dot = fullName.rfind('.');
    const std::string namespaze = dot == std::string_view::npos ? std::string() : std::string(fullName.substr(0, dot));
    const std::string name(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    return quarn::ScriptingClassFromName(image, namespaze.c_str(), name.c_str());
}

// Looks a type up by name as the engine library's own type first, then by
// the name as given ("Namespace.Name" in the core library, or
// "Namespace.Name, Assembly"). A name matching nothing gives null.
quarn::Class* FindTypeByName(std::string_view typeName)
{
    // "Game.Item, Game, Version=1" yields the full name "Game.Item" and the assembly "Game";
    // anything after the second comma is ignored. Without a comma, the whole text is the name and
    // the assembly stays empty.
    const std::size_t comma = typeName.find(',');
    const std::string_view fullName = Trimmed(typeName.substr(0, comma));
    std::string assembly;
    if (comma != std::string_view::npos)
    {
        std::string_view rest = typeName.substr(comma + 1);
        assembly = std::string(Trimmed(rest.substr(0, rest.find(','))));
    }
    // A name that gives another assembly skips the engine library, so an engine type of the same
    // full name cannot take its place.
    if (assembly.empty() || assembly == kEngineAssembly)
    {
        if (quarn::Class* engineType = ClassInAssembly(kEngineAssembly, fullName))
            return engineType;
    }
    return ClassInAssembly(assembly.empty() ? "mscorlib" : assembly.c_str(), fullName);
}

}  // namespace persistent_calls

void CallArguments::TrimTypeName()
{
    if (!m_ObjectArgumentTypeName)
        return;
    const std::string name = m_ObjectArgumentTypeName->ToUtf8();
    std::size_t cut = std::string::npos;
    // The earliest marker wins, whatever their order in the text. In "A.B, Game, Version=1,
    // Culture=x" the first is found at 9, which leaves "A.B, Game". A marker that is absent gives
    // npos, the largest value, and so never lowers the cut.
    for (std::string_view marker : persistent_calls::kTypeNameMarkers)
        cut = std::min(cut, name.find(marker));
    if (cut != std::string::npos)
        m_ObjectArgumentTypeName = quarn::Str(std::string_view(name).substr(0, cut));
}

bool SerializedCall::IsValid()
{
    // The engine's own inequality is used because a destroyed target still has a non-null
    // reference but compares equal to null.
    return OmbraEngine::Object::op_Inequality(m_Target, nullptr) && m_MethodName && m_MethodName->Length() > 0;
}

quarn::Class* SerializedCall::ArgumentType(const quarn::Ref<CallArguments>& arguments)
{
    quarn::Ref<quarn::String> typeName = arguments->get_objectArgumentTypeName();
    if (typeName && typeName->Length() > 0)
    {
        if (quarn::Class* named = persistent_calls::FindTypeByName(typeName->ToUtf8()))
            return named;
    }
    // An empty name and one that cannot be resolved both end here, so callers never get a null
    // class.
    return quarn::ClassOf<OmbraEngine::Object>();
}

quarn::Ref<EventCallBase> SerializedCall::CreateRuntimeCall(quarn::Ref<OmbraEventBase> event)
{
    // Null is the ordinary answer for a call that should not run, here and when no method is
    // found; BuildInto skips it without raising.
    if (!event || m_CallState == SerializedCallState::Off)
        return nullptr;
    const quarn::MethodInfo* method = event->FindMethod(this);
    if (method == nullptr)
        return nullptr;
    quarn::Ref<quarn::Object> target = m_Target;
    switch (m_Mode)
    {
    // Only the concrete event knows its parameter types, so it creates this call itself.
    case SerializedCallMode::UseEventArguments: return event->CreateDelegateCall(target, method);
    case SerializedCallMode::NoArgument: return quarn::New<DelegateCall<>>(target, method);
    case SerializedCallMode::ObjectArgument: return CreateObjectArgumentCall(m_Target, method, m_Arguments);
    // The fixed argument is read now and kept in the call, so a later change to the stored
    // arguments has no effect until the calls are rebuilt.
    case SerializedCallMode::IntArgument:
        return quarn::New<CachedArgumentCall<std::int32_t>>(target, method, m_Arguments->get_intArgument());
    case SerializedCallMode::FloatArgument:
        return quarn::New<CachedArgumentCall<float>>(target, method, m_Arguments->get_floatArgument());
    case SerializedCallMode::StringArgument:
        return quarn::New<CachedArgumentCall<quarn::Ref<quarn::String>>>(target, method,
                                                                         m_Arguments->get_stringArgument());
    case SerializedCallMode::BoolArgument:
        return quarn::New<CachedArgumentCall<bool>>(target, method, m_Arguments->get_boolArgument());
    }
    return nullptr;
}

quarn::Ref<EventCallBase> SerializedCall::CreateObjectArgumentCall(quarn::Ref<OmbraEngine::Object> target,
                                                                   const quarn::MethodInfo* method,
                                                                   quarn::Ref<CallArguments> arguments)
{
    // This is the same resolution FindMethod used for the lookup, so the stored object is checked
    // against the type the method was chosen for.
    quarn::Class* argumentType = ArgumentType(arguments);
    quarn::Ref<OmbraEngine::Object> value = arguments->get_objectArgument();
    // A live object of another type is not passed; a destroyed one is passed as it is.
    if (OmbraEngine::Object::op_Inequality(value, nullptr) &&
        !quarn::ScriptingClassIsSubclassOf(value->GetClass(), argumentType))
        value = nullptr;
    // Reference-type arguments share one cached-argument call; the listener
    // method itself was looked up with the argument type.
    return quarn::New<CachedArgumentCall<quarn::Ref<quarn::Object>>>(quarn::Ref<quarn::Object>(target), method,
                                                                     quarn::Ref<quarn::Object>(value));
}

void SerializedCallGroup::BuildInto(quarn::Ref<EventCallList> calls, quarn::Ref<OmbraEventBase> event)
{
    for (std::int32_t i = 0; i < m_Calls->get_Count(); ++i)
    {
        quarn::Ref<SerializedCall> call = m_Calls->get_Item(i);
        // This must come before CreateRuntimeCall, because the method lookup reads the target's
        // class and would raise on a null target.
        if (!call->IsValid())
            continue;
        // Null results are kept out because EventCallList::Invoke calls each entry without testing
        // it.
        if (quarn::Ref<EventCallBase> built = call->CreateRuntimeCall(event))
            calls->AddSerializedCall(built);
    }
}

}  // namespace OmbraEngine::Events

QUARN_DEFINE(OmbraEngine::Events::CallArguments);
QUARN_DEFINE(OmbraEngine::Events::SerializedCall);
QUARN_DEFINE(OmbraEngine::Events::SerializedCallGroup);
