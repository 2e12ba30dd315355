/*
 * Sets a renderer's lightmap and shadow-mask state as built-in shader values and keyword bits,
 * decides whether it uses light probes, and picks the sub-shader for replacement rendering.
 * Built-in textures and vectors go through two setters that split a property index into a kind tag
 * and a slot, and that do nothing without a device or when the tag does not match. Shadow-mask
 * state takes two steps, the light's channel selector and then the renderer's mask texture, both
 * steered by the same light flag.
 */
#include "Runtime/Cameras/Lighting/LightingState.h"

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

// Not const: start-up writes the ids into it.
LightingShaderPropertyNames g_LightingShaderPropertyNames;

namespace
{
struct LightmapTextureNames
{
    FastPropertyName lightmap{"ombra_Lightmap"};
    FastPropertyName lightmapInd{"ombra_LightmapInd"};
    FastPropertyName dynamicLightmap{"ombra_DynamicLightmap"};
    FastPropertyName dynamicDirectionality{"ombra_DynamicDirectionality"};
    FastPropertyName shadowMask{"ombra_ShadowMask"};
    FastPropertyName occlusionMaskSelector{"ombra_OcclusionMaskSelector"};
};
LightmapTextureNames s_LightmapTextureNames;

// A missing table or an index past its end gives a default entry, so callers need no bounds check.
LightmapTextureEntry EntryAt(const LightmapTextureEntry* entries, uint32_t count, uint32_t index)
{
    return entries != nullptr && index < count ? entries[index] : LightmapTextureEntry();
}

int32_t WhiteTextureID()
{
    const Texture2D* white = GetBuiltinTextures().white;
    return white != nullptr ? int32_t(white->GetTextureID()) : 0;
}

// The tag bits of an index name the kind of built-in and the remaining bits are its slot. Without
// this test an ordinary property's index would be masked into some unrelated slot.
bool IsBuiltinOfKind(const FastPropertyName& property, uint32_t tag)
{
    return property.IsValid() && (uint32_t(property.index) & kBuiltinTagMask) == tag;
}
}  // namespace

LightmapTextureEntry LightmapRenderingData::GetBaked(uint32_t index) const
{
    return EntryAt(baked, bakedCount, index);
}

LightmapTextureEntry LightmapRenderingData::GetRealtime(uint32_t index) const
{
    return EntryAt(realtime, realtimeCount, index);
}

void SetBuiltinTexture2D(const FastPropertyName& property, int32_t textureID)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !IsBuiltinOfKind(property, kBuiltinTextureTag))
        return;
    BuiltinTextureValue& stored = device->GetBuiltinParamValues().textures[uint32_t(property.index) & ~kBuiltinTagMask];
    // The same check and report as a property sheet's texture entry.
    TexturePropertyValue value;
    // The temporary takes over the slot's declared dimension before Assign runs. Only id,
    // dimension and extra are copied back, so the declaration itself stays unchanged.
    value.propertyDimension = stored.propertyDimension;
    value.Assign(textureID, kTexDim2D, 0, property.index);
    stored.textureID = value.textureID;
    stored.dimension = value.textureDimension;
    stored.extra = value.extra;
}

void SetBuiltinVector(const FastPropertyName& property, const Vector4f& value)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !IsBuiltinOfKind(property, kBuiltinVectorTag))
        return;
    device->GetBuiltinParamValues().GetVector(int(uint32_t(property.index) & ~kBuiltinTagMask)) = value;
}

void SetRendererLightmaps(const LightmapRenderingData& data, uint32_t bakedIndex, uint32_t realtimeIndex,
                          ShaderKeywordSet& keywords)
{
    const bool hasBaked = IsLightmapIndex(bakedIndex);
    const bool hasRealtime = IsLightmapIndex(realtimeIndex);
    keywords.Set(kKeywordDirLightmapCombined,
                 (hasBaked || hasRealtime) && data.lightmapsMode != 2 && data.directionalMode == 1);

    keywords.Set(kKeywordLightmapOn, hasBaked);
    // Without a baked index the textures keep the values of an earlier renderer; only the keyword
    // tells the difference.
    if (hasBaked)
    {
        const LightmapTextureEntry entry = data.GetBaked(bakedIndex);
        SetBuiltinTexture2D(s_LightmapTextureNames.lightmap, entry.lightmap);
        SetBuiltinTexture2D(s_LightmapTextureNames.lightmapInd, entry.directionalMap);
    }

    keywords.Set(kKeywordDynamicLightmapOn, hasRealtime);
    if (!hasRealtime)
        return;
    const LightmapTextureEntry entry = data.GetRealtime(realtimeIndex);
    SetBuiltinTexture2D(s_LightmapTextureNames.dynamicLightmap, entry.lightmap);
    // The baked directional map above is bound in every mode, the realtime one only when
    // directionalMode is not 0.
    if (data.directionalMode != 0)
        SetBuiltinTexture2D(s_LightmapTextureNames.dynamicDirectionality, entry.directionalMap);
}

