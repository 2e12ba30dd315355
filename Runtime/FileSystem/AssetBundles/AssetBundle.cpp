/*
 * Keeps a bundle's container sorted by path and indexed by asset instance id, so an asset's
 * preload slice is found without walking the container. Entries set by hand or read through
 * Transfer are sorted first and indexed afterwards; AppendPreloadObjects then answers from the
 * index and the preload table. The index holds copies, so BuildAssetLookup has to run again after
 * the container changes. The free functions turn a node name into a mount path.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(AssetBundle, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(AssetBundle);

namespace
{
// Instance id 0 is the index's empty key, -1 its deleted key: neither names
// an asset.
constexpr int32_t kEmptyAssetKey = 0;
constexpr int32_t kDeletedAssetKey = -1;

bool StartsWith(const core::string& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}
}  // namespace

// Compatibility starts at 1, so a bundle filled in memory passes CheckRuntimeCompatibility;
// reading resets it to 0 first.
AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(kMemDynamicArray), m_RuntimeCompatibility(1),
      m_IsStreamedSceneAssetBundle(false), m_ArchiveReader(nullptr), m_StoredInCache(false)
{
    SetHideFlags(kHideFlags);
    m_AssetLookup.set_empty_key(kEmptyAssetKey);
    m_AssetLookup.set_deleted_key(kDeletedAssetKey);
}

AssetBundle::~AssetBundle() = default;

void AssetBundle::SortContainer()
{
    // The sort must be stable: entries sharing a path keep their stored order.
    std::stable_sort(m_Container.entries.begin(), m_Container.entries.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
}

void AssetBundle::SetContainer(const std::vector<ContainerEntry>& entries)
{
    m_Container.entries = entries;
    SortContainer();
}

void AssetBundle::SetDependencies(const std::vector<core::string>& names)
{
    m_Dependencies.clear();
    m_Dependencies.reserve(names.size());
    for (const core::string& name : names)
        m_Dependencies.emplace_back(name.c_str(), kMemString);
}

void AssetBundle::BuildAssetLookup()
{
    m_AssetLookup.clear();
    for (const ContainerEntry& entry : m_Container.entries)
    {
        const int32_t id = entry.second.asset.GetInstanceID();
        // The reserved keys mark slots inside the hash map, so they must not be inserted as ids.
        if (id == kEmptyAssetKey || id == kDeletedAssetKey)
            continue;
        m_AssetLookup.insert(id, entry.second);  // keeps the first entry of an id
    }
}

// True means the asset is indexed, even when nothing was appended. Ids already in the array stay.
bool AssetBundle::AppendPreloadObjects(int32_t assetInstanceID, dynamic_array<int32_t>& instanceIDs) const
{
    if (assetInstanceID == kEmptyAssetKey || assetInstanceID == kDeletedAssetKey)
        return false;
    const auto found = m_AssetLookup.find(assetInstanceID);
    if (found == m_AssetLookup.end())
        return false;
    // A slice that reaches outside the table (the data came from outside)
    // counts as empty rather than reading past it.
    const int64_t first = found->second.preloadIndex;
    const int64_t count = found->second.preloadSize;
    // With a table of 10, index 8 and size 2 append entries 8 and 9, while size 3 gives 11 and
    // appends nothing. The 64-bit sum cannot wrap for 32-bit inputs.
    if (first < 0 || count <= 0 || first + count > int64_t(m_PreloadTable.size()))
        return true;
    for (int64_t i = first; i < first + count; ++i)
        instanceIDs.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
    return true;
}

void AssetBundle::CollectScenePaths(std::vector<core::string>& scenePaths) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const ContainerEntry& entry : m_Container.entries)
        scenePaths.push_back(entry.first);
}

bool AssetBundle::CheckRuntimeCompatibility(const core::string& displayName, core::string& message) const
{
    message.clear();
    if (m_RuntimeCompatibility != 0)
        return true;
    message = Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version "
                     "of the Ombra runtime. Rebuild the AssetBundle to fix this error.",
                     displayName.c_str());
    return false;
}

core::string GetAssetBundleArchiveDirectory(const core::string& nodeName)
{
    if (StartsWith(nodeName, "CustomAssetBundle") || StartsWith(nodeName, "CAB"))
        return nodeName + "/";
    // "BuildPlayer-Level1.sharedAssets" becomes "BuildPlayer-Level1/". The prefix is tested on the
    // whole node name, so a leading folder prevents the match.
    if (StartsWith(nodeName, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(nodeName)) + "/";
    return core::string();
}

core::string GetAssetBundleMountPath(const core::string& nodeName)
{
    // An unrecognised name yields the bare "archive:/" root.
    return core::string("archive:/") + GetAssetBundleArchiveDirectory(nodeName);
}
