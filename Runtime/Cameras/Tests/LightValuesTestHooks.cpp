// The cameras' tests run without the render loops, whose hooks derive a
// light's render values on every refresh. This stand-in, installed for the
// whole test program, gives the lights of these tests the values of a
// realtime light in a gamma project without linear intensities: the final
// colour (colour × intensity, made linear), the spot terms of the half
// angle and the area range; area lights read as baked. The render loops'
// own tests check the real derivation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"

namespace
{
class LightValueHooks final : public RenderLoopHooks
{
public:
    float PrecalcLightValues(SharedLightData& light) override
    {
        const ColorRGBAf& c = light.color;
        const float i = light.intensity;
        light.finalColor =
            ColorRGBAf(GammaToLinearSpace(c.r * i), GammaToLinearSpace(c.g * i), GammaToLinearSpace(c.b * i), c.a * i);
        const double half = double(light.spotAngle) * 3.14159265358979 / 360.0;
        light.spotCotangent = float(1.0 / std::tan(half));
        light.spotSecant = float(1.0 / std::cos(half));
        light.areaRange =
            float(std::sqrt(std::max(i / 0.005 - 1.0, 0.0))) * std::max(light.areaSize.x, light.areaSize.y) * 0.5f;
        return light.areaRange;
    }
    std::uint32_t GetLightBakeFlags(const SharedLightData& light) override
    {
        return light.type == kLightArea ? std::uint32_t(kLightBakeTypeBaked) : std::uint32_t(light.bakeTypeBits);
    }
};

class LightValueEnvironment final : public testing::Environment
{
public:
    void SetUp() override { m_Previous = g_RenderLoopHooks.Set(&m_Hooks); }
    void TearDown() override { g_RenderLoopHooks.Set(m_Previous); }

private:
    LightValueHooks m_Hooks;
    RenderLoopHooks* m_Previous = nullptr;
};

testing::Environment* const s_LightValueEnvironment = testing::AddGlobalTestEnvironment(new LightValueEnvironment);
}  // namespace
