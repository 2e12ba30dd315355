#pragma once
// Conversion between 32-bit floats and 16-bit half floats (IEEE 754 binary32
// and binary16) through lookup tables. Texture pixel formats, vertex formats
// and the graphics back ends convert inline with these tables.
//
// The tables are computed at compile time and live in read-only memory, so
// they are valid before any code runs (including other static initialisers)
// and can never be written: every thread may read them at any time.
//
// - `HalfToFloatTable[h]` is the bit pattern of the float with exactly the
//   value of half h. Infinities stay infinities; a NaN keeps its sign and its
//   10 mantissa bits moved to the top of the float mantissa.
// - `HalfExponentTable[f >> 23]` (sign and exponent byte of a float) is the
//   half's sign and exponent for float exponent bytes 113-141, 0 for every
//   other byte: 0 means the value needs the exact path (zeros, denormals,
//   large values, infinities and NaNs).
// - `FloatToHalfBaseTable[e]` and `FloatToHalfShiftTable[e]`, indexed by a
//   float's exponent byte: half = sign | base[e] + (mantissa >> shift[e]), the
//   dropped mantissa bits truncated. Too small values become zero, too large
//   ones infinity.

#include <array>
#include <cstdint>

#include "Runtime/CoreServices/Math/FloatMath.h"

extern const std::array<uint32_t, 65536> HalfToFloatTable;
extern const std::array<uint16_t, 512> HalfExponentTable;
extern const std::array<uint16_t, 256> FloatToHalfBaseTable;
extern const std::array<uint8_t, 256> FloatToHalfShiftTable;

inline float HalfToFloat(uint16_t half)
{
    return BitsAsFloat(HalfToFloatTable[half]);
}

// Truncating conversion. A NaN stays a NaN even when its set mantissa bits are
// all below the ones a half keeps.
inline uint16_t FloatToHalf(float value)
{
    const uint32_t bits = FloatAsBits(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    uint32_t half = FloatToHalfBaseTable[exponent] + (mantissa >> FloatToHalfShiftTable[exponent]);
    if (exponent == 0xFFu && mantissa != 0 && half == 0x7C00u)
        half |= 0x200u;
    return uint16_t(sign | half);
}

// Rounding conversion (to nearest, a tie rounds away from zero): the exponent
// table gives sign and exponent of normal halves and the mantissa adds
// (mantissa + 0x1000) >> 13, a carry moving into the exponent; zeros,
// denormals, the top exponent, overflow, infinities and NaNs take the exact
// slow path. The blitter's float converters use it; FloatToHalf (truncating)
// serves everything that names no rounding.
uint16_t FloatToHalfRoundingSlow(uint32_t bits);
inline uint16_t FloatToHalfRounding(float value)
{
    const uint32_t bits = FloatAsBits(value);
    const uint32_t exponent = HalfExponentTable[bits >> 23];
    if (exponent != 0)
        return uint16_t(exponent + (((bits & 0x7FFFFFu) + 0x1000u) >> 13));
    return FloatToHalfRoundingSlow(bits);
}
