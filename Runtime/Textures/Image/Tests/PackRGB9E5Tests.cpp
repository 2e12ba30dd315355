// The shared-exponent packing of format 22: mantissas, the shared exponent and
// the components that pack as 0.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Textures/Image/PackRGB9E5.h"

namespace pack_rgb9e5_tests
{
// The four parts of a packed word in order from the lowest bit: three 9-bit mantissas, then the
// 5-bit exponent.
struct Fields
{
    uint32_t red, green, blue, exponent;
};

Fields Unpack(uint32_t word)
{
    return {word & 0x1FFu, (word >> 9) & 0x1FFu, (word >> 18) & 0x1FFu, word >> 27};
}

TEST(PackRGB9E5, PacksMantissasAndTheSharedExponent)
{
    struct Row
    {
        const char* name;
        float r, g, b;
        Fields expected;
    };
    // A component is mantissa x 2^(exponent - 24). 0.9999 at exponent 15 would need 0.9999 x 512,
    // rounded to 512, which does not fit 9 bits, so it becomes 256 at exponent 16. The largest
    // value is 511 x 2^7 = 65408.
    const Row rows[] = {
        {"black: exponent raised to -16, stored 0", 0.0f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {"white", 1.0f, 1.0f, 1.0f, {256, 256, 256, 16}},
        {"rounding carries into the next exponent", 0.9999f, 0.0f, 0.0f, {256, 0, 0, 16}},
        {"above the largest value", 100000.0f, 0.0f, 0.0f, {511, 0, 0, 31}},
        {"the largest value", 65408.0f, 65408.0f, 0.0f, {511, 511, 0, 31}},
        {"negative and NaN pack as 0", -1.0f, NAN, 0.5f, {0, 0, 256, 15}},
        {"infinity is the largest value", INFINITY, -INFINITY, 0.0f, {511, 0, 0, 31}},
        {"smaller components share the step", 2.0f, 1.0f, 0.25f, {256, 128, 32, 17}},
        {"subnormal", 1e-40f, 0.0f, 0.0f, {0, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        const Fields f = Unpack(PackRGB9E5(row.r, row.g, row.b));
        EXPECT_EQ(f.red, row.expected.red) << row.name;
        EXPECT_EQ(f.green, row.expected.green) << row.name;
        EXPECT_EQ(f.blue, row.expected.blue) << row.name;
        EXPECT_EQ(f.exponent, row.expected.exponent) << row.name;
    }
    EXPECT_EQ(PackRGB9E5(0.0f, 0.0f, 0.0f), 0u);
    // 16 << 27, 256 << 18, 256 << 9 and 256 added together.
    EXPECT_EQ(PackRGB9E5(1.0f, 1.0f, 1.0f), 0x84020100u);
}

// Decoding what was packed gives the value back within half a step.
TEST(PackRGB9E5, RoundTripsWithinHalfAStep)
{
    for (float value : {0.001f, 0.1f, 0.3333f, 1.5f, 7.77f, 300.25f, 12345.0f})
    {
        const Fields f = Unpack(PackRGB9E5(value, value * 0.5f, 0.0f));
        // The value of one mantissa unit. 300.25 gets exponent 24 and step 1, so it reads back as
        // 300, off by 0.25.
        const float step = std::ldexp(1.0f, int(f.exponent) - 15 - 9);
        EXPECT_NEAR(float(f.red) * step, value, step * 0.5f) << value;
        EXPECT_NEAR(float(f.green) * step, value * 0.5f, step * 0.5f) << value;
        EXPECT_LE(f.red, 511u);
        // Below 256 a smaller exponent would still fit and halve the step.
        EXPECT_GE(f.red, 256u) << "the largest component uses the whole mantissa range";
    }
}
}  // namespace pack_rgb9e5_tests
