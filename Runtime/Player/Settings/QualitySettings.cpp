#include "Runtime/Player/Settings/QualitySettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(QualitySettings, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(QualitySettings);

InstalledSlot<QualityLevelTargets> g_QualityLevelTargets;
InstalledFunctionSlot<ApplyLODSettingsFunction> g_QualityLODTargets;
InstalledFunctionSlot<ReadIntPreferenceFunction> g_ReadIntPreference;

namespace
{
// One column of the default levels.
struct DefaultLevel
{
    const char* name;
    int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    float lodBias;
    int32_t particleRaycastBudget;
};

constexpr DefaultLevel kDefaultLevels[kDefaultQualityLevelCount] = {
    {"Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
    {"Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
    {"Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
    {"Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
    {"Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
    {"Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
};

// 1, 2 or 4 from any count: above 4 is 4, below 1 is 1, 3 is 2.
int32_t ClampToOneTwoFour(int32_t value)
{
    if (value >= 4)
        return 4;
    if (value <= 1)
        return 1;
    return 2;
}

int32_t ClampAntiAliasing(int32_t samples)
{
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

float AtLeastZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}
}  // namespace

void BuildDefaultQualityLevels(QualitySetting (&levels)[kDefaultQualityLevelCount])
{
    for (int i = 0; i < kDefaultQualityLevelCount; ++i)
    {
        const DefaultLevel& column = kDefaultLevels[i];
        QualitySetting level;
        level.name = column.name;
        level.pixelLightCount = column.pixelLightCount;
        level.shadows = column.shadows;
        level.shadowResolution = column.shadowResolution;
        level.shadowCascades = column.shadowCascades;
        level.shadowDistance = column.shadowDistance;
        level.blendWeights = column.blendWeights;
        level.textureQuality = column.textureQuality;
        level.anisotropicTextures = column.anisotropicTextures;
        level.antiAliasing = column.antiAliasing;
        level.vSyncCount = column.vSyncCount;
        level.softParticles = column.softParticles;
        level.softVegetation = column.softVegetation;
        level.realtimeReflectionProbes = column.realtimeReflectionProbes;
        level.billboardsFaceCameraPosition = column.billboardsFaceCameraPosition;
        level.lodBias = column.lodBias;
        level.particleRaycastBudget = column.particleRaycastBudget;
        levels[i] = level;
    }
}

void ValidateQualityLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = std::clamp(level.shadows, 0, 2);
    level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampToOneTwoFour(level.shadowCascades);
    level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
    level.shadowDistance = AtLeastZero(level.shadowDistance);
    level.shadowNearPlaneOffset = AtLeastZero(level.shadowNearPlaneOffset);
    level.blendWeights = ClampToOneTwoFour(level.blendWeights);
    level.textureQuality = std::clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 2);
    level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
    if (!(level.lodBias > 0.01f))  // NaN included
        level.lodBias = 0.01f;
    level.maximumLODLevel = std::clamp(level.maximumLODLevel, 0, 7);
}

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void QualitySettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    int32_t index = m_CurrentQuality;
    if (ReadIntPreferenceFunction read = g_ReadIntPreference.Get())
        index = read(kGraphicsQualityPreference, m_CurrentQuality);
    m_CurrentQuality = std::clamp(index, 0, std::max(GetLevelCount() - 1, 0));
    ApplyCurrentLevel();
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kDefaultQualityLevelCount];
        BuildDefaultQualityLevels(levels);
        m_QualitySettings.push_back(levels[kDefaultGoodQualityLevel]);
    }
    for (QualitySetting& level : m_QualitySettings)
        ValidateQualityLevel(level);
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::Reset()
{
    Super::Reset();
    QualitySetting levels[kDefaultQualityLevelCount];
    BuildDefaultQualityLevels(levels);
    m_QualitySettings.assign(levels, levels + kDefaultQualityLevelCount);
    m_CurrentQuality = kDefaultQualityLevelCount - 1;
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    // CheckConsistency keeps at least one level and the index in range; a
    // manager read without it still answers the default level.
    static const QualitySetting kFallback;
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        return kFallback;
    return m_QualitySettings[size_t(m_CurrentQuality)];
}

void QualitySettings::SetCurrentShadowDistance(float distance)
{
    ASSERT_MAIN_THREAD();
    if (m_CurrentQuality < 0 || m_CurrentQuality >= GetLevelCount())
        return;
    m_QualitySettings[size_t(m_CurrentQuality)].shadowDistance = AtLeastZero(distance);
}

void QualitySettings::ApplyCurrentLevel()
{
    ASSERT_MAIN_THREAD();
    const QualitySetting& level = GetCurrent();
    if (QualityLevelTargets* targets = g_QualityLevelTargets.Get())
    {
        targets->SetAnisotropicFiltering(level.anisotropicTextures);
        targets->SetMasterTextureLimit(level.textureQuality);
    }
    if (ApplyLODSettingsFunction applyLOD = g_QualityLODTargets.Get())
        applyLOD(level.lodBias, GetAppliedMaximumLODLevel());
}

int QualitySettings::GetAppliedMaximumLODLevel() const
{
    const int stored = GetCurrent().maximumLODLevel;
    return IsWorldPlaying() ? std::max(stored, int(m_StrippedMaximumLODLevel)) : stored;
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetGameManagerPtr(ManagerIndex::QualitySettings));
}
