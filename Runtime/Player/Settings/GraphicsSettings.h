#pragma once
// GraphicsSettings: entry 6 of the manager table -- the project's rendering
// choices: the shader of each internal rendering pass, the shaders and
// shader-variant collections a build must hold, the default sprite material,
// an optional scriptable render pipeline, the transparency sort rule, one
// block of settings per graphics tier and the two light-colour switches.
// Read from "globalgamemanagers"; the render code reads it every frame.
//
// Contract:
// - Stored form version 12 (GraphicsSettings::Transfer has the field list;
//   the stored order puts m_DepthNormals before m_MotionVectors).
// - The two light flags go through their setters when read: only a change
//   refreshes the lights. A checked read passes a flag on only when it was
//   stored; data of version 10 or older turns both off (no refresh).
// - Reset keeps the always-included shaders, the sprite material and the
//   pipeline; it empties the preloaded collections and puts every mode,
//   tier, the sort rule and both light flags back to their defaults.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// A reference to an object stored under the type name TypeName
// ("PPtr<Shader>", ...): the classes it names live in the rendering
// libraries, so this library keeps only the instance id.
template <const char* TypeName>
struct StoredObjectReference
{
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferObjectReference(instanceID, transfer);
    }
    bool operator==(const StoredObjectReference&) const = default;

    int32_t instanceID = 0;
};

inline constexpr char kShaderReferenceType[] = "PPtr<Shader>";
inline constexpr char kShaderVariantCollectionReferenceType[] = "PPtr<ShaderVariantCollection>";
inline constexpr char kMaterialReferenceType[] = "PPtr<Material>";
inline constexpr char kQuarnBehaviourReferenceType[] = "PPtr<QuarnBehaviour>";

using ShaderReference = StoredObjectReference<kShaderReferenceType>;
using ShaderVariantCollectionReference = StoredObjectReference<kShaderVariantCollectionReferenceType>;

// The shader of one internal rendering pass and whether the pass runs.
struct BuiltinShaderSettings
{
    DECLARE_SERIALIZE(BuiltinShaderSettings)

    // 0 turns off the passes that test it; any other value lets them use m_Shader.
    int32_t m_Mode = 1;
    ShaderReference m_Shader;
};

// The settings of one graphics tier.
struct TierGraphicsSettings
{
    DECLARE_SERIALIZE(TierGraphicsSettings)

    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;  // percent of the global-illumination workers
    bool useCascadedShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;
};

// Selects a BuiltinShaderSettings record (numbered unlike the fields).
enum BuiltinShaderType : int
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

class GraphicsSettings final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)

    static constexpr int kStoredVersion = 12;
    // Data of this version or older predates the light flags.
    static constexpr int kLastVersionWithoutLightFlags = 10;

    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(GraphicsSettings)

    void Reset() override;

    // The record of a pass; any value outside 1-7 gives m_Deferred.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    // The settings of a graphics tier (0, 1 or 2; others are clamped).
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    int32_t GetCustomRenderPipelineID() const { return m_CustomRenderPipeline.instanceID; }

    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    // Store the flag; a change refreshes every light.
    void SetLightsUseLinearIntensity(bool value);
    void SetLightsUseColorTemperature(bool value);

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    std::vector<ShaderReference> m_AlwaysIncludedShaders;
    std::vector<ShaderVariantCollectionReference> m_PreloadedShaders;
    StoredObjectReference<kMaterialReferenceType> m_SpritesDefaultMaterial;
    StoredObjectReference<kQuarnBehaviourReferenceType> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[3];
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};

private:
    template <class TransferFunction>
    void TransferLightFlag(TransferFunction& transfer, bool& field, const char* name,
                           void (GraphicsSettings::*setter)(bool));

    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};

// Entry 6 of the manager table, or null while none is loaded.
GraphicsSettings* GetGraphicsSettingsPtr();

// Every light updates its render data (after a light-colour switch changed).
// Lights register the refresh (a function) when their library is part of the
// program; without it there is nothing to refresh.
using RefreshAllLightsFunction = void (*)();
void SetRefreshAllLightsFunction(RefreshAllLightsFunction function);
void RefreshAllLights();

// The camera registry lives as long as the classes are initialised: the
// graphics settings' class-initialise hook creates it and its class-clean-up
// hook destroys it. The camera code installs the two functions (this library
// cannot reach the registry); without them the hooks do nothing.
struct CameraRegistryLifetime
{
    void (*create)() = nullptr;
    void (*destroy)() = nullptr;
};
void SetCameraRegistryLifetime(const CameraRegistryLifetime& lifetime);

template <class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Mode);
    TRANSFER(m_Shader);
}

template <class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(renderingPath);
    TRANSFER(hdrMode);
    TRANSFER(realtimeGICPUUsage);
    TRANSFER(useCascadedShadowMaps);
    TRANSFER(enableLPPV);
    TRANSFER(useHDR);
    transfer.Align();
}

template <class TransferFunction>
void GraphicsSettings::TransferLightFlag(TransferFunction& transfer, bool& field, const char* name,
                                         void (GraphicsSettings::*setter)(bool))
{
    if (!transfer.IsReading())
    {
        transfer.Transfer(field, name);
        return;
    }
    bool stored = field;
    transfer.Transfer(stored, name);
    if (WasFieldStored(transfer))
        (this->*setter)(stored);
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Transfer(transfer);
    TRANSFER(m_Deferred);
    TRANSFER(m_DeferredReflections);
    TRANSFER(m_ScreenSpaceShadows);
    TRANSFER(m_LegacyDeferred);
    TRANSFER(m_DepthNormals);
    TRANSFER(m_MotionVectors);
    TRANSFER(m_LightHalo);
    TRANSFER(m_LensFlare);
    TRANSFER(m_AlwaysIncludedShaders);
    TRANSFER(m_PreloadedShaders);
    TRANSFER(m_SpritesDefaultMaterial);
    TRANSFER(m_CustomRenderPipeline);
    TRANSFER(m_TransparencySortMode);
    TRANSFER(m_TransparencySortAxis);
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    TransferLightFlag(transfer, m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity",
                      &GraphicsSettings::SetLightsUseLinearIntensity);
    TransferLightFlag(transfer, m_LightsUseColorTemperature, "m_LightsUseColorTemperature",
                      &GraphicsSettings::SetLightsUseColorTemperature);
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(kLastVersionWithoutLightFlags))
    {
        m_LightsUseLinearIntensity = false;
        m_LightsUseColorTemperature = false;
    }
}
