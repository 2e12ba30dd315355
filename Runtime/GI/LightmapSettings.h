#pragma once
// LightmapSettings: the per-scene manager of baked lightmaps and lighting
// settings (entry 27 of the manager table, class id 157). It keeps the
// scene's lightmap sets and publishes them to rendering as a counted
// snapshot of texture ids (SharedLightmapSettingsData) together with the
// realtime lightmaps the GI runtime supplies; it merges the lightmaps and the
// scene mapping of scenes loaded additively into the active scene's settings
// (re-basing the loaded renderers' lightmap indices) and takes them out again
// when such a scene is unloaded; and it hands the GI runtime the mapping, the
// GI settings and the scene-load notifications.
//
// Contract:
// - Stored form version 9 (LightmapSettings::Transfer lists the fields).
//   Every read backend, and the reference remapping when it writes
//   references back, first makes the snapshot private (UnshareData), because
//   the lightmaps mode lives there. After a read the renderer lookup is
//   rebuilt and the mapping is checked (EnlightenSceneMapping's invariants):
//   a mapping that breaks them is reported once and dropped; the baked
//   lightmaps stay. Older versions are converted by the checked read only:
//   version 3 and older read as directional (mode 1), version 1 and older
//   also with baked lightmaps on and realtime lightmaps off, version 8 and
//   older with a mode of 2 or more as directional.
// - The snapshot is never null and never changed while another holder has
//   it: every change goes through UnshareData first, so a render job that
//   acquired it (AcquireSharedData, released with ReleaseSharedObjectVirtual)
//   never sees a partial change.
// - At most kMaxLightmaps lightmap sets and kMaxSystemAtlases atlases: a
//   renderer's 16-bit indices keep 0xFFFE and 0xFFFF for "none".
// - Scene events (registered with the class): a scene loaded additively is
//   merged into the active scene's settings, any other load makes the loaded
//   scene's settings own all their blocks; an unloaded scene's blocks are
//   removed and later renderers re-based; on an active-scene change the new
//   scene's settings take over the previous ones' lists and mapping. The GI
//   runtime (GetGIModuleInterface, null without one) hears of each load and
//   of each unload that changed the mapping.
// - Main thread only, except what render jobs read through the snapshot.
//
// Index: stored records, the manager, the scene events, stored forms.

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/SharedLightmapSettingsData.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Textures/Texture2D.h"

class AwakeFromLoadQueue;
class OmbraScene;
class PPtrRemapTransfer;

// --- stored records ----------------------------------------------------------------------

// One baked lightmap set; a renderer's static lightmap index selects it.
struct LightmapData
{
    DECLARE_SERIALIZE(LightmapData)
    static constexpr size_t kMinimumStoredSize = 36;

    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;
};

enum GIEnvironmentLightingMode : uint32_t
{
    kGIEnvironmentRealtime = 0,
    kGIEnvironmentBaked = 1,
};

struct GISettings
{
    DECLARE_SERIALIZE(GISettings)
    static constexpr size_t kMinimumStoredSize = 24;

    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = kGIEnvironmentRealtime;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

// Whether the GI runtime lights the environment itself: realtime lightmaps
// are on and the environment is realtime or nothing is baked.
bool UsesRealtimeEnvironmentLighting(const GISettings& settings);

// Lightmaps modes.
enum LightmapsMode : int32_t
{
    kNonDirectionalLightmapsMode = 0,
    kDirectionalLightmapsMode = 1,
};

// --- the manager -----------------------------------------------------------------------

class LightmapSettings : public LevelGameManager
{
public:
    OMBRA_OBJECT_CLASS(LightmapSettings, LevelGameManager)

    static constexpr int kStoredVersion = 9;
    static constexpr int kMaxLightmaps = 65533;
    static constexpr int kMaxSystemAtlases = 65533;

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(LightmapSettings)

    // Publishes the lightmaps (RebuildSharedLightmaps).
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override {}
    // Shadow-mask mode 2 and the default GI settings; the lightmaps, the
    // mapping and the lightmaps mode stay.
    void Reset() override;

    // --- the snapshot -------------------------------------------------------------------
    // The current snapshot with one more count for the caller.
    SharedLightmapSettingsData* AcquireSharedData();
    SharedLightmapSettingsData& GetSharedData() const { return *m_SharedData; }
    // Makes the snapshot this object's alone (copying it when shared).
    void UnshareData();
    int32_t GetLightmapsMode() const { return m_SharedData->m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);

    // The GI runtime's output textures, one triple per system atlas.
    void SetRealtimeLightmaps(const LightmapTextureEntry* triples, uint32_t count);
    // The decode values of the first baked lightmap's encoding (those of
    // kind 0 without one).
    Vector4f GetLightmapDecodeValues() const;
    // Of the GI runtime's output: (1 for the RGB9e5 irradiance format, else
    // 5; 1/2.2 in gamma space, else 1; 0; 0).
    static Vector4f GetRealtimeLightmapDecodeValues();
    // Whether m_LightProbes names light-probe data with probes (with entries).
    // No class of light-probe data exists in this engine, so the reference
    // never resolves to one and both answer false.
    bool HasLightProbes() const { return false; }
    bool HasLightProbeEntries() const { return false; }

    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }

    // --- the lightmap list ----------------------------------------------------------------
    // Appends the sets as the scene's range; refused with an error when the
    // list would exceed kMaxLightmaps (nothing changes).
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Removes the scene's sets; static indices after them move by the result.
    SceneRangeRemoval RemoveSceneLightmaps(int32_t sceneHandle);
    // The snapshot's baked triples and shadow-mask flag from m_Lightmaps.
    void RebuildSharedLightmaps();
    // The scene, loaded as the active one, owns every block of the mapping and
    // of the lightmaps.
    void ResetAllSceneRanges(int32_t sceneHandle);

