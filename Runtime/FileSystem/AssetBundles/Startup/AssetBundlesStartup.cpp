// The asset bundles' row of the start-up order: the manager of loaded bundles
// is made here; the bundle file system and the caching manager, made on first
// use, go away with the row (the cache's index thread is joined).

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"

namespace
{
bool InstallAssetBundles()
{
    CreateAssetBundleManager();
    return true;
}

void RemoveAssetBundles()
{
    DestroyCachingManager();
    DestroyAssetBundleFileSystem();
    DestroyAssetBundleManager();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::AssetBundles, &InstallAssetBundles, &RemoveAssetBundles);
