// QuarnBehaviour's managed members: wrappers of the script-component calls.

#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;

// The engine calls hand back a bare object pointer. It is put in a Ref first and cast afterwards,
// so both StartCoroutine overloads return a typed Coroutine.
quarn::Ref<Coroutine> AsCoroutine(ManagedObject object)
{
    return quarn::Cast<Coroutine>(quarn::Ref<quarn::Object>(object));
}
}  // namespace

void QuarnBehaviour::Invoke(quarn::Ref<quarn::String> methodName, float time)
{
    // The macro supplies the local name call, typed by its first argument. The object itself comes
    // first, then the managed parameters in order. The type and the parameter list in the string
    // must agree: here String and Single stand for ManagedString and float.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString, float),
                        "OmbraEngine.QuarnBehaviour::Invoke(System.String,System.Single)");
    call(this, methodName.Get(), time);
}

void QuarnBehaviour::InvokeRepeating(quarn::Ref<quarn::String> methodName, float time, float repeatRate)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString, float, float),
                        "OmbraEngine.QuarnBehaviour::InvokeRepeating(System.String,System.Single,System.Single)");
    call(this, methodName.Get(), time, repeatRate);
}

void QuarnBehaviour::CancelInvoke()
{
    // The overload without a name has an engine entry of its own, Internal_CancelInvokeAll, and
    // does not pass a null name to CancelInvoke(System.String).
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.QuarnBehaviour::Internal_CancelInvokeAll()");
    call(this);
}

void QuarnBehaviour::CancelInvoke(quarn::Ref<quarn::String> methodName)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString), "OmbraEngine.QuarnBehaviour::CancelInvoke(System.String)");
    call(this, methodName.Get());
}

bool QuarnBehaviour::IsInvoking()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.QuarnBehaviour::Internal_IsInvokingAll()");
    // ScriptingBool is a number on this side; comparing it with 0 turns every non-zero answer into
    // true.
    return call(this) != 0;
}

bool QuarnBehaviour::IsInvoking(quarn::Ref<quarn::String> methodName)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject, ManagedString),
                        "OmbraEngine.QuarnBehaviour::IsInvoking(System.String)");
    return call(this, methodName.Get()) != 0;
}

quarn::Ref<Coroutine> QuarnBehaviour::StartCoroutine(quarn::Ref<quarn::Object> routine)
{
    // The routine travels as a plain object pointer, although the engine's entry declares an
    // IEnumerator. Nothing is checked here, so the caller must pass an enumerator.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedObject),
                        "OmbraEngine.QuarnBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)");
    return AsCoroutine(call(this, routine.Get()));
}

quarn::Ref<Coroutine> QuarnBehaviour::StartCoroutine(quarn::Ref<quarn::String> methodName,
                                                     quarn::Ref<quarn::Object> value)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, ManagedString, ManagedObject),
                        "OmbraEngine.QuarnBehaviour::StartCoroutine(System.String,System.Object)");
    return AsCoroutine(call(this, methodName.Get(), value.Get()));
}

void QuarnBehaviour::StopCoroutine(quarn::Ref<quarn::String> methodName)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString), "OmbraEngine.QuarnBehaviour::StopCoroutine(System.String)");
    call(this, methodName.Get());
}

void QuarnBehaviour::StopCoroutine(quarn::Ref<quarn::Object> routine)
{
    // This function type is the same as in the Coroutine overload below, so the compiler cannot
    // tell the two entries apart. Only the string selects the right one, and it must stay with its
    // overload.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.QuarnBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
    call(this, routine.Get());
}

// A Ref<Coroutine> argument matches this overload exactly; a handle held as Ref<Object> goes to
// the enumerator overload instead, because the static type decides.
void QuarnBehaviour::StopCoroutine(quarn::Ref<Coroutine> routine)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.QuarnBehaviour::StopCoroutine_Auto(OmbraEngine.Coroutine)");
    call(this, routine.Get());
}

void QuarnBehaviour::StopAllCoroutines()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.QuarnBehaviour::StopAllCoroutines()");
    call(this);
}

bool QuarnBehaviour::get_useGUILayout()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.QuarnBehaviour::get_useGUILayout()");
    return call(this) != 0;
}

void QuarnBehaviour::set_useGUILayout(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool),
                        "OmbraEngine.QuarnBehaviour::set_useGUILayout(System.Boolean)");
    // The bool is sent as exactly 1 or 0, and the getter reads it back with its test against 0.
    call(this, value ? 1 : 0);
}

void QuarnBehaviour::print(quarn::Ref<quarn::Object> message)
{
    // There is no engine call here; the message goes to Debug::Log unchanged.
    Debug::Log(message);
}

}  // namespace OmbraEngine
