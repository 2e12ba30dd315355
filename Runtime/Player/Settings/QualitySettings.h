#pragma once
// QualitySettings: entry 11 of the manager table -- the graphics quality
// levels of the player and the index of the level in force.
//
// Contract:
// - Stored form version 5 (QualitySettings::Transfer), levels version 2
//   (QualitySetting::Transfer). A checked read of older data upgrades it:
//   version 4 or older takes the current level from "m_DefaultMobileQuality"
//   (2 when absent) and names six levels "Fastest" ... "Fantastic"; version
//   3 or older overlays the six named level fields on the default levels
//   (version 2 or older: shadowProjection 0); a level of version 1 takes
//   vSyncCount from "syncToVBL".
// - After every read CheckConsistency clamps every level's fields and the
//   current index (an empty list becomes one "Good" level); out-of-range
//   values are clamped, never reported.
// - AwakeFromLoad takes the level index stored in the player preferences
//   under "OmbraGraphicsQuality" (clamped), then applies the level: the
//   texture system's anisotropic mode and mip limit (g_QualityLevelTargets),
//   the LOD groups' bias and maximum level (g_QualityLODTargets).
//   Nothing else changes the level afterwards.
// - Readers take GetCurrent() each time they need a value; no copies.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// One quality level. A level made without values is the "Fastest" level.
struct QualitySetting
{
    DECLARE_SERIALIZE(QualitySetting)
    static constexpr int kStoredVersion = 2;

    core::string name{"Fastest"};
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;           // 0 none, 1 hard, 2 all
    int32_t shadowResolution = 0;  // 0-3
    int32_t shadowProjection = 1;  // 0 or 1
    int32_t shadowCascades = 1;    // 1, 2 or 4
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t blendWeights = 1;         // 1, 2 or 4
    int32_t textureQuality = 1;       // global mip limit, 0-10
    int32_t anisotropicTextures = 0;  // 0 off, 1 per texture, 2 forced on
    int32_t antiAliasing = 0;         // 0, 2, 4 or 8 samples
    int32_t vSyncCount = 0;           // 0-2
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;  // 0-7
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;   // milliseconds, handed to the device as is
    int32_t asyncUploadBufferSize = 4;  // MiB, handed to the device as is
};

// The six default levels, "Fastest" to "Fantastic".
inline constexpr int kDefaultQualityLevelCount = 6;
inline constexpr int kDefaultGoodQualityLevel = 3;
void BuildDefaultQualityLevels(QualitySetting (&levels)[kDefaultQualityLevelCount]);
// Clamps a level's fields to their valid ranges.
void ValidateQualityLevel(QualitySetting& level);

// What applying a level changes outside the player runtime: the texture
// system installs it with its start-up row.
class QualityLevelTargets
{
public:
    virtual ~QualityLevelTargets() = default;
    // Anisotropic filtering mode 0, 1 or 2; nothing happens when unchanged.
    virtual void SetAnisotropicFiltering(int32_t mode) = 0;
    // The global mip limit; loaded textures are uploaded again on a change.
    virtual void SetMasterTextureLimit(int32_t limit) = 0;
};
extern InstalledSlot<QualityLevelTargets> g_QualityLevelTargets;

// What applying a level changes of the LOD groups: the level's LOD bias and
// its applied maximum LOD level. The renderers' LOD group manager installs it
// while it exists.
using ApplyLODSettingsFunction = void (*)(float lodBias, int32_t maximumLODLevel);
extern InstalledFunctionSlot<ApplyLODSettingsFunction> g_QualityLODTargets;

// Reads an integer player preference (key, default); the platform services
// install it. Without it the default is the answer.
using ReadIntPreferenceFunction = int32_t (*)(const char* key, int32_t defaultValue);
extern InstalledFunctionSlot<ReadIntPreferenceFunction> g_ReadIntPreference;

inline constexpr const char* kGraphicsQualityPreference = "OmbraGraphicsQuality";

