/*
 * Keeps the index of loaded bundles and answers from it which bundle has a name, which one carries
 * a scene, and what else must be loaded with a set of objects. Registration fills a sorted name
 * list for ordinary bundles and two hash maps for scenes; unregistration takes entries out again,
 * both under one read-write lock. The preload walk uses the name list to follow dependencies from
 * bundle to bundle, then asks the persistent manager for types and file positions to order the
 * result. Bundles are held as plain pointers, so each must be unregistered before it is destroyed.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Files/ScenePathNames.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

// Sections: the instance; registration; names; preload collection; scenes.

namespace
{
constexpr uint32_t kSceneKeySeed = 0x8f37154b;

AssetBundleManager* s_Manager = nullptr;

// The scene name of a scene path: its last component without extension.
core::string SceneNameOf(const core::string& scenePath)
{
    // "Assets/Levels/Town.ombra" is cut to "Town.ombra" and then to "Town". A bare "Town" passes
    // through unchanged, so callers may hand in a path or a name.
    return DeletePathNameExtension(GetLastPathNameComponent(scenePath));
}

// Takes a lock for reading unless the caller holds it.
class OptionalReadLock
{
public:
    // A null m_Lock records that the caller already holds the lock, so the destructor releases
    // only what this constructor took.
    OptionalReadLock(ReadWriteLock& lock, bool held) : m_Lock(held ? nullptr : &lock)
    {
        if (m_Lock != nullptr)
            m_Lock->ReadLock();
    }
    ~OptionalReadLock()
    {
        if (m_Lock != nullptr)
            m_Lock->ReadUnlock();
    }
    // A copy would release the same read lock a second time.
    OptionalReadLock(const OptionalReadLock&) = delete;
    OptionalReadLock& operator=(const OptionalReadLock&) = delete;

private:
    ReadWriteLock* m_Lock;
};
}  // namespace

// Hashes the exact bytes with no case folding, so "Town" and "town" are different keys in both
// scene maps.
uint32_t HashSceneKey(const core::string& key)
{
    return XXH32(key.c_str(), key.size(), kSceneKeySeed);
}

// ---------------------------------------------------------------------------
// The instance

AssetBundleManager* GetAssetBundleManager()
{
    return s_Manager;
}

void CreateAssetBundleManager()
{
    if (s_Manager == nullptr)
        s_Manager = OMBRA_NEW(AssetBundleManager, kMemManager)();
}

void DestroyAssetBundleManager()
{
    OMBRA_DELETE(s_Manager, kMemManager);
    // Cleared so that later callers of GetAssetBundleManager see null and a new manager can be
    // created.
    s_Manager = nullptr;
}

AssetBundleManager::AssetBundleManager() = default;
AssetBundleManager::~AssetBundleManager() = default;

// ---------------------------------------------------------------------------
// Registration

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<core::string> scenePaths;
    // The paths are gathered before the lock is taken, which keeps the container walk out of the
    // exclusive section.
    bundle->CollectScenePaths(scenePaths);

    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName();
        // The position is either the entry with this name or the place where it belongs. With "a"
        // and "c" stored, "b" gives 1, and inserting there keeps the list sorted, which the binary
        // search depends on.
        const size_t at = LowerBound(name);
        if (at < m_Names.size() && std::strcmp(m_Names[at].name.c_str(), name) == 0)
            m_Names[at].bundle = bundle;
        else
            m_Names.insert(m_Names.begin() + ptrdiff_t(at), NameEntry{PooledString(name, kMemManager), bundle});
    }
    for (const core::string& path : scenePaths)
    {
        const auto registered = m_ScenesByPath.find(path);
        if (registered != m_ScenesByPath.end())
        {
            WarningStringFormat("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.",
                                path.c_str(), bundle->GetName(), registered->second->GetName());
            // Skips the name map too, so a bundle that loses a path does not become reachable by
            // that scene's name either.
            continue;
        }
        m_ScenesByPath.emplace(path, bundle);
        // Two different paths can share a name: after "A/Town" from one bundle and "B/Town" from
        // another, both paths are found, but "Town" leads to the first bundle.
        m_ScenesByName.emplace(SceneNameOf(path), bundle);  // the first bundle keeps a name
    }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<core::string> scenePaths;
    // The bundle must still list the scenes it had at registration; an entry whose path is not
    // listed here would stay in the maps with a dangling pointer once the bundle is destroyed.
    bundle->CollectScenePaths(scenePaths);

    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName();
        const size_t at = LowerBound(name);
        if (at < m_Names.size() && std::strcmp(m_Names[at].name.c_str(), name) == 0)
            m_Names.erase(m_Names.begin() + ptrdiff_t(at));
    }
    for (const core::string& path : scenePaths)
    {
        // The pointer comparison matters because a bundle refused at registration still lists the
        // path; without it, unloading that bundle would remove the entry of the one that holds the
        // scene.
        const auto byPath = m_ScenesByPath.find(path);
        if (byPath != m_ScenesByPath.end() && byPath->second == bundle)
            m_ScenesByPath.erase(byPath);
        const auto byName = m_ScenesByName.find(SceneNameOf(path));
        if (byName != m_ScenesByName.end() && byName->second == bundle)
            m_ScenesByName.erase(byName);
    }
}

// ---------------------------------------------------------------------------
// Names

size_t AssetBundleManager::LowerBound(const char* name) const
{
    // Must compare exactly as the equality tests of the callers do, by bytes with strcmp. The
    // result equals the list's size when every stored name is smaller, so callers check the range
    // before they index.
    const auto at = std::lower_bound(m_Names.begin(), m_Names.end(), name, [](const NameEntry& entry, const char* key) {
        return std::strcmp(entry.name.c_str(), key) < 0;
    });
    return size_t(at - m_Names.begin());
}

AssetBundle* AssetBundleManager::FindAssetBundleByName(const char* name) const
{
    const size_t at = LowerBound(name);
    return at < m_Names.size() && std::strcmp(m_Names[at].name.c_str(), name) == 0 ? m_Names[at].bundle : nullptr;
}

// ---------------------------------------------------------------------------
// Preload collection

AssetBundle* AssetBundleManager::FindHolder(int32_t instanceID, AssetBundle* bundle,
                                            const std::vector<PooledString>& dependencies, bool lockHeld,
                                            dynamic_array<int32_t>& preload)
{
    // Covers both the name lookups and the reading of the dependencies' tables. The lock is not
    // recursive, so lockHeld has to be true exactly when the caller holds it.
    OptionalReadLock lock(m_Lock, lockHeld);
    if (bundle != nullptr && bundle->AppendPreloadObjects(instanceID, preload))
        return bundle;
    // The bundle itself is asked first, then its direct dependencies in list order, and the first
    // that knows the object wins. Names that are not registered are skipped; deeper dependencies
    // are reached only when the walk continues from the holder found here.
    for (const PooledString& name : dependencies)
    {
        AssetBundle* dependency = FindAssetBundleByName(name.c_str());
        if (dependency != nullptr && dependency->AppendPreloadObjects(instanceID, preload))
            return dependency;
    }
    return nullptr;
}

// Walks the preload tables depth first with an explicit stack, then replaces the caller's list
// with the sorted result. The caller's dependency list is kept by pointer during the walk and must
// not change until the call returns.
void AssetBundleManager::CollectPreloadObjects(AssetBundle* bundle, const std::vector<PooledString>& dependencies,
                                               dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool lockHeld)
{
    struct Pending
    {
        int32_t instanceID;
        AssetBundle* bundle;
        const std::vector<PooledString>* dependencies;
    };
    std::set<int32_t> visited;
    std::vector<Pending> stack;
    auto push = [&](const int32_t* ids, size_t count, AssetBundle* holder, const std::vector<PooledString>* names) {
        for (size_t i = 0; i < count; ++i)
        {
            // Marking an id before the loaded check does two jobs: cycles between preload lists
            // end, and live objects still appear in the result. If 5 lists 7 and 9 and 7 is
            // already loaded, visited holds 5, 7 and 9, but only 9 is pushed for expansion.
            if (!visited.insert(ids[i]).second)
                continue;
            // Objects already in memory need nothing more loaded with them.
            if (InstanceIDToObjectThreadSafe(ids[i], kLookupLoadedOnly) == nullptr)
                stack.push_back({ids[i], holder, names});
        }
    };

    push(instanceIDs.data(), instanceIDs.size(), bundle, &dependencies);
    dynamic_array<int32_t> scratch(kMemTempAlloc);
    while (!stack.empty())
    {
        // Copied, not referenced, because the pop removes the element and the push below may
        // reallocate the stack.
        const Pending record = stack.back();
        stack.pop_back();
        AssetBundle* holder = FindHolder(record.instanceID, record.bundle, *record.dependencies, lockHeld, scratch);
        // The new ids are searched for from the holder and its own dependencies, not from the
        // bundle that the walk started with.
        if (holder != nullptr)
            push(scratch.data(), scratch.size(), holder, &holder->GetDependencies());
        scratch.clear();
    }

    // The set yields each id once in ascending order; without a persistent manager the list is
    // returned in that order.
    instanceIDs.clear();
    for (int32_t id : visited)
        instanceIDs.push_back(id);

    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr || instanceIDs.empty())
        return;
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    dynamic_array<FileAndPathID> pairs(kMemTempAlloc);
    // Fills two arrays parallel to instanceIDs, so the ids must not be reordered or filtered until
    // classes[i] and pairs[i] have been joined to them below.
    manager->GetClassesOfObjects(instanceIDs.data(), instanceIDs.size(), classes, pairs);
    const TypeRecord* script = GetBuiltinType(BuiltinType::QuarnScript);
    struct Ordered
    {
        bool isScript;
        FileAndPathID pair;
        int32_t instanceID;
    };
    std::vector<Ordered> ordered;
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        const bool isScript = classes[i] == script;
        if (!scriptsOnly || isScript)
            ordered.push_back({isScript, pairs[i], instanceIDs[i]});
    }
    // A script at file 2, path 9 and plain objects at (1, 40), (1, 7) and (0, 80) come out as the
    // script, (0, 80), (1, 7), (1, 40). Equal keys keep their ascending id order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
        if (a.isScript != b.isScript)
            return a.isScript;
        if (a.pair.serializedFileIndex != b.pair.serializedFileIndex)
            return a.pair.serializedFileIndex < b.pair.serializedFileIndex;
        return a.pair.pathID < b.pair.pathID;
    });
    instanceIDs.clear();
    for (const Ordered& entry : ordered)
        instanceIDs.push_back(entry.instanceID);
}

// ---------------------------------------------------------------------------
// Scenes

bool AssetBundleManager::GetStreamedScenePath(const core::string& scene, core::string& scenePath,
                                              core::string& archivePath)
{
    // Held to the end because the bundle pointer is used until then, and unregistration needs the
    // lock for writing.
    ReadWriteLock::AutoReadLock lock(m_Lock);
    AssetBundle* bundle = nullptr;
    // A slash decides which map is asked: "Town" is looked up as a name, "Levels/Town" as a path.
    if (scene.find('/') == core::string::npos)
    {
        const auto found = m_ScenesByName.find(scene);
        if (found != m_ScenesByName.end())
        {
            bundle = found->second;
            // The container's spelling of the name (the map compares exactly,
            // the container walk ignores case).
            for (const AssetBundle::ContainerEntry& entry : bundle->GetContainer())
            {
                const core::string name = SceneNameOf(entry.first);
                if (name.size() == scene.size() && StrICmp(name.c_str(), scene.c_str()) == 0)
                {
                    scenePath = entry.first;
                    break;
                }
            }
        }
    }
    else
    {
        // Brings the request into the form of the registered container keys, since the map matches
        // exactly.
        const core::string key = ConvertToScenePath(scene);
        const auto found = m_ScenesByPath.find(key);
        if (found != m_ScenesByPath.end())
        {
            bundle = found->second;
            scenePath = key;
        }
    }

    ArchiveStorageReader* reader = bundle != nullptr ? bundle->GetArchiveReader() : nullptr;
    // scenePath may already be filled when this returns false, so callers must go by the return
    // value. The test for nodes also guards the access to the first one below.
    if (reader == nullptr || !reader->IsDirectoryLoaded() || reader->GetNodes().empty())
        return false;
    // The first node's path gives the mount folder; for "Assets/Levels/Town.ombra" the file inside
    // it is "BuildPlayer-Town".
    archivePath = AppendPathName(GetAssetBundleMountPath(reader->GetNodes()[0].path),
                                 core::string("BuildPlayer-") + SceneNameOf(scene));
    return true;
}
