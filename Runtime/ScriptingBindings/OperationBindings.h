#pragma once
// Managed handles of native operations: the engine's calls that start an
// operation and hand it to a script wrap it here, as the resource, scene and
// asset-bundle bindings do.
//
// Contract: the managed object takes over one reference of the operation,
// which its finaliser gives back ("InternalDestroy"); when no managed object
// can be made that reference is released at once and the result is null.
// Main thread.

#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;
class AssetBundleLoadFromAsyncOperation;

// A new managed object of klass (AsyncOperation or a class derived from it)
// with the operation in its first field.
ScriptingManagedObject WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass);

// The managed AssetBundleCreateRequest of a bundle load. No script call
// starts one: the engine code that queues a load with the preload manager
// hands the script this object.
ScriptingManagedObject WrapAssetBundleCreateRequest(AssetBundleLoadFromAsyncOperation* operation);
