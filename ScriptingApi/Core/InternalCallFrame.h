#pragma once
// The managed wrapper frame: how the engine library's classes call their
// internal calls.
//
// One process-wide slot per internal call, bound by its full name (with the
// parameter list) on the first call that finds a registration and never
// rebound; an unregistered name raises MissingMethodException whose message is
// the full name, and leaves the slot empty so that a later call tries again. A
// registration whose C++ signature differs from the wrapper's also raises
// MissingMethodException (and is reported), never calling through a wrongly
// typed pointer.
//
//   Ref<Transform> Component::get_transform() {
//       OMBRA_INTERNAL_CALL(quarn::Object*(quarn::Object*), "OmbraEngine.Component::get_transform()");
//       return quarn::Cast<Transform>(quarn::Ref<quarn::Object>(call(this)));
//   }
//
// Conventions shared with the native side (Runtime/ScriptingBindings):
// - Managed references -- engine objects, System.Type objects, delegates --
//   cross as quarn::Object*, strings as quarn::String*, arrays as
//   quarn::ArrayBase*; the instance of an instance method comes first.
// - Booleans cross as ScriptingBool (a 32-bit value; the native side treats
//   every non-zero value as true).
// - Value types cross by address (INTERNAL_get_/INTERNAL_set_/INTERNAL_CALL_
//   variants); a getter zeroes its local before the call.
// - The wrapper checks nothing itself: a null instance or one without a
//   native object is the native side's NullReferenceException.

#include <cstdint>
#include <cstring>

#include "Platform/Quarn/InternalCalls.h"

using ScriptingBool = std::int32_t;

// Declares the calling method's binding slot, named `call`.
#define OMBRA_INTERNAL_CALL(SIGNATURE, FULL_NAME) static ::quarn::InternalCall<SIGNATURE> call(FULL_NAME)

namespace OmbraEngine
{

// A value-type property read through its "INTERNAL_get_" call: a zeroed local
// whose address the call fills.
template <class T, class Call, class... Args>
T GetValueByReference(const Call& call, Args... args)
{
    T value;
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    call(args..., &value);
    return value;
}

// A value-type property written through its "INTERNAL_set_" call: a copy whose
// address the call reads.
template <class T, class Call, class... Args>
void SetValueByReference(const Call& call, const T& value, Args... args)
{
    T local = value;
    call(args..., &local);
}

}  // namespace OmbraEngine
