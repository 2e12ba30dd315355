#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"

ScriptCoroutine* StartCoroutineIfEnumerator(QuarnBehaviour&, ScriptingMethodPtr, ScriptingManagedObject)
{
    return nullptr;
}

void StopAllCoroutines(QuarnBehaviour&) {}
