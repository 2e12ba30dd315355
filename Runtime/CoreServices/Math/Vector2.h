/*
 * Gives two-float vectors their arithmetic, products, lengths and comparisons. The operators work
 * component by component, and the length functions build on each other: Normalize uses Magnitude,
 * which uses SqrMagnitude, which uses Dot.
 */
#pragma once
// `Vector2f`: the engine's vector of two floats (x, y), 8 bytes, no padding.
// A plain value type: default-constructed to zero, freely copied.

#include "Runtime/CoreServices/Math/FloatMath.h"

struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Indexes from the address of x, relying on y following directly. The index is not checked and
    // must be 0 or 1.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: a vector holding NaN differs from itself, while 0 and -0 are equal.
    constexpr bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2f& v) const { return !(*this == v); }

    constexpr Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    // s is passed by value, so v *= v.x scales both components by the old x.
    constexpr Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    constexpr Vector2f operator-() const { return Vector2f(-x, -y); }

    // Defined after the struct, because the type is still incomplete inside its own body.
    static const Vector2f zero;
    static const Vector2f one;
};

inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};

constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
constexpr Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
constexpr Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
constexpr Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
constexpr float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
constexpr float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// (3, 4) has length 5 and gives (0.6, 0.8). A zero vector divides zero by zero and gives NaN.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
// t is not clamped: from (0, 0) to (10, 20), t = 1.5 gives (15, 30).
constexpr Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    return a + (b - a) * t;
}
// fmin and fmax return the other operand when one is NaN, so a NaN component in one input does not
// spread.
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::fmin(a.x, b.x), std::fmin(a.y, b.y));
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
}

// Tests each component separately, not the distance between the points.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float tolerance = kEpsilon)
{
    return CompareApproximately(a.x, b.x, tolerance) && CompareApproximately(a.y, b.y, tolerance);
}

inline bool IsFinite(const Vector2f& v)
{
    return IsFinite(v.x) && IsFinite(v.y);
}

static_assert(sizeof(Vector2f) == 8);
