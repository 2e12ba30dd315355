#pragma once
// Coroutines of script components: managed enumerators the engine steps, one
// native record per coroutine, owned by the component that started it.
//
// Contract:
// - Each step calls SetupCoroutine.InvokeMoveNext; what the enumerator then
//   yields decides when the next step runs: null or anything unknown the next
//   frame after Update, WaitForSeconds after the seconds on the frame clock
//   (NaN: reported, never), WaitForFixedUpdate after the next fixed step,
//   WaitForEndOfFrame after rendering, a nested enumerator when it ends,
//   another Coroutine when it finishes (one waiter each), an asynchronous
//   operation when it completes (one coroutine each), a download (WWW) after
//   Update in the frame it is done (WaitForWWW; a disposed one: never).
// - Records are reference counted (main thread only): the start call until
//   the first step ends, each scheduled step, a wait on another coroutine and
//   a running step hold one each; the component's list holds none. A record
//   outlives its coroutine while a managed Coroutine object refers to it; the
//   object's finaliser frees it.
// - Exceptions in MoveNext or Current are logged with the owner's instance
//   id and end that coroutine only.
// - Deactivating the component's game object stops all its coroutines.
//   StopAllCoroutines (also the component's destruction) cancels the
//   downloads its coroutines wait for; a coroutine stopped otherwise has its
//   download cancelled by the wait's next poll.
// - Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;
class QuarnBehaviour;
class WWW;

struct ScriptCoroutine
{
    ScriptCoroutine* previous = nullptr;  // the owner's list
    ScriptCoroutine* next = nullptr;
    bool inList = false;
    uint32_t enumeratorHandle = 0;  // strong GC handle
    ScriptingMethodPtr method = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    QuarnBehaviour* owner = nullptr;
    int32_t ownerID = 0;
    int32_t referenceCount = 0;
    bool referencedByManaged = false;
    bool finished = false;
    bool linked = false;
    bool raised = false;  // a step raised an exception
    ScriptCoroutine* waiter = nullptr;
    ScriptCoroutine* awaited = nullptr;
    AsyncOperation* awaitedOperation = nullptr;
    // The download of the latest wait and the waits not yet ended (a resumed
    // coroutine may yield again before its previous wait has ended); each
    // wait holds a reference of its download.
    WWW* awaitedDownload = nullptr;
    int32_t downloadWaits = 0;
};

// Behind StartCoroutine_Auto_Internal: null (after an error) when the
// component's game object is not active.
ScriptingManagedObject StartCoroutineFromEnumerator(QuarnBehaviour& component, ScriptingManagedObject enumerator);
// Behind StartCoroutine (name, argument).
ScriptingManagedObject StartCoroutineByName(QuarnBehaviour& component, const char* name,
                                            ScriptingManagedObject argument, bool hasArgument);
// A managed Coroutine object for the record (null for null).
ScriptingManagedObject WrapCoroutine(ScriptCoroutine* coroutine);
// When the method's declared result is an enumerator, runs it as a coroutine
// of the component; the record when it is still waiting after its first
// step, else null.
ScriptCoroutine* StartCoroutineIfEnumerator(QuarnBehaviour& component, ScriptingMethodPtr method,
                                            ScriptingManagedObject result);
ScriptCoroutine* CreateAndRunCoroutine(QuarnBehaviour& component, ScriptingManagedObject enumerator,
                                       ScriptingMethodPtr method);

void StopCoroutineByName(QuarnBehaviour& component, const char* name);
void StopCoroutineByEnumerator(QuarnBehaviour& component, ScriptingManagedObject enumerator);
void StopCoroutineByObject(QuarnBehaviour& component, ScriptCoroutine* coroutine);
void StopAllCoroutines(QuarnBehaviour& component);
// Behind Coroutine.ReleaseCoroutine (the managed object's finaliser).
void ReleaseCoroutineFromManaged(ScriptCoroutine* coroutine);

// Records alive (for leak checks).
int32_t GetLiveCoroutineCount();
