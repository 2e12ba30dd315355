#pragma once
// ResourceManager: entry 12 of the manager table -- every asset the build put
// in a Resources folder, keyed by its path, with the assets each of them
// depends on. Read from "globalgamemanagers", read-only afterwards.
//
// Contract:
// - Keys are stored as the build wrote them (lower case, "/" separated) and
//   compared as stored. In memory the container is ordered by key (bytes,
//   then the shorter first), entries with equal keys in stored order.
// - After every read the dependency list is sorted by the instance id of its
//   object; lookups search it.
// - Stored form (version 1): "m_Container", a "map" of "pair" ("first"
//   string, "second" PPtr<Object>); "m_DependentAssets", a "vector" of
//   "ResourceManager_Dependency" ("m_Object", "m_Dependencies").
// - Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

class GameObject;

struct ResourceDependency
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("ResourceManager_Dependency")
    ResourceDependency() : m_Dependencies(kMemResource) {}
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies;
};

template <class TransferFunction>
void ResourceDependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Object);
    TRANSFER(m_Dependencies);
}

class ResourceManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(ResourceManager, GlobalGameManager)

    using Entry = StoredPair<core::string, PPtr<Object>>;
    using Range = std::pair<const Entry*, const Entry*>;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(ResourceManager)

    // References of resources keep nothing alive for the asset collector.
    bool IsIgnoredByDependencyTracking() const override { return true; }

    // The entries stored under the ASCII lower-case form of `path` (possibly
    // none). No other normalisation: no extension is added or removed.
    Range GetPathRange(const core::string& path) const;
    // Loads what the asset depends on: first its scripts (and theirs), then
    // everything, each pass walking the dependency lists depth first.
    void PreloadDependencies(int32_t instanceID);

    const std::vector<Entry>& GetContainer() const { return m_Container.entries; }
    const std::vector<ResourceDependency>& GetDependentAssets() const { return m_DependentAssets; }

    // For the tools that write the global managers file and for tests; keep
    // the in-memory order as a read would.
    void AddResource(const core::string& path, int32_t instanceID);
    void AddDependencies(int32_t instanceID, const dynamic_array<int32_t>& dependencies);

private:
    void SortAfterRead();
    const ResourceDependency* FindDependencies(int32_t instanceID) const;
    void VisitDependencies(int32_t root, bool scriptsOnly);

    StoredMap<Entry> m_Container;
    std::vector<ResourceDependency> m_DependentAssets;
};

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortAfterRead();
}

// Entry 12 of the manager table, or null while it is not loaded.
ResourceManager* GetResourceManagerPtr();

// The lookup that managed resource loading performs: the path with "\" made
// "/", its range of entries in order; each entry's object (loaded when
// needed; skipped when it gives nothing) gets its dependencies preloaded and
// is the result when `matches` accepts it; a game object that `matches`
// refuses is searched with `findComponent`. Null when nothing fits.
struct ResourceTypeQuery
{
    bool (*matches)(Object& object, void* userData) = nullptr;
    Object* (*findComponent)(GameObject& gameObject, void* userData) = nullptr;
    void* userData = nullptr;
};
Object* FindResourceAtPath(const core::string& path, const ResourceTypeQuery& query);
