// The internal calls of OmbraEngine.AssetBundleCreateRequest and
// AssetBundleRequest: the result of a bundle load (waiting for it when it is
// not done) and of an asset load from a bundle.
//
// get_assetBundle integrates preload operations on the calling thread until
// the bundle's load is done, which only the main thread may do: elsewhere it
// raises OmbraException. A load that nothing can finish now -- never queued,
// or queued behind a load that waits for a script to allow its activation --
// ends the wait with null instead of waiting for ever.

#include <thread>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/AsyncOperationHolders.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

constexpr const char* kOffMainThreadMessage =
    "AssetBundleCreateRequest.assetBundle can only be called from the main thread";

AssetBundleLoadFromAsyncOperation& BundleLoad(ManagedObject self)
{
    return static_cast<AssetBundleLoadFromAsyncOperation&>(ScriptingOperationPeer<AsyncOperation>(self));
}

AssetBundleLoadAssetOperation& AssetLoad(ManagedObject self)
{
    return static_cast<AssetBundleLoadAssetOperation&>(ScriptingOperationPeer<AsyncOperation>(self));
}

// Integrates preload operations until the load is done, or until none is
// left that could finish it.
void WaitForBundleLoad(AssetBundleLoadFromAsyncOperation& load)
{
    PreloadManager* preload = GetPreloadManagerPtr();
    while (!load.IsDone() && preload != nullptr && preload->HasPendingOperations() &&
           !preload->IsWaitingForActivation())
    {
        preload->UpdatePreloading();
        if (!load.IsDone())
            std::this_thread::yield();  // the preload thread is still performing
    }
}

ManagedObject AssetBundleCreateRequest_get_assetBundle(ManagedObject self)
{
    AssetBundleLoadFromAsyncOperation& load = BundleLoad(self);
    if (!CurrentThread::IsMainThread())
        RaiseEngineException("%s", kOffMainThreadMessage);
    WaitForBundleLoad(load);
    if (!load.IsDone())
        return nullptr;
    return ScriptingReturnObject(InstanceIDToObject(load.GetBundleInstanceID()));
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ManagedObject self)
{
    BundleLoad(self).DisableCompatibilityChecks();
}

ManagedObject AssetBundleRequest_get_asset(ManagedObject self)
{
    return ScriptingReturnObject(AssetLoad(self).GetLoadedAsset());
}

ManagedArray AssetBundleRequest_get_allAssets(ManagedObject self)
{
    dynamic_array<Object*> assets(kMemTempAlloc);
    AssetLoad(self).GetLoadedAssets(assets);
    ScriptingArrayPtr array = ScriptingArrayNewOf(GetCoreScriptingClasses().object, assets.size());
    for (size_t i = 0; i < assets.size(); ++i)
        ScriptingArraySetObject(array, i, ScriptingReturnObject(assets[i]));
    return array;
}

void RegisterAssetBundleBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.AssetBundleCreateRequest::get_assetBundle",
                             &AssetBundleCreateRequest_get_assetBundle);
    ScriptingAddInternalCall("OmbraEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                             &AssetBundleCreateRequest_DisableCompatibilityChecks);
    ScriptingAddInternalCall("OmbraEngine.AssetBundleRequest::get_asset", &AssetBundleRequest_get_asset);
    ScriptingAddInternalCall("OmbraEngine.AssetBundleRequest::get_allAssets", &AssetBundleRequest_get_allAssets);
}
}  // namespace

ScriptingManagedObject WrapAssetBundleCreateRequest(AssetBundleLoadFromAsyncOperation* operation)
{
    return WrapAsyncOperation(operation, GetCoreScriptingClasses().assetBundleCreateRequest);
}

OMBRA_INTERNAL_CALL_FAMILY(&RegisterAssetBundleBindings);
