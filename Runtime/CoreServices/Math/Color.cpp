/*
 * Converts colours between float and byte channels and between gamma and linear light, reads
 * colours from text, and derives a colour from a temperature. Text enters through ParseHtmlColor,
 * which picks the name table or the hex reader by the leading "#"; both write the result only when
 * they succeed. Nothing here keeps state of its own: the active colour space is asked of the
 * player settings on each call.
 */
#include "Runtime/CoreServices/Math/Color.h"

#include <cmath>

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

// Sections: byte conversions; colour spaces; colour names and hexadecimal
// colours; colour temperature; active colour space.

// --- Byte conversions -----------------------------------------------------------

uint8_t NormalizedToByte(float value)
{
    // Adding 0.5 before the cast, which truncates, rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    // The clamp comes first so that 1.0 ends at 255.5, hence 255, and larger input cannot overflow
    // the byte.
    return uint8_t(Clamp01(value) * 255.0f + 0.5f);
}

ColorRGBA32::ColorRGBA32(const ColorRGBAf& c)
    : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a))
{
}

ColorRGBAf ColorRGBA32::ToColorRGBAf() const
{
    return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// --- Colour spaces ---------------------------------------------------------------

float GammaToLinearSpace(float value)
{
    // Negative input also takes this straight piece and stays negative, while LinearToGammaSpace
    // turns negatives into 0, so they do not survive a round trip.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    // Above 1 a plain power takes over, so bright values are not clamped: 2.0 becomes about 4.59.
    // Both curves give 1 at 1, so there is no jump.
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    // Nothing is darker than black: a negative linear value has no gamma
    // value (the power below would not be defined for it).
    if (value <= 0.0f)
        return 0.0f;
    // 0.0031308 is 0.04045 / 12.92, the point where the two pieces meet.
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 1.0f / 2.2f);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color)
{
    // Alpha is passed through unchanged, as it is not a light intensity.
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color)
{
    return ColorRGBAf(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}

// --- Colour names and hexadecimal colours -----------------------------------------

namespace
{
struct NamedColor
{
    std::string_view name;
    ColorRGBA32 color;
};

// Matched in this order; the first match wins.
constexpr NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},        {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},          {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}},    {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},      {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},         {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},        {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view name)
{
    // The sizes must match first: the comparison covers only name.size() characters, so "redder"
    // would otherwise pass as "red", and a shorter view could be read past its end.
    return text.size() == name.size() && StrNICmp(text.data(), name.data(), name.size()) == 0;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool ParseColorName(std::string_view text, ColorRGBA32& out)
{
    for (const NamedColor& named : kNamedColors)
    {
        if (EqualsIgnoringAsciiCase(text, named.name))
        {
            out = named.color;
            return true;
        }
    }
    return false;
}

// `digits` is the text after "#", already known to hold only hex digits.
bool ParseHexColor(std::string_view digits, ColorRGBA32& out)
{
    const bool shortForm = digits.size() == 3 || digits.size() == 4;
    const bool longForm = digits.size() == 6 || digits.size() == 8;
    if (!shortForm && !longForm)
        return false;

    // The short form doubles each digit: "f80" reads as "ff8800".
    char pairs[8];
    const size_t channelCount = shortForm ? digits.size() : digits.size() / 2;
    for (size_t i = 0; i < channelCount; ++i)
    {
        // For "ff8800", i = 1 copies digits 2 and 3, the pair "88"; for "f80" it copies digit 1
        // twice, giving the same pair.
        pairs[2 * i] = shortForm ? digits[i] : digits[2 * i];
        pairs[2 * i + 1] = shortForm ? digits[i] : digits[2 * i + 1];
    }
    // Starting at 255 leaves alpha opaque when the text holds only three channels.
    uint8_t channels[4] = {255, 255, 255, 255};
    HexStringToBytes(pairs, channelCount, channels);
    out = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
}  // namespace

bool ParseHtmlColor(std::string_view text, ColorRGBA32& out)
{
    if (text.empty() || text[0] != '#')
        return ParseColorName(text, out);

    const std::string_view digits = text.substr(1);
    // Nine is "#" plus eight digits. A lone "#" gets past this test and the loop, then fails on
    // its length in ParseHexColor.
    if (text.size() > 9)
        return false;
    for (char c : digits)
        if (!IsHexDigit(c))
            return false;
    return ParseHexColor(digits, out);
}

// --- Colour temperature -------------------------------------------------------------

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    // Rational fits to the black-body locus, in thousands of kelvin.
    const float k = kelvin < 1000.0f ? 1.0f : std::fmin(kelvin, 40000.0f) / 1000.0f;
    const float k2 = k * k;

    float red, green, blue;
    // The fits for hotter colours must stay out of the low range: their denominators reach zero
    // near k = 3.53 for red and 2.72 for green.
    if (k < 6.57f)
    {
        red = 1.0f;
        green = (414.271f * k - 399.809f + 111.543f * k2) / (164.143f * k + 2779.24f + 84.7356f * k2);
    }
    else
    {
        red = (0.216422f * k + 1.35651f + 0.000633715f * k2) / (0.918711f * k - 3.24223f);
        green = (734.616f * k + 1370.38f + 0.689955f * k2) / (1699.87f * k - 4625.69f);
    }
    if (k > 6.57f)
        blue = 1.0f;
    else
        blue = (348.963f - 523.53f * k + 183.62f * k2) / (2848.82f - 214.52f * k + 78.8614f * k2);

    // The clamp is needed because the fits leave the 0 to 1 range: at 1500 K the blue numerator is
    // about -23, which ends as 0.
    return ColorRGBAf(Clamp01(red), Clamp01(green), Clamp01(blue), 1.0f);
}

// --- Active colour space ---------------------------------------------------------------

int32_t GetActiveColorSpace()
{
    PlayerServices* services = GetPlayerServices();
    PlayerSettingsInterface* settings = services ? services->GetPlayerSettings() : nullptr;
    // Callers must expect kUninitializedColorSpace whenever the services or their settings are
    // absent.
    return settings ? settings->GetColorSpace() : kUninitializedColorSpace;
}
