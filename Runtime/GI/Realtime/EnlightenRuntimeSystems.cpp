// The runtime manager's systems and probe sets in the kit, and the atlas
// textures the kit writes their output into.

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIMessages.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int32_t kAllocateSystemOptions = 1;
constexpr int32_t kProbeSetCoefficients = 9;
// Nine coefficients for three colour channels make 27 floats, 108 bytes a probe. The assert below
// ties this to SphericalHarmonicsL2, because AddProbeSet hands the kit a pointer into
// m_ProbeOutput and both sides must step by the same record size.
constexpr size_t kProbeOutputRecordBytes = sizeof(float) * 27;
static_assert(sizeof(SphericalHarmonicsL2) == kProbeOutputRecordBytes);

void ReportHash(const char* format, const Hash128& hash)
{
    ErrorString(Format(format, Hash128ToString(hash).c_str()));
}

// The kit id at the start of a kit core.
Geo::GeoGuid KitIdOf(const void* core)
{
    // Copied byte by byte, so the core needs neither the alignment nor the type of a GeoGuid. The
    // core must be non-null and at least 16 bytes long; the callers check for null first.
    Geo::GeoGuid id;
    std::memcpy(&id, core, sizeof(id));
    return id;
}

// The first byte of the texture's CPU image, or null.
uint8_t* PixelsOf(Texture2D* texture)
{
    if (texture == nullptr)
        return nullptr;
    SharedTextureData* data = texture->GetTextureData();
    // A texture can exist without a CPU image, so null here is an ordinary result that callers
    // have to handle.
    return data != nullptr && data->HasData() ? GetTextureDataBytes(data) : nullptr;
}

// The system's output lies inside its atlas.
bool RegionFits(const EnlightenSystemInformation& system, const EnlightenSystemAtlasInformation& atlas,
                const RadiosityData* data)
{
    if (data == nullptr || data->radiosityCore == nullptr)
        return false;
    // The sizes are widened to 64 bits so that offset plus size can't overflow. Touching the edge
    // is allowed: in an atlas of 128, offset 96 with width 32 gives 128 and fits, while offset 97
    // gives 129 and doesn't.
    const int64_t width = data->radiosityCore->m_Header.m_OutputWidth;
    const int64_t height = data->radiosityCore->m_Header.m_OutputHeight;
    return system.atlasOffsetX >= 0 && system.atlasOffsetY >= 0 && atlas.atlasSize > 0 &&
           system.atlasOffsetX + width <= atlas.atlasSize && system.atlasOffsetY + height <= atlas.atlasSize;
}

// The system's directional normals into the atlas's normal texture at its
// offsets (rows and columns beyond the atlas are cut).
void CopyNormals(const Geo::GeoRGBXTexture& normals, Texture2D& texture, int32_t atlasSize, int32_t x, int32_t y)
{
    uint8_t* pixels = PixelsOf(&texture);
    if (pixels == nullptr || normals.GetPixels() == nullptr || x < 0 || y < 0 || x >= atlasSize || y >= atlasSize)
        return;
    const int32_t bytesPerPixel = GetBytesFromTextureFormat(texture.GetTextureFormat());
    if (bytesPerPixel != 4 || texture.GetDataWidth() < atlasSize || texture.GetDataHeight() < atlasSize)
        return;
    // With an atlas of 64, x of 60 and normals 8 wide, 4 pixels (16 bytes) of each row are copied.
    // The source still advances by its full, uncut width, so cutting a row doesn't shift the rows
    // after it.
    const int32_t width = std::min(normals.GetWidth(), atlasSize - x);
    const int32_t height = std::min(normals.GetHeight(), atlasSize - y);
    const size_t pitch = size_t(atlasSize) * 4;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(pixels + size_t(y + row) * pitch + size_t(x) * 4,
                    normals.GetPixels() + size_t(row) * size_t(normals.GetWidth()), size_t(width) * 4);
}
}  // namespace

// --- synchronisation ------------------------------------------------------------------------

void EnlightenRuntimeManager::SyncSystems(Hash128Set& target, bool unload)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<GIKitEntry> removed(kMemTempAlloc);
    // The kit is changed only by the difference between what it holds and the target, so an
    // unchanged mapping costs nothing here. A hash whose add failed never entered m_SystemsInKit
    // and is therefore tried again at the next synchronisation.
    if (Difference(m_SystemsInKit, target, added, removed) == 0)
        return;
    AddRemoveSystems(added, removed);
    if (!unload)
        return;
    for (const GIKitEntry& entry : removed)
    {
        // Removal from the kit comes first, then the flush, then the unload: a command still
        // running could otherwise read the data being freed. The removed list holds its own copies
        // of the entries, so the hash is still readable after m_SystemsInKit dropped it.
        FlushUpdateManager();
        m_Data.UnloadSystem(entry.hash);
    }
}

