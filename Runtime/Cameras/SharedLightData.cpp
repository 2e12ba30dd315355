/*
 * Answers questions about a light's shared data and fills in the values derived from it. Activity
 * and importance are computed afresh from the authored fields on each call, while
 * PrecalculateLightDerivedValues stores its results in the light. It must therefore run again
 * after a change to colour, intensity, spot angle or area size, or the stored values go stale.
 */
#include "Runtime/Cameras/SharedLightData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/LightShaderParameters.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"

bool IsLightActiveForMask(const SharedLightData& light, std::uint32_t layerMask)
{
    if (GetLightBakeMode(light) == kLightBakeModeBaked || (light.cullingMask & layerMask) == 0 ||
        light.intensity < 0.001f)
        return false;
    // Area lights never get here, as their bake mode is always baked.
    switch (light.type)
    {
    case kLightPoint: return light.range >= 1e-8f;
    case kLightSpot: return light.range >= 0.001f && light.spotAngle >= 0.001f;
    default: return true;
    }
}

int GetLightBakeMode(const SharedLightData& light)
{
    if (light.type == kLightArea)
        return kLightBakeModeBaked;
    // Realtime wins over baked and baked over mixed when several bits are set; no bits, or only
    // unknown ones, mean realtime.
    const std::int32_t bits = light.bakeTypeBits != 0 ? light.bakeTypeBits : kLightBakeTypeRealtime;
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
    // A white light of intensity 1 scores 1, or 16 with shadows, so a shadowless one must be over
    // 16 times as bright to outrank it.
    return light.CastsShadows() ? importance * 16.0f : importance;
}

int FindMostImportantLight(const SharedLightData* const* lights, int count)
{
    int best = -1;
    // Starting below zero lets a black light of importance 0 still be chosen. The comparison is
    // strict, so the first of equals wins, and -1 comes back when no light qualifies.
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
    // Resetting first means a null texture leaves default values, not those of an earlier light.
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

namespace
{
ColorRGBAf ComputeFinalColor(const SharedLightData& light)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const ColorRGBAf& c = light.color;
    const float intensity = light.intensity;
    // Here intensity scales the colour after its conversion to linear; in the other branch it
    // scales the gamma value before conversion, and colour temperature is ignored.
    if (settings != nullptr && settings->GetLightsUseLinearIntensity())
    {
        const ColorRGBAf temperature = light.useColorTemperature ? ColorTemperatureToRGB(light.colorTemperature)
                                                                 : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        return ColorRGBAf(GammaToLinearSpace(c.r) * temperature.r * intensity,
                          GammaToLinearSpace(c.g) * temperature.g * intensity,
                          GammaToLinearSpace(c.b) * temperature.b * intensity, c.a * temperature.a * intensity);
    }
    return ColorRGBAf(GammaToLinearSpace(c.r * intensity), GammaToLinearSpace(c.g * intensity),
                      GammaToLinearSpace(c.b * intensity), c.a * intensity);
}
}  // namespace

void PrecalculateLightDerivedValues(SharedLightData& light)
{
    light.finalColor = ComputeFinalColor(light);
    // The cone's terms use half the full angle: for 90 degrees the cotangent is 1 and the secant
    // about 1.414.
    const float halfAngle = Deg2Rad(light.spotAngle) * 0.5f;
    light.spotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    light.spotSecant = 1.0f / std::cos(halfAngle);
    // Below the intensity 0.005 the area range would be the root of a
    // negative number; such a light reaches nowhere.
    light.areaRange = std::sqrt(std::max(light.intensity / 0.005f - 1.0f, 0.0f)) *
                      std::max(light.areaSize.x, light.areaSize.y) * 0.5f;
    // Built last, so that the light handed over already carries its fresh derived values.
    BuildLightShaderRecord(light, light.shaderRecord);
}
