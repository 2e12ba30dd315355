/*
 * Turns the stored fog, ambient, halo, reflection and shadow-colour values of a scene into the
 * state that shaders read. ApplyRenderSettings does this when the active instance awakes or the
 * active scene changes, except for the ambient vectors, which SetAmbientShaderGlobals writes on
 * its own. Textures and light defaults go to the pass state's property sheet and fog keywords to
 * its keyword set, while fog and ambient vectors go to the device. UpdateAmbientProbe and
 * UpdateIndirectSpecularColor fill members that are read later, so they have to run again after
 * the fields they use change. The class hooks also create and destroy the reflection probes and
 * the proxy volume manager.
 */
#include "Runtime/Cameras/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Probes/LightProbeProxyVolume.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

OMBRA_BIND_OBJECT_CLASS(RenderSettings, &RenderSettings::InitializeClass, nullptr, &RenderSettings::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(RenderSettings);

namespace
{
// The device's built-in vectors the settings write.
struct RenderSettingsNames
{
    // SetBuiltinVector ignores names that are not built-in vectors, so a misspelled string here
    // drops the value without an error.
    FastPropertyName fogStart{"ombra_FogStart"};
    FastPropertyName fogEnd{"ombra_FogEnd"};
    FastPropertyName fogDensity{"ombra_FogDensity"};
    FastPropertyName fogParams{"ombra_FogParams"};
    FastPropertyName fogColor{"ombra_FogColor"};
    FastPropertyName lightModelAmbient{"glstate_lightmodel_ambient"};
    FastPropertyName ambientSky{"ombra_AmbientSky"};
    FastPropertyName ambientEquator{"ombra_AmbientEquator"};
    FastPropertyName ambientGround{"ombra_AmbientGround"};
    FastPropertyName indirectSpecColor{"ombra_IndirectSpecColor"};
    FastPropertyName shadowColor{"ombra_ShadowColor"};
};
// Constructed once, at static initialisation, so the setters pass ready names instead of building
// them from strings on each call.
RenderSettingsNames s_RenderSettingsNames;

// Fog that is off: far beyond any view, no density.
constexpr float kNoFogStart = 10000.0f;
constexpr float kNoFogEnd = 20000.0f;

int32_t BuiltinSoftTextureID()
{
    return GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Texture2D>(), "Soft.psd");
}

// A null texture is passed on as a null source, because MakeTextureBindingSource needs an object
// to read from.
void SetGlobalTexture(ShaderPropertySheet& sheet, const FastPropertyName& name, const Texture* texture)
{
    if (texture == nullptr)
    {
        sheet.SetTexture(name.index, nullptr);
        return;
    }
    const TextureBindingSource source = MakeTextureBindingSource(*texture);
    sheet.SetTexture(name.index, &source);
}

Vector4f ColorAsVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

// Repeats a scalar in all four lanes, so a shader gets the same number whichever component it
// reads.
Vector4f FogSplat(float value)
{
    return Vector4f(value, value, value, value);
}

// A new scene's probes take new render data: the free entries go, with
// their textures.
void ReleaseReflectionProbeRenderData(OmbraScene*, OmbraScene*)
{
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->ReleaseRenderData(true);
}

// The scene arguments are not needed: the manager table is asked for the instance now in effect,
// which may be null.
void OnActiveSceneChanged(OmbraScene*, OmbraScene*)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->ApplyRenderSettings();
}
}  // namespace

// Meant for colours still in their stored gamma form. Converting twice would darken them in a
// linear colour space, which is why m_IndirectSpecularColor, already in the active space, does not
// pass through here.
ColorRGBAf ToActiveColorSpace(const ColorRGBAf& color)
{
    return GetActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(color) : color;
}

// Distance 100 at density 0.01 gives x = 1 and a factor of 1 - 1/e, about 0.63; distance 0 gives
// 0, no fog.
float ComputeExp2FogFactor(float distance, float density)
{
    const float x = distance * density;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetGameManagerPtr(ManagerIndex::RenderSettings));
}

// --- the class -------------------------------------------------------------------------------

void RenderSettings::InitializeClass()
{
    CreateReflectionProbes();
    GetGlobalCallbacks().activeSceneChanged.Register(&ReleaseReflectionProbeRenderData);
    CreateLightProbeProxyVolumeManager();
    GetGlobalCallbacks().activeSceneChanged.Register(&OnActiveSceneChanged);
}

// Undoes InitializeClass in reverse order. Each callback is unregistered before the object it
// works on is destroyed, so a scene change cannot reach a destroyed manager.
void RenderSettings::CleanupClass()
{
    GetGlobalCallbacks().activeSceneChanged.Unregister(&OnActiveSceneChanged);
    DestroyLightProbeProxyVolumeManager();
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ReleaseReflectionProbeRenderData);
    DestroyReflectionProbes();
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

