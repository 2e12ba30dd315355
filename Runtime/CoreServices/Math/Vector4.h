/*
 * Plain four-float arithmetic, evaluated component by component and constexpr where no square root
 * or tolerance test is involved. Operators return new values and compound operators change the
 * left side in place. Dot feeds SqrMagnitude, which feeds Magnitude, and all of them count w like
 * any other component.
 */
#pragma once
// `Vector4f`: the engine's vector of four floats (x, y, z, w), 16 bytes; the
// shader-constant and homogeneous-coordinate type. Default-constructed to zero.

#include "Runtime/CoreServices/Math/Vector3.h"

struct Vector4f
{
    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}
    // Reads four consecutive floats, so v must point to at least that many. Being explicit, it
    // stops a bare pointer from turning into a vector silently.
    explicit Vector4f(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    // Indexes from x across the adjacent members: 0 gives x, 3 gives w. The index is not checked
    // and must stay within 0 to 3.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    constexpr Vector3f xyz() const { return Vector3f(x, y, z); }

    // Exact comparison: a NaN component makes a vector unequal even to itself, while -0 equals +0.
    // CompareApproximately is the tolerant form.
    constexpr bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    constexpr bool operator!=(const Vector4f& v) const { return !(*this == v); }

    constexpr Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    constexpr Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    constexpr Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    constexpr Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    static const Vector4f zero;
    static const Vector4f one;
};

inline constexpr Vector4f Vector4f::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4f Vector4f::one{1.0f, 1.0f, 1.0f, 1.0f};

constexpr Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
constexpr Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
constexpr Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
constexpr Vector4f operator*(float s, const Vector4f& v)
{
    return v * s;
}
constexpr Vector4f operator/(const Vector4f& v, float s)
{
    return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s);
}

constexpr float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
constexpr float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// t is not clamped, so values outside 0 to 1 extrapolate. From 2 to 6 with t = 0.25, a component
// becomes 2 + 4 * 0.25 = 3.
constexpr Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return a + (b - a) * t;
}

inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float tolerance = kEpsilon)
{
    return CompareApproximately(a.x, b.x, tolerance) && CompareApproximately(a.y, b.y, tolerance) &&
           CompareApproximately(a.z, b.z, tolerance) && CompareApproximately(a.w, b.w, tolerance);
}

// Guards the packed layout that indexing and GetPtr rely on.
static_assert(sizeof(Vector4f) == 16);
