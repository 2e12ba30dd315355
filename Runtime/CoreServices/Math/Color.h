#pragma once
// Colours: `ColorRGBAf` (four floats; `ColorRGBA` is the same type) and
// `ColorRGBA32` (four bytes red, green, blue, alpha in this memory order),
// the gamma/linear conversions, colour names and "#" hexadecimal colours, the
// colour of a black body at a temperature, and the active colour space.
//
// Contract:
// - Conversions to bytes clamp each channel to [0, 1] and round (x 255 + 0.5,
//   truncated); NaN becomes 0.
// - Gamma/linear conversions apply to red, green and blue; alpha is linear in
//   both spaces and passes unchanged.
// - `GetActiveColorSpace` asks the player settings through the player's
//   services (PlayerServices.h); without them it answers -1.

#include <cstdint>
#include <string_view>

#include "Runtime/CoreServices/Math/FloatMath.h"

struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    constexpr bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    constexpr ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    constexpr ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
};

using ColorRGBA = ColorRGBAf;

constexpr ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
constexpr ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
constexpr ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
constexpr ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
constexpr ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return c * s;
}
constexpr ColorRGBAf Lerp(const ColorRGBAf& x, const ColorRGBAf& y, float t)
{
    return x + (y - x) * t;
}

inline bool CompareApproximately(const ColorRGBAf& x, const ColorRGBAf& y, float tolerance = kEpsilon)
{
    return CompareApproximately(x.r, y.r, tolerance) && CompareApproximately(x.g, y.g, tolerance) &&
           CompareApproximately(x.b, y.b, tolerance) && CompareApproximately(x.a, y.a, tolerance);
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(const ColorRGBAf& c);

    constexpr bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    // The four bytes as one little-endian 32-bit word (red in the low byte),
    // the form vertex colours take in packed vertex records.
    constexpr uint32_t AsUInt32() const
    {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    ColorRGBAf ToColorRGBAf() const;
};

static_assert(sizeof(ColorRGBAf) == 16);
static_assert(sizeof(ColorRGBA32) == 4);

// [0, 1] to a byte: clamped, x 255 + 0.5, truncated.
uint8_t NormalizedToByte(float value);

// Gamma to linear: values up to 0.04045 are divided by 12.92, values below 1
// become ((x + 0.055) / 1.055) ^ 2.4, 1 stays 1, values above 1 are raised to
// 2.2. LinearToGammaSpace is its inverse, piece by piece, and gives 0 for
// values of 0 or less.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color);
ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color);

// Parses a colour name ("red", "lightblue", ... compared ignoring ASCII case)
// or "#" followed by 3, 4, 6 or 8 hexadecimal digits (RGB, RGBA, RRGGBB,
// RRGGBBAA; a colour without alpha gets 255). Returns false, leaving `out`
// unchanged, for anything else.
bool ParseHtmlColor(std::string_view text, ColorRGBA32& out);

// The colour of a black body at `kelvin` (clamped to 1000-40000), alpha 1.
ColorRGBAf ColorTemperatureToRGB(float kelvin);

// Colour spaces as the player settings store them.
enum ColorSpace : int32_t
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// The colour space of the player settings (1 linear), or -1 when there is no
// player settings object.
int32_t GetActiveColorSpace();
