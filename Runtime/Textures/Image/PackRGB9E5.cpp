#include "Runtime/Textures/Image/PackRGB9E5.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kLargestValue = 65408.0f;
constexpr int kExponentBias = 15;
constexpr int kMantissaBits = 9;
constexpr int kSmallestExponent = -kExponentBias - 1;

// Written as a test of "above 0" so that NaN becomes 0 as well.
float ClampComponent(float value)
{
    return value > 0.0f ? std::min(value, kLargestValue) : 0.0f;
}

// The unbiased binary exponent of a non-negative float, from its bits (0 and
// subnormals read below the smallest exponent and are raised to it).
int BinaryExponent(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return std::max(int((bits >> 23) & 0xFFu) - 127, kSmallestExponent);
}

uint32_t Mantissa(float component, float step)
{
    return uint32_t(std::floor(double(component) / double(step) + 0.5)) & 0x1FFu;
}
}  // namespace

uint32_t PackRGB9E5(float red, float green, float blue)
{
    const float r = ClampComponent(red), g = ClampComponent(green), b = ClampComponent(blue);
    const int exponent = BinaryExponent(std::max(r, std::max(g, b)));
    float step = std::ldexp(1.0f, exponent - (kMantissaBits - 1));
    int stored = exponent + kExponentBias + 1;
    // Rounding the largest component may carry into a tenth bit: the next
    // exponent up holds it.
    if (std::floor(double(std::max(r, std::max(g, b))) / double(step) + 0.5) == double(1 << kMantissaBits))
    {
        step *= 2.0f;
        ++stored;
    }
    return Mantissa(r, step) | Mantissa(g, step) << 9 | Mantissa(b, step) << 18 | uint32_t(stored) << 27;
}
