// The internal calls of OmbraEngine.AsyncOperation, Resources and the scene
// manager's load request: operation handles over the preload system's
// operations, loading assets from the Resources folders by path and type,
// unloading them, and starting scene loads.
//
// A call that starts an operation hands the caller's reference of the native
// operation to a new managed AsyncOperation; its finaliser gives it back
// through "InternalDestroy".

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Preload/AsyncOperation.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/ComponentQueries.h"
#include "Runtime/Scripting/NativePeers/HeldPeers.h"
#include "Runtime/ScriptingBindings/AsyncOperationHolders.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;

// Release function that WrapAsyncOperation gives to HoldPeer. The cast from void* adjusts nothing,
// so the pointer stored with it must have been an AsyncOperation*, not a pointer to some other
// base of the same object.
void ReleaseHeldOperation(void* operation)
{
    static_cast<AsyncOperation*>(operation)->Release();
}

// ---- AsyncOperation -----------------------------------------------------------------------------

void AsyncOperation_InternalDestroy(ManagedObject self)
{
    // A null peer means there is no reference to give back, so the finaliser then does nothing.
    if (auto* operation = static_cast<AsyncOperation*>(TakeHeldPeer(self)))
        operation->Release();
}

ScriptingBool AsyncOperation_get_isDone(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingOperationPeer<AsyncOperation>(self).IsDone());
}

float AsyncOperation_get_progress(ManagedObject self)
{
    return ScriptingOperationPeer<AsyncOperation>(self).GetProgress();
}

int32_t AsyncOperation_get_priority(ManagedObject self)
{
    return ScriptingOperationPeer<AsyncOperation>(self).GetPriority();
}

void AsyncOperation_set_priority(ManagedObject self, int32_t priority)
{
    // A negative priority is reported but does not abandon the call: setting -5 logs the error and
    // then stores 0, so SetPriority gets no negative value from here.
    if (priority < 0)
    {
        ReportFormat(kModeError, 0, "Priority can't be set to negative value");
        priority = 0;
    }
    ScriptingOperationPeer<AsyncOperation>(self).SetPriority(priority);
}

ScriptingBool AsyncOperation_get_allowSceneActivation(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingOperationPeer<AsyncOperation>(self).GetAllowSceneActivation());
}

void AsyncOperation_set_allowSceneActivation(ManagedObject self, ScriptingBool allow)
{
    ScriptingOperationPeer<AsyncOperation>(self).SetAllowSceneActivation(ScriptingBoolToNative(allow));
}

// ---- Resources ----------------------------------------------------------------------------------

struct ResourceLoadType
{
    // The same requested type in two forms: TwinIsOfType compares against the class, while
    // FirstComponentOfType needs the managed Type object for its component query. Resources_Load
    // fills both together.
    ScriptingClassPtr klass;
    ManagedObject systemType;
};

// Judges an object by the class of its managed wrapper, not by its native type, so script-defined
// types can be matched as well. An object for which no wrapper is obtained does not match.
bool TwinIsOfType(Object& object, void* userData)
{
    const auto& type = *static_cast<const ResourceLoadType*>(userData);
    ScriptingManagedObject twin = GetScriptingWrapper(&object);
    return twin != nullptr && quarn::ScriptingClassHasParent(quarn::ScriptingObjectGetClass(twin), type.klass);
}

// The first component of the type, as GameObject.GetComponent(Type) finds it.
Object* FirstComponentOfType(GameObject& gameObject, void* userData)
{
    const auto& type = *static_cast<const ResourceLoadType*>(userData);
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type.systemType;
    query.single = true;
    query.includeInactive = true;
    query.typedArray = true;
    // The query answers with a managed object, while the resource search works on native ones, so
    // the result is converted back here. Resources_Load later turns the object that was found into
    // its managed form again.
    return NativeObjectFromScriptingObject(QueryComponents(query));
}

