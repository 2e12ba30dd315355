// ColorHelpers: packed and float colours, alpha scaled by a factor and by an
// opacity (as bytes into a buffer too), and HSL with hues 0..1 both ways,
// including the inputs that must not select a sector outside 0-5.

#include <cmath>
#include <limits>

#include "Game/Foundation/ColorHelpers.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::color_helpers_tests
{

using Game::ColorHelpers;
using Game::HslColor01;
using OmbraEngine::Color;
using OmbraEngine::Color32;

// Compares colours channel by channel for the tests below, red, green and blue within a tolerance
// but alpha exactly, since no conversion here should round it. The tests go from packed and float
// colours to byte alpha scaling, then to HSL in each direction. The last one feeds the result of
// ColorToHsl back through HslToColor, so a fault in either shows there. A NaN channel fails the
// comparison too, which the rows with unusable hues depend on.
void ExpectColour(Color got, Color expected, const char* name, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.r, expected.r, tolerance) << name;
    EXPECT_NEAR(got.g, expected.g, tolerance) << name;
    EXPECT_NEAR(got.b, expected.b, tolerance) << name;
    EXPECT_EQ(got.a, expected.a) << name;
}

TEST(ColorHelpers, ColoursFromPackedValuesAndFloats)
{
    struct Row
    {
        const char* name;
        std::int32_t packed;
        Color expected;
    };
    // A packed value holds red in bits 16-23, green in 8-15 and blue in 0-7, so 0xFF8000 has green
    // 128, and 128 / 255 = 0.50196. The top byte is not an alpha: the result is opaque whatever it
    // holds, even when it makes the integer negative.
    const Row rows[] = {
        {"orange", 0xFF8000, Color(1.0f, 0.50196f, 0.0f, 1.0f)},
        {"black", 0x000000, Color(0.0f, 0.0f, 0.0f, 1.0f)},
        {"each channel from its byte", 0x123456, Color(18 / 255.0f, 52 / 255.0f, 86 / 255.0f, 1.0f)},
        {"the top byte is ignored", static_cast<std::int32_t>(0xFF123456u),
         Color(18 / 255.0f, 52 / 255.0f, 86 / 255.0f, 1.0f)},
    };
    for (const Row& row : rows)
        ExpectColour(ColorHelpers::FromRgb(row.packed), row.expected, row.name);

    ExpectColour(ColorHelpers::Red(), Color(1, 0, 0, 1), "red");
    ExpectColour(ColorHelpers::Green(), Color(0, 1, 0, 1), "green");
    ExpectColour(ColorHelpers::Make(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.4f), "make");
    ExpectColour(ColorHelpers::WithAlphaScaled(0.1f, 0.2f, 0.3f, 0.5f, 0.5f), Color(0.1f, 0.2f, 0.3f, 0.25f),
                 "alpha scaled");
    // Starts with 9 in every channel, so a channel left unwritten shows up. The expected alpha can
    // be compared exactly because multiplying 0.8f by a quarter changes only the exponent.
    Color written(9, 9, 9, 9);
    ColorHelpers::WithAlphaScaledInto(0.1f, 0.2f, 0.3f, 0.8f, 0.25f, written);
    ExpectColour(written, Color(0.1f, 0.2f, 0.3f, 0.2f), "alpha scaled into a colour");
}

