/*
 * Checks what is derived from a light: range, half-angle terms, final colour and bake flags.
 * PrecalcLightValues writes its results into the light it is given, so the tests fill a
 * SharedLightData through Light(), derive, then compare its fields. The colour test needs a
 * GraphicsSettings registered as a manager, because its linear-intensity switch picks the formula.
 * The last test goes through the installed hooks instead of calling the derivation directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Common/LightDerivedValues.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"

namespace light_derived_values_tests
{
// The default 1 x 1 area matters even for a spot, as the 90 degree row's range depends on it.
SharedLightData Light(int type, float intensity, float spotAngle, Vector2f areaSize = Vector2f(1.0f, 1.0f))
{
    SharedLightData light;
    light.type = type;
    light.intensity = intensity;
    light.spotAngle = spotAngle;
    light.areaSize = areaSize;
    return light;
}

TEST(LightDerivedValues, SpotTermsAndAreaRange)
{
    struct Case
    {
        const char* name;
        SharedLightData light;
        float cotangent;
        float secant;
        float areaRange;
    };
    // The terms use half the spot angle: 30 degrees gives cot 15 = 3.732 and 1 / cos 15 = 1.035.
    // The positive ranges equal sqrt(intensity / 0.005 - 1) times half the longer side: intensity
    // 2 with 2 x 4 gives sqrt(400 - 1) * 2.
    const Case cases[] = {
        {"area of intensity 1, 2 x 1", Light(kLightArea, 1.0f, 30.0f, Vector2f(2.0f, 1.0f)), 3.7320508f, 1.0352762f,
         std::sqrt(199.0f)},
        {"90 degree spot", Light(kLightSpot, 1.0f, 90.0f), 1.0f, std::sqrt(2.0f), std::sqrt(199.0f) * 0.5f},
        {"60 degree spot, intensity 2, 2 x 4", Light(kLightSpot, 2.0f, 60.0f, Vector2f(2.0f, 4.0f)), std::sqrt(3.0f),
         2.0f / std::sqrt(3.0f), std::sqrt(399.0f) * 2.0f},
        // Below 0.005 the range would be the root of a negative number.
        {"dim area", Light(kLightArea, 0.001f, 30.0f, Vector2f(2.0f, 1.0f)), 3.7320508f, 1.0352762f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A copy, because the derivation writes into the light and the row is const.
        SharedLightData light = c.light;
        EXPECT_FLOAT_EQ(PrecalcLightValues(light), c.areaRange) << c.name;
        EXPECT_FLOAT_EQ(light.areaRange, c.areaRange) << c.name;
        EXPECT_NEAR(light.spotCotangent, c.cotangent, 1e-5f) << c.name;
        EXPECT_NEAR(light.spotSecant, c.secant, 1e-5f) << c.name;
    }
}

class LightFinalColour : public camera_test::CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Settings = Make<GraphicsSettings>();
        SetGameManager(ManagerIndex::GraphicsSettings, m_Settings);
    }
    void TearDown() override
    {
        // Emptied first, in the reverse order of SetUp, so the manager slot does not keep this
        // fixture's settings.
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        CameraTest::TearDown();
    }

    GraphicsSettings* m_Settings = nullptr;
};

TEST_F(LightFinalColour, GammaOrLinearIntensity)
{
    SharedLightData light = Light(kLightPoint, 2.0f, 30.0f);
    light.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);

    // Intensity applied before the colour is made linear.
    PrecalcLightValues(light);
    // (0.5, 0.25, 1) times 2 is (1, 0.5, 2) before conversion. Blue passes 1 without being
    // clamped, and alpha is scaled but not converted: 0.5 * 2 = 1.
    EXPECT_FLOAT_EQ(light.finalColor.r, GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(light.finalColor.g, GammaToLinearSpace(0.5f));
    EXPECT_FLOAT_EQ(light.finalColor.b, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(light.finalColor.a, 1.0f);

    // Linear intensities: the colour made linear, then scaled, with the
    // colour temperature's tint when the light asks for it.
    m_Settings->SetLightsUseLinearIntensity(true);
    // Starts again from light.color, not from the last finalColor, so alpha is 1 again and not 2.
    PrecalcLightValues(light);
    EXPECT_FLOAT_EQ(light.finalColor.r, GammaToLinearSpace(0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(light.finalColor.b, 2.0f);
    EXPECT_FLOAT_EQ(light.finalColor.a, 1.0f);

    light.useColorTemperature = true;
    light.colorTemperature = 2000.0f;
    const ColorRGBAf tint = ColorTemperatureToRGB(2000.0f);
    PrecalcLightValues(light);
    EXPECT_FLOAT_EQ(light.finalColor.g, GammaToLinearSpace(0.25f) * tint.g * 2.0f);
    EXPECT_FLOAT_EQ(light.finalColor.b, tint.b * 2.0f);
}

TEST(LightBakeFlags, WordAndBakeMode)
{
    struct Case
    {
        const char* name;
        int type;
        int stored;
        std::uint32_t flags;
        int mode;
    };
    // In these rows the low bits 1, 2 and 4 read as realtime, baked and mixed. A stored 0 yields
    // the realtime bit in both halves of the word, while an area light's stored realtime bit is
    // overridden by baked.
    const Case cases[] = {
        {"nothing stored reads as realtime", kLightPoint, 0, 0x10001u, kLightBakeModeRealtime},
        {"stored word", kLightSpot, 0x4, 0x4u, kLightBakeModeMixed},
        {"baked", kLightDirectional, 0x2, 0x2u, kLightBakeModeBaked},
        {"area lights are always baked", kLightArea, 0x1, 0x20002u, kLightBakeModeBaked},
    };
    for (const Case& c : cases)
    {
        SharedLightData light = Light(c.type, 1.0f, 30.0f);
        light.bakeTypeBits = c.stored;
        EXPECT_EQ(GetLightBakeFlags(light), c.flags) << c.name;
        // The cameras read the mode through the installed hooks.
        EXPECT_EQ(GetLightBakeMode(light), c.mode) << c.name;
    }
}

// The light refresh reaches the derivation through the installed hooks.
TEST(LightDerivedValues, RefreshGoesThroughTheInstalledHooks)
{
    // Asserted first: with other hooks installed, the values below would say nothing about this
    // derivation.
    ASSERT_EQ(g_RenderLoopHooks.GetInstalled(), &GetRenderLoopsHooks());
    SharedLightData light = Light(kLightArea, 1.0f, 90.0f, Vector2f(2.0f, 1.0f));
    PrecalculateLightDerivedValues(light);
    EXPECT_FLOAT_EQ(light.areaRange, std::sqrt(199.0f));
    EXPECT_FLOAT_EQ(light.shaderRecord.range, light.areaRange);
    EXPECT_NEAR(light.spotCotangent, 1.0f, 1e-6f);
}
}  // namespace light_derived_values_tests
