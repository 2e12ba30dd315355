// Application's callbacks and managed members, and the attribute queries the
// engine asks about script classes.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

// ---- Application -----------------------------------------------------------------------------

void Application::add_logCallback(quarn::Ref<LogCallback> handler)
{
    // The new handler joins the existing ones instead of replacing them. It is stored before the
    // engine is told, so a message reported right after the call already finds it.
    s_LogCallbackHandler = quarn::Combine(s_LogCallbackHandler, handler);
    SetLogCallbackDefined(true);
}

// Leaves the engine's flag as it is. Messages may thus still arrive when no handler remains, which
// CallLogCallback covers with its null test.
void Application::remove_logCallback(quarn::Ref<LogCallback> handler)
{
    s_LogCallbackHandler = quarn::Remove(s_LogCallbackHandler, handler);
}

// A message from the main thread reaches both handler sets, the ordinary one first; a message from
// another thread reaches the threaded set alone.
void Application::CallLogCallback(quarn::Ref<quarn::String> logString, quarn::Ref<quarn::String> stackTrace,
                                  std::int32_t type, bool invokedOnMainThread)
{
    if (invokedOnMainThread)
    {
        // The local reference makes the test and the call use the same delegate, even if a handler
        // unsubscribes while it runs.
        quarn::Ref<LogCallback> handler = s_LogCallbackHandler;
        if (handler)
            handler->Invoke(logString, stackTrace, type);
    }
    quarn::Ref<LogCallback> threaded = s_LogCallbackHandlerThreaded;
    if (threaded)
        threaded->Invoke(logString, stackTrace, type);
}

void Application::CallLowMemory()
{
    quarn::Ref<LowMemoryCallback> handler = lowMemory;
    if (handler)
        handler->Invoke();
}

// Ends the script with a semicolon before passing it on: "f()" becomes "f();", while "f();" stays
// as it is. A null script raises here, before the engine is called.
void Application::ExternalCall(quarn::Ref<quarn::String> script)
{
    if (!script)
        quarn::Throw<quarn::NullReferenceException>();
    quarn::Ref<quarn::String> text = script;
    // The length test must come first, since an empty string has no last character to read; such a
    // string goes on unchanged.
    if (script->Length() > 0 && script->At(script->Length() - 1) != u';')
        text = quarn::String::Concat(script, quarn::Str(";"));
    Internal_ExternalCall(text);
}

void Application::SetLogCallbackDefined(bool defined)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Application::SetLogCallbackDefined(System.Boolean)");
    call(defined ? 1 : 0);
}

// The engine receives the bare pointer, while the parameter holds the reference for the length of
// the call.
void Application::Internal_ExternalCall(quarn::Ref<quarn::String> script)
{
    OMBRA_INTERNAL_CALL(void(quarn::String*), "OmbraEngine.Application::Internal_ExternalCall(System.String)");
    call(script.Get());
}

void Application::Quit()
{
    OMBRA_INTERNAL_CALL(void(), "OmbraEngine.Application::Quit()");
    call();
}

bool Application::get_isPlaying()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), "OmbraEngine.Application::get_isPlaying()");
    return call() != 0;
}

bool Application::get_isEditor()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), "OmbraEngine.Application::get_isEditor()");
    return call() != 0;
}

std::int32_t Application::get_platform()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Application::get_platform()");
    return call();
}

void Application::CaptureScreenshot(quarn::Ref<quarn::String> filename, std::int32_t superSize)
{
    OMBRA_INTERNAL_CALL(void(quarn::String*, std::int32_t),
                        "OmbraEngine.Application::CaptureScreenshot(System.String,System.Int32)");
    call(filename.Get(), superSize);
}

// The short form passes a superSize of 0.
void Application::CaptureScreenshot(quarn::Ref<quarn::String> filename)
{
    CaptureScreenshot(filename, 0);
}

// The engine hands back a bare string pointer, which the return type wraps in a managed reference;
// the other path getters work the same way.
quarn::Ref<quarn::String> Application::get_dataPath()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.Application::get_dataPath()");
    return call();
}

quarn::Ref<quarn::String> Application::get_streamingAssetsPath()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.Application::get_streamingAssetsPath()");
    return call();
}

quarn::Ref<quarn::String> Application::get_persistentDataPath()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.Application::get_persistentDataPath()");
    return call();
}

quarn::Ref<quarn::String> Application::get_temporaryCachePath()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.Application::get_temporaryCachePath()");
    return call();
}

void Application::OpenURL(quarn::Ref<quarn::String> url)
{
    OMBRA_INTERNAL_CALL(void(quarn::String*), "OmbraEngine.Application::OpenURL(System.String)");
    call(url.Get());
}

void Application::set_targetFrameRate(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(std::int32_t), "OmbraEngine.Application::set_targetFrameRate(System.Int32)");
    call(value);
}

std::int32_t Application::get_systemLanguage()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Application::get_systemLanguage()");
    return call();
}

// The internal call is declared to return a plain object, so the result is put in a reference and
// then cast to the operation type.
quarn::Ref<AsyncOperation> Application::RequestUserAuthorization(UserAuthorization mode)
{
    OMBRA_INTERNAL_CALL(quarn::Object * (UserAuthorization),
                        "OmbraEngine.Application::RequestUserAuthorization(OmbraEngine.UserAuthorization)");
    return quarn::Cast<AsyncOperation>(quarn::Ref<quarn::Object>(call(mode)));
}

bool Application::HasUserAuthorization(UserAuthorization mode)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(UserAuthorization),
                        "OmbraEngine.Application::HasUserAuthorization(OmbraEngine.UserAuthorization)");
    return call(mode) != 0;
}

// ---- AttributeHelperEngine ---------------------------------------------------------------------