TEST(ColorHelpers, AlphaScaledByAnOpacity)
{
    struct Row
    {
        const char* name;
        std::uint8_t alpha;
        std::int32_t opacity;
        std::uint8_t expected;
    };
    // The results follow alpha × opacity / 255, truncated: 200 × 128 / 255 = 100.39 gives 100.
    // Dividing by 256 instead would turn 255 at opacity 128 into 127 and 200 at full opacity into
    // 199.
    const Row rows[] = {
        {"opaque at half opacity", 255, 128, 128},       {"200 at half opacity truncates", 200, 128, 100},
        {"full opacity keeps the alpha", 200, 255, 200}, {"no opacity", 200, 0, 0},
        {"transparent stays transparent", 0, 255, 0},
    };
    for (const Row& row : rows)
    {
        const Color32 colour(10, 20, 30, row.alpha);
        EXPECT_EQ(ColorHelpers::ScaleAlpha32(colour, row.opacity), Color32(10, 20, 30, row.expected)) << row.name;

        // With offset 2 the four bytes end exactly at the end of the buffer, so this is also the
        // largest offset that fits. The two leading bytes must stay 0, and the order written is r,
        // g, b, a.
        auto buffer = quarn::Array<std::uint8_t>::New(6);
        ColorHelpers::WriteScaledAlpha32(colour, buffer, 2, row.opacity);
        const std::uint8_t expected[] = {0, 0, 10, 20, 30, row.expected};
        for (std::int32_t i = 0; i < 6; ++i)
            EXPECT_EQ((*buffer)[i], expected[i]) << row.name << ", byte " << i;
    }
    EXPECT_TRUE(ColorHelpers::Equal32(Color32(1, 2, 3, 4), Color32(1, 2, 3, 4)));
    // One pair differs only in alpha and the next only in red, so a comparison that skips either
    // channel fails.
    EXPECT_FALSE(ColorHelpers::Equal32(Color32(1, 2, 3, 4), Color32(1, 2, 3, 5)));
    EXPECT_FALSE(ColorHelpers::Equal32(Color32(1, 2, 3, 4), Color32(0, 2, 3, 4)));
}

// Four bytes that do not fit are refused before anything is written.
TEST(ColorHelpers, WritingOutsideTheBufferRaises)
{
    auto buffer = quarn::Array<std::uint8_t>::New(6);
    const Color32 colour(10, 20, 30, 255);
    // Offset 3 needs bytes 3 to 6 and misses by one. At the largest int32, offset + 4 would
    // overflow, so a bounds check written as that sum could not be relied on.
    for (std::int32_t offset : {3, -1, std::numeric_limits<std::int32_t>::max()})
    {
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] {
            ColorHelpers::WriteScaledAlpha32(colour, buffer, offset, 255);
        })) << offset;
        // The colour's channels are all nonzero, so a partial write before the exception would be
        // visible here.
        for (std::int32_t i = 0; i < 6; ++i)
            EXPECT_EQ((*buffer)[i], 0) << offset;
    }
    // A missing buffer has its own exception type, even though the offset is 0.
    EXPECT_TRUE(
        Raises<quarn::NullReferenceException>([&] { ColorHelpers::WriteScaledAlpha32(colour, nullptr, 0, 255); }));
}

