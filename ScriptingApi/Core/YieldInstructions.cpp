/*
 * Forwards the members of coroutine and operation handles to the engine, and gives the engine two
 * static entries back into scripts: one steps an enumerator, the other finds and calls a method by
 * name. The handles keep no state of their own beyond the native pointer, so each property read or
 * write is a fresh internal call. Their finalisers skip the native release when that pointer is
 * null.
 */
#include "ScriptingApi/Core/YieldInstructions.h"

#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

// This destructor is implicitly noexcept, so a managed exception that left it would end the
// process; the lookup of the internal call therefore stands inside the try together with the call.
Coroutine::~Coroutine()
{
    if (m_Ptr == nullptr)
        return;
    try
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.Coroutine::ReleaseCoroutine()");
        call(this);
    }
    catch (const quarn::ManagedException&)
    {
        // Without the engine's bindings there is no native coroutine to release.
    }
}

// Unlike the finaliser of Coroutine, this one lets an exception from the internal call pass on,
// which noexcept(false) permits.
AsyncOperation::~AsyncOperation() noexcept(false)
{
    // The native side releases its reference; the field is left as it is.
    if (m_Ptr == nullptr)
        return;
    OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.AsyncOperation::InternalDestroy()");
    call(this);
}

bool AsyncOperation::get_isDone()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*), "OmbraEngine.AsyncOperation::get_isDone()");
    // The engine's boolean is an integer type; any value but zero counts as true.
    return call(this) != 0;
}

float AsyncOperation::get_progress()
{
    OMBRA_INTERNAL_CALL(float(quarn::Object*), "OmbraEngine.AsyncOperation::get_progress()");
    return call(this);
}

std::int32_t AsyncOperation::get_priority()
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), "OmbraEngine.AsyncOperation::get_priority()");
    return call(this);
}

// The value goes to the engine unchanged; no range is applied on this side.
void AsyncOperation::set_priority(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, std::int32_t), "OmbraEngine.AsyncOperation::set_priority(System.Int32)");
    call(this, value);
}

bool AsyncOperation::get_allowSceneActivation()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*), "OmbraEngine.AsyncOperation::get_allowSceneActivation()");
    return call(this) != 0;
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, ScriptingBool),
                        "OmbraEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)");
    call(this, value ? 1 : 0);
}

// The address is checked before the enumerator, and MoveNext runs before the byte is stored. If
// MoveNext raises, the caller's byte keeps its old value.
void SetupCoroutine::InvokeMoveNext(quarn::Ref<quarn::Object> enumerator, void* returnValueAddress)
{
    if (returnValueAddress == nullptr)
        quarn::Throw<quarn::ArgumentException>("IntPtr.Zero is not a valid return value address (returnValueAddress)");
    if (enumerator == nullptr)
        quarn::Throw<quarn::NullReferenceException>();
    // The static type is only Object, so the interface has to be found at run time; the cast gives
    // null for an object that does not implement it.
    auto* iterator = dynamic_cast<quarn::IEnumerator*>(enumerator.Get());
    if (iterator == nullptr)
        quarn::Throw<quarn::InvalidCastException>("The object is not an enumerator.");
    *static_cast<unsigned char*>(returnValueAddress) = iterator->MoveNext() ? 1 : 0;
}

// The search goes from the object's own class up through its parents, so a match in the derived
// class wins over one in a base. A method of the right name but another parameter count does not
// end it: with an argument given, OnHit() in the derived class is passed over for OnHit(x) in the
// base.
quarn::Ref<quarn::Object> SetupCoroutine::InvokeMember(quarn::Ref<quarn::Object> behaviour,
                                                       quarn::Ref<quarn::String> name,
                                                       quarn::Ref<quarn::Object> variable)
{
    if (behaviour == nullptr)
        quarn::Throw<quarn::NullReferenceException>();
    // A null argument means no argument, so null can never reach a one-parameter method through
    // this entry; only a method without parameters matches then.
    const std::int32_t count = variable != nullptr ? 1 : 0;
    const std::string methodName = name != nullptr ? name->ToUtf8() : std::string();
    const quarn::MethodInfo* method = nullptr;
    for (quarn::Class* klass = behaviour->GetClass(); klass != nullptr && method == nullptr;
         klass = quarn::ScriptingClassGetParent(klass))
    {
        // The cursor holds the position within one class's method list and must start at null
        // again for each class.
        void* cursor = nullptr;
        while (const quarn::MethodInfo* candidate = quarn::ScriptingClassGetMethods(klass, &cursor))
        {
            // Static methods are passed over. Parameter types are not compared, only their number,
            // so of two overloads with one parameter the first listed is taken.
            if (quarn::ScriptingMethodIsInstance(candidate) && methodName == quarn::ScriptingMethodGetName(candidate) &&
                std::int32_t(quarn::ScriptingMethodGetParamCount(candidate)) == count)
            {
                method = candidate;
                // Leaves only the inner loop; the outer one ends because method is now set.
                break;
            }
        }
    }
    if (method == nullptr)
        quarn::Throw<quarn::MissingMethodException>("Method '" + methodName + "' not found.");
    // The address of this local serves as an argument array of one element, so it has to live
    // until the invocation returns.
    quarn::Object* argument = variable.Get();
    return quarn::ScriptingInvokeConvertArgs(method, behaviour.Get(), count != 0 ? &argument : nullptr, count, nullptr);
}

}  // namespace OmbraEngine

// Each class the header declares with QUARN_CLASS has its matching line here, outside the
// namespace and with its full name.
QUARN_DEFINE(OmbraEngine::YieldInstruction);
QUARN_DEFINE(OmbraEngine::WaitForEndOfFrame);
QUARN_DEFINE(OmbraEngine::WaitForFixedUpdate);
QUARN_DEFINE(OmbraEngine::WaitForSeconds);
QUARN_DEFINE(OmbraEngine::Coroutine);
QUARN_DEFINE(OmbraEngine::AsyncOperation);
QUARN_DEFINE(OmbraEngine::SetupCoroutine);
