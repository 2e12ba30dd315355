#pragma once
// The managed OmbraEngine.AsyncOperation (or a class derived from it) that a
// call starting an operation returns, as the resource, scene and asset-bundle
// bindings do: it owns the caller's reference of the native operation, given
// back by its finaliser ("InternalDestroy") or, for a holder still alive
// when the runtime stops, by the bridge (HeldPeers.h). Main thread.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;
class AssetBundleLoadFromAsyncOperation;

// Null for a null operation; the reference is dropped when no managed object
// can be made.
quarn::Object* WrapAsyncOperation(AsyncOperation* operation);
// The same as an object of klass, which derives from AsyncOperation.
ScriptingManagedObject WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass);

// The managed AssetBundleCreateRequest of a bundle load. No script call
// starts one: the engine code that queues a load with the preload manager
// hands the script this object.
ScriptingManagedObject WrapAssetBundleCreateRequest(AssetBundleLoadFromAsyncOperation* operation);
