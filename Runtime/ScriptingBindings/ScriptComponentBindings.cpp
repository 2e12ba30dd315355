// The internal calls of OmbraEngine.QuarnBehaviour (delayed invokes,
// coroutines, the GUI-layout flag) and OmbraEngine.Coroutine.

#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Components/ScriptMessaging.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/NativePeers/HeldPeers.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;

// The receiver of the coroutine calls: a live script component with an id.
QuarnBehaviour& CoroutineReceiver(ManagedObject self, const char* refusal)
{
    // Resolved as a plain Object first, so that a receiver of another type reaches the test below
    // and raises the caller's own message. The static_cast at the end is valid only because that
    // test has passed, so it relies on the exception leaving the function.
    Object& native = ScriptingReceiver<Object>(self);
    if (native.GetInstanceID() == 0 || !native.Is<QuarnBehaviour>())
        RaiseArgumentException("%s", refusal);
    return static_cast<QuarnBehaviour&>(native);
}

// Chosen by the caller of CoroutineReceiver, so that the exception names the action that was
// tried: starting or stopping.
constexpr const char* kStartRefused = "Coroutines can only be started from a QuarnBehaviour";
constexpr const char* kStopRefused = "Coroutines can only be stopped on a QuarnBehaviour";

void QuarnBehaviour_Internal_CancelInvokeAll(ManagedObject self)
{
    CancelAllInvokes(ScriptingReceiver<QuarnBehaviour>(self));
}

// Asks about any pending invoke on the component, whatever its method; QuarnBehaviour_IsInvoking
// below narrows the question to one name.
ScriptingBool QuarnBehaviour_Internal_IsInvokingAll(ManagedObject self)
{
    return NativeBoolToScripting(IsInvokingAny(ScriptingReceiver<QuarnBehaviour>(self)));
}

void QuarnBehaviour_Invoke(ManagedObject self, ManagedString methodName, float time)
{
    QuarnBehaviour& component = ScriptingReceiver<QuarnBehaviour>(self);
    // A repeat rate of 0 marks a single call. Invoke("Fire", 2) and InvokeRepeating("Fire", 2, 0)
    // therefore reach InvokeDelayed with the same arguments.
    InvokeDelayed(component, ScriptingStringToCore(methodName).c_str(), time, 0.0f);
}

void QuarnBehaviour_InvokeRepeating(ManagedObject self, ManagedString methodName, float time, float repeatRate)
{
    QuarnBehaviour& component = ScriptingReceiver<QuarnBehaviour>(self);
    InvokeDelayed(component, ScriptingStringToCore(methodName).c_str(), time, repeatRate);
}

void QuarnBehaviour_CancelInvoke(ManagedObject self, ManagedString methodName)
{
    // The converted name is a temporary that lives until the end of this statement, so its c_str()
    // is valid during the call but must not be kept by the callee.
    CancelInvokeByName(ScriptingReceiver<QuarnBehaviour>(self), ScriptingStringToCore(methodName).c_str());
}

ScriptingBool QuarnBehaviour_IsInvoking(ManagedObject self, ManagedString methodName)
{
    return NativeBoolToScripting(
        IsInvokingByName(ScriptingReceiver<QuarnBehaviour>(self), ScriptingStringToCore(methodName).c_str()));
}

// The null check on the routine comes before the receiver is examined, so with both wrong the
// script sees the null error and not the refusal text.
ManagedObject QuarnBehaviour_StartCoroutine_Auto_Internal(ManagedObject self, ManagedObject routine)
{
    ScriptingNullCheck(routine);
    return StartCoroutineFromEnumerator(CoroutineReceiver(self, kStartRefused), routine);
}

// Starts a coroutine from a method name and one argument. Only the name is null-checked; the value
// is passed on as it is, so a null argument is not refused here.
ManagedObject QuarnBehaviour_StartCoroutine(ManagedObject self, ManagedString methodName, ManagedObject value)
{
    ScriptingNullCheck(methodName);
    QuarnBehaviour& component = CoroutineReceiver(self, kStartRefused);
    // Held in a local so that the characters behind c_str() outlive the whole start call.
    const core::string name = ScriptingStringToCore(methodName);
    return StartCoroutineByName(component, name.c_str(), value, true);
}

