#pragma once
// AssetBundle: the object that describes a loaded asset bundle -- the named
// assets it offers ("m_Container"), for each asset its slice of the shared
// preload table (the objects to load together with it), the main asset, the
// bundle's own name, the bundles it depends on and whether it carries scenes.
//
// Contract:
// - Stored form version 3 (below); versions 1 and 2 are read by the checked
//   reader. Every Transfer ends by rebuilding the asset index.
// - The container is an ordered multimap: keys in byte order, entries with
//   the same key in the order they were stored. Reading sorts it that way.
// - Bundles come from outside: a preload slice that reaches outside the
//   preload table counts as empty; counts and strings are bounded by the
//   readers themselves.
// - Run-time state, not stored: the archive reader the bundle was loaded from
//   (one shared reference, owned by the bundle), the folder holding the
//   bundle's archive file (a cache item folder or a "mem:/" folder) and
//   whether that folder belongs to the cache. The load operation sets them
//   once; UnloadAssetBundle (AssetBundleUnload.h) releases them. The
//   destructor does not touch the reader.
// - Main thread, like every engine object; the asset-bundle manager reads the
//   container and preload table from the loading thread under its lock.
//
// Stored form ("AssetBundle", after the named-object part "m_Name"):
//   m_PreloadTable                vector of PPtr<Object>
//   m_Container                   map of pair (first "string", second "AssetInfo")
//   m_MainAsset                   AssetInfo
//   m_RuntimeCompatibility        unsigned int (non-zero: built for this runtime)
//   m_AssetBundleName             string
//   m_Dependencies                vector of string
//   m_IsStreamedSceneAssetBundle  bool, then aligned to 4
// AssetInfo: preloadIndex (int), preloadSize (int), asset (PPtr<Object>).

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Strings/PooledString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

class ArchiveStorageReader;

struct AssetInfo
{
    DECLARE_SERIALIZE(AssetInfo)
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;
};

template <class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(preloadIndex);
    TRANSFER(preloadSize);
    TRANSFER(asset);
}

class AssetBundle final : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(AssetBundle, NamedObject)

    static constexpr int kStoredVersion = 3;
    static constexpr int kHideFlags = 61;

    using ContainerEntry = StoredPair<core::string, AssetInfo>;
    using Container = StoredMap<ContainerEntry>;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(AssetBundle)

    bool IsIgnoredByDependencyTracking() const override { return true; }

    // Rebuilds the index from asset instance id to AssetInfo: the first
    // container entry of an asset listed under several paths wins.
    void BuildAssetLookup();
    // Appends the instance ids of the asset's preload slice (in table order);
    // false when the id is not an indexed asset.
    bool AppendPreloadObjects(int32_t assetInstanceID, dynamic_array<int32_t>& instanceIDs) const;
    // The container's keys in container order, for a scene bundle; nothing
    // for any other bundle.
    void CollectScenePaths(std::vector<core::string>& scenePaths) const;
    // True when built for this runtime; otherwise the message says so.
    bool CheckRuntimeCompatibility(const core::string& displayName, core::string& message) const;

    // Stored fields.
    const dynamic_array<PPtr<Object>>& GetPreloadTable() const { return m_PreloadTable; }
    const std::vector<ContainerEntry>& GetContainer() const { return m_Container.entries; }
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }
    uint32_t GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    const char* GetAssetBundleName() const { return m_AssetBundleName.c_str(); }
    const std::vector<PooledString>& GetDependencies() const { return m_Dependencies; }
    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }

    // For the writers of bundles (tools, tests) and the load operation's placeholder.
    void SetPreloadTable(const dynamic_array<PPtr<Object>>& table) { m_PreloadTable = table; }
    // Entries in any order; they are put in container order.
    void SetContainer(const std::vector<ContainerEntry>& entries);
    void SetMainAsset(const AssetInfo& info) { m_MainAsset = info; }
    void SetRuntimeCompatibility(uint32_t value) { m_RuntimeCompatibility = value; }
    void SetAssetBundleName(const char* name) { m_AssetBundleName.Assign(name, kMemString); }
    void SetDependencies(const std::vector<core::string>& names);
    void SetIsStreamedSceneAssetBundle(bool scenes) { m_IsStreamedSceneAssetBundle = scenes; }

    // Run-time state.
    ArchiveStorageReader* GetArchiveReader() const { return m_ArchiveReader; }
    // Takes over the caller's shared reference of the reader (null clears it
    // without releasing: the caller has taken it back).
    void SetArchiveReader(ArchiveStorageReader* reader) { m_ArchiveReader = reader; }
    const core::string& GetBundlePath() const { return m_BundlePath; }
    void SetBundlePath(const core::string& path) { m_BundlePath = path; }
    bool IsStoredInCache() const { return m_StoredInCache; }
    void SetStoredInCache(bool cached) { m_StoredInCache = cached; }

private:
    template <class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);
    void SortContainer();

    dynamic_array<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;
    uint32_t m_RuntimeCompatibility;
    PooledString m_AssetBundleName;
    std::vector<PooledString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

    DenseHashMap<int32_t, AssetInfo> m_AssetLookup;
    ArchiveStorageReader* m_ArchiveReader;
    core::string m_BundlePath;
    bool m_StoredInCache;
};

// The folder (inside "archive:/") where the nodes of a bundle appear, from the
// path of its first node: the name and "/" for "CustomAssetBundle..." and
// "CAB..." names, the last component without extension and "/" for
// "BuildPlayer..." names, otherwise empty (prefixes compared case-sensitively).
core::string GetAssetBundleArchiveDirectory(const core::string& nodeName);
// "archive:/" followed by GetAssetBundleArchiveDirectory.
core::string GetAssetBundleMountPath(const core::string& nodeName);

template <class TransferFunction>
void AssetBundle::TransferVersion1(TransferFunction& transfer)
{
    // The first stored form: assets by path, the main asset as a plain
    // reference, nothing else.
    StoredMap<StoredPair<core::string, PPtr<Object>>> container;
    PPtr<Object> mainAsset;
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    std::vector<ContainerEntry> entries;
    entries.reserve(container.entries.size());
    for (const auto& entry : container.entries)
    {
        ContainerEntry converted;
        converted.first = entry.first;
        converted.second.asset = entry.second;
        entries.push_back(converted);
    }
    SetContainer(entries);
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);

    if (transfer.IsRemapPPtrTransfer())
    {
        // References only, in stored order; the slice bounds stay as they are.
        TRANSFER(m_PreloadTable);
        for (ContainerEntry& entry : m_Container.entries)
            transfer.Transfer(entry.second.asset, "asset");
        transfer.Transfer(m_MainAsset.asset, "asset");
        BuildAssetLookup();
        return;
    }

    // A stored form without the compatibility field was not built for this runtime.
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;
    if (transfer.IsStoredVersion(1))
    {
        TransferVersion1(transfer);
        BuildAssetLookup();
        return;
    }

    TRANSFER(m_PreloadTable);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    TRANSFER(m_RuntimeCompatibility);

    core::string bundleName(m_AssetBundleName.c_str());
    transfer.Transfer(bundleName, "m_AssetBundleName");
    std::vector<core::string> dependencies;
    for (const PooledString& name : m_Dependencies)
        dependencies.emplace_back(name.c_str());
    transfer.Transfer(dependencies, "m_Dependencies");

    TRANSFER(m_IsStreamedSceneAssetBundle);
    transfer.Align();

    if (transfer.IsReading())
    {
        SetAssetBundleName(bundleName.c_str());
        SetDependencies(dependencies);
        SortContainer();
    }
    BuildAssetLookup();
}