void EnlightenRuntimeManager::SyncProbeSets(Hash128Set& target, bool unload, const ProbeSetIndex& probeIndex)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<GIKitEntry> removed(kMemTempAlloc);
    if (Difference(m_ProbeSetsInKit, target, added, removed) == 0)
        return;
    AddRemoveProbeSets(added, removed, probeIndex);
    if (!unload)
        return;
    for (const GIKitEntry& entry : removed)
    {
        // Same order as for systems: the kit must be done with the removed probe set before its
        // core and positions go.
        FlushUpdateManager();
        m_Data.UnloadProbeSet(entry.hash);
    }
}

// --- systems --------------------------------------------------------------------------------

void EnlightenRuntimeManager::AddRemoveSystems(const dynamic_array<Hash128>& added,
                                               const dynamic_array<GIKitEntry>& removed)
{
    // Removals go before additions because AddSystem refuses a kit id that is still in m_Systems.
    // A system whose data hash changed but whose kit id stayed the same can only be replaced in
    // this order.
    for (const GIKitEntry& entry : removed)
        RemoveSystem(entry);
    for (const Hash128& hash : added)
        AddSystem(hash);
    if ((!added.empty() || !removed.empty()) && m_UpdateManager != nullptr)
        m_UpdateManager->SetUpdateCounters(-1);
}

void EnlightenRuntimeManager::RemoveSystem(const GIKitEntry& entry)
{
    if (const auto found = m_Systems.find(entry.kitId); found != m_Systems.end())
    {
        AtlasedSystem* system = found->second;
        if (m_UpdateManager != nullptr)
        {
            // The solution space is reached through the system, so it is released while the system
            // is still in the kit. The pointer must not be used after the RemoveSystem call below.
            if (Enlighten::SystemSolutionSpace* space =
                    system->GetSolutionSpace(system->GetCurrentSolutionSpaceIndex()))
                m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1);
            m_UpdateManager->RemoveSystem(entry.kitId, 0);
        }
        m_Systems.erase(found);
    }
    // Done even if m_Systems had no such id, so the three records can't drift apart.
    m_KitGuidToHash.erase(entry.kitId);
    m_SystemsInKit.Erase(entry.hash);
}

// The records in m_SystemsInKit, m_Systems and m_KitGuidToHash are written only at the very end,
// once the system has its solution space. A failure on the way therefore leaves no entry in them
// to undo.
bool EnlightenRuntimeManager::AddSystem(const Hash128& hash)
{
    const RadiosityData* data = m_Data.FindSystemData(hash);
    if (data == nullptr || data->radiosityCore == nullptr)
    {
        ReportHash(kGISystemDataMissing, hash);
        return false;
    }
    if (m_UpdateManager == nullptr)
        return false;
    const Geo::GeoGuid id = KitIdOf(data->radiosityCore);
    auto* system = static_cast<AtlasedSystem*>(
        m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, kAllocateSystemOptions));
    if (system == nullptr)
    {
        ReportHash(kGISystemAllocationFailed, hash);
        return false;
    }
    // A refused system never reached the kit: it is destroyed here. (Removing
    // its id from the kit would remove another system that holds the id.)
    if (m_Systems.count(id) != 0 || !m_UpdateManager->AddSystem(system))
    {
        // AlignedFree only returns the memory, so the destructor has to be called by hand before
        // it.
        system->~AtlasedSystem();
        Geo::AlignedFree(system, "AtlasedSystem");
        ReportHash(kGISystemAddFailed, hash);
        return false;
    }

    const Enlighten::RadSystemCoreHeader& core = data->radiosityCore->m_Header;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Zeroed because the loop fills just the first two slots and may leave null in them; the
    // clean-up after a failed allocation relies on null meaning nothing to release.
    Enlighten::IGpuTexture* textures[Enlighten::SystemSolutionSpace::kTextureCount] = {};
    for (int output = 0; output < 2; ++output)
    {
        // The pitch is that of the whole atlas, not of the system. A system 16 pixels wide in an
        // atlas of 512 at 4 bytes a pixel writes 64 bytes per row but steps 2048 to reach the next
        // one.
        const int32_t pitch = GetOutputRowPitch(id, output);
        void* region = AcquireAtlasTextureRegion(id, *system, output);
        OmbraGPUTextureUpdater* updater = OmbraGPUTextureUpdater::Create(
            GetUpdaterFormatCode(gGIOutputFormat, output), pitch, int32_t(core.m_OutputWidth),
            int32_t(core.m_OutputHeight), region, linear, output);
        textures[output] = updater != nullptr ? OmbraGPUTexture::Create(updater) : nullptr;
    }
    Enlighten::SystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(
        data->radiosityCore, textures, GetIrradianceOutputFormat(gGIOutputFormat));
    if (space == nullptr)
    {
        // No solution space took the textures over, so they are released here.
        for (Enlighten::IGpuTexture* texture : textures)
            if (texture != nullptr)
                texture->Release();
        ReportHash(kGISolutionSpaceFailed, hash);
        // Not left in the kit to be solved for ever without output.
        m_UpdateManager->RemoveSystem(id, 0);
        return false;
    }
    // RemoveSystem later finds the space through the system, so it must be attached before the
    // system is recorded.
    system->SetSolutionSpaces(&space, 1);
    PostSystemEnvironmentId(*m_UpdateManager, id, m_EnvironmentGuid);
    m_SystemsInKit.Add() = GIKitEntry{hash, id};
    m_Systems.try_emplace(id, system);
    m_KitGuidToHash[id] = hash;
    // A new system has no albedo yet; queuing it lets ProcessPendingAlbedoRenders render it.
    m_PendingAlbedoRenders.Insert(id);
    return true;
}