// Stops by method name. The receiver comes from ScriptingReceiver and not CoroutineReceiver, so
// the kStopRefused message is not raised on this path.
void QuarnBehaviour_StopCoroutine(ManagedObject self, ManagedString methodName)
{
    StopCoroutineByName(ScriptingReceiver<QuarnBehaviour>(self), ScriptingStringToCore(methodName).c_str());
}

// Identifies the coroutine by the enumerator it was started from, so the script must pass the same
// kind of object it gave to StartCoroutine_Auto_Internal, not the Coroutine it got back.
void QuarnBehaviour_StopCoroutineViaEnumerator_Auto(ManagedObject self, ManagedObject routine)
{
    ScriptingNullCheck(routine);
    StopCoroutineByEnumerator(CoroutineReceiver(self, kStopRefused), routine);
}

void QuarnBehaviour_StopCoroutine_Auto(ManagedObject self, ManagedObject routine)
{
    auto* coroutine = static_cast<ScriptCoroutine*>(ScriptingPeer(routine));
    // The check is on the native peer, not on the managed argument, so a Coroutine object without
    // a native coroutine behind it is refused as well.
    ScriptingNullCheck(coroutine);
    StopCoroutineByObject(CoroutineReceiver(self, kStopRefused), coroutine);
}

void QuarnBehaviour_StopAllCoroutines(ManagedObject self)
{
    StopAllCoroutines(ScriptingReceiver<QuarnBehaviour>(self));
}

ScriptingBool QuarnBehaviour_get_useGUILayout(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingReceiver<QuarnBehaviour>(self).GetUseGUILayout());
}

void QuarnBehaviour_set_useGUILayout(ManagedObject self, ScriptingBool value)
{
    ScriptingReceiver<QuarnBehaviour>(self).SetUseGUILayout(ScriptingBoolToNative(value));
}

// Gives back the managed Coroutine's hold on its native ScriptCoroutine. The peer is taken out of
// the wrapper rather than just read, as AsyncOperation's InternalDestroy does, because the
// wrapper's hold ends here.
void Coroutine_ReleaseCoroutine(ManagedObject self)
{
    ReleaseCoroutineFromManaged(static_cast<ScriptCoroutine*>(TakeHeldPeer(self)));
}

// The Internal_ and _Auto parts belong to the managed method names, so they have to stay in the
// strings exactly as declared there.
void RegisterScriptComponentBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::Internal_CancelInvokeAll",
                                    &QuarnBehaviour_Internal_CancelInvokeAll);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::Internal_IsInvokingAll",
                                    &QuarnBehaviour_Internal_IsInvokingAll);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::Invoke", &QuarnBehaviour_Invoke);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::InvokeRepeating", &QuarnBehaviour_InvokeRepeating);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::CancelInvoke", &QuarnBehaviour_CancelInvoke);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::IsInvoking", &QuarnBehaviour_IsInvoking);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StartCoroutine_Auto_Internal",
                                    &QuarnBehaviour_StartCoroutine_Auto_Internal);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StartCoroutine", &QuarnBehaviour_StartCoroutine);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StopCoroutine", &QuarnBehaviour_StopCoroutine);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StopCoroutineViaEnumerator_Auto",
                                    &QuarnBehaviour_StopCoroutineViaEnumerator_Auto);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StopCoroutine_Auto",
                                    &QuarnBehaviour_StopCoroutine_Auto);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StopAllCoroutines", &QuarnBehaviour_StopAllCoroutines);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::get_useGUILayout", &QuarnBehaviour_get_useGUILayout);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::set_useGUILayout", &QuarnBehaviour_set_useGUILayout);
    quarn::ScriptingAddInternalCall("OmbraEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}
}  // namespace

// Coroutine's release call is registered in the same family as the QuarnBehaviour calls, so the
// two classes are bound together.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterScriptComponentBindings);
