/*
 * Derives a light's render values from its settings and picks its bake flags. PrecalcLightValues
 * writes its results into the same record it reads, so it has to run again after a change of
 * colour, intensity, angle or size.
 */
#include "Runtime/RenderLoops/Common/LightDerivedValues.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"

namespace
{
ColorRGBAf ComputeFinalColor(const SharedLightData& light)
{
    // With linear intensity the colour is converted first and then scaled; otherwise, also without
    // settings, the scaled colour is converted and temperature is ignored. For a channel of 0.5 at
    // intensity 2 the first gives about 0.21 * 2 = 0.43, the second converts 1.0 and gives 1.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const ColorRGBAf& c = light.color;
    const float intensity = light.intensity;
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

float PrecalcLightValues(SharedLightData& light)
{
    light.finalColor = ComputeFinalColor(light);
    // Half the spot angle in radians: 90 degrees gives 0.785, so cotangent 1 and secant about
    // 1.414.
    const float halfAngle = light.spotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    light.spotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    light.spotSecant = 1.0f / std::cos(halfAngle);
    // Below the intensity 0.005 the range would be the root of a negative
    // number; such a light reaches nowhere.
    light.areaRange = std::sqrt(std::max(light.intensity / 0.005f - 1.0f, 0.0f)) *
                      std::max(light.areaSize.x, light.areaSize.y) * 0.5f;
    return light.areaRange;
}

std::uint32_t GetLightBakeFlags(const SharedLightData& light)
{
    if (light.type == kLightArea)
        return kAreaLightBakeFlags;
    const auto stored = std::uint32_t(light.bakeTypeBits);
    return stored != 0 ? stored : kDefaultLightBakeFlags;
}
