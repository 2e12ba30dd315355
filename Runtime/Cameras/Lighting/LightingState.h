#pragma once
// Per-renderer lighting state: what the render loops bind for one renderer
// besides its materials -- its baked and real-time lightmaps, its shadow
// mask, the light's occlusion-mask selector and the lightmap keywords --,
// whether it samples light probes, and which subshader draws it under a
// replacement shader. Also the lighting property names that the render
// settings set.
//
// Contract:
// - Textures and vectors go to the built-in parameters of the process-wide
//   device (GetGfxDevice); keywords to the set the caller hands in. A
//   texture assignment checks dimensions like a property sheet's: a
//   built-in texture that declares a dimension other than 2-D reports "Error
//   assigning ..." (the assignment stands).
// - Lightmap indices above 0xFFFD (0xFFFE, 0xFFFF) mean "no lightmap"; an
//   index past the lightmap count selects an entry of three zero texture ids.
// - Called by the render loops while they record draws (main thread, or a
//   render job with its own keyword set).

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

class Material;
class Shader;
struct SharedLightData;
class ShaderPropertySheet;
struct RenderNode;
namespace ShaderLab
{
class RuntimeShader;
}

// The lighting property names, interned at start-up.
struct LightingShaderPropertyNames
{
    FastPropertyName lightTextureB0{"_LightTextureB0"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
    FastPropertyName haloFalloff{"_HaloFalloff"};
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName lightmapHDR{"ombra_Lightmap_HDR"};
    FastPropertyName dynamicLightmapHDR{"ombra_DynamicLightmap_HDR"};
};
extern LightingShaderPropertyNames g_LightingShaderPropertyNames;

// Lightmap indices above this mean "no lightmap".
constexpr uint16_t kLastLightmapIndex = 0xFFFD;

constexpr bool IsLightmapIndex(uint32_t index)
{
    return index <= kLastLightmapIndex;
}

// One lightmap set as rendering reads it: three texture ids (0 none).
struct LightmapTextureEntry
{
    int32_t lightmap = 0;
    int32_t directionalMap = 0;
    int32_t shadowMask = 0;
};

// The lightmap data of the scene as rendering reads it (owned by the
// lightmap settings).
struct LightmapRenderingData
{
    int32_t lightmapsMode = 0;    // 2: no combined directional maps
    int32_t directionalMode = 0;  // 1: combined directional lightmaps
    const LightmapTextureEntry* baked = nullptr;
    uint32_t bakedCount = 0;
    const LightmapTextureEntry* realtime = nullptr;
    uint32_t realtimeCount = 0;

    // The entry of an index; three zero ids past the count.
    LightmapTextureEntry GetBaked(uint32_t index) const;
    LightmapTextureEntry GetRealtime(uint32_t index) const;
};

// Keywords "DIRLIGHTMAP_COMBINED", "LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON" and
// the lightmap textures of a renderer's two indices.
void SetRendererLightmaps(const LightmapRenderingData& data, uint32_t bakedIndex, uint32_t realtimeIndex,
                          ShaderKeywordSet& keywords);
// "SHADOWS_SHADOWMASK" and "ombra_ShadowMask": the baked entry's shadow
// mask when the renderer uses one (white when it has none), else white.
void SetRendererShadowMask(bool usesShadowMask, const LightmapRenderingData& data, uint32_t bakedIndex,
                           ShaderKeywordSet& keywords);
// What the occlusion-mask selector reads of a light.
struct LightOcclusionInfo
{
    int32_t shadowMaskChannel = -1;  // 0-3, or none
    uint32_t bakingOutputFlags = 0;  // kLightBakingOutputShadowMask: baked into the shadow mask
    int32_t bakeMode = 0;            // GetLightBakeMode: 0 realtime
};
constexpr uint32_t kLightBakingOutputShadowMask = 8;
// The light record's values. Nothing bakes lights in this program, so a
// record reports no baking output.
LightOcclusionInfo GetLightOcclusionInfo(const SharedLightData& light);

// "ombra_OcclusionMaskSelector" (1 in the lane of the light's shadow-mask
// channel; channels outside 0-3 select no lane) and the keywords
// "SHADOWS_SHADOWMASK" and "LIGHTMAP_SHADOW_MIXING".
void SetLightOcclusionMaskSelector(bool mixing, const LightOcclusionInfo& light, ShaderKeywordSet& keywords);
// The selector, then the renderer's shadow mask when the light is baked into it.
void SetRendererShadowMaskState(bool mixing, const LightOcclusionInfo& light, const LightmapRenderingData& data,
                                uint32_t bakedIndex, ShaderKeywordSet& keywords);

// "ombra_Lightmap_HDR" and "ombra_DynamicLightmap_HDR" on the sheet.
void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPropertySheet& sheet);

// Whether the node samples light probes: it has no lightmap of either kind,
// and either uses probes (usage bits) while probes are enabled, or carries
// the custom-probe flag while probes are forced.
bool RendererUsesLightProbes(const RenderNode& node, bool probesEnabled, bool forced);

// The subshader of `replacement` that draws a renderer whose own shader is
// `shader`: its tag `replacementTag` must have the value that the material
// overrides, else the one of the renderer's shader's active subshader. -1
// when none matches or the renderer's shader lacks the tag (not drawn).
// Without a replacement shader: the shader's active subshader.
int GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacement, int32_t replacementTag,
                                 const Material* material);
int FindReplacementSubShader(const ShaderLab::RuntimeShader& replacement, int32_t tag, int32_t value,
                             const ShaderLab::RuntimeShader& own);

// The current quality level's soft-vegetation flag (false without quality
// settings).
bool IsSoftVegetationEnabled();

// Stores a 2-D texture into a built-in texture of the process-wide device,
// checking the property's declared dimension. `property` is a built-in
// texture's property name; other names are ignored.
void SetBuiltinTexture2D(const FastPropertyName& property, int32_t textureID);
// Stores a built-in vector of the process-wide device; other names are ignored.
void SetBuiltinVector(const FastPropertyName& property, const Vector4f& value);