void SetRendererShadowMask(bool usesShadowMask, const LightmapRenderingData& data, uint32_t bakedIndex,
                           ShaderKeywordSet& keywords)
{
    const LightmapTextureEntry entry = IsLightmapIndex(bakedIndex) ? data.GetBaked(bakedIndex) : LightmapTextureEntry();
    keywords.Set(kKeywordShadowsShadowmask, usesShadowMask);
    // White stands in when the mask is not used or the entry has none, so every channel reads 1
    // and no earlier renderer's mask stays bound.
    const int32_t texture = usesShadowMask && entry.shadowMask != 0 ? entry.shadowMask : WhiteTextureID();
    SetBuiltinTexture2D(s_LightmapTextureNames.shadowMask, texture);
}

LightOcclusionInfo GetLightOcclusionInfo(const SharedLightData& light)
{
    LightOcclusionInfo info;
    info.shadowMaskChannel = light.occlusionMaskChannel;
    info.bakeMode = GetLightBakeMode(light);
    return info;
}

void SetLightOcclusionMaskSelector(bool mixing, const LightOcclusionInfo& light, ShaderKeywordSet& keywords)
{
    // Only channels 0-3 have a lane; any other value counts as no channel.
    const int channel = light.shadowMaskChannel;
    if (channel >= 0 && channel < 4)
    {
        Vector4f selector(0.0f, 0.0f, 0.0f, 0.0f);
        // Channel 2, for example, gives (0, 0, 1, 0), which singles out blue.
        selector[channel] = 1.0f;
        SetBuiltinVector(s_LightmapTextureNames.occlusionMaskSelector, selector);
    }
    if ((light.bakingOutputFlags & kLightBakingOutputShadowMask) != 0)
    {
        keywords.Enable(kKeywordShadowsShadowmask);
        keywords.Set(kKeywordLightmapShadowMixing, mixing);
        return;
    }
    // Without the light's flag this replaces any selector written above.
    // SetRendererShadowMaskState binds the white texture for such a light, so the red lane reads
    // 1. The mixing argument has no effect here; the bake mode decides.
    SetBuiltinVector(s_LightmapTextureNames.occlusionMaskSelector, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    keywords.Disable(kKeywordShadowsShadowmask);
    keywords.Set(kKeywordLightmapShadowMixing, light.bakeMode != 0);
}

void SetRendererShadowMaskState(bool mixing, const LightOcclusionInfo& light, const LightmapRenderingData& data,
                                uint32_t bakedIndex, ShaderKeywordSet& keywords)
{
    // Both calls set the shadow-mask keyword from the same flag. If the condition changed in only
    // one of them, the second call would win.
    SetLightOcclusionMaskSelector(mixing, light, keywords);
    SetRendererShadowMask((light.bakingOutputFlags & kLightBakingOutputShadowMask) != 0, data, bakedIndex, keywords);
}

void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPropertySheet& sheet)
{
    sheet.SetVector(g_LightingShaderPropertyNames.lightmapHDR.index, baked);
    sheet.SetVector(g_LightingShaderPropertyNames.dynamicLightmapHDR.index, realtime);
}

// Lightmaps take precedence: a renderer with either index never uses probes. Usage is a two-bit
// field in which 1 to 3 count as use. The custom-probe bit matters only together with forced, and
// then probesEnabled is not asked.
bool RendererUsesLightProbes(const RenderNode& node, bool probesEnabled, bool forced)
{
    if (IsLightmapIndex(node.settings.lightmapIndex) || IsLightmapIndex(node.settings.lightmapIndexDynamic))
        return false;
    const uint32_t flags = node.settings.rendererFlags;
    const bool usesProbes = ((flags >> kLightProbeUsageShift) & 3) != 0;
    return (usesProbes && probesEnabled) || ((flags & kCustomProbeBit) != 0 && forced);
}

// Returns the first sub-shader whose tag value matches, or -1. Without a tag the answer is 0, with
// no search. A value of 0 or less means that no override was given, and the object's own shader
// supplies it: for an own value of 7 and replacement values 5, 7, 7 the result is 1.
int FindReplacementSubShader(const ShaderLab::RuntimeShader& replacement, int32_t tag, int32_t value,
                             const ShaderLab::RuntimeShader& own)
{
    if (tag <= 0)
        return 0;
    if (value <= 0)
        value = own.GetTag(tag, true);
    if (value <= 0)
        return -1;
    for (int i = 0; i < replacement.GetSubShaderCount(); ++i)
        if (replacement.GetSubShader(i).m_Tags.Find(tag) == value)
            return i;
    return -1;
}

// The index refers to shader when there is no replacement and to the replacement otherwise, so
// callers must pair it with the right one. A material's tag value goes before the shader's own; 0
// makes FindReplacementSubShader fall back.
int GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacement, int32_t replacementTag,
                                 const Material* material)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    const ShaderLab::RuntimeShader* replacementShader = replacement->GetShaderLabShader();
    const ShaderLab::RuntimeShader* own = shader.GetShaderLabShader();
    if (replacementShader == nullptr || own == nullptr)
        return -1;
    const int32_t value = material != nullptr && replacementTag > 0 ? material->GetStringTag(replacementTag) : 0;
    return FindReplacementSubShader(*replacementShader, replacementTag, value, *own);
}

// Counts as off while there are no quality settings.
bool IsSoftVegetationEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}
