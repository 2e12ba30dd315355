#pragma once
// The marshalling conventions every internal call follows (the native side of
// the managed wrapper frame, ScriptingApi/Core/InternalCallFrame.h).
//
// Contract:
// - Registration: each binding family's unit registers its functions by the
//   names of InternalCallNames (no parameter list) from one registrar, added
//   with OMBRA_INTERNAL_CALL_FAMILY; StartScriptingRuntime runs every
//   registrar before the runtime starts. A second registration of a name
//   replaces the first.
// - The receiver of an instance call of an engine class (and the explicit
//   first object of an "INTERNAL_CALL_" variant): ScriptingReceiver raises
//   NullReferenceException with an empty message when it is null or its
//   native object is gone, before anything else happens. No class test.
// - Other engine-object parameters are null-tolerant (ScriptingObjectParameter
//   gives null), or pass their instance id (0 for null or destroyed).
// - Pointer-holder classes keep their native peer in the first field
//   (ScriptingPeer); AsyncOperation and its kin raise "GetRef" when it is 0.
// - Booleans arrive as ScriptingBool; every non-zero value is true.
// - Strings in through ScriptingStringToCore (null gives empty), out through
//   ScriptingStringFromCore; engine objects out through GetScriptingWrapper.
// - Errors reported by a binding: ReportFormat(mode, receiver's instance id,
//   ...), file "" and the binding's line.
// - Native functions run on their managed caller's thread (main or attached).

#include <cstdint>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

inline bool ScriptingBoolToNative(ScriptingBool value)
{
    return value != 0;
}

inline ScriptingBool NativeBoolToScripting(bool value)
{
    return value ? 1 : 0;
}

// The native object of a receiver; NullReferenceException (empty message)
// when the reference is null or its native object is gone.
template <class T>
T& ScriptingReceiver(ScriptingManagedObject receiver)
{
    Object* native = NativeObjectFromScriptingObject(receiver);
    if (native == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return *static_cast<T*>(native);
}

// An engine-object parameter: null for a null reference or a destroyed object.
template <class T>
T* ScriptingObjectParameter(ScriptingManagedObject parameter)
{
    return static_cast<T*>(NativeObjectFromScriptingObject(parameter));
}

inline int32_t ScriptingInstanceIDParameter(ScriptingManagedObject parameter)
{
    return InstanceIDFromScriptingObject(parameter);
}

// The native peer a pointer-holder class keeps in its first field (null for a
// null reference).
inline void* ScriptingPeer(ScriptingManagedObject holder)
{
    return holder != nullptr ? ScriptingObjectGetNativeAddress(holder) : nullptr;
}

// The peer of an asynchronous operation or bundle request; NullReferenceException
// "GetRef" when there is none.
template <class T>
T& ScriptingOperationPeer(ScriptingManagedObject holder)
{
    void* peer = ScriptingPeer(holder);
    if (peer == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<T*>(peer);
}

inline ScriptingManagedObject ScriptingReturnObject(Object* native)
{
    return GetScriptingWrapper(native);
}

// The native side of an "Internal_Create" call: a new object of T with a
// run-time instance id, reset to defaults, linked to the managed object that
// called (an existing twin wins) and awoken as made from code.
template <class T>
T* CreateNativeObjectFromManaged(ScriptingManagedObject managed)
{
    T* native = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (native == nullptr)
        return nullptr;
    native->Reset();
    LinkScriptingObject(managed, native);
    native->AwakeFromLoad(kAwakeCreatedFromCode);
    return native;
}
