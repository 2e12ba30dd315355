/*
 * Classifies lights for culling and rendering and fills the derived parts of their records. The
 * mask test and the bake-mode lookup both start from the flags word the render-loop hooks answer
 * for a light. Importance ranks the candidates for the main light. A refresh lets the hooks derive
 * their values before the shader record is built.
 */
#include "Runtime/Cameras/Lighting/SharedLightData.h"

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"

bool IsLightActiveForMask(const SharedLightData& light, std::uint32_t layerMask)
{
    if (GetLightBakeMode(light) == kLightBakeModeBaked || (light.cullingMask & layerMask) == 0 ||
        light.intensity < 0.001f)
        return false;
    switch (light.type)
    {
    case kLightPoint: return light.range >= 1e-8f;
    case kLightSpot: return light.range >= 0.001f && light.spotAngle >= 0.001f;
    default: return true;
    }
}

int GetLightBakeMode(const SharedLightData& light)
{
    return GetLightBakeType(g_RenderLoopHooks->GetLightBakeFlags(light));
}

int GetLightBakeType(std::uint32_t bakeFlags)
{
    // The tests below run in order of precedence: flags 6 (baked and mixed) answer baked, and
    // flags 8, with none of the three bits, fall through to realtime.
    const std::uint32_t bits = bakeFlags != 0 ? bakeFlags : std::uint32_t(kLightBakeTypeRealtime);
    if ((bits & kLightBakeTypeRealtime) != 0)
        return kLightBakeModeRealtime;
    if ((bits & kLightBakeTypeBaked) != 0)
        return kLightBakeModeBaked;
    if ((bits & kLightBakeTypeMixed) != 0)
        return kLightBakeModeMixed;
    return kLightBakeModeRealtime;
}

float GetLightImportance(const SharedLightData& light)
{
    const ColorRGBAf& c = light.color;
    const float importance = light.intensity * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    return light.CastsShadows() ? importance * 16.0f : importance;
}

int FindMostImportantLight(const SharedLightData* const* lights, int count)
{
    int best = -1;
    // Starts below zero so that a light of importance 0 still qualifies; the strict comparison
    // keeps the earlier of two equal lights.
    float bestImportance = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        if (lights[i]->renderMode == kLightRenderModeNotImportant)
            continue;
        const float importance = GetLightImportance(*lights[i]);
        if (importance > bestImportance)
        {
            best = i;
            bestImportance = importance;
        }
    }
    return best;
}

void FillLightTextureInfo(const Texture* texture, LightTextureInfo& info)
{
    // Reset before the null test, so a reused info keeps nothing of an earlier cookie.
    info = LightTextureInfo();
    if (texture == nullptr)
        return;
    info.textureID = texture->GetTextureID();
    info.dimension = texture->GetDimension();
    info.encoding = texture->GetLightmapFormat();
    texture->GetTexelSize(info.texelSizeX, info.texelSizeY);
    info.width = texture->GetDataWidth();
    info.height = texture->GetDataHeight();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const TextureDecodeValues decode =
        GetTextureDecodeValues(texture->GetLightmapFormat(), linear ? texture->GetColorSpace() : 0);
    info.decodeValues = Vector4f(decode.x, decode.y, decode.z, decode.w);
}

void PrecalculateLightDerivedValues(SharedLightData& light)
{
    // Must come first: the shader record takes the final colour and area range this call derives.
    g_RenderLoopHooks->PrecalcLightValues(light);
    BuildLightShaderRecord(light, light.shaderRecord);
}
