#pragma once
// Single-precision helpers shared by the managed value types: the bit pattern
// a float hashes by, the float equality of Equals (NaN equals NaN, -0 equals
// +0), and the one saturating conversion to int every float-to-int member
// uses (NaN gives 0, values beyond the int range give its nearest end), so
// that no conversion is undefined behaviour.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace OmbraEngine
{

inline std::int32_t FloatBits(float value)
{
    return std::bit_cast<std::int32_t>(value);
}

inline bool FloatEquals(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Truncation toward zero, saturated.
inline std::int32_t SaturatingToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483649.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace OmbraEngine