class QualitySettings final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(QualitySettings, GlobalGameManager)

    static constexpr int kStoredVersion = 5;

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(QualitySettings)

    // The preference's level (clamped), then ApplyCurrentLevel.
    void AwakeFromLoad(int awakeMode) override;
    // Clamps every level and the current index; no level gives one "Good".
    void CheckConsistency() override;
    // The six default levels with "Fantastic" current; the stripped LOD
    // level stays.
    void Reset() override;

    const QualitySetting& GetCurrent() const;
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return int(m_QualitySettings.size()); }
    float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }
    // A negative distance is stored as 0.
    void SetCurrentShadowDistance(float distance);
    // Pushes the current level's texture settings into the texture system
    // and its LOD bias and maximum LOD level (GetAppliedMaximumLODLevel) into
    // the LOD groups.
    void ApplyCurrentLevel();
    // maximumLODLevel, raised to m_StrippedMaximumLODLevel while the world
    // is playing.
    int GetAppliedMaximumLODLevel() const;

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;

private:
    template <class TransferFunction>
    void TransferOldVersions(TransferFunction& transfer);
};

// Entry 11 of the manager table, or null while none is loaded.
QualitySettings* GetQualitySettingsPtr();

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    TRANSFER(name);
    TRANSFER(pixelLightCount);
    TRANSFER(shadows);
    TRANSFER(shadowResolution);
    TRANSFER(shadowProjection);
    TRANSFER(shadowCascades);
    TRANSFER(shadowDistance);
    TRANSFER(shadowNearPlaneOffset);
    TRANSFER(shadowCascade2Split);
    TRANSFER(shadowCascade4Split);
    TRANSFER(blendWeights);
    TRANSFER(textureQuality);
    TRANSFER(anisotropicTextures);
    TRANSFER(antiAliasing);
    TRANSFER(softParticles);
    TRANSFER_WITH_FLAGS(softVegetation, kHideInEditorMask);
    TRANSFER(realtimeReflectionProbes);
    TRANSFER(billboardsFaceCameraPosition);
    transfer.Align();
    TRANSFER(vSyncCount);
    TRANSFER(lodBias);
    TRANSFER(maximumLODLevel);
    TRANSFER(particleRaycastBudget);
    TRANSFER(asyncUploadTimeSlice);
    TRANSFER(asyncUploadBufferSize);
    transfer.Align();
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = WasFieldStored(transfer) && syncToVBL ? 1 : 0;
    }
}

template <class TransferFunction>
void QualitySettings::TransferOldVersions(TransferFunction& transfer)
{
    if (transfer.IsStoredVersionAtMost(4))
    {
        int32_t standalone = 0, webPlayer = 0, mobile = 2, editor = 0;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        if (!WasFieldStored(transfer))
            mobile = 2;
        transfer.Transfer(editor, "m_EditorQuality");
        m_CurrentQuality = mobile;
        static constexpr const char* kNames[kDefaultQualityLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                          "Good",    "Beautiful", "Fantastic"};
        if (m_QualitySettings.size() == kDefaultQualityLevelCount)
            for (int i = 0; i < kDefaultQualityLevelCount; ++i)
                m_QualitySettings[i].name = kNames[i];
    }
    if (transfer.IsStoredVersionAtMost(3))
    {
        QualitySetting levels[kDefaultQualityLevelCount];
        BuildDefaultQualityLevels(levels);
        static constexpr const char* kFields[kDefaultQualityLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                           "Good",    "Beautiful", "Fantastic"};
        for (int i = 0; i < kDefaultQualityLevelCount; ++i)
        {
            transfer.Transfer(levels[i], kFields[i]);
            if (transfer.IsStoredVersionAtMost(2))
                levels[i].shadowProjection = 0;
        }
        m_QualitySettings.assign(levels, levels + kDefaultQualityLevelCount);
    }
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Transfer(transfer);
    // The levels hold no object references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    TRANSFER(m_CurrentQuality);
    TRANSFER(m_QualitySettings);
    if (transfer.IsReading())
        TransferOldVersions(transfer);
    TRANSFER(m_StrippedMaximumLODLevel);
}