// Finds a resource by path, letting the search call back into the two functions above to decide
// what fits the type. A null type is refused first; a type without a scripting class returns null
// before any search is made.
ManagedObject Resources_Load(ManagedString path, ManagedObject systemType)
{
    ScriptingNullCheck(systemType);
    ResourceLoadType type{quarn::ScriptingClassFromSystemType(systemType), systemType};
    if (type.klass == nullptr)
        return nullptr;
    ResourceTypeQuery query;
    query.matches = &TwinIsOfType;
    query.findComponent = &FirstComponentOfType;
    // The callbacks get the address of a local, so the query may be used only while this call runs
    // and must not be kept by the search.
    query.userData = &type;
    Object* found = FindResourceAtPath(ScriptingStringToCore(path), query);
    // What the resource's procedural materials generate at load is there
    // when the call returns.
    if (PreloadIntegrationHooks* hooks = g_PreloadIntegrationHooks.Get())
        hooks->WaitForGenerationWork();
    // The conversion to a managed object comes after the wait, so the script does not receive the
    // resource while its generation work is still running.
    return ScriptingReturnObject(found);
}

void Resources_UnloadAsset(ManagedObject asset)
{
    UnloadAssetFromScripting(ScriptingObjectParameter<Object>(asset));
}

ManagedObject Resources_UnloadUnusedAssets()
{
    // The operation's reference passes straight to the wrapper, so there is nothing to release
    // here, even when wrapping fails.
    return WrapAsyncOperation(UnloadUnusedAssets(true));
}

// ---- SceneManager -------------------------------------------------------------------------------

ManagedObject SceneManager_LoadSceneAsyncNameIndexInternal(ManagedString sceneName, int32_t buildIndex,
                                                           ScriptingBool isAdditive,
                                                           ScriptingBool mustCompleteNextFrame)
{
    // Name and index are both passed on, and the scene manager picks between them. If it starts no
    // operation and returns null, the script gets null in place of an AsyncOperation.
    return WrapAsyncOperation(GetSceneManager().LoadSceneByNameOrIndex(ScriptingStringToCore(sceneName), buildIndex,
                                                                       ScriptingBoolToNative(isAdditive),
                                                                       ScriptingBoolToNative(mustCompleteNextFrame)));
}

void RegisterResourceBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::get_isDone", &AsyncOperation_get_isDone);
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::get_progress", &AsyncOperation_get_progress);
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::get_priority", &AsyncOperation_get_priority);
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::get_allowSceneActivation",
                             &AsyncOperation_get_allowSceneActivation);
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::set_priority", &AsyncOperation_set_priority);
    ScriptingAddInternalCall("OmbraEngine.AsyncOperation::set_allowSceneActivation",
                             &AsyncOperation_set_allowSceneActivation);
    ScriptingAddInternalCall("OmbraEngine.Resources::Load", &Resources_Load);
    ScriptingAddInternalCall("OmbraEngine.Resources::UnloadAsset", &Resources_UnloadAsset);
    ScriptingAddInternalCall("OmbraEngine.Resources::UnloadUnusedAssets", &Resources_UnloadUnusedAssets);
    ScriptingAddInternalCall("OmbraEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                             &SceneManager_LoadSceneAsyncNameIndexInternal);
}
}  // namespace

// Consumes the caller's reference on every path: it either moves into the new wrapper or is
// released here. Callers must therefore not release the operation afterwards, nor use it after a
// null result unless they hold another reference.
ScriptingManagedObject WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass)
{
    if (operation == nullptr)
        return nullptr;
    // A missing class is treated like a failed allocation, so both end in the release below
    // instead of leaking the operation.
    ScriptingManagedObject wrapper = klass != nullptr ? quarn::ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // From this point the wrapper owns the reference. AsyncOperation_InternalDestroy takes the
    // peer back out and releases it when the managed object is finalised.
    HoldPeer(wrapper, operation, &ReleaseHeldOperation);
    return wrapper;
}

// Shorthand for operations that scripts see as the plain AsyncOperation class; the other overload
// serves callers that need a different managed class.
quarn::Object* WrapAsyncOperation(AsyncOperation* operation)
{
    return WrapAsyncOperation(operation, GetCoreScriptingClasses().asyncOperation);
}

OMBRA_INTERNAL_CALL_FAMILY(&RegisterResourceBindings);
