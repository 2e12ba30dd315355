#pragma once
// LightmapSettings: the per-scene manager of baked lightmaps and lighting
// settings (entry 27 of the manager table, class id 157). This holds the
// part of the record that the reference-remapping pass and the lighting
// readers use: the scene mapping's renderer records, the light-probe data,
// the lightmap sets, the global-illumination flags and scales, and the
// counted block of shared settings (with the lightmaps mode).
//
// Contract:
// - The shared settings block is counted and copied on write: a writer that
//   shares it with another owner takes a private copy first
//   (UnshareSharedData); holders release it with ReleaseSharedObject.
// - The reference-remapping pass visits, in order: the renderer of every
//   scene-mapping record, the light-probe data, then the colour,
//   directional and shadow-mask lightmaps of every lightmap set. It unshares
//   the block only when it writes references back. The other backends store
//   nothing beyond the manager itself yet.
// - Every backend ends with the closing step: a settings word of 2 becomes 1,
//   with baked lightmaps enabled and realtime lightmaps disabled.
// - Main thread (scene loading and the passes over stored objects).

#include <cstdint>
#include <type_traits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Textures/Texture2D.h"

class PPtrRemapTransfer;

// One renderer's share of a realtime global-illumination system.
struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;  // scale (x, y) and offset (z, w) inside the system
    int32_t systemId = 0;
    Hash128 instanceHash;
};

struct EnlightenSceneMapping
{
    dynamic_array<EnlightenRendererInformation> m_Renderers;
};

// One baked lightmap set; a renderer's static lightmap index selects it.
struct LightmapData
{
    // Visits the three textures, in their stored order.
    void TransferRemapPPtrs(PPtrRemapTransfer& transfer);

    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;
};

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;  // 0 realtime, 1 baked
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

// The settings that a scene's copies share.
class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    SharedLightmapSettingsData() = default;
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
        : ThreadSharedObject(), m_SettingsWord(other.m_SettingsWord), m_LightmapsMode(other.m_LightmapsMode)
    {
    }

    int32_t m_SettingsWord = 1;   // not stored; 2 asks the closing step for the older flags
    int32_t m_LightmapsMode = 1;  // 0 non-directional, 1 directional
};

class LightmapSettings : public LevelGameManager
{
public:
    OMBRA_OBJECT_CLASS(LightmapSettings, LevelGameManager)

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(LightmapSettings)

    // The settings' operation for the reference-remapping backend.
    void TransferRemapPPtrs(PPtrRemapTransfer& transfer);
    // A private copy of the shared block when another owner holds it.
    void UnshareSharedData();

    SharedLightmapSettingsData& GetSharedData() const { return *m_SharedData; }

    EnlightenSceneMapping m_EnlightenSceneMapping;
    PPtr<Object> m_LightProbes;  // the scene's light-probe data (no class of its own yet)
    dynamic_array<LightmapData> m_Lightmaps;
    GISettings m_GISettings;

private:
    // The closing step of every backend.
    void ApplyOlderFlags();

    SharedLightmapSettingsData* m_SharedData;
};

// The loaded scene's lightmap settings (manager-table entry 27), or null
// while no scene has provided them. Read anew at every call.
LightmapSettings* GetLightmapSettings();

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        TransferRemapPPtrs(transfer);
    else
    {
        Super::Transfer(transfer);
        ApplyOlderFlags();
    }
}
