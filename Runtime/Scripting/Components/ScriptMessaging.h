#pragma once
// Calling script methods by name later (Invoke, InvokeRepeating, their
// cancellation and queries) and sending a named message with an optional
// value to the scripts of a game object, its children or its parents.
//
// Contract:
// - A pending invoke is a delayed call (mode 3) of the component with a
//   private copy of the method name; when due it calls a parameterless
//   method of that name on the script, silently skipping a missing one.
// - A repeat rate must be 0 or larger than 1e-5; otherwise InvokeDelayed
//   raises OmbraException into the calling script and schedules nothing (so
//   call it only while serving an internal call).
// - The senders return whether at least one receiver was called; a missing
//   receiver is never reported; a receiver that destroys the game object
//   stops the sending to the rest of it.
// - Main thread only.

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class QuarnBehaviour;

void InvokeDelayed(QuarnBehaviour& component, const char* methodName, float delay, float repeatRate);
void CancelInvokeByName(QuarnBehaviour& component, const char* methodName);
void CancelAllInvokes(QuarnBehaviour& component);
bool IsInvokingByName(QuarnBehaviour& component, const char* methodName);
bool IsInvokingAny(QuarnBehaviour& component);

bool SendMessage(GameObject& gameObject, const char* methodName, ScriptingManagedObject value, bool hasValue);
bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingManagedObject value, bool hasValue);
bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingManagedObject value, bool hasValue);