TEST(ColorHelpers, HslToColour)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        float h, s, l;
        Color expected;
    };
    // Lightness 0.75 at full saturation leaves a spread of 1 - |2 × 0.75 - 1| = 0.5 between the
    // channels, hence 1 and 0.5 in the pale row. Converting a NaN, an infinity or an out-of-range
    // float to an integer is undefined in C++, so such hues must give the grey of their lightness
    // and not reach a sector. The hue -150000.5 is finite but gets the same grey, whereas -1/3
    // wraps to 2/3, blue.
    const Row rows[] = {
        {"red", 0.0f, 1.0f, 0.5f, Color(1, 0, 0, 0.5f)},
        {"green", 1.0f / 3.0f, 1.0f, 0.5f, Color(0, 1, 0, 0.5f)},
        {"blue", 2.0f / 3.0f, 1.0f, 0.5f, Color(0, 0, 1, 0.5f)},
        {"yellow, between red and green", 1.0f / 6.0f, 1.0f, 0.5f, Color(1, 1, 0, 0.5f)},
        {"a hue of 1 is red again", 1.0f, 1.0f, 0.5f, Color(1, 0, 0, 0.5f)},
        {"a negative hue wraps", -1.0f / 3.0f, 1.0f, 0.5f, Color(0, 0, 1, 0.5f)},
        {"pale: lightness above a half", 0.0f, 1.0f, 0.75f, Color(1, 0.5f, 0.5f, 0.5f)},
        {"no saturation: grey", 0.4f, 0.0f, 0.3f, Color(0.3f, 0.3f, 0.3f, 0.5f)},
        {"no lightness: black for any hue", 0.7f, 1.0f, 0.0f, Color(0, 0, 0, 0.5f)},
        {"NaN hue: grey", kNaN, 1.0f, 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f)},
        {"infinite hue: grey", kInfinity, 1.0f, 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f)},
        {"NaN saturation: grey", 0.2f, kNaN, 0.25f, Color(0.25f, 0.25f, 0.25f, 0.5f)},
        {"a hue below the wrap's reach: grey", -150000.5f, 1.0f, 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const Row& row : rows)
        ExpectColour(ColorHelpers::HslToColor(row.h, row.s, row.l, 0.5f), row.expected, row.name);

    ExpectColour(ColorHelpers::HslToColor(1.0f / 3.0f, 1.0f, 0.5f), Color(0, 1, 0, 1), "alpha 1 by default");
    ExpectColour(ColorHelpers::HslToColor(HslColor01(2.0f / 3.0f, 1.0f, 0.5f), 0.25f), Color(0, 0, 1, 0.25f),
                 "from an HslColor01");
}

TEST(ColorHelpers, ColourToHslAndBack)
{
    struct Row
    {
        const char* name;
        Color rgb;
        HslColor01 hsl;
    };
    // Traced for pale: the largest channel is 0.875 and the smallest 0.625, so lightness is 0.75,
    // saturation 0.25 / (1 - 0.5) = 0.5, and hue (2 + (0.625 - 0.75) / 0.25) / 6 = 0.25. Nearly
    // grey has a spread of only 0.00005 and reports hue and saturation 0, while its lightness is
    // still the middle of the two extremes.
    const Row rows[] = {
        {"red", Color(1, 0, 0), HslColor01(0.0f, 1.0f, 0.5f)},
        {"green", Color(0, 1, 0), HslColor01(1.0f / 3.0f, 1.0f, 0.5f)},
        {"blue", Color(0, 0, 1), HslColor01(2.0f / 3.0f, 1.0f, 0.5f)},
        {"magenta: red ties with blue", Color(1, 0, 1), HslColor01(5.0f / 6.0f, 1.0f, 0.5f)},
        {"grey", Color(0.4f, 0.4f, 0.4f), HslColor01(0.0f, 0.0f, 0.4f)},
        {"nearly grey counts as grey", Color(0.4f, 0.40005f, 0.4f), HslColor01(0.0f, 0.0f, 0.400025f)},
        {"pale", Color(0.75f, 0.875f, 0.625f), HslColor01(0.25f, 0.5f, 0.75f)},
        {"dark", Color(0.125f, 0.0625f, 0.1875f), HslColor01(0.75f, 0.5f, 0.125f)},
    };
    for (const Row& row : rows)
    {
        const HslColor01 hsl = ColorHelpers::ColorToHsl(row.rgb.r, row.rgb.g, row.rgb.b);
        EXPECT_NEAR(hsl.Hue, row.hsl.Hue, 1e-5f) << row.name;
        EXPECT_NEAR(hsl.Saturation, row.hsl.Saturation, 1e-5f) << row.name;
        EXPECT_NEAR(hsl.Lightness, row.hsl.Lightness, 1e-6f) << row.name;
        // Greys skip the way back: the nearly grey row has lost its spread, and 0.400025 against a
        // green of 0.40005 would exceed the tolerance.
        if (hsl.Saturation > 0.0f)
            ExpectColour(ColorHelpers::HslToColor(hsl, 1.0f), row.rgb, row.name);
    }
}

}  // namespace GameTests::color_helpers_tests
