/*
 * Checks colour parsing, gamma and byte conversion, colour temperature and the lookup of the
 * active colour space against fixed expected values. The parsing cases run from a table, while the
 * others call the conversion directly and compare with a constant or with the formula written out.
 * The last test swaps a fake player into a global slot and must put the old one back, so it is the
 * one with state that outlives its body.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

namespace color_tests
{
struct HtmlColorRow
{
    // Input handed to the parser, and also the trace label printed when a row fails.
    const char* text;
    bool ok;
    // Compared only when ok is true; failing rows leave it empty.
    ColorRGBA32 color;
};

TEST(ParseHtmlColor, ReadsNamesAndHexadecimalForms)
{
    // Short forms double each digit, so the 8 in "#f80" becomes 0x88 = 136 and the c in "#f80c"
    // becomes 0xCC = 204. Without alpha digits, alpha is 255.
    const HtmlColorRow rows[] = {
        {"#FFF", true, {255, 255, 255, 255}},
        {"#f80", true, {255, 136, 0, 255}},
        {"#f80c", true, {255, 136, 0, 204}},
        {"#112233", true, {0x11, 0x22, 0x33, 255}},
        {"#00000080", true, {0, 0, 0, 128}},
        {"#aBcDeF01", true, {0xAB, 0xCD, 0xEF, 0x01}},
        {"red", true, {255, 0, 0, 255}},
        {"RED", true, {255, 0, 0, 255}},
        {"Red", true, {255, 0, 0, 255}},
        {"lightblue", true, {173, 216, 230, 255}},
        {"darkblue", true, {0, 0, 160, 255}},
        {"grey", true, {128, 128, 128, 255}},
        {"Magenta", true, {255, 0, 255, 255}},
        {"#12345", false, {}},
        {"#G00", false, {}},
        {"#12", false, {}},
        {"#", false, {}},
        {"#1234567", false, {}},
        {"#123456789", false, {}},
        {"#FFFFFFFFF", false, {}},
        {"#12 456", false, {}},
        {"", false, {}},
        {"gray", false, {}},
        {"reddish", false, {}},
    };
    for (const HtmlColorRow& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Four distinct non-zero values, so a failed parse that wrote even one channel would show
        // up.
        const ColorRGBA32 untouched(1, 2, 3, 4);
        ColorRGBA32 color = untouched;
        EXPECT_EQ(ParseHtmlColor(row.text, color), row.ok);
        EXPECT_EQ(color, row.ok ? row.color : untouched);
    }
}

TEST(ColorConversion, GammaToLinearFollowsTheFourPieces)
{
    EXPECT_EQ(GammaToLinearSpace(0.0f), 0.0f);
    EXPECT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    // The middle piece is ((x + 0.055) / 1.055)^2.4, which for 0.5 has 0.555 as numerator. Above 1
    // the curve changes to a plain power of 2.2.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), std::pow(0.555f / 1.055f, 2.4f));
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.2f));
}

TEST(ColorConversion, LinearToGammaInvertsGammaToLinear)
{
    for (float x : {0.0f, 0.01f, 0.04045f, 0.2f, 0.5f, 0.9f, 1.0f, 1.5f, 4.0f})
    {
        SCOPED_TRACE(x);
        // The tolerance grows with x above 1, for example 4e-5 at 4.0, because float error grows
        // with the value.
        EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(x)), x, 1e-5f * std::fmax(1.0f, x));
    }
    EXPECT_EQ(LinearToGammaSpace(-0.5f), 0.0f);
    const ColorRGBAf linear = GammaToLinearSpace(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(linear.a, 0.5f) << "alpha is not converted";
}

TEST(ColorConversion, BytesAreClampedAndRounded)
{
    // 0.5 * 255 = 127.5 rounds up to 128, while -1 and 2 clamp to 0 and 255.
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(1.0f, 0.5f, -1.0f, 2.0f)), ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(NAN, 0.0f, 0.0f, 0.0f)).r, 0);
    // Red sits in the lowest byte and alpha in the highest: 10 is 0x0A and 40 is 0x28.
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40).AsUInt32(), 0x281E140Au);
}

TEST(ColorTemperature, ClampsTheRangeAndCrossesOverAt6570)
{
    EXPECT_EQ(ColorTemperatureToRGB(500.0f), ColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(50000.0f), ColorTemperatureToRGB(40000.0f));

    const ColorRGBAf daylight = ColorTemperatureToRGB(6600.0f);
    EXPECT_EQ(daylight.b, 1.0f);
    EXPECT_LT(daylight.r, 1.0f);
    EXPECT_EQ(daylight.a, 1.0f);

    const ColorRGBAf candle = ColorTemperatureToRGB(1000.0f);
    EXPECT_EQ(candle.r, 1.0f);
    EXPECT_LT(candle.b, candle.g);

    // Exactly at the crossover red and green use the hot formulas and blue
    // the cool one.
    const float k = 6.57f;
    const ColorRGBAf crossover = ColorTemperatureToRGB(6570.0f);
    EXPECT_FLOAT_EQ(crossover.g, (734.616f * k + 1370.38f + 0.689955f * k * k) / (1699.87f * k - 4625.69f));
    EXPECT_EQ(crossover.r, 1.0f) << "the hot red formula gives 1.004 here, clamped";
    EXPECT_FLOAT_EQ(crossover.b,
                    Clamp01((348.963f - 523.53f * k + 183.62f * k * k) / (2848.82f - 214.52f * k + 78.8614f * k * k)));

    // 0 lies below the clamped range. A NaN channel would fail the check below, since comparisons
    // with NaN are false.
    for (float kelvin : {0.0f, 1500.0f, 3000.0f, 10000.0f, 40000.0f, NAN})
    {
        const ColorRGBAf c = ColorTemperatureToRGB(kelvin);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(c[i] >= 0.0f && c[i] <= 1.0f) << kelvin;
    }
}

// Plays both the services and the settings object, so GetPlayerSettings can hand out this same
// object or null depending on hasSettings.
class FakePlayerServices : public PlayerServices, public PlayerSettingsInterface
{
public:
    bool hasSettings = false;
    int32_t GetColorSpace() const override { return kLinearColorSpace; }
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    PlayerSettingsInterface* GetPlayerSettings() override { return hasSettings ? this : nullptr; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t&) override { return false; }
};

TEST(ActiveColorSpace, ComesFromThePlayerSettings)
{
    EXPECT_EQ(GetActiveColorSpace(), -1) << "no player";
    FakePlayerServices player;
    // The slot now points at a local object, so the previous pointer has to be restored before
    // this test returns. The checks between are non-fatal, so a failure still reaches the restore.
    PlayerServices* previous = SetPlayerServices(&player);
    EXPECT_EQ(GetActiveColorSpace(), -1) << "no player settings yet";
    player.hasSettings = true;
    EXPECT_EQ(GetActiveColorSpace(), 1);
    SetPlayerServices(previous);
}
}  // namespace color_tests
