#pragma once
// The managed colour value types: Color (four single channels, 1 full
// intensity, never clamped) and Color32 (four byte channels; as one 32-bit
// word r is the low byte and a the high one).
//
// Contract:
// - Both are their four channels in declaration order and nothing else: they
//   cross internal calls by address as that memory.
// - Arithmetic is single precision in the order written here (the build never
//   fuses multiply-add), so results are the same on every machine.
// - Color to Color32 truncates, it does not round: a channel below 0 (or NaN)
//   gives 0, otherwise min(c, 1) * 255 cut toward zero (0.999 gives 254).
// - Color32 to Color divides each byte by 255 (a division, not a product with
//   the reciprocal, so 128 gives exactly 128/255).
// - Equals compares exactly with NaN equal to NaN; both Lerps clamp their
//   parameter below 0 to 0 and above 1 to 1.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/FloatBits.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

struct Color32;

struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    Color(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }

    // Every channel x + (y - x) * t, t clamped to [0, 1] first.
    static Color Lerp(Color x, Color y, float t);
    static Vector4 op_Implicit(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    operator Vector4() const { return op_Implicit(*this); }

    // False unless the object is a boxed Color.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Color& other) const
    {
        return FloatEquals(r, other.r) && FloatEquals(g, other.g) && FloatEquals(b, other.b) && FloatEquals(a, other.a);
    }
    std::int32_t GetHashCode() const { return Vector4(r, g, b, a).GetHashCode(); }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Color)
    {
        QUARN_FIELD(r);
        QUARN_FIELD(g);
        QUARN_FIELD(b);
        QUARN_FIELD(a);
        QUARN_METHOD(get_red);
        QUARN_METHOD(get_green);
        QUARN_METHOD(get_blue);
        QUARN_METHOD(get_white);
        QUARN_METHOD(get_black);
        QUARN_METHOD(get_magenta);
        QUARN_METHOD(get_gray);
        QUARN_METHOD(Lerp);
        QUARN_METHOD(op_Implicit);
        QUARN_METHOD_AS("Equals", static_cast<bool (Color::*)(quarn::Ref<quarn::Object>) const>(&Color::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

inline Color operator+(Color x, Color y)
{
    return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}

inline Color operator-(Color x, Color y)
{
    return Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}

// Alpha is scaled too.
inline Color operator*(Color c, float s)
{
    return Color(c.r * s, c.g * s, c.b * s, c.a * s);
}

inline Color operator*(float s, Color c)
{
    return c * s;
}

struct Color32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    Color32() = default;
    Color32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    Color32(const Color& c) : Color32(op_Implicit(c)) {}
    operator Color() const { return op_Implicit(*this); }

    static Color32 op_Implicit(Color c);
    static Color op_Implicit(Color32 c);
    // Each channel xc + (yc - xc) * t cut toward zero, with the difference
    // taken as a signed integer and t clamped to [0, 1].
    static Color32 Lerp(Color32 x, Color32 y, float t);

    bool operator==(const Color32&) const = default;
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Color32)
    {
        QUARN_FIELD(r);
        QUARN_FIELD(g);
        QUARN_FIELD(b);
        QUARN_FIELD(a);
        QUARN_METHOD_AS("op_Implicit", static_cast<Color32 (*)(Color)>(&Color32::op_Implicit));
        QUARN_METHOD_AS("op_Implicit", static_cast<Color (*)(Color32)>(&Color32::op_Implicit));
        QUARN_METHOD(Lerp);
        QUARN_METHOD(ToString);
    }
};

}  // namespace OmbraEngine
