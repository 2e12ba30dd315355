// HslColor: conversions from and to the engine's colour.

#include <cmath>

#include "Game/Foundation/HslColor.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::hsl_color_tests
{

using Game::HslColor;
using OmbraEngine::Color;

TEST(HslColor, ConvertsBothWays)
{
    struct Row
    {
        const char* name;
        Color rgb;
        HslColor hsl;
    };
    // The last two rows exercise saturation on both sides of half lightness. "pale" has maximum
    // 0.875 and minimum 0.625: lightness 0.75, saturation 0.25 / (2 - 1.5) = 0.5, hue 60 * (2 -
    // 0.5) = 90. "dark" has 0.1875 and 0.0625: lightness 0.125, saturation 0.125 / 0.25 = 0.5.
    // Grey has no hue of its own and must report 0.
    const Row rows[] = {
        {"red", Color(1.0f, 0.0f, 0.0f, 1.0f), HslColor(0.0f, 1.0f, 0.5f)},
        {"green", Color(0.0f, 1.0f, 0.0f, 1.0f), HslColor(120.0f, 1.0f, 0.5f)},
        {"blue, translucent", Color(0.0f, 0.0f, 1.0f, 0.25f), HslColor(240.0f, 1.0f, 0.5f, 0.25f)},
        {"magenta: red ties with blue", Color(1.0f, 0.0f, 1.0f, 1.0f), HslColor(300.0f, 1.0f, 0.5f)},
        {"yellow: red ties with green", Color(1.0f, 1.0f, 0.0f, 1.0f), HslColor(60.0f, 1.0f, 0.5f)},
        {"grey", Color(0.4f, 0.4f, 0.4f, 1.0f), HslColor(0.0f, 0.0f, 0.4f)},
        {"pale", Color(0.75f, 0.875f, 0.625f, 1.0f), HslColor(90.0f, 0.5f, 0.75f)},
        {"dark", Color(0.125f, 0.0625f, 0.1875f, 1.0f), HslColor(270.0f, 0.5f, 0.125f)},
    };
    for (const Row& row : rows)
    {
        const HslColor hsl = HslColor::FromColor(row.rgb);
        // Looser than the other checks: neighbouring floats near 300 are about 3e-5 apart, so 1e-6
        // would demand an exact match.
        EXPECT_NEAR(hsl.Hue, row.hsl.Hue, 1e-4f) << row.name;
        EXPECT_NEAR(hsl.Saturation, row.hsl.Saturation, 1e-6f) << row.name;
        EXPECT_NEAR(hsl.Lightness, row.hsl.Lightness, 1e-6f) << row.name;
        EXPECT_EQ(hsl.Alpha, row.hsl.Alpha) << row.name;
        // Starts from the row's HSL value, not from the one just computed, so an error in one
        // direction can't cancel an error in the other.
        const Color back = row.hsl.ToColor();
        EXPECT_NEAR(back.r, row.rgb.r, 1e-6f) << row.name;
        EXPECT_NEAR(back.g, row.rgb.g, 1e-6f) << row.name;
        EXPECT_NEAR(back.b, row.rgb.b, 1e-6f) << row.name;
        EXPECT_EQ(back.a, row.rgb.a) << row.name;
    }
    EXPECT_EQ(HslColor(Color(1.0f, 0.0f, 0.0f, 1.0f)).Lightness, 0.5f);
}

TEST(HslColor, HuesWrapAroundTheCircle)
{
    // -330 and 390 both wrap to 30 degrees, half way up the 60-degree rise from 0 to 1, hence 0.5.
    EXPECT_NEAR(HslColor::HueToChannel(0.0f, 1.0f, -330.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(HslColor::HueToChannel(0.0f, 1.0f, 390.0f), 0.5f, 1e-6f);
    // A full turn must land on the same red as hue 0.
    const Color red = HslColor::ToColor(360.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_NEAR(red.r, 1.0f, 1e-6f);
    EXPECT_NEAR(red.g, 0.0f, 1e-6f);
}

}  // namespace GameTests::hsl_color_tests
