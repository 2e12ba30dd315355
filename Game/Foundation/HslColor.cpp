/*
 * Converts colours between RGB and hue, saturation and lightness, both ways through static
 * functions that keep no state. Hue is brought back into one turn in both directions by the same
 * wrapping helper.
 */
#include "Game/Foundation/HslColor.h"

#include <algorithm>
#include <cmath>

namespace Game
{

using OmbraEngine::Color;

namespace
{

// x - floor(x / n) * n: a value in [0, n) for any x.
float Repeat(float x, float n)
{
    // Floor rounds down, so negative input wraps too: -30 with n = 360 gives -30 + 360 = 330.
    return x - std::floor(x / n) * n;
}

}  // namespace

HslColor HslColor::FromColor(Color colour)
{
    const float mn = std::min({colour.r, colour.g, colour.b});
    const float mx = std::max({colour.r, colour.g, colour.b});
    const float l = (mn + mx) / 2.0f;
    // Greys leave here with hue 0, before d = 0 could be used as a divisor.
    if (mn == mx)
        return HslColor(0.0f, 0.0f, l, colour.a);
    const float d = mx - mn;
    float h;
    if (colour.r == mx)
        h = (colour.g - colour.b) / d;
    else if (colour.g == mx)
        h = (colour.b - colour.r) / d + 2.0f;
    else
        h = (colour.r - colour.g) / d + 4.0f;
    const float s = l <= 0.5f ? d / (mn + mx) : d / (2.0f - mn - mx);
    // For (1, 0, 0.5), h is -0.5, or -30 degrees, which wraps to 330.
    return HslColor(Repeat(h * 60.0f, 360.0f), s, l, colour.a);
}

Color HslColor::ToColor(float hue, float saturation, float lightness, float alpha)
{
    if (saturation == 0.0f)
        return Color(lightness, lightness, lightness, alpha);
    const float q =
        lightness <= 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    // p is the smallest channel and q the largest: saturation 1 at lightness 0.5 gives q = 1, p =
    // 0.
    const float p = 2.0f * lightness - q;
    return Color(HueToChannel(p, q, hue + 120.0f), HueToChannel(p, q, hue), HueToChannel(p, q, hue - 120.0f), alpha);
}

float HslColor::HueToChannel(float p, float q, float h)
{
    const float wrapped = Repeat(h, 360.0f);
    if (wrapped < 60.0f)
        return p + (q - p) * wrapped / 60.0f;
    if (wrapped < 180.0f)
        return q;
    if (wrapped < 240.0f)
        return p + (q - p) * (240.0f - wrapped) / 60.0f;
    return p;
}

}  // namespace Game

QUARN_DEFINE(Game::HslColor);
