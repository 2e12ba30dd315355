/*
 * Packs float colours and directions into 32-bit texels and unpacks them, keeping no state. Red or
 * x sits in the lowest bits in each format, and the top bits carry the exponent, multiplier,
 * strength or filler. Both colour encoders pick the shared scale from the largest channel first,
 * then quantise all three channels against it.
 */
#include "Platform/GIKit/KitEncoding.h"

#include <algorithm>
#include <cmath>

namespace Enlighten
{
namespace
{
uint32_t ToByte(float value)
{
    return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

uint32_t EncodeRgb9e5(const float* rgb)
{
    constexpr int kMantissaBits = 9;
    constexpr int kBias = 15;
    constexpr int kMaxExponent = 31;
    constexpr float kMaxValue = float(511.0 / 512.0 * 65536.0);  // (2^9 - 1) / 2^9 x 2^(31 - 15)
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isnan(rgb[i]) ? 0.0f : std::clamp(rgb[i], 0.0f, kMaxValue);
    const float maximum = std::max({c[0], c[1], c[2]});
    // A maximum of 1.0 gives exponent 0 + 1 + 15 = 16 and scale 2^-8, hence mantissa 256. The
    // 1e-30 floor keeps log2 finite for black, which ends at exponent 0.
    int exponent = std::max(-kBias - 1, int(std::floor(std::log2(std::max(maximum, 1e-30f))))) + 1 + kBias;
    double scale = std::ldexp(1.0, exponent - kBias - kMantissaBits);
    // Rounding can push the mantissa to 512, which needs a tenth bit. A maximum of 1.999 does so
    // at scale 2^-8, and the next exponent stores it as 256.
    if (int(std::floor(maximum / scale + 0.5)) == (1 << kMantissaBits))
    {
        ++exponent;
        scale *= 2.0;
    }
    exponent = std::clamp(exponent, 0, kMaxExponent);
    uint32_t texel = uint32_t(exponent) << 27;
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t mantissa = std::min(511u, uint32_t(std::floor(c[i] / scale + 0.5)));
        texel |= mantissa << (9 * i);
    }
    return texel;
}

void DecodeRgb9e5(uint32_t texel, float (&rgb)[3])
{
    const int exponent = int(texel >> 27);
    const double scale = std::ldexp(1.0, exponent - 15 - 9);
    for (int i = 0; i < 3; ++i)
        rgb[i] = float(double((texel >> (9 * i)) & 511u) * scale);
}

uint32_t EncodeRgbm(const float* rgb)
{
    // A largest channel of 1.0 becomes 0.2, or step 51. The small tolerance below stops float
    // error from lifting that to 52, and the minimum step of 1 keeps the later division away from
    // zero for black.
    const float maximum = std::max({rgb[0], rgb[1], rgb[2], 0.0f}) / kRgbmRange;
    // The smallest multiplier step that holds the largest channel.
    const int step = std::clamp(int(std::ceil(double(maximum) * 255.0 - 1e-4)), 1, 255);
    const float m = float(step) / 255.0f;
    uint32_t texel = uint32_t(step) << 24;
    for (int i = 0; i < 3; ++i)
        texel |= ToByte(rgb[i] / (m * kRgbmRange)) << (8 * i);
    return texel;
}

void DecodeRgbm(uint32_t texel, float (&rgb)[3])
{
    const float m = float(texel >> 24) / 255.0f * kRgbmRange;
    for (int i = 0; i < 3; ++i)
        rgb[i] = float((texel >> (8 * i)) & 255u) / 255.0f * m;
}

uint32_t EncodeDirection(const float* d)
{
    // Direction (0, 0, 1) with strength 0.5 gives 0x80FF8080, as 127.5 rounds up to 128.
    uint32_t texel = ToByte(d[3]) << 24;
    for (int i = 0; i < 3; ++i)
        texel |= ToByte(d[i] * 0.5f + 0.5f) << (8 * i);
    return texel;
}

void DecodeRgbxNormal(uint32_t texel, float (&normal)[3])
{
    for (int i = 0; i < 3; ++i)
        normal[i] = float((texel >> (8 * i)) & 255u) / 127.5f - 1.0f;
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // A zero texel, as GeoRGBXTexture::Init leaves it, would otherwise decode to the diagonal (-1,
    // -1, -1) and needs its own test.
    if (texel == 0 || !(length > 1e-6f))
    {
        normal[0] = normal[1] = 0.0f;
        normal[2] = 1.0f;
        return;
    }
    for (float& component : normal)
        component /= length;
}

uint32_t EncodeRgbxNormal(const float* normal)
{
    // The filled fourth byte keeps an encoded normal from ever equalling the zero texel that
    // DecodeRgbxNormal treats as empty.
    uint32_t texel = 0xFFu << 24;
    for (int i = 0; i < 3; ++i)
        texel |= ToByte(normal[i] * 0.5f + 0.5f) << (8 * i);
    return texel;
}
}  // namespace Enlighten
