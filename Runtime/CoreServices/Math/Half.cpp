/*
 * Builds the four conversion tables at compile time and holds the exact path for rounding a float
 * to a half. Small helpers work out one entry by rebiasing exponents and shifting mantissas, and
 * the loops around them fill the arrays. The inline converters in the header index those arrays;
 * the rounding one comes here when its exponent entry is 0.
 */
#include "Runtime/CoreServices/Math/Half.h"

namespace
{
constexpr uint32_t HalfToFloatBits(uint32_t half)
{
    const uint32_t sign = (half >> 15) << 31;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    if (exponent == 31)
        return sign | 0x7F800000u | mantissa << 13;
    // Half exponents are biased by 15 and float exponents by 127, hence the 112: half 0x3C00 has
    // exponent 15, becomes 127 and gives 0x3F800000, which is 1.0.
    if (exponent != 0)
        return sign | (exponent + 112) << 23 | mantissa << 13;
    if (mantissa == 0)
        return sign;
    // Denormal: normalise the mantissa; each shift lowers the exponent by one.
    uint32_t shifts = 0;
    while ((mantissa & 0x400u) == 0)
    {
        mantissa <<= 1;
        ++shifts;
    }
    // Half 0x0001 needs 10 shifts, giving exponent 103, or 2^-24. The mask drops the leading bit,
    // which a normal float leaves implicit.
    return sign | (113 - shifts) << 23 | (mantissa & 0x3FFu) << 13;
}

constexpr std::array<uint32_t, 65536> MakeHalfToFloatTable()
{
    std::array<uint32_t, 65536> table{};
    for (uint32_t h = 0; h < 65536; ++h)
        table[h] = HalfToFloatBits(h);
    return table;
}

constexpr std::array<uint16_t, 512> MakeHalfExponentTable()
{
    std::array<uint16_t, 512> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Byte 141 is the last one included: a rounding carry from it reaches half exponent 30,
        // which is still finite.
        const uint16_t entry = (i >= 113 && i <= 141) ? uint16_t((i - 112) << 10) : uint16_t(0);
        table[i] = entry;
        // A zero entry gets no sign bit, so negative values also signal the slow path with 0.
        table[i + 256] = entry ? uint16_t(entry | 0x8000u) : uint16_t(0);
    }
    return table;
}

struct FloatToHalfEntry
{
    uint16_t base;
    uint8_t shift;
};

constexpr FloatToHalfEntry MakeFloatToHalfEntry(int exponentByte)
{
    const int e = exponentByte - 127;
    if (e < -24)
        return {0, 24};
    // Denormal halves: the base is the implicit leading bit after shifting. For e = -15 it is
    // 0x200, with 14 mantissa bits dropped.
    if (e <= -15)
        return {uint16_t(0x400 >> (-e - 14)), uint8_t(-e - 1)};
    if (e <= 15)
        return {uint16_t((e + 15) << 10), 13};
    // Shifting by 24 clears all 23 mantissa bits, so overflow yields exactly infinity.
    if (e <= 127)
        return {0x7C00, 24};
    return {0x7C00, 13};
}

constexpr std::array<uint16_t, 256> MakeFloatToHalfBaseTable()
{
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = MakeFloatToHalfEntry(i).base;
    return table;
}

constexpr std::array<uint8_t, 256> MakeFloatToHalfShiftTable()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = MakeFloatToHalfEntry(i).shift;
    return table;
}
}  // namespace

constinit const std::array<uint32_t, 65536> HalfToFloatTable = MakeHalfToFloatTable();
constinit const std::array<uint16_t, 512> HalfExponentTable = MakeHalfExponentTable();
constinit const std::array<uint16_t, 256> FloatToHalfBaseTable = MakeFloatToHalfBaseTable();
constinit const std::array<uint8_t, 256> FloatToHalfShiftTable = MakeFloatToHalfShiftTable();

uint16_t FloatToHalfRoundingSlow(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
    if (exponent > 112)
    {
        // Exponent 30 and above: round like the fast path; a carry past the
        // largest finite half, or a larger exponent, gives infinity.
        const uint32_t half = ((exponent - 112) << 10) + ((mantissa + 0x1000u) >> 13);
        // 65520 has exponent byte 142 and mantissa 0x7FF000, so half is 0x7800 + 0x400 = 0x7C00,
        // infinity.
        return uint16_t(sign | (half >= 0x7C00u ? 0x7C00u : half));
    }
    if (exponent < 102)
        return uint16_t(sign);  // below half of the smallest denormal
    // Denormal: the significand (with its hidden bit) shifted to units of
    // 2^-24, rounded half away from zero; 0x400 is the smallest normal.
    const uint32_t significand = mantissa | 0x800000u;
    // The exponent is 102 to 112 here, so the shift stays between 24 and 14.
    const uint32_t shift = 126 - exponent;
    const uint32_t half = (significand + (1u << (shift - 1))) >> shift;
    return uint16_t(sign | half);
}
