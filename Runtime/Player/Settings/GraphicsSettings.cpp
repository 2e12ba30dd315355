#include "Runtime/Player/Settings/GraphicsSettings.h"

#include <algorithm>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
RefreshAllLightsFunction s_RefreshAllLights = nullptr;
CameraRegistryLifetime s_CameraRegistryLifetime;

void InitializeGraphicsSettingsClass()
{
    if (s_CameraRegistryLifetime.create != nullptr)
        s_CameraRegistryLifetime.create();
}

void CleanupGraphicsSettingsClass()
{
    if (s_CameraRegistryLifetime.destroy != nullptr)
        s_CameraRegistryLifetime.destroy();
}
}  // namespace

OMBRA_BIND_OBJECT_CLASS(GraphicsSettings, &InitializeGraphicsSettingsClass, nullptr, &CleanupGraphicsSettingsClass);
OMBRA_INSTANTIATE_TRANSFER(GraphicsSettings);

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void GraphicsSettings::Reset()
{
    Super::Reset();
    for (int type = kBuiltinShaderDeferred; type <= kBuiltinShaderLensFlare; ++type)
        GetBuiltinShaderSettings(type).m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    switch (type)
    {
    case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferred: return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals: return m_DepthNormals;
    case kBuiltinShaderMotionVectors: return m_MotionVectors;
    case kBuiltinShaderLightHalo: return m_LightHalo;
    case kBuiltinShaderLensFlare: return m_LensFlare;
    default: return m_Deferred;
    }
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    return m_TierSettings[std::clamp(tier, 0, 2)];
}

void GraphicsSettings::SetLightsUseLinearIntensity(bool value)
{
    ASSERT_MAIN_THREAD();
    if (m_LightsUseLinearIntensity == value)
        return;
    m_LightsUseLinearIntensity = value;
    RefreshAllLights();
}

void GraphicsSettings::SetLightsUseColorTemperature(bool value)
{
    ASSERT_MAIN_THREAD();
    if (m_LightsUseColorTemperature == value)
        return;
    m_LightsUseColorTemperature = value;
    RefreshAllLights();
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetGameManagerPtr(ManagerIndex::GraphicsSettings));
}

void SetRefreshAllLightsFunction(RefreshAllLightsFunction function)
{
    s_RefreshAllLights = function;
}

void SetCameraRegistryLifetime(const CameraRegistryLifetime& lifetime)
{
    s_CameraRegistryLifetime = lifetime;
}

void RefreshAllLights()
{
    if (s_RefreshAllLights != nullptr)
        s_RefreshAllLights();
}
