/*
 * Converts colours between packed integers, float channels, bytes and HSL, keeping no state
 * between calls. The byte methods take their alpha from MultiplyColourAlpha, and
 * WithAlphaScaledInto forwards to WithAlphaScaled, so each alpha product is written once.
 * HslToColor and ColorToHsl go opposite ways over the same hue scale, where a full turn is 1 and
 * each of the six sectors spans 1/6.
 */
#include "Game/Foundation/ColorHelpers.h"

#include <algorithm>
#include <cmath>

#include "Game/Foundation/ColourAlpha.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using OmbraEngine::Mathf;

Color ColorHelpers::FromRgb(std::int32_t packed)
{
    // 0xFF8000 gives 255, 128 and 0, so 1, 0.502 and 0; the mask drops bits 24 and up, sign bit
    // included.
    auto channel = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; };
    return Color(channel(16), channel(8), channel(0), 1.0f);
}

Color ColorHelpers::WithAlphaScaled(float r, float g, float b, float a, float factor)
{
    return Color(r, g, b, a * factor);
}

void ColorHelpers::WithAlphaScaledInto(float r, float g, float b, float a, float factor, Color& result)
{
    result = WithAlphaScaled(r, g, b, a, factor);
}

Color32 ColorHelpers::ScaleAlpha32(Color32 colour, std::int32_t alpha)
{
    return MultiplyColourAlpha(colour, alpha);
}

void ColorHelpers::WriteScaledAlpha32(Color32 colour, quarn::Ref<quarn::Array<std::uint8_t>> buffer,
                                      std::int32_t offset, std::int32_t alpha)
{
    // The limit below is Length() - 4, since offset + 4 could overflow; ten bytes accept offsets 0
    // to 6.
    quarn::Array<std::uint8_t>& bytes = *buffer;
    // Checked as a whole: a buffer too short is refused before any write.
    if (offset < 0 || offset > bytes.Length() - 4)
        quarn::Throw<quarn::IndexOutOfRangeException>("The colour's four bytes do not fit in the buffer");
    bytes[offset] = colour.r;
    bytes[offset + 1] = colour.g;
    bytes[offset + 2] = colour.b;
    bytes[offset + 3] = MultiplyColourAlpha(colour, alpha).a;
}

Color ColorHelpers::HslToColor(float h, float s, float l, float alpha)
{
    const Color grey(l, l, l, alpha);
    if (!std::isfinite(h) || !std::isfinite(s) || !std::isfinite(l))
        return grey;
    // The wrap in double precision: h + 100000 in single precision would
    // keep only two decimals of the hue.
    const float wrapped = static_cast<float>(std::fmod(static_cast<double>(h) + 100000.0, 1.0));
    // q is the largest channel and p the smallest, with l midway: s = 1, l = 0.5 gives 1 and 0.
    const float q = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    if (q <= 0.0f)
        return grey;
    const float p = 2.0f * l - q;
    // Hue 0.25 gives 1.5: sector 1, f = 0.5, so with q = 1 and p = 0 the colour is (0.5, 1, 0).
    const float scaled = 6.0f * wrapped;
    const float sector = std::floor(scaled);
    // A hue below -100000 wraps negative; 6 h' may reach 6 through rounding.
    if (!(sector >= 0.0f && sector <= 5.0f))
        return grey;
    const float f = scaled - sector;
    const float rising = p + f * (q - p);
    const float falling = q - f * (q - p);
    switch (static_cast<int>(sector))
    {
    case 0: return Color(q, rising, p, alpha);
    case 1: return Color(falling, q, p, alpha);
    case 2: return Color(p, q, rising, alpha);
    case 3: return Color(p, falling, q, alpha);
    case 4: return Color(rising, p, q, alpha);
    default: return Color(q, p, falling, alpha);
    }
}

HslColor01 ColorHelpers::ColorToHsl(float r, float g, float b)
{
    const float m = std::min({r, g, b});
    const float M = std::max({r, g, b});
    const float lightness = (m + M) / 2.0f;
    // Leaving here also keeps black and white from dividing by zero below.
    if (std::fabs(M - m) <= 0.0001f)
        return HslColor01(0.0f, 0.0f, lightness);
    const float saturation = lightness < 0.5f ? (M - m) / (m + M) : (M - m) / (2.0f - M - m);
    const float d = M - m;
    // Gives 1/2 for the largest channel and 2/3 for the smallest, so the difference of two moves
    // the hue by at most 1/6.
    auto distance = [M, d](float c) { return ((M - c) / 6.0f + d / 2.0f) / d; };
    const float rc = distance(r);
    const float gc = distance(g);
    const float bc = distance(b);
    float hue = 0.0f;
    // Red wins a tie: yellow (1, 1, 0) gives 2/3 - 1/2 = 1/6.
    if (Mathf::Approximately(r, M))
        hue = bc - gc;
    else if (Mathf::Approximately(g, M))
        hue = 1.0f / 3.0f + rc - bc;
    else if (Mathf::Approximately(b, M))
        hue = 2.0f / 3.0f + gc - rc;
    // (1, 0, 0.5) gives 0.583 - 0.667 = -0.083, which wraps to 0.917.
    if (hue < 0.0f)
        hue += 1.0f;
    if (hue > 1.0f)
        hue -= 1.0f;
    return HslColor01(hue, saturation, lightness);
}

}  // namespace Game

QUARN_DEFINE(Game::HslColor01);
QUARN_DEFINE(Game::ColorHelpers);
