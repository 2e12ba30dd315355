#pragma once
// Coroutines of script components: managed enumerators stepped by the engine.

#include "Runtime/Scripting/ScriptingTypes.h"

class QuarnBehaviour;
struct ScriptCoroutine;

// When the method's declared result is an enumerator, runs it as a coroutine
// of the component; the record when it is still waiting after its first
// step, else null.
ScriptCoroutine* StartCoroutineIfEnumerator(QuarnBehaviour& component, ScriptingMethodPtr method,
                                            ScriptingManagedObject result);
void StopAllCoroutines(QuarnBehaviour& component);