    // --- scene events ---------------------------------------------------------------------
    // Merges the settings among a scene's loaded objects (additive load).
    void MergeLoadedScene(int32_t sceneHandle, const AwakeFromLoadQueue& loaded);
    // Takes over the lists, the mapping and the realtime lightmaps of the
    // previously active scene's settings; keeps its own GI settings,
    // shadow-mask mode and lightmaps mode.
    void TakeOverFrom(const LightmapSettings& previous);

    static void OnSceneLoaded(OmbraScene* scene, AwakeFromLoadQueue& loaded, int loadMode);
    static void OnSceneUnloaded(OmbraScene* scene);
    static void OnActiveSceneChanged(OmbraScene* previous, OmbraScene* next);

    // The class's hooks: they register and remove the three scene events.
    static void InitializeClass();
    static void CleanupClass();

    EnlightenSceneMapping m_EnlightenSceneMapping;
    PPtr<Object> m_LightProbes;  // stored as "PPtr<LightProbes>"
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
    GISettings m_GISettings;
    int32_t m_ShadowMaskMode = 0;

private:
    // After a read: the lookup, the invariants, and the conversions of older
    // versions (checked read only).
    void FinishReadingMapping();
    template <class TransferFunction>
    void ConvertOlderVersions(TransferFunction& transfer);
    // Drops a mapping that breaks its invariants, reporting why; true when
    // it was kept.
    bool KeepMappingIfValid(EnlightenSceneMapping& mapping) const;
    // Whether appending `lightmaps` sets and `atlases` atlases stays within
    // the limits; reports each one that would not.
    bool FitsLimits(int lightmaps, int atlases) const;

    SharedLightmapSettingsData* m_SharedData;
};

// The active scene's lightmap settings (manager-table entry 27), or null.
// Read anew at every call.
LightmapSettings* GetLightmapSettings();
// The GI settings of GetLightmapSettings (the defaults without settings).
const GISettings& GetGISettings();
// A texture's device texture id; the built-in black texture's without one
// (0 before the built-in textures exist).
int32_t GetLightmapTextureID(const Texture* texture);
// "Non-Directional", "Directional", or "Mode %d".
core::string GetLightmapsModeName(int32_t mode);

// --- stored forms --------------------------------------------------------------------------

namespace lightmap_settings_detail
{
template <class TransferFunction>
bool WritesReferencesBack(const TransferFunction& transfer)
{
    if constexpr (requires { transfer.IsWritingBack(); })
        return transfer.IsWritingBack();
    else
        return false;
}
}  // namespace lightmap_settings_detail

template <class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Lightmap);
    TRANSFER(m_DirLightmap);
    TRANSFER(m_ShadowMask);
    // Version 1 held the directional map under another name.
    if (transfer.IsCheckedRead() && transfer.IsStoredVersionAtMost(1))
        transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
}

template <class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_BounceScale);
    TRANSFER(m_IndirectOutputScale);
    TRANSFER(m_AlbedoBoost);
    TRANSFER(m_TemporalCoherenceThreshold);
    // A baked environment without baked lightmaps is stored as realtime.
    uint32_t environmentMode = m_EnvironmentLightingMode;
    if (transfer.IsWriting() && environmentMode == kGIEnvironmentBaked && !m_EnableBakedLightmaps)
        environmentMode = kGIEnvironmentRealtime;
    transfer.Transfer(environmentMode, "m_EnvironmentLightingMode");
    if (transfer.IsReading())
        m_EnvironmentLightingMode = environmentMode;
    TRANSFER(m_EnableBakedLightmaps);
    TRANSFER(m_EnableRealtimeLightmaps);
    transfer.Align();
    // Version 1 held a realtime-environment flag instead of the mode.
    if (transfer.IsCheckedRead() && transfer.IsStoredVersionAtMost(1))
    {
        bool dynamicEnvironment = false;
        transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        const bool stored = WasFieldStored(transfer);
        m_EnvironmentLightingMode =
            stored && !dynamicEnvironment ? uint32_t(kGIEnvironmentBaked) : uint32_t(kGIEnvironmentRealtime);
    }
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Transfer(transfer);
    if (transfer.IsReading() || lightmap_settings_detail::WritesReferencesBack(transfer))
        UnshareData();
    TRANSFER(m_EnlightenSceneMapping);
    transfer.TransferWithTypeString(m_LightProbes, "m_LightProbes", "PPtr<LightProbes>", kNoTransferFlags);
    TRANSFER(m_Lightmaps);
    transfer.Transfer(m_SharedData->m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    TRANSFER(m_GISettings);
    TRANSFER(m_ShadowMaskMode);
    if (transfer.IsCheckedRead())
        ConvertOlderVersions(transfer);
    if (transfer.IsReading())
        FinishReadingMapping();
    else if (lightmap_settings_detail::WritesReferencesBack(transfer))
        m_EnlightenSceneMapping.RebuildRendererLookup();  // the renderers' ids changed
}

template <class TransferFunction>
void LightmapSettings::ConvertOlderVersions(TransferFunction& transfer)
{
    int32_t& mode = m_SharedData->m_LightmapsMode;
    if (transfer.IsStoredVersionAtMost(3))
        mode = kDirectionalLightmapsMode;
    if (transfer.IsStoredVersionAtMost(1))
    {
        m_GISettings.m_EnableBakedLightmaps = true;
        m_GISettings.m_EnableRealtimeLightmaps = false;
    }
    if (transfer.IsStoredVersionAtMost(8) && mode >= 2)
        mode = kDirectionalLightmapsMode;
}
