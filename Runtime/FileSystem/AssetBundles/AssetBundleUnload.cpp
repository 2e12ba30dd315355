/*
 * Copies what it needs out of the bundle first (reader, path, cache flag, id, file list), so the
 * steps after the bundle's destruction work on locals alone. The file list drives two passes over
 * the persistent manager, one before and one after the bundle object is destroyed. The reader goes
 * after the second pass, because the "archive:/" files being detached are served from it. The
 * folder goes last, when nothing reads from it through this bundle any more.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleUnload.h"

#include <set>
#include <vector>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllObjects)
{
    ASSERT_MAIN_THREAD();
    if (bundle == nullptr)
        return;
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->UnregisterAssetBundle(bundle);
    ArchiveStorageReader* reader = bundle->GetArchiveReader();
    if (reader == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    const core::string bundlePath = bundle->GetBundlePath();
    const bool storedInCache = bundle->IsStoredInCache();
    const int32_t bundleID = bundle->GetInstanceID();

    std::vector<core::string> files;
    // With no directory loaded, or an empty one, the list stays empty: both passes below do
    // nothing, while the reader and the folder are still given up.
    if (reader->IsDirectoryLoaded() && !reader->GetNodes().empty())
    {
        // The first node's path names the mount folder for the whole archive: with "CAB-town"
        // first, that node's full path becomes "archive:/CAB-town/CAB-town".
        const core::string mountPath = GetAssetBundleMountPath(reader->GetNodes()[0].path);
        for (const ArchiveNode& node : reader->GetNodes())
            if (node.flags & kArchiveNodeSerializedFile)
                files.push_back(AppendPathName(mountPath, node.path));
    }
    PersistentManager* persistent = GetPersistentManager();
    if (persistent != nullptr)
    {
        for (const core::string& file : files)
        {
            if (unloadAllObjects)
            {
                // The ids are gathered into a local set before anything is destroyed, so the loop
                // doesn't depend on the manager's records staying unchanged.
                std::set<int32_t> live;
                persistent->CollectLiveInstanceIDsOfFile(file, live);
                for (int32_t id : live)
                    if (id != bundleID)
                        DestroyObjectByInstanceID(id);
            }
            persistent->ForgetFileInstanceIDs(file);
        }
    }

    // From here on the local pointer stands for the reference the bundle held, which Release gives
    // up below.
    bundle->SetArchiveReader(nullptr);
    bundle->SetBundlePath(core::string());
    DestroySingleObject(bundle);

    if (persistent != nullptr)
        for (const core::string& file : files)
            persistent->DetachStream(file, true);
    GetAssetBundleFileSystem()->RemoveReader(reader);
    reader->Release();

    // An empty path means there is no folder to give up, as for a bundle opened straight from a
    // local file, which must stay on disk.
    if (bundlePath.empty())
        return;
    if (storedInCache)
    {
        if (CachingManager* caching = FindCachingManager())
            caching->ReleaseInUse(bundlePath);
        return;
    }
    DeleteFileOrDirectory(bundlePath);
    if (GetFileSystem() != nullptr)
        GetFileSystem()->ReleaseMemoryFileSystem();
}
