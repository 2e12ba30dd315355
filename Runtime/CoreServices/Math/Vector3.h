/*
 * Provides three-float vector arithmetic, along with the cross product, length and normalising
 * helpers that the rotation code builds on. Operators return new values, and the compound forms
 * change the left side and return it. Lengths go from Dot through SqrMagnitude to Magnitude, and
 * both normalising functions divide by that result.
 */
#pragma once
// `Vector3f`: the engine's vector of three floats (x, y, z), 12 bytes, no
// padding, so arrays of it match packed vertex positions. A plain value type:
// default-constructed to zero, freely copied.
//
// `Normalize` divides by the length and so yields NaN for a zero vector;
// `NormalizeSafe` returns a fallback instead when the length is below
// `kVectorNormalizeEpsilon`.

#include "Runtime/CoreServices/Math/FloatMath.h"

struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three consecutive floats, so v must point to at least that many. Being explicit, it
    // keeps a float pointer from turning into a vector unnoticed.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    // The index is unchecked and must be 0 to 2. QuaternionToEuler uses this to write angles by
    // axis number.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    // The pointer refers to this object's own storage and is valid as long as the vector lives.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    constexpr bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vector3f& v) const { return !(*this == v); }

    constexpr Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Divides each component directly; a zero s gives infinities or NaN instead of an error.
    constexpr Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};

// Shared length threshold: NormalizeSafe, the look rotations and Vector3Slerp all compare against
// it, so changing it moves their fallback points together.
inline constexpr float kVectorNormalizeEpsilon = 0.00001f;

constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
constexpr Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
constexpr Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
constexpr Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

// Componentwise: (1, 2, 3) and (4, 5, 6) give (4, 10, 18), where Dot gives the sum, 32.
constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: xAxis with yAxis gives zAxis, and swapping the arguments negates the result. The
// length is |a||b| times the sine of the angle between them, so parallel inputs give zero.
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
// The squares are formed first, so components around 3e19 overflow to an infinite length although
// they fit in a float themselves.
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float length = Magnitude(v);
    // A length equal to the threshold, or NaN, also selects the fallback, which is returned as
    // given and not normalised.
    return length > kVectorNormalizeEpsilon ? v / length : fallback;
}
// Extrapolates for t outside 0 to 1. At t = 1 rounding can leave the result slightly off b.
constexpr Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
// Picks per component, so the result can mix both inputs: (1, 5, 2) and (3, 4, 2) give (1, 4, 2).
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float tolerance = kEpsilon)
{
    return CompareApproximately(a.x, b.x, tolerance) && CompareApproximately(a.y, b.y, tolerance) &&
           CompareApproximately(a.z, b.z, tolerance);
}

// One infinite or NaN component is enough to make the whole vector fail.
inline bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

// Fails the build if a member or padding changes the size that indexing and GetPtr rely on.
static_assert(sizeof(Vector3f) == 12);
