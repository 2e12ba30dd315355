/*
 * Checks the tables and functions that convert between 16-bit and 32-bit floats. Widening is
 * compared bit for bit and by value, and narrowing is tested in a truncating and a rounding form.
 * The tests that sweep the half range build on one another: widening is checked against values
 * computed with ldexp, then narrowing is checked by sending widened halves back. The exponent
 * table is a shortcut that has to agree with the slower base and shift tables wherever its entry
 * is not zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/CoreServices/Math/Half.h"

namespace half_tests
{
struct HalfRow
{
    const char* name;
    uint16_t half;
    // Kept as bits because a float comparison would treat 0 and -0 as equal and NaN as unequal to
    // itself.
    uint32_t floatBits;
};

TEST(HalfTables, HalfToFloatGivesExactBitPatterns)
{
    const HalfRow rows[] = {
        {"one", 0x3C00, 0x3F800000},
        {"minus two", 0xC000, 0xC0000000},
        {"smallest denormal is 2^-24", 0x0001, 0x33800000},
        {"largest denormal", 0x03FF, 0x387FC000},
        {"smallest normal is 2^-14", 0x0400, 0x38800000},
        {"largest finite is 65504", 0x7BFF, 0x477FE000},
        {"zero", 0x0000, 0x00000000},
        {"negative zero", 0x8000, 0x80000000},
        {"infinity", 0x7C00, 0x7F800000},
        {"negative infinity", 0xFC00, 0xFF800000},
        {"quiet NaN keeps its mantissa at the top", 0x7E00, 0x7FC00000},
        {"NaN keeps sign and low mantissa bits", 0xFC01, 0xFF802000},
    };
    for (const HalfRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HalfToFloatTable[row.half], row.floatBits);
    }
}

TEST(HalfTables, EveryFiniteHalfHasItsExactValue)
{
    // The counter is wider than the half, since a 16-bit one would wrap to 0 and never reach
    // 65536.
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t exponent = (h >> 10) & 0x1F;
        if (exponent == 31)
            continue;
        const uint32_t mantissa = h & 0x3FF;
        // A denormal is mantissa * 2^-24. A normal half has the hidden bit 0x400 added: 0x3C00 has
        // exponent 15 and mantissa 0, so 1024 * 2^(15-25) = 1.
        const double magnitude = exponent == 0 ? std::ldexp(double(mantissa), -24)
                                               : std::ldexp(double(mantissa | 0x400), int(exponent) - 25);
        const double expected = (h & 0x8000) ? -magnitude : magnitude;
        ASSERT_EQ(double(HalfToFloat(uint16_t(h))), expected) << "half 0x" << std::hex << h;
    }
}

TEST(HalfTables, FloatToHalfRoundTripsEveryHalf)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint16_t back = FloatToHalf(HalfToFloat(uint16_t(h)));
        // A NaN has to stay a NaN, but its mantissa may change on the way; all other halves must
        // come back bit for bit, negative zero included.
        const bool isNaN = ((h >> 10) & 0x1F) == 31 && (h & 0x3FF) != 0;
        if (isNaN)
            ASSERT_TRUE((back & 0x7C00) == 0x7C00 && (back & 0x3FF) != 0) << std::hex << h;
        else
            ASSERT_EQ(back, h) << std::hex << h;
    }
}

TEST(HalfTables, ExponentTableMarksTheFastRange)
{
    // The index is the float shifted right by 23, so it holds the exponent plus 256 for negative
    // numbers. Entries inside the range are (exponent - 112) << 10, for example 15 << 10 = 0x3C00
    // for 127. Zero can mark "use the tables" because the lowest fast entry is 1 << 10.
    EXPECT_EQ(HalfExponentTable[127], 0x3C00);
    EXPECT_EQ(HalfExponentTable[127 + 256], 0xBC00);
    EXPECT_EQ(HalfExponentTable[113], 1 << 10);
    EXPECT_EQ(HalfExponentTable[141], 29 << 10);
    EXPECT_EQ(HalfExponentTable[142], 0);
    EXPECT_EQ(HalfExponentTable[112], 0);
    EXPECT_EQ(HalfExponentTable[0], 0);
    EXPECT_EQ(HalfExponentTable[255 + 256], 0);
}

TEST(HalfTables, FastPathAgreesWithTheExactPath)
{
    // Floats across the fast range: the exponent table plus the top mantissa
    // bits must give what the base and shift tables give.
    for (uint32_t bits = 0x38000000; bits < 0x47800000; bits += 0x1235)
    {
        for (uint32_t sign : {0u, 0x80000000u})
        {
            const uint32_t f = bits | sign;
            const uint16_t fast = HalfExponentTable[f >> 23];
            if (fast == 0)
                continue;
            ASSERT_EQ(uint16_t(fast | ((f >> 13) & 0x3FF)), FloatToHalf(BitsAsFloat(f))) << std::hex << f;
        }
    }
}

TEST(HalfTables, FloatToHalfTruncatesAndSaturates)
{
    struct Row
    {
        const char* name;
        float value;
        uint16_t half;
    };
    // Halves near the top are 32 apart, so 65519 drops to 65504 although 65536 is closer. In the
    // last row, shifting the mantissa right by 13 would leave 0, which means infinity, so a
    // mantissa bit has to be set.
    const Row rows[] = {
        {"one", 1.0f, 0x3C00},
        {"minus two", -2.0f, 0xC000},
        {"65536 overflows to infinity", 65536.0f, 0x7C00},
        {"huge overflows to infinity", 1e30f, 0x7C00},
        {"65519 truncates to the largest finite", 65519.0f, 0x7BFF},
        {"2^-24 is the smallest denormal", std::ldexp(1.0f, -24), 0x0001},
        {"2^-25 becomes zero", std::ldexp(1.0f, -25), 0x0000},
        {"negative tiny keeps its sign", -std::ldexp(1.0f, -30), 0x8000},
        {"infinity", INFINITY, 0x7C00},
        {"negative infinity", -INFINITY, 0xFC00},
        {"quiet NaN", BitsAsFloat(0x7FC00000), 0x7E00},
        {"NaN with only low mantissa bits stays NaN", BitsAsFloat(0x7F800001), 0x7E00},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FloatToHalf(row.value), row.half);
    }
}

TEST(HalfTables, BaseAndShiftTablesFollowTheExponentBands)
{
    // The result is the base plus the mantissa shifted right. A shift of 24 removes all 23 bits,
    // leaving just the base: zero here, infinity for 127 + 16. Exponent 255 shifts by 13 instead,
    // so that a NaN keeps its upper mantissa bits.
    EXPECT_EQ(FloatToHalfBaseTable[127 - 25], 0);
    EXPECT_EQ(FloatToHalfShiftTable[127 - 25], 24);
    EXPECT_EQ(FloatToHalfBaseTable[127 - 24], 1);
    EXPECT_EQ(FloatToHalfShiftTable[127 - 24], 23);
    EXPECT_EQ(FloatToHalfBaseTable[127 - 15], 0x200);
    EXPECT_EQ(FloatToHalfShiftTable[127 - 15], 14);
    EXPECT_EQ(FloatToHalfBaseTable[127], 15 << 10);
    EXPECT_EQ(FloatToHalfShiftTable[127], 13);
    EXPECT_EQ(FloatToHalfBaseTable[127 + 16], 0x7C00);
    EXPECT_EQ(FloatToHalfShiftTable[127 + 16], 24);
    EXPECT_EQ(FloatToHalfBaseTable[255], 0x7C00);
    EXPECT_EQ(FloatToHalfShiftTable[255], 13);
}
TEST(HalfTables, FloatToHalfRoundingRoundsToNearest)
{
    struct Row
    {
        const char* name;
        float value;
        uint16_t half;
    };
    // Ties go up, not to even: 0x3F801000 is exactly half way and gives 0x3C01. For 0.3 the 13
    // dropped bits are 0x199A, above the half 0x1000, so 0x34CC becomes 0x34CD. Rounding up a full
    // mantissa must carry into the exponent, as 0x3FFFF000 shows.
    const Row rows[] = {
        {"one", 1.0f, 0x3C00},
        {"just below half a unit above one truncates", BitsAsFloat(0x3F800FFF), 0x3C00},
        {"half a unit above one rounds up", BitsAsFloat(0x3F801000), 0x3C01},
        {"carry into the exponent", BitsAsFloat(0x3FFFF000), 0x4000},
        {"0.3 rounds up where truncation stays below", 0.3f, 0x34CD},
        {"negative keeps its sign", -0.3f, 0xB4CD},
        {"largest finite", 65504.0f, 0x7BFF},
        {"65519 still rounds to the largest finite", 65519.0f, 0x7BFF},
        {"65520 rounds to infinity", 65520.0f, 0x7C00},
        {"smallest denormal", std::ldexp(1.0f, -24), 0x0001},
        {"half the smallest denormal rounds up", std::ldexp(1.0f, -25), 0x0001},
        {"below half the smallest denormal is zero", std::ldexp(1.0f, -26), 0x0000},
        {"denormal rounding reaches the smallest normal", std::ldexp(1.0f, -14) - std::ldexp(1.0f, -26), 0x0400},
        {"zero", 0.0f, 0x0000},
        {"negative zero", -0.0f, 0x8000},
        {"infinity", INFINITY, 0x7C00},
        {"quiet NaN", BitsAsFloat(0x7FC00000), 0x7E00},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FloatToHalfRounding(row.value), row.half);
    }
    // Every half survives the round trip.
    for (uint32_t h = 0; h < 0x7C00; ++h)
        ASSERT_EQ(FloatToHalfRounding(HalfToFloat(uint16_t(h))), h);
}
}  // namespace half_tests
