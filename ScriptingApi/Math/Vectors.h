/*
 * Small float structs carry positions, directions and sizes between C++ code and managed scripts.
 * Arithmetic lives in free operators that take their operands by value and return new values,
 * while lengths, distances and hashes are members computed from the components on demand, with
 * nothing cached. Comparison comes in two kinds that must not be mixed: the tolerant operators for
 * Vector2 and Vector3, and the exact Equals that goes together with GetHashCode. The QUARN_STRUCT
 * block in each type lists what the managed side sees, so a new field or method has to be added
 * there too.
 */
#pragma once
// The managed vector value types Vector2, Vector3 and Vector4, and the float
// limits Mathf takes its epsilon from.
//
// Contract:
// - Components are 32-bit floats in declaration order and nothing else: the
//   types cross internal calls by address as that memory.
// - Arithmetic is single precision in the order written here (the build
//   never fuses multiply-add), so results are the same on every machine.
// - operator== is the approximate equality (squared distance below
//   9.9999994e-11, bit pattern 0x2EDBE6FE); Equals compares exactly, with
//   NaN equal to NaN, and is what collections use.
// - Normalising gives the zero vector unless the magnitude is above 1e-5.

#include <bit>
#include <cmath>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/FloatBits.h"

namespace OmbraEngine
{

// Written as a bit pattern so that no decimal conversion can shift the limit by a rounding step.
// It is compared with a squared distance, so it stands for a gap of about 1e-5 between two points.
inline const float kVectorEqualityThreshold = std::bit_cast<float>(0x2EDBE6FEu);
inline const float kNormalizeThreshold = std::bit_cast<float>(0x3727C5ACu);

// Vector2 names Vector3 in its conversions before that type is complete, so those two members are
// only declared in the class and are defined further down.
struct Vector3;

struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float inX, float inY) : x(inX), y(inY) {}
    // The conversion from Vector3 drops z.
    Vector2(const Vector3& v);
    // Both directions convert implicitly. An expression that mixes the types, such as a Vector2
    // plus a Vector3, therefore fits both operator+ overloads equally well and does not compile
    // until one side is converted by hand.
    operator Vector3() const;

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }
    static Vector2 get_zero() { return Vector2(0.0f, 0.0f); }
    static Vector2 get_up() { return Vector2(0.0f, 1.0f); }

    float get_sqrMagnitude() const { return x * x + y * y; }
    float SqrMagnitude() const { return get_sqrMagnitude(); }
    // Squares first, then takes the root: (3, 4) gives 9 + 16 = 25 and then 5. A component of 1e20
    // squares beyond the float range, so the result is infinity even though the true length would
    // fit.
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    void Normalize();
    // Normalize changes the vector in place, so the work is done on a copy and the source keeps
    // its length.
    Vector2 get_normalized() const
    {
        Vector2 copy = *this;
        copy.Normalize();
        return copy;
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).get_magnitude(); }

    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Vector2& other) const { return FloatEquals(x, other.x) && FloatEquals(y, other.y); }
    // The shift makes the order of the components count. The pattern of 1.0 is 0x3F800000, so (1,
    // 0) hashes to 0x3F800000 and (0, 1) to 0xFE000000; without the shift both would collide.
    std::int32_t GetHashCode() const { return FloatBits(x) ^ (FloatBits(y) << 2); }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Vector2)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_METHOD(Set);
        QUARN_METHOD(get_zero);
        QUARN_METHOD(get_up);
        QUARN_METHOD(get_magnitude);
        QUARN_METHOD(get_sqrMagnitude);
        QUARN_METHOD(get_normalized);
        QUARN_METHOD(Normalize);
        QUARN_METHOD(Dot);
        QUARN_METHOD(Distance);
        // Equals is overloaded, so the cast is needed to select the overload that takes a managed
        // object; the bare member name would be ambiguous.
        QUARN_METHOD_AS("Equals", static_cast<bool (Vector2::*)(quarn::Ref<quarn::Object>) const>(&Vector2::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

inline Vector2 operator+(Vector2 a, Vector2 b)
{
    return Vector2(a.x + b.x, a.y + b.y);
}
inline Vector2 operator-(Vector2 a, Vector2 b)
{
    return Vector2(a.x - b.x, a.y - b.y);
}
inline Vector2 operator-(Vector2 a)
{
    return Vector2(-a.x, -a.y);
}
inline Vector2 operator*(Vector2 v, float d)
{
    return Vector2(v.x * d, v.y * d);
}
inline Vector2 operator*(float d, Vector2 v)
{
    return Vector2(v.x * d, v.y * d);
}
// There is no check of d: a zero divisor gives infinities, or NaN for a zero component. Dividing
// each component rounds once, where multiplying by 1 / d would round twice and could change the
// last bit.
inline Vector2 operator/(Vector2 v, float d)
{
    return Vector2(v.x / d, v.y / d);
}
// Nearness does not chain: with x at 0, 8e-6 and 1.6e-5, neighbours are equal (6.4e-11) but the
// two ends are not (2.56e-10). Hashing or sorting must therefore not rely on this operator.
inline bool operator==(Vector2 a, Vector2 b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy < kVectorEqualityThreshold;
}
// Defined as the negation, so a vector with a NaN component is unequal even to itself: the
// comparison with the threshold is false for NaN. Two equal infinities also subtract to NaN and
// come out unequal.
inline bool operator!=(Vector2 a, Vector2 b)
{
    return !(a == b);
}

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }
    static Vector3 get_zero() { return Vector3(0.0f, 0.0f, 0.0f); }
    static Vector3 get_up() { return Vector3(0.0f, 1.0f, 0.0f); }
    static Vector3 get_back() { return Vector3(0.0f, 0.0f, -1.0f); }

    static float SqrMagnitude(Vector3 v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }
    static float Magnitude(Vector3 v) { return std::sqrt(SqrMagnitude(v)); }
    float get_magnitude() const { return Magnitude(*this); }
    // Returns the result and leaves its argument alone, unlike the member of the same name in
    // Vector2, which works in place.
    static Vector3 Normalize(Vector3 v);
    Vector3 get_normalized() const { return Normalize(*this); }
    // The grouping is part of the result, because float addition is not associative. For (1e8,
    // -1e8, 1) and (1, 1, 1) it gives 0 + 1 = 1; adding the last two products first would lose the
    // 1 and give 0.
    static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    static float Distance(Vector3 a, Vector3 b);
    // t clamped to [0, 1]; each component a + (b - a) t.
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    // Spherical interpolation, computed by the engine.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);

    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Vector3& other) const
    {
        return FloatEquals(x, other.x) && FloatEquals(y, other.y) && FloatEquals(z, other.z);
    }
    // Each component is shifted differently, so a 1.0 in z contributes 0x0FE00000, apart from what
    // it would give in x or y.
    std::int32_t GetHashCode() const { return FloatBits(x) ^ (FloatBits(y) << 2) ^ (FloatBits(z) >> 2); }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Vector3)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(z);
        QUARN_METHOD(Set);
        QUARN_METHOD(get_zero);
        QUARN_METHOD(get_up);
        QUARN_METHOD(get_back);
        QUARN_METHOD(get_magnitude);
        QUARN_METHOD(Magnitude);
        QUARN_METHOD(SqrMagnitude);
        QUARN_METHOD(get_normalized);
        QUARN_METHOD(Normalize);
        QUARN_METHOD(Dot);
        QUARN_METHOD(Distance);
        QUARN_METHOD(Lerp);
        QUARN_METHOD(Slerp);
        QUARN_METHOD_AS("Equals", static_cast<bool (Vector3::*)(quarn::Ref<quarn::Object>) const>(&Vector3::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

inline Vector3 operator+(Vector3 a, Vector3 b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 operator-(Vector3 a, Vector3 b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3 operator-(Vector3 a)
{
    return Vector3(-a.x, -a.y, -a.z);
}
inline Vector3 operator*(Vector3 v, float d)
{
    return Vector3(v.x * d, v.y * d, v.z * d);
}
inline Vector3 operator*(float d, Vector3 v)
{
    return Vector3(v.x * d, v.y * d, v.z * d);
}
inline Vector3 operator/(Vector3 v, float d)
{
    return Vector3(v.x / d, v.y / d, v.z / d);
}
inline bool operator==(Vector3 a, Vector3 b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return (dx * dx + dy * dy) + dz * dz < kVectorEqualityThreshold;
}
inline bool operator!=(Vector3 a, Vector3 b)
{
    return !(a == b);
}

inline Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
// The depth is filled with 0, so a round trip loses it: (1, 2, 3) becomes (1, 2) and comes back as
// (1, 2, 0).
inline Vector2::operator Vector3() const
{
    return Vector3(x, y, 0.0f);
}

// Has no approximate operator==, so comparing two of these goes through the exact Equals.
struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Vector4() = default;
    Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool Equals(const Vector4& other) const
    {
        return FloatEquals(x, other.x) && FloatEquals(y, other.y) && FloatEquals(z, other.z) && FloatEquals(w, other.w);
    }
    std::int32_t GetHashCode() const
    {
        return FloatBits(x) ^ (FloatBits(y) << 2) ^ (FloatBits(z) >> 2) ^ (FloatBits(w) >> 1);
    }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Vector4)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(z);
        QUARN_FIELD(w);
        QUARN_METHOD_AS("Equals", static_cast<bool (Vector4::*)(quarn::Ref<quarn::Object>) const>(&Vector4::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(ToString);
    }
};

inline Vector4 operator-(Vector4 a, Vector4 b)
{
    return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

// The float limits Mathf chooses its epsilon from: the smallest normal single
// when FlushToZero is set (it is), else the smallest denormal.
class MathfLimits final
{
public:
    // All three are volatile, so a reader loads them at run time and the compiler cannot fold the
    // choice between the limits. This one is about 1.18e-38.
    static inline volatile float MinNormal = std::bit_cast<float>(0x00800000u);
    // About 1.4e-45. A processor that flushes denormals treats it as 0, which would make it
    // useless as an epsilon there.
    static inline volatile float MinDenormal = std::bit_cast<float>(0x00000001u);
    static inline volatile bool FlushToZero = true;
};

}  // namespace OmbraEngine