// --- atlas textures -----------------------------------------------------------------------

int32_t EnlightenRuntimeManager::GetOutputRowPitch(const Geo::GeoGuid& kitSystemId, int outputIndex) const
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr || outputIndex < 0 || outputIndex >= AtlasTextureSet::kTextureCount)
        return 0;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenSystemAtlasInformation* atlas = mapping.FindSystemAtlas(ToHash128(kitSystemId));
    // An atlas of 512 at 4 bytes a pixel gives 2048. A system without an atlas gives 0, and
    // AcquireAtlasTextureRegion returns null for it as well.
    return atlas != nullptr ? atlas->atlasSize * GetBytesFromTextureFormat(gGIOutputFormats[outputIndex]) : 0;
}

// Returns the address of the system's top corner inside the shared CPU image, which the kit then
// writes directly. Null has two forms: without mapping, data or a fitting region the system's
// texture set is cleared, whereas with a missing or too small CPU image the set stays attached.
void* EnlightenRuntimeManager::AcquireAtlasTextureRegion(const Geo::GeoGuid& kitSystemId, AtlasedSystem& system,
                                                         int outputIndex)
{
    const int k = outputIndex == 0 ? 0 : 1;
    const LightmapSettings* settings = GetLightmapSettings();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    const EnlightenSystemInformation* info =
        mapping != nullptr ? mapping->FindSystemInformation(ToHash128(kitSystemId)) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    // The mapping is searched by kit id, but the registry is keyed by the radiosity hash, so the
    // lookup goes through the mapping entry.
    const RadiosityData* data = info != nullptr ? m_Data.FindSystemData(info->radiositySystemHash) : nullptr;
    if (info == nullptr || atlas == nullptr || !RegionFits(*info, *atlas, data))
    {
        system.SetAtlasTextureSet(nullptr);
        return nullptr;
    }

    // Systems of one atlas share one set. The reference is to the map's slot, which is null on
    // first use, so the assignment below also stores the new set.
    AtlasTextureSet*& set = m_AtlasTextures[atlas->atlasHash];
    if (set != nullptr)
        set->m_RefCount.fetch_add(1, std::memory_order_acq_rel);
    else
        set = AtlasTextureSet::Create();

    // True means the texture was missing and a build was attempted, not that it succeeded: on
    // failure the id is 0 and the result is still true.
    const auto ensureTexture = [&](int index, uint32_t kind) {
        if (TextureOfID(set->m_TextureIds[index]) != nullptr)
            return false;
        Texture2D* texture = BuildSystemTexture(atlas->atlasSize, atlas->atlasSize, kind);
        set->m_TextureIds[index] = texture != nullptr ? texture->GetInstanceID() : 0;
        return true;
    };
    if (ensureTexture(k, k == 0 ? kGITextureIrradiance : kGITextureDirectionality))
    {
        // Only a newly built texture loses its valid state. Resetting it for an existing one would
        // discard the state that the atlas's other systems already reached.
        set->SetValidOutput(k, false);
        set->SetNeedsUpload(k);
    }
    if (k == 1)
    {
        // The result is ignored because each system brings its own part of the normals, even when
        // the texture exists already. The output is marked valid at once, since AddSystem gives
        // the kit only outputs 0 and 1 and no solve would ever do it.
        ensureTexture(2, kGITextureDirectionality);
        if (Texture2D* normals = TextureOfID(set->m_TextureIds[2]); normals != nullptr && data->rgbxTexture != nullptr)
            CopyNormals(*data->rgbxTexture, *normals, atlas->atlasSize, info->atlasOffsetX, info->atlasOffsetY);
        set->SetValidOutput(2, true);
        set->SetNeedsUpload(2);
    }
    system.SetAtlasTextureSet(set);

    Texture2D* texture = TextureOfID(set->m_TextureIds[k]);
    uint8_t* pixels = PixelsOf(texture);
    // A null texture gives null pixels, so the first test also guards the texture calls after it.
    if (pixels == nullptr || texture->GetDataWidth() < atlas->atlasSize || texture->GetDataHeight() < atlas->atlasSize)
        return nullptr;
    const size_t bytesPerPixel = size_t(GetBytesFromTextureFormat(texture->GetTextureFormat()));
    const size_t pitch = size_t(atlas->atlasSize) * bytesPerPixel;
    // With an atlas of 512, 4 bytes a pixel and offset (32, 2), the region starts at 2 x 2048 + 32
    // x 4 = 4224 bytes.
    return pixels + size_t(info->atlasOffsetY) * pitch + size_t(info->atlasOffsetX) * bytesPerPixel;
}

