#pragma once
// The small conversions every crossing of the bridge needs: managed strings
// to engine strings, array element access, thread attachment and running a
// managed object's parameterless constructor with its exception logged.
//
// Contract:
// - ScriptingStringToCore: null gives an empty string; otherwise the UTF-16
//   text in UTF-8 (pairs as 4-byte sequences, an unpaired surrogate as it
//   stands), converted on the stack below 500 units.
// - Array helpers accept null arrays (length 0); elements lie contiguously.
// - ScriptingThreadAttachScope attaches a thread that is neither the main
//   thread nor known to the runtime, and gives it the Attached role; leaving
//   the scope detaches nothing (long-lived threads detach when they end).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

core::string ScriptingStringToCore(ScriptingStringPtr string);
ScriptingStringPtr ScriptingStringFromCore(const core::string& text);

size_t ScriptingArrayCount(ScriptingArrayPtr array);
void* ScriptingArrayElementAt(ScriptingArrayPtr array, size_t index, int elementSize);
// Object arrays (8-byte elements).
void ScriptingArraySetObject(ScriptingArrayPtr array, size_t index, ScriptingManagedObject object);
ScriptingManagedObject ScriptingArrayGetObject(ScriptingArrayPtr array, size_t index);
ScriptingArrayPtr ScriptingArrayNewOf(ScriptingClassPtr elementClass, size_t length);

class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(quarn::Domain* domain);
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;
};

// Runs the object's parameterless constructor; an exception is logged with
// instance id 0.
void RunDefaultConstructorLogged(ScriptingManagedObject object);
