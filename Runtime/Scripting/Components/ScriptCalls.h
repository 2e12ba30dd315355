#pragma once
// Calls of a script component's managed methods beyond the fixed life-cycle
// calls: by method with at most one argument, and by name without arguments.
//
// Contract:
// - InvokeMethodWithArgument passes the argument directly when its form fits
//   the parameter (same primitive kind; double, float and int32 converted
//   among each other, a float or double truncated towards zero for an int32;
//   strings, System.Object, value types of exactly the parameter's type,
//   instances of the parameter's class); otherwise the call goes through the
//   engine library's SetupCoroutine.InvokeMember. A parameter-count mismatch
//   is reported ("Failed to call function %s of class %s\n" and the count
//   text; mode 1, the component's instance id) and nothing is called.
// - CallMethodOrCoroutine logs an exception with the component's instance id;
//   a method returning an enumerator becomes a coroutine.
// - Main thread.

#include "Runtime/Scripting/ScriptingTypes.h"

class QuarnBehaviour;
struct ScriptCoroutine;

ScriptingManagedObject InvokeMethodWithArgument(QuarnBehaviour& component, ScriptingMethodPtr method,
                                                ScriptingManagedObject argument, bool hasArgument,
                                                ScriptingManagedObject* exception);
// The coroutine the call started (null when the method is no coroutine, ended
// at once or raised).
ScriptCoroutine* CallMethodOrCoroutine(QuarnBehaviour& component, ScriptingMethodPtr method,
                                       ScriptingManagedObject argument, bool hasArgument = false);
// A parameterless instance method of that name in the bound class or its
// bases; false when there is none.
bool CallMethodByName(QuarnBehaviour& component, const char* name);
