/*
 * Reads precomputed GI data from files into two maps keyed by hash, one for systems and one for
 * probe sets, and keeps sets of the hashes that are ready. A load creates the map entry first,
 * fills it in place and then notes the hash as newly loaded; Commit moves such hashes to the
 * loaded sets. The two "not in" unloads compare only those loaded sets, so they pass over a hash
 * that was not committed. Unloading releases the data before its entry is erased, and a load that
 * fails halfway uses the same path to undo itself.
 */
#include "Runtime/GI/Realtime/GIDataRegistry.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/Realtime/GIMessages.h"

namespace
{
// Appends every hash of `from` to `to` and empties `from`.
void AppendSet(Hash128Set& from, Hash128Set& to)
{
    for (const Hash128& hash : from)
        to.Add() = hash;
    from.Clear();
    to.MarkChanged();
}

// The hashes of `held` that `wanted` lacks.
dynamic_array<Hash128> HashesNotIn(Hash128Set& held, Hash128Set& wanted)
{
    // With held {A, B} and wanted {B, C}, removed is {A} and added is {C}, which is dropped. The
    // result is an array of its own, so callers can erase from the held set while walking it.
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<Hash128> removed(kMemTempAlloc);
    Difference(held, wanted, added, removed);
    return removed;
}
}  // namespace

GIDataRegistry::~GIDataRegistry()
{
    UnloadAll();
}

// The pointer leads into the map's own entry, so it must not be kept across an unload of that
// hash.
RadiosityData* GIDataRegistry::FindSystemData(const Hash128& hash)
{
    const auto found = m_SystemData.find(hash);
    return found != m_SystemData.end() ? &found->second : nullptr;
}

ProbeSetData* GIDataRegistry::FindProbeSetData(const Hash128& hash)
{
    const auto found = m_ProbeSetData.find(hash);
    return found != m_ProbeSetData.end() ? &found->second : nullptr;
}

bool GIDataRegistry::LoadSystemData(const core::string& folder, Hash128Set& hashes)
{
    bool all = true;
    // The load stands before "&& all", so one failure does not stop the remaining hashes from
    // being tried.
    for (const Hash128& hash : hashes)
        if (m_SystemData.find(hash) == m_SystemData.end())
            all = LoadSystem(folder, hash) && all;
    return all;
}

bool GIDataRegistry::LoadProbeSetData(const core::string& folder, Hash128Set& hashes)
{
    bool all = true;
    for (const Hash128& hash : hashes)
        if (m_ProbeSetData.find(hash) == m_ProbeSetData.end())
            all = LoadProbeSet(folder, hash) && all;
    return all;
}

// The data argument refers to the entry in m_SystemData. When the normals or the texel map fail,
// UnloadSystem erases that entry, so the caller must not touch the reference after a false result.
bool GIDataRegistry::LoadCoreGroup(const core::string& folder, const Hash128& hash, RadiosityData& data)
{
    if (!ReadRadSystemCoreFile(data.radiosityCore, folder, hash, kPlatformIndex, false))
        return false;
    bool loaded = ReadRGBXTextureFile(data.rgbxTexture, folder, hash, kPlatformIndex, false);
    if (loaded)
        loaded = ReadTexelMapFile(data.texelMap, folder, hash, kPlatformIndex, false);
    if (!loaded)
    {
        UnloadSystem(hash);
        return false;
    }
    m_NewlyLoadedSystems.Add() = hash;
    return true;
}

