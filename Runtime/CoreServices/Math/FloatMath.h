#pragma once
// Scalar helpers shared by the math types: the engine's pi, approximate
// comparison and clamping. All are pure functions on floats; none of them
// allocates or reports.
//
// Comparisons with a tolerance are written so that a NaN operand never
// compares as "close": `CompareApproximately(NaN, x)` is false for every x.

#include <cmath>
#include <cstdint>
#include <cstring>

// The single-precision pi used by every engine formula that names 3.1415927.
inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPI / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPI;

inline constexpr float kEpsilon = 0.000001f;

inline bool CompareApproximately(float a, float b, float tolerance = kEpsilon)
{
    return std::fabs(a - b) <= tolerance;
}

inline constexpr float Clamp(float value, float low, float high)
{
    // NaN falls through to `low`, so the result is always inside the range.
    return value >= low ? (value <= high ? value : high) : low;
}

inline constexpr float Clamp01(float value)
{
    return Clamp(value, 0.0f, 1.0f);
}

inline constexpr float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

inline float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}
inline float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}

inline bool IsFinite(float value)
{
    return std::isfinite(value);
}

// Bit patterns, for code that must compare or build floats exactly.
inline uint32_t FloatAsBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
