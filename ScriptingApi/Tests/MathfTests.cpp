// Mathf's rounding, clamping, tolerance and angle functions, with the
// saturating conversions to int.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Mathf.h"

using namespace OmbraEngine;

namespace mathf_tests
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Each row drives the three int conversions from one input, so a row shows how they differ. For
// -2.5 the nearest even integer is -2, the floor is -3 and the ceiling is -2. NaN converts to 0,
// and values beyond the int range stop at the nearer limit.
TEST(Mathf, RoundingSendsHalvesToEvenAndConversionsSaturate)
{
    struct Case
    {
        float value;
        std::int32_t roundToInt;
        std::int32_t floorToInt;
        std::int32_t ceilToInt;
    };
    // 2.4999998f is the float just below 2.5, so it is no tie and rounds to 2. 2147483520 is 2^31
    // - 128, the largest float that still fits an int32, so it must convert exactly instead of
    // saturating.
    const Case cases[] = {
        {2.5f, 2, 2, 3},
        {3.5f, 4, 3, 4},
        {-2.5f, -2, -3, -2},
        {-3.5f, -4, -4, -3},
        {2.4999998f, 2, 2, 3},
        {0.5f, 0, 0, 1},
        {-0.5f, 0, -1, 0},
        {1.5f, 2, 1, 2},
        {-1.2f, -1, -2, -1},
        {kNaN, 0, 0, 0},
        {kInf, kIntMax, kIntMax, kIntMax},
        {-kInf, kIntMin, kIntMin, kIntMin},
        {3e9f, kIntMax, kIntMax, kIntMax},
        {-3e9f, kIntMin, kIntMin, kIntMin},
        {2147483520.0f, 2147483520, 2147483520, 2147483520},
    };
    for (const Case& c : cases)
    {
        // The rows share the same expectation lines, so the trace is what names the failing input.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.roundToInt);
        EXPECT_EQ(Mathf::FloorToInt(c.value), c.floorToInt);
        EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceilToInt);
    }
    EXPECT_EQ(Mathf::Round(0.5f), 0.0f);
    EXPECT_EQ(Mathf::Round(-2.5f), -2.0f);
    EXPECT_EQ(Mathf::Round(2.6f), 3.0f);
    // Round to float passes NaN through, unlike RoundToInt, which gives 0. NaN equals nothing,
    // itself included, so isnan is needed here.
    EXPECT_TRUE(std::isnan(Mathf::Round(kNaN)));
}

TEST(Mathf, AbsSignMinAndMax)
{
    EXPECT_EQ(Mathf::AbsInt(-5), 5);
    EXPECT_EQ(Mathf::AbsInt(kIntMin), kIntMax);  // saturates instead of overflowing
    // -0.0f compares equal to 0.0f, so only the sign bit can show that Abs cleared it.
    EXPECT_FALSE(std::signbit(Mathf::Abs(-0.0f)));
    EXPECT_EQ(Mathf::Abs(-kInf), kInf);

    // Both zeros count as positive. NaN gives -1, as a test for "at least zero" would, since
    // comparisons with NaN are false.
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);

    // A NaN on either side gives b.
    EXPECT_EQ(Mathf::Min(kNaN, 2.0f), 2.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(2.0f, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 2.0f), 2.0f);

    // An empty array gives 0, while a null one raises, as the last expectation checks.
    auto empty = quarn::Array<float>::New(0);
    EXPECT_EQ(Mathf::MinOf(empty), 0.0f);
    EXPECT_EQ(Mathf::MaxOf(empty), 0.0f);
    EXPECT_EQ(Mathf::MinOfInts(quarn::Array<std::int32_t>::New(0)), 0);
    // With -7 as the only element, a maximum that started from 0 would wrongly answer 0.
    auto one = quarn::Array<float>::New(1);
    (*one)[0] = -7.0f;
    EXPECT_EQ(Mathf::MinOf(one), -7.0f);
    EXPECT_EQ(Mathf::MaxOf(one), -7.0f);
    auto several = quarn::Array<std::int32_t>::New(4);
    (*several)[0] = 3;
    (*several)[1] = -1;
    (*several)[2] = 8;
    (*several)[3] = -1;
    EXPECT_EQ(Mathf::MinOfInts(several), -1);

    EXPECT_THROW(Mathf::MinOf(nullptr), quarn::ManagedException);
}

TEST(Mathf, ClampTestsMinFirstAndLerpClampsT)
{
    // The bounds are reversed here, min 10 and max 0, which exposes the order of the tests. 5 is
    // below 10 and gives 10 at once; 15 is not below 10 but is above 0, so it gives 0.
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(-5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(15.0f, 10.0f, 0.0f), 0.0f);
    EXPECT_EQ(Mathf::ClampInt(5, 10, 0), 10);
    EXPECT_EQ(Mathf::ClampInt(7, 0, 10), 7);
    EXPECT_EQ(Mathf::Clamp01(2.0f), 1.0f);
    // -0.0f is not less than 0, so it passes through with its sign kept.
    EXPECT_TRUE(std::signbit(Mathf::Clamp01(-0.0f)));
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, -1.0f), 0.0f);
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
}

TEST(Mathf, ApproximatelyHasARelativeToleranceWithAFloor)
{
    EXPECT_EQ(float(Mathf::Epsilon), 1.17549435e-38f);
    struct Case
    {
        float a, b;
        bool expected;
    };
    // The floor is 8 times Epsilon. Away from zero the tolerance grows with the values: near one
    // million, neighbouring floats lie 0.0625 apart and still match, while 1 and 1.00001 do not.
    const Case cases[] = {
        {0.0f, 1e-38f, true},  // under the floor 9.40395481e-38
        {0.0f, 1e-37f, false}, {1000000.0f, 1000000.06f, true}, {1.0f, 1.00001f, false}, {1.0f, 1.0000001f, true},
        {kNaN, kNaN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected);
    }
}

TEST(Mathf, RepeatAndDeltaAngle)
{
    EXPECT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_EQ(Mathf::Repeat(370.0f, 360.0f), 10.0f);
    EXPECT_TRUE(std::isnan(Mathf::Repeat(5.0f, 0.0f)));
    // The difference is wrapped into the range above -180 up to and including 180. 350 - 10 is
    // 340, which becomes -20; 180 stays, and 181 becomes -179.
    EXPECT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_EQ(Mathf::DeltaAngle(0.0f, 180.0f), 180.0f);
    EXPECT_EQ(Mathf::DeltaAngle(0.0f, 181.0f), -179.0f);
}

TEST(Mathf, DoublePrecisionFunctionsRoundOnce)
{
    // The expected value is computed in double and narrowed once. A sine evaluated in float could
    // differ in the last bit and fail this exact comparison.
    EXPECT_EQ(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0)));
    EXPECT_EQ(Mathf::Pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(Mathf::LogBase(8.0f, 2.0f), 3.0f);
    EXPECT_EQ(Mathf::Atan2(1.0f, -1.0f), static_cast<float>(std::atan2(1.0, -1.0)));
    EXPECT_EQ(Mathf::Sqrt(16.0f), 4.0f);
}

}  // namespace mathf_tests