bool GIDataRegistry::LoadSystem(const core::string& folder, const Hash128& hash)
{
    // An entry already held is loaded into again.
    RadiosityData& data = m_SystemData.try_emplace(hash).first->second;
    // Each result goes into its own variable, since chaining the calls with && would skip the
    // later reads after a failure.
    const bool workspace = ReadInputWorkspaceFile(data.inputWorkspace, folder, hash, kPlatformIndex, false);
    const bool visibility = ReadVisibilityDataFile(data.visibilityData, folder, hash, kPlatformIndex, false);
    const bool coreGroup = LoadCoreGroup(folder, hash, data);
    // A failed core group may have unloaded the hash: its entry is gone, and
    // the material data is not loaded into a new one (a later
    // synchronisation loads the whole hash again).
    bool materials = false;
    // Looked up again because the reference taken above dangles once the core group has unloaded
    // the hash.
    if (RadiosityData* held = FindSystemData(hash))
        materials = ReadClusterAlbedoWorkspaceFile(held->materialData, folder, hash, kPlatformIndex, false);
    const bool all = workspace && visibility && coreGroup && materials;
    if (!all)
        ErrorString(Format(kGIFailedLoadingSystemData, Hash128ToString(hash).c_str()));
    return all;
}

bool GIDataRegistry::LoadProbeSet(const core::string& folder, const Hash128& hash)
{
    // Quiet loads: a file that opens but does not read answers true with
    // nothing loaded, so the results are what counts.
    ProbeSetData& data = m_ProbeSetData.try_emplace(hash).first->second;
    if (!ReadRadProbeSetCoreFile(data.core, folder, hash, kPlatformIndex, true) || data.core == nullptr)
        return false;
    if (!ReadProbeSetPositionsFile(data.positions, folder, hash, kPlatformIndex, true) || data.positions == nullptr)
    {
        // The core is already held at this point, so the unload releases it together with the
        // entry.
        UnloadProbeSet(hash);
        return false;
    }
    m_NewlyLoadedProbeSets.Add() = hash;
    return true;
}

void GIDataRegistry::Commit()
{
    AppendSet(m_NewlyLoadedSystems, m_LoadedSystems);
    AppendSet(m_NewlyLoadedProbeSets, m_LoadedProbeSets);
}

void GIDataRegistry::UnloadSystemsNotIn(Hash128Set& wanted)
{
    for (const Hash128& hash : HashesNotIn(m_LoadedSystems, wanted))
        UnloadSystem(hash);
}

void GIDataRegistry::UnloadProbeSetsNotIn(Hash128Set& wanted)
{
    for (const Hash128& hash : HashesNotIn(m_LoadedProbeSets, wanted))
        UnloadProbeSet(hash);
}

// The hash is read again after the map entry is erased, so callers must not pass a reference to
// the map's own key.
void GIDataRegistry::UnloadSystem(const Hash128& hash)
{
    if (const auto found = m_SystemData.find(hash); found != m_SystemData.end())
    {
        found->second.Release();
        m_SystemData.erase(found);
    }
    m_LoadedSystems.Erase(hash);
    m_NewlyLoadedSystems.Erase(hash);
}

void GIDataRegistry::UnloadProbeSet(const Hash128& hash)
{
    if (const auto found = m_ProbeSetData.find(hash); found != m_ProbeSetData.end())
    {
        found->second.Release();
        m_ProbeSetData.erase(found);
    }
    m_LoadedProbeSets.Erase(hash);
    m_NewlyLoadedProbeSets.Erase(hash);
}

void GIDataRegistry::UnloadSystemsNotInKit(const std::function<bool(const Hash128&)>& isInKit)
{
    // Hashes are copied out first, because UnloadSystem erases from the map that this loop walks.
    dynamic_array<Hash128> unload(kMemTempAlloc);
    for (const auto& [hash, data] : m_SystemData)
        if (!isInKit(hash))
            unload.push_back(hash);
    for (const Hash128& hash : unload)
        UnloadSystem(hash);
}

// Leaves all the containers empty, so the destructor's call after an explicit one finds nothing to
// release.
void GIDataRegistry::UnloadAll()
{
    for (auto& [hash, data] : m_SystemData)
        data.Release();
    m_SystemData.clear();
    for (auto& [hash, data] : m_ProbeSetData)
        data.Release();
    m_ProbeSetData.clear();
    m_LoadedSystems.Clear();
    m_NewlyLoadedSystems.Clear();
    m_LoadedProbeSets.Clear();
    m_NewlyLoadedProbeSets.Clear();
}
