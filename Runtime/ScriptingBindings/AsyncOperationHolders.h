#pragma once
// The managed OmbraEngine.AsyncOperation that a call starting an operation
// returns: it owns the caller's reference of the native operation, given
// back by its finaliser ("InternalDestroy") or, for a holder still alive
// when the runtime stops, by the bridge (HeldPeers.h).

#include "Platform/Quarn/ScriptingRuntime.h"

class AsyncOperation;

// Null for a null operation; the reference is dropped when no managed object
// can be made.
quarn::Object* WrapAsyncOperation(AsyncOperation* operation);