void EnlightenRuntimeManager::ReleaseAtlasTextureSet(AtlasTextureSet& set)
{
    // While references remain, a system may still have the kit writing into these pixels, so the
    // textures are kept and the call is reported. Otherwise only the textures go: the set itself
    // and its entry in m_AtlasTextures are left alone.
    if (set.m_RefCount.load(std::memory_order_acquire) > 0)
    {
        ErrorString(kGIAtlasTextureInUse);
        return;
    }
    for (int32_t& id : set.m_TextureIds)
    {
        if (Texture2D* texture = TextureOfID(id))
            DestroySingleObject(texture);
        id = 0;
    }
}

// --- probe sets -------------------------------------------------------------------------

void EnlightenRuntimeManager::AddRemoveProbeSets(const dynamic_array<Hash128>& added,
                                                 const dynamic_array<GIKitEntry>& removed,
                                                 const ProbeSetIndex& probeIndex)
{
    for (const GIKitEntry& entry : removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveProbeSet(entry.kitId, 0);
        m_KitGuidToHash.erase(entry.kitId);
        m_ProbeSets.erase(entry.kitId);
        m_ProbeSetsInKit.Erase(entry.hash);
    }
    for (const Hash128& hash : added)
    {
        const ProbeSetData* data = m_Data.FindProbeSetData(hash);
        if (data == nullptr || data->core == nullptr)
        {
            ReportHash(kGIProbeSetDataMissing, hash);
            continue;
        }
        // AddProbeSet fills m_ProbeSets and m_KitGuidToHash but not m_ProbeSetsInKit, so any other
        // caller has to add this third record itself.
        if (AddProbeSet(hash, *data, probeIndex))
            m_ProbeSetsInKit.Add() = GIKitEntry{hash, KitIdOf(data->core)};
    }
    if ((!added.empty() || !removed.empty()) && m_UpdateManager != nullptr)
        m_UpdateManager->SetUpdateCounters(-1);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash, const ProbeSetData& data,
                                          const ProbeSetIndex& probeIndex)
{
    const int first = FindProbeSetFirstIndex(probeIndex, hash);
    if (first < 0 || m_UpdateManager == nullptr || data.core == nullptr)
        return false;
    const Geo::GeoGuid id = KitIdOf(data.core);
    // Kept in 64 bits so that the sum below can't wrap. With 100 output records, a set starting at
    // 96 may hold 4 probes; a fifth would make the kit write past the end.
    const uint64_t count = data.core->m_Header.m_ProbeCount;
    // The probe set's records must lie inside the probe output.
    const bool fits = uint64_t(first) + count <= m_ProbeOutput.size() && data.positions != nullptr &&
                      data.positions->m_Positions.size() >= count;
    // The kit receives the address of the set's first record and writes there directly, 432 bytes
    // for 4 probes. Moving or resizing m_ProbeOutput therefore invalidates the address held by
    // each registered set.
    Enlighten::BaseProbeSet* probeSet =
        fits ? m_UpdateManager->AllocateProbeSet(
                   data.core, 0, reinterpret_cast<const float*>(data.positions->m_Positions.data()),
                   kProbeSetCoefficients, reinterpret_cast<float*>(m_ProbeOutput.data() + first),
                   size_t(count) * kProbeOutputRecordBytes)
             : nullptr;
    if (probeSet == nullptr)
    {
        ReportHash(kGIProbeSetAllocationFailed, hash);
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(probeSet))
    {
        probeSet->Release();
        ReportHash(kGIProbeSetAddFailed, hash);
        return false;
    }
    PostProbeSetEnvironmentId(*m_UpdateManager, id, m_EnvironmentGuid);
    // An entry that already exists gets the new pointer but keeps its update counter; only a new
    // one starts from 0.
    auto [entry, inserted] = m_ProbeSets.try_emplace(id);
    entry->second.probeSet = probeSet;
    if (inserted)
        entry->second.m_LastUpdateCounter = 0;
    m_KitGuidToHash[id] = hash;
    return true;
}