namespace
{
// The class chain: the class and its bases, stopping before QuarnBehaviour.
template <class Visit>
void ForEachInChain(quarn::Class* klass, Visit visit)
{
    // The stop class itself is not visited. For a class that does not derive from QuarnBehaviour
    // the walk goes on to the root of its hierarchy, and for a null class it visits nothing.
    quarn::Class* stop = quarn::ClassOf<QuarnBehaviour>();
    // Runs from the most derived class upwards; a visitor returns false to end the walk early.
    for (quarn::Class* c = klass; c != nullptr && c != stop; c = quarn::ScriptingClassGetParent(c))
        if (!visit(c))
            return;
}

template <class A>
quarn::Ref<A> DeclaredAttribute(quarn::Class* klass)
{
    const quarn::AttributeSet* attributes = quarn::ScriptingCustomAttrsFromClass(klass);
    // A class without any attributes has no set to ask, so this must be tested before the lookup.
    if (attributes == nullptr)
        return nullptr;
    return quarn::As<A>(quarn::Ref<quarn::Object>(quarn::ScriptingCustomAttrsGetAttr(attributes, quarn::ClassOf<A>())));
}

// A null type becomes a null class, which ForEachInChain treats as an empty chain, so callers need
// no test of their own for it.
quarn::Class* ClassOfType(const quarn::Ref<quarn::SystemType>& type)
{
    return type ? quarn::ScriptingClassFromSystemType(type.Get()) : nullptr;
}

quarn::Ref<quarn::SystemType> TypeOfClass(quarn::Class* klass)
{
    return static_cast<quarn::SystemType*>(quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(klass)));
}
}  // namespace

quarn::Ref<quarn::SystemType> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(
    quarn::Ref<quarn::SystemType> type)
{
    // Nearest to QuarnBehaviour first: the last one found walking up wins.
    quarn::Class* found = nullptr;
    // With C deriving from B, B from A and A from QuarnBehaviour, and the attribute on A and B,
    // found is first B and then A, and A is returned. The visitor keeps returning true because
    // stopping at the first hit would give B.
    ForEachInChain(ClassOfType(type), [&](quarn::Class* c) {
        if (DeclaredAttribute<DisallowMultipleInclusionAttribute>(c))
            found = c;
        return true;
    });
    return found != nullptr ? TypeOfClass(found) : nullptr;
}

// Answers in two shapes. If the only attribute found is on the class directly below
// QuarnBehaviour, the result is its three slots as they are, nulls included. Otherwise it is a
// list without nulls, the most derived class first, with repeated types kept. Without any
// attribute the result is null, so a caller has to handle null, null slots and varying lengths.
quarn::Ref<quarn::Array<quarn::Ref<quarn::SystemType>>> AttributeHelperEngine::GetRequiredComponents(
    quarn::Ref<quarn::SystemType> klass)
{
    if (!klass)
        return nullptr;
    using TypeList = quarn::List<quarn::Ref<quarn::SystemType>>;
    // Stays null until an attribute is collected, and the shortcut below relies on that to know
    // that no more derived class has contributed.
    quarn::Ref<TypeList> result;
    quarn::Ref<quarn::Array<quarn::Ref<quarn::SystemType>>> direct;
    quarn::Class* scriptBase = quarn::ClassOf<QuarnBehaviour>();
    ForEachInChain(ClassOfType(klass), [&](quarn::Class* c) {
        quarn::Ref<RequiredComponentsAttribute> attribute = DeclaredAttribute<RequiredComponentsAttribute>(c);
        if (!attribute)
            return true;
        // With an attribute on both D and its base B, D has already created the list when B is
        // reached, so B is appended: T1 from D and T2, T3 from B give T1, T2, T3. With one on B
        // alone, the list is still null and B takes this shortcut.
        if (!result && quarn::ScriptingClassGetParent(c) == scriptBase)
        {
            direct = quarn::Array<quarn::Ref<quarn::SystemType>>::New(3);
            (*direct)[0] = attribute->m_Type0;
            (*direct)[1] = attribute->m_Type1;
            (*direct)[2] = attribute->m_Type2;
            return false;
        }
        if (!result)
            result = quarn::New<TypeList>();
        // Unused slots are left out here, so an attribute that names no type still yields an empty
        // array and not null.
        for (const quarn::Ref<quarn::SystemType>& type : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
            if (type)
                result->Add(type);
        return true;
    });
    if (direct)
        return direct;
    if (!result)
        return nullptr;
    // Sized to the collected count, since the engine gets a plain array and not the list.
    auto array = quarn::Array<quarn::Ref<quarn::SystemType>>::New(result->get_Count());
    for (std::int32_t i = 0; i < result->get_Count(); ++i)
        (*array)[i] = (*result)[i];
    return array;
}

bool AttributeHelperEngine::CheckIsEditorScript(quarn::Ref<quarn::SystemType> klass)
{
    bool found = false;
    ForEachInChain(ClassOfType(klass), [&](quarn::Class* c) {
        // Overwritten for each class visited, yet the result holds: the walk ends at the first
        // hit, so a later class cannot reset it to false.
        found = static_cast<bool>(DeclaredAttribute<EditorScriptAttribute>(c));
        return !found;
    });
    return found;
}

std::int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(quarn::Ref<quarn::SystemType> klass)
{
    // Unlike the queries above, a null type raises here instead of counting as a class without
    // attributes.
    if (!klass)
        quarn::Throw<quarn::NullReferenceException>();
    quarn::Ref<DefaultExecutionOrder> order = FirstAttributeOfType<DefaultExecutionOrder>(klass);
    // A class without the attribute gets 0, the same answer as one that declares an order of 0.
    return order ? order->get_order() : 0;
}

}  // namespace OmbraEngine
