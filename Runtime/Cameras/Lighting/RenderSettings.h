#pragma once
// RenderSettings: the per-scene manager of scene-wide rendering state (class
// 104, entry 26 of the manager table; the active scene's instance is in
// effect): fog, ambient light, the skybox material, halo and flare
// strengths, the default spot cookie, default reflections and the sun. It
// turns its stored values into shader state: global properties of the pass
// state's sheet, built-in vectors of the device, global fog keywords and the
// ambient spherical harmonics.
//
// Contract:
// - Stored form version 8 (RenderSettings::Transfer lists the fields); a
//   checked read of an older version converts it after all fields are read:
//   version 1 keeps one ambient colour ("m_AmbientLight") as flat ambient,
//   version 4 and older flat ambient takes the equator colour as the sky
//   colour, version 5 and older stored intensities in linear space, version
//   6 and older colours without the intensity, version 7 and older named the
//   subtractive shadow colour "m_MixedShadowColor". The renames "m_Ambient"
//   and "m_AmbientSkyboxAmount" are in the persistence's rename table.
// - CheckConsistency clamps silently: fog density and halo strength to
//   [0, 1], the reflection resolution to at least 2, the linear fog end to at
//   least start + 0.01, the bounces to [1, 5].
// - ApplyRenderSettings runs when the active scene's settings awake and when
//   the active scene changes; per frame only SetAmbientShaderGlobals and the
//   render loops' SetUseFog toggles run.
// - Colours are stored in gamma space; "lin" below converts red, green and
//   blue to linear when the active colour space is linear, never alpha.
// - Main thread only. The class's hooks create the light probe proxy volume
//   manager and register the active-scene change; the clean-up undoes both.

#include <cstdint>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

class Cubemap;
class Material;
class Texture2D;

// Ambient modes: 0 skybox, 3 flat, 4 custom, any other value trilight.
enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

// Fog modes: 0 off, 1 linear, 2 exponential, 3 exponential squared.
enum FogMode : int32_t
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

class RenderSettings final : public LevelGameManager
{
public:
    OMBRA_OBJECT_CLASS(RenderSettings, LevelGameManager)

    static constexpr int kStoredVersion = 8;

    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(RenderSettings)

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;

    // Global textures and light vectors, the spot cookie, the ambient probe,
    // fog, the halo texture, the lights' halos and flares, the indirect
    // specular colour; in that order.
    void ApplyRenderSettings();
    void ApplyFog();
    void SetUseFog(bool fog);
    bool GetUseFog() const { return m_Fog; }
    // The render loops' ambient values, set before they draw.
    void SetAmbientShaderGlobals() const;
    void UpdateAmbientProbe();
    void UpdateIndirectSpecularColor();

    // m_Sun when it resolves, else the most important directional light
    // (active or not); may be null.
    Light* GetSun() const;
    Texture2D* GetSpotCookie() const;
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const SphericalHarmonicsL2& GetAmbientProbeInUse() const { return m_AmbientProbeInUse; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }

    // The class's hooks (registered with the class).
    static void InitializeClass();
    static void CleanupClass();

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 0.0f;
    int32_t m_AmbientMode = 0;
    ColorRGBAf m_SubtractiveShadowColor;
    float m_HaloStrength = 0.0f;
    float m_FlareStrength = 0.0f;
    float m_FlareFadeSpeed = 0.0f;
    bool m_Fog = false;
    int32_t m_FogMode = 0;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 0.0f;
    float m_FogDensity = 0.0f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 0.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 0;
    int32_t m_ReflectionBounces = 0;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

private:
    // The conversions of older stored versions, after a checked read.
    template <class TransferFunction>
    void ConvertOlderVersions(TransferFunction& transfer, const ColorRGBAf& ambientLight,
                              const ColorRGBAf& mixedShadowColor);
    void ApplyHaloTexture() const;

    SphericalHarmonicsL2 m_AmbientProbeInUse;
};

// Every light of the light list updates its halo (mode 0 and 1) and its
// lens flare (mode 0 and 2).
void RefreshLightHalosAndFlares(int mode);

// The active scene's render settings (manager-table entry 26), or null.
RenderSettings* GetRenderSettingsPtr();

// The fog factor 1 - e^(-(distance x density)^2).
float ComputeExp2FogFactor(float distance, float density);
// "lin" of the contract: red, green and blue to linear in a linear colour space.
ColorRGBAf ToActiveColorSpace(const ColorRGBAf& color);

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Transfer(transfer);
    TRANSFER(m_Fog);
    transfer.Align();
    TRANSFER(m_FogColor);
    TRANSFER(m_FogMode);
    TRANSFER(m_FogDensity);
    TRANSFER(m_LinearFogStart);
    TRANSFER(m_LinearFogEnd);
    TRANSFER(m_AmbientSkyColor);
    TRANSFER(m_AmbientEquatorColor);
    TRANSFER(m_AmbientGroundColor);
    TRANSFER(m_AmbientIntensity);
    TRANSFER(m_AmbientMode);
    transfer.Align();
    TRANSFER(m_SubtractiveShadowColor);
    TRANSFER(m_SkyboxMaterial);
    TRANSFER(m_HaloStrength);
    TRANSFER(m_FlareStrength);
    TRANSFER(m_FlareFadeSpeed);
    TRANSFER(m_HaloTexture);
    TRANSFER(m_SpotCookie);
    TRANSFER(m_DefaultReflectionMode);
    TRANSFER(m_DefaultReflectionResolution);
    TRANSFER(m_ReflectionBounces);
    TRANSFER(m_ReflectionIntensity);
    TRANSFER(m_CustomReflection);
    TRANSFER(m_AmbientProbe);
    TRANSFER(m_GeneratedSkyboxReflection);
    TRANSFER(m_Sun);
    TRANSFER(m_IndirectSpecularColor);
    if (transfer.IsCheckedRead())
    {
        // Fields of older versions: read only when the file has them.
        ColorRGBAf ambientLight = m_AmbientSkyColor;
        ColorRGBAf mixedShadowColor = m_SubtractiveShadowColor;
        if (transfer.IsStoredVersionAtMost(1))
            transfer.Transfer(ambientLight, "m_AmbientLight");
        if (transfer.IsStoredVersionAtMost(7))
            transfer.Transfer(mixedShadowColor, "m_MixedShadowColor");
        ConvertOlderVersions(transfer, ambientLight, mixedShadowColor);
    }
}

template <class TransferFunction>
void RenderSettings::ConvertOlderVersions(TransferFunction& transfer, const ColorRGBAf& ambientLight,
                                          const ColorRGBAf& mixedShadowColor)
{
    if (transfer.IsStoredVersionAtMost(1))
    {
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambientLight;
        m_AmbientMode = kAmbientFlat;
    }
    if (transfer.IsStoredVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsStoredVersionAtMost(5))
    {
        if (m_AmbientMode != 1 && GetActiveColorSpace() == kLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsStoredVersionAtMost(6))
    {
        m_AmbientSkyColor *= m_AmbientIntensity;
        m_AmbientEquatorColor *= m_AmbientIntensity;
        m_AmbientGroundColor *= m_AmbientIntensity;
    }
    if (transfer.IsStoredVersionAtMost(7))
        m_SubtractiveShadowColor = mixedShadowColor;
}
