#pragma once
// AssetBundleLoadAssetOperation: the load of assets from a loaded asset
// bundle, queued with the preload manager like the bundle's own load. A
// script's AssetBundleRequest reads its result through the two queries
// below; the loads that make these operations derive from it.
//
// Contract: the queries are asked on the main thread, once the operation is
// done or while it runs (then they give what is loaded so far, possibly
// nothing). The objects are the loaded assets themselves, not references
// the caller owns.

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/Player/Preload/PreloadManagerOperation.h"

class Object;

class AssetBundleLoadAssetOperation : public PreloadManagerOperation
{
public:
    // The asset the request asked for, or null when nothing was loaded.
    virtual Object* GetLoadedAsset() = 0;
    // Every loaded asset, in the load's order, appended to assets.
    virtual void GetLoadedAssets(dynamic_array<Object*>& assets) = 0;
};
