#pragma once
// GIDataRegistry: the precomputed GI data the runtime has loaded, by hash,
// from a scene's GI data folder.
//
// Contract:
// - LoadSystemData loads every hash of the set that has no entry yet. Of a
//   system all four loads run (input workspace, visibility, the core group,
//   material data), whatever the earlier ones gave. The core group is the
//   radiosity core, then the directional normals ("rgb") and, only when they
//   loaded, the texel map ("ecm"): a failure after the core unloads the whole
//   hash. A hash whose core group loaded goes to the newly loaded systems
//   (even without material data: albedo updates then fail for it); any
//   failure is reported once per hash ("Failed loading GI kit system data
//   for hash: 0x<hash>"). True when every hash loaded.
// - LoadProbeSetData: the probe-set core, then the positions (their failure
//   unloads the hash); silent. True when every hash loaded.
// - Commit appends the newly loaded sets to the committed ones.
// - Unloading releases the data and erases the hash from every set. The
//   caller makes sure the kit no longer reads it (it flushes the kit first).
// - Main thread.

#include <functional>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/GI/Realtime/SortedKeyArray.h"

class GIDataRegistry
{
public:
    // The platform index of the data files ("neo").
    static constexpr int32_t kPlatformIndex = -1;

    GIDataRegistry() = default;
    ~GIDataRegistry();
    GIDataRegistry(const GIDataRegistry&) = delete;
    GIDataRegistry& operator=(const GIDataRegistry&) = delete;

    bool LoadSystemData(const core::string& folder, Hash128Set& hashes);
    bool LoadProbeSetData(const core::string& folder, Hash128Set& hashes);
    bool LoadSystem(const core::string& folder, const Hash128& hash);
    bool LoadProbeSet(const core::string& folder, const Hash128& hash);
    void Commit();

    void UnloadSystemsNotIn(Hash128Set& wanted);
    void UnloadProbeSetsNotIn(Hash128Set& wanted);
    void UnloadSystem(const Hash128& hash);
    void UnloadProbeSet(const Hash128& hash);
    // Unloads, in hash order, every system for which `isInKit` is false.
    void UnloadSystemsNotInKit(const std::function<bool(const Hash128&)>& isInKit);
    // Everything.
    void UnloadAll();

    // Null when the registry has no entry.
    RadiosityData* FindSystemData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);

    Hash128Set& GetLoadedSystems() { return m_LoadedSystems; }
    Hash128Set& GetNewlyLoadedSystems() { return m_NewlyLoadedSystems; }
    Hash128Set& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    Hash128Set& GetNewlyLoadedProbeSets() { return m_NewlyLoadedProbeSets; }
    size_t GetSystemDataCount() const { return m_SystemData.size(); }
    size_t GetProbeSetDataCount() const { return m_ProbeSetData.size(); }

private:
    // Loads the radiosity core, the normals and the texel map; unloads the
    // hash when the core loaded and the rest did not.
    bool LoadCoreGroup(const core::string& folder, const Hash128& hash, RadiosityData& data);

    Hash128Set m_LoadedSystems;
    Hash128Set m_NewlyLoadedSystems;
    GIKeyMap<Hash128, RadiosityData> m_SystemData;
    Hash128Set m_LoadedProbeSets;
    Hash128Set m_NewlyLoadedProbeSets;
    GIKeyMap<Hash128, ProbeSetData> m_ProbeSetData;
};
