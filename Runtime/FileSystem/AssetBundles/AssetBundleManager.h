#pragma once
// AssetBundleManager: the process-wide index of loaded asset bundles. It
// finds a loaded bundle by its bundle name, finds the bundle that carries a
// scene by the scene's path or name, and collects the objects that the
// bundles' preload tables say must be loaded with a list of objects.
//
// Contract:
// - One instance (GetAssetBundleManager), made and destroyed by the
//   AssetBundles start-up row. It neither owns nor frees bundles: a bundle is
//   registered by its load operation and unregistered by UnloadAssetBundle
//   before it is destroyed.
// - Names: one entry per bundle name for bundles that are not scene bundles;
//   a later bundle with the same name takes the entry over silently.
// - Scenes: by full scene path (a container key of a scene bundle) and by
//   scene name (the path's last component without extension), both compared
//   exactly. The first bundle registered for a path keeps it; a second one
//   gets the warning "Scene '%s' from AssetBundle '%s' is already registered
//   with another AssetBundle '%s'." and neither map entry.
// - Threads: registration and unregistration (main thread) take the lock for
//   writing; scene lookups and the holder searches of CollectPreloadObjects
//   (loading thread) take it for reading, unless the caller holds it
//   (GetLock). FindAssetBundleByName takes no lock: its caller holds it.
//   The lock is not recursive.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Strings/PooledString.h"
#include "Runtime/CoreServices/Threads/ReadWriteLock.h"

class AssetBundle;

// XXH32 with the seed of the scene maps, over a key's bytes.
uint32_t HashSceneKey(const core::string& key);

class AssetBundleManager
{
public:
    AssetBundleManager();
    ~AssetBundleManager();

    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void RegisterAssetBundle(AssetBundle* bundle);
    void UnregisterAssetBundle(AssetBundle* bundle);

    // The non-scene bundle of that name, or null. The caller holds the lock
    // (for reading at least).
    AssetBundle* FindAssetBundleByName(const char* name) const;

    // Expands the ids with every object their bundles' preload slices list,
    // following each bundle's dependencies, then orders them: scripts first,
    // then by serialized file index and path id. With scriptsOnly only the
    // scripts remain. Ids of live objects are not expanded.
    void CollectPreloadObjects(AssetBundle* bundle, const std::vector<PooledString>& dependencies,
                               dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool lockHeld);

    // The bundle carrying a scene given by name ("Town") or path
    // ("Levels/Town", "Assets/Levels/Town.ombra"): the scene's full path and,
    // when the bundle's archive is open, the path of the scene's serialized
    // file inside "archive:/". False when no bundle carries it.
    bool GetStreamedScenePath(const core::string& scene, core::string& scenePath, core::string& archivePath);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    struct NameEntry
    {
        PooledString name;
        AssetBundle* bundle;
    };
    struct SceneKeyHash
    {
        size_t operator()(const core::string& key) const { return HashSceneKey(key); }
    };
    using SceneMap = std::unordered_map<core::string, AssetBundle*, SceneKeyHash>;

    size_t LowerBound(const char* name) const;
    AssetBundle* FindHolder(int32_t instanceID, AssetBundle* bundle, const std::vector<PooledString>& dependencies,
                            bool lockHeld, dynamic_array<int32_t>& preload);

    std::vector<NameEntry> m_Names;  // sorted by the names' bytes
    SceneMap m_ScenesByPath;
    SceneMap m_ScenesByName;
    ReadWriteLock m_Lock;
};

// The manager; null outside the AssetBundles start-up row.
AssetBundleManager* GetAssetBundleManager();
void CreateAssetBundleManager();
void DestroyAssetBundleManager();