// Only stores defaults; shaders see them after the next ApplyRenderSettings. Fog is off, but its
// mode, colour and density are filled in, so switching it on gives usable exponential-squared fog
// at once.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie = PPtr<Texture2D>(BuiltinSoftTextureID());
    m_HaloTexture = PPtr<Texture2D>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Depends on the start, which is not clamped itself: start 50 with end 20 becomes end 50.01.
    m_LinearFogEnd = std::max(m_LinearFogEnd, m_LinearFogStart + 0.01f);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Shader state is global, so settings of a scene that is not active must not overwrite it when
    // they load. They are applied by OnActiveSceneChanged once their scene becomes the active one.
    if (awakeMode == 0 && GetRenderSettingsPtr() == this)
        ApplyRenderSettings();
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Resolve();
}

// --- applying --------------------------------------------------------------------------------

void RenderSettings::ApplyRenderSettings()
{
    ASSERT_MAIN_THREAD();
    // Without graphics (the data builder, tools) there is no shader state to set.
    ShaderPassState* state = GetShaderPassStatePtr();
    if (state == nullptr)
        return;
    const LightingShaderPropertyNames& names = g_LightingShaderPropertyNames;
    const BuiltinTextures& builtins = GetBuiltinTextures();
    ShaderPropertySheet& sheet = state->properties;
    // Neutral light inputs for draws that no light has set up: white cookie and shadow map, black
    // light colour.
    SetGlobalTexture(sheet, names.lightTextureB0, builtins.attenuation);
    SetGlobalTexture(sheet, names.lightTexture0, builtins.white);
    SetGlobalTexture(sheet, names.shadowMapTexture, builtins.white);
    sheet.SetFloat(names.lightAsQuad.index, 0.0f);
    sheet.SetVector(names.lightPos.index, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    sheet.SetVector(names.lightDir.index, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    sheet.SetVector(names.lightColor.index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    sheet.SetVector(names.lightmapHDR.index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    sheet.SetVector(names.dynamicLightmapHDR.index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    // The fallback replaces the stored reference itself, so Transfer writes the built-in texture
    // from then on. ApplyHaloTexture, in contrast, leaves its unset member alone.
    if (m_SpotCookie.Resolve() == nullptr)
        m_SpotCookie = PPtr<Texture2D>(BuiltinSoftTextureID());
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    RefreshLightHalosAndFlares(0);
    if (ReflectionProbes* probes = GetReflectionProbes())
    {
        // Any mode other than 0 takes the custom cubemap, even when none is assigned.
        const PPtr<Cubemap>& reflection =
            m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
        probes->SetDefaultTexture(reflection.GetInstanceID());
        probes->SetDefaultIntensity(m_ReflectionIntensity);
        probes->RebuildCullingData();
    }
    UpdateIndirectSpecularColor();
}

// The fallback light is searched for on each call and not kept in m_Sun, so the result can change
// as lights come and go.
Light* RenderSettings::GetSun() const
{
    if (Light* sun = m_Sun.Resolve())
        return sun;
    return FindMainDirectionalLight(false);
}

void RefreshLightHalosAndFlares(int mode)
{
    LightList* lights = GetLightList();
    if (lights == nullptr)
        return;
    lights->ForEach([mode](Light* light) {
        if (mode != 2)
            light->UpdateHalo();
        if (mode != 1)
            light->UpdateFlare();
    });
}

void RenderSettings::ApplyHaloTexture() const
{
    ShaderPassState* state = GetShaderPassStatePtr();
    if (state == nullptr)
        return;
    const Texture2D* halo = m_HaloTexture.Resolve();
    SetGlobalTexture(state->properties, g_LightingShaderPropertyNames.haloFalloff,
                     halo != nullptr ? halo : GetBuiltinTextures().halo);
}

// Changes the stored flag as well as the shader state. A caller that turns fog off for a while has
// to read GetUseFog first and set that value back.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::ApplyFog()
{
    const int mode = m_Fog ? m_FogMode : kFogDisabled;
    if (mode != kFogDisabled)
    {
        const float start = m_LinearFogStart, end = m_LinearFogEnd, density = m_FogDensity;
        float k = 0.0f;
        if (mode == kFogLinear)
        {
            const float d = end - start;
            // A span of 0.0001 or less gives k = 0, so the linear terms become 0 instead of
            // infinite. The fields are public and can be changed without CheckConsistency, so its
            // minimum gap cannot be relied on here.
            k = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
        }
        SetBuiltinVector(s_RenderSettingsNames.fogStart, FogSplat(start));
        SetBuiltinVector(s_RenderSettingsNames.fogEnd, FogSplat(end));
        SetBuiltinVector(s_RenderSettingsNames.fogDensity, FogSplat(density));
        // x for exp2 fog (density / sqrt(ln 2)), y for exp fog (density / ln 2),
        // z and w for linear fog (-1 / (end - start), end / (end - start)).
        SetBuiltinVector(s_RenderSettingsNames.fogParams,
                         Vector4f(density * 1.2011224f, density * 1.442695f, mode == kFogLinear ? -k : 0.0f,
                                  mode == kFogLinear ? end * k : 0.0f));
    }
    else
    {
        SetBuiltinVector(s_RenderSettingsNames.fogStart, FogSplat(kNoFogStart));
        SetBuiltinVector(s_RenderSettingsNames.fogEnd, FogSplat(kNoFogEnd));
        SetBuiltinVector(s_RenderSettingsNames.fogDensity, FogSplat(0.0f));
        SetBuiltinVector(s_RenderSettingsNames.fogParams, FogSplat(0.0f));
    }
    SetBuiltinVector(s_RenderSettingsNames.fogColor, ColorAsVector(ToActiveColorSpace(m_FogColor)));

    // The device vectors above are written even when there is no pass state; only the keywords
    // need one.
    ShaderPassState* state = GetShaderPassStatePtr();
    if (state == nullptr)
        return;
    ShaderKeywordSet& keywords = state->keywords;
    // All three are cleared first, so at most one fog keyword is on and a mode change leaves no
    // old one behind. Fog that is off, or an unknown mode, enables none.
    keywords.Disable(kKeywordFogLinear);
    keywords.Disable(kKeywordFogExp);
    keywords.Disable(kKeywordFogExp2);
    if (mode == kFogLinear)
        keywords.Enable(kKeywordFogLinear);
    else if (mode == kFogExp)
        keywords.Enable(kKeywordFogExp);
    else if (mode == kFogExp2)
        keywords.Enable(kKeywordFogExp2);
}

void RenderSettings::SetAmbientShaderGlobals() const
{
    // The halving follows the colour-space conversion; the conversion is not linear, so swapping
    // the two would give a different value.
    SetBuiltinVector(s_RenderSettingsNames.lightModelAmbient,
                     ColorAsVector(ToActiveColorSpace(m_AmbientSkyColor) * 0.5f));
    SetBuiltinVector(s_RenderSettingsNames.ambientSky, ColorAsVector(ToActiveColorSpace(m_AmbientSkyColor)));
    SetBuiltinVector(s_RenderSettingsNames.ambientEquator, ColorAsVector(ToActiveColorSpace(m_AmbientEquatorColor)));
    SetBuiltinVector(s_RenderSettingsNames.ambientGround, ColorAsVector(ToActiveColorSpace(m_AmbientGroundColor)));
    // Not converted: UpdateIndirectSpecularColor has already brought it to the active colour
    // space.
    SetBuiltinVector(s_RenderSettingsNames.indirectSpecColor, ColorAsVector(m_IndirectSpecularColor));
    SetBuiltinVector(s_RenderSettingsNames.shadowColor, ColorAsVector(ToActiveColorSpace(m_SubtractiveShadowColor)));
}

void RenderSettings::UpdateAmbientProbe()
{
    const bool hasSkybox = m_SkyboxMaterial.Resolve() != nullptr;
    if (m_AmbientMode == kAmbientSkybox && hasSkybox)
    {
        m_AmbientProbeInUse.Clear();
        // The intensity is stored in gamma space and has to be linear to scale the probe; 1 leaves
        // the probe unchanged.
        m_AmbientProbeInUse.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        // A custom probe is used as it stands; the ambient intensity has no effect on it.
        m_AmbientProbeInUse = m_AmbientProbe;
        return;
    }
    // Always converted, whatever the colour space: the SH is linear light.
    const ColorRGBAf sky = GammaToLinearSpace(m_AmbientSkyColor);
    // Skybox mode gets here only without a skybox material and then acts as flat ambient with the
    // sky colour.
    const bool flat = m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox;
    const ColorRGBAf middle = flat ? sky : GammaToLinearSpace(m_AmbientEquatorColor);
    const ColorRGBAf bottom = flat ? sky : GammaToLinearSpace(m_AmbientGroundColor);
    m_AmbientProbeInUse.Clear();
    // The middle colour lights all directions, and the two vertical lights add only the difference
    // to it. Linear values of sky 0.5, equator 0.2 and ground 0.1 add 0.3 along +y and -0.1 along
    // -y. For flat ambient both differences are 0.
    m_AmbientProbeInUse.AddAmbient(middle);
    m_AmbientProbeInUse.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), sky - middle);
    m_AmbientProbeInUse.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), bottom - middle);
}

void RenderSettings::UpdateIndirectSpecularColor()
{
    if (m_SkyboxMaterial.Resolve() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // Reads the stored probe, not the one in use, so the ambient mode and intensity do not
        // affect it. The product is formed in linear light and only then converted for a gamma
        // colour space.
        rgb[channel] = m_AmbientProbe.Get(channel, 0) * m_ReflectionIntensity;
        if (GetActiveColorSpace() != kLinearColorSpace)
            rgb[channel] = LinearToGammaSpace(rgb[channel]);
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}
