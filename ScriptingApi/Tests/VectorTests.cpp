// The vector value types: normalising, the two equalities, hashing, lerp,
// conversions, and how collections compare them.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

using namespace OmbraEngine;

namespace vector_tests
{

TEST(ManagedVectors, NormalisingDividesAboveTheThresholdAndGivesZeroAtIt)
{
    // A 3-4-5 triangle, so the length is exactly 5.
    Vector3 unit = Vector3(3.0f, 4.0f, 0.0f).get_normalized();
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, 0.8f);
    // A division per component, not a multiplication by the reciprocal.
    EXPECT_EQ(unit.x, 3.0f / 5.0f);

    // The bit pattern fixes one exact float. That lets the test stand on the limit and then step
    // to the very next float: the first vector gives zero, the second is divided by its own length
    // and gives 1.
    const float threshold = std::bit_cast<float>(0x3727C5ACu);
    EXPECT_TRUE(Vector3::Normalize(Vector3(threshold, 0.0f, 0.0f)).Equals(Vector3::get_zero()));
    EXPECT_EQ(Vector3::Normalize(Vector3(std::nextafter(threshold, 1.0f), 0.0f, 0.0f)).x, 1.0f);

    // Normalize without arguments changes the vector in place, while get_normalized returns a new
    // one. Both have to treat the limit alike.
    Vector2 flat(threshold, 0.0f);
    flat.Normalize();
    EXPECT_TRUE(flat.Equals(Vector2::get_zero()));
    EXPECT_TRUE(Vector2(0.0f, 2.0f).get_normalized().Equals(Vector2::get_up()));
}

TEST(ManagedVectors, EqualityOperatorIsApproximateAndEqualsExact)
{
    struct Case
    {
        float offset;
        bool operatorEqual;
    };
    // (1e-5)^2 in single precision is exactly the threshold 0x2EDBE6FE
    // (9.9999994e-11): strictly less than, so unequal.
    const Case cases[] = {{1e-5f, false}, {9.95e-6f, true}, {1.0000001e-5f, false}, {0.0f, true}};
    // The vectors differ in one component only, so the squared distance is the offset squared. For
    // 9.95e-6 that is about 9.90e-11, just under the limit. Equals accepts only the zero offset.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        Vector3 a(1.0f, 2.0f, 0.0f);
        Vector3 b(1.0f, 2.0f, c.offset);
        EXPECT_EQ(a == b, c.operatorEqual);
        EXPECT_EQ(a != b, !c.operatorEqual);
        EXPECT_EQ(a.Equals(b), c.offset == 0.0f);
        EXPECT_EQ(Vector2(0.0f, 0.0f) == Vector2(c.offset, 0.0f), c.operatorEqual);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector3 withNaN(nan, 1.0f, 2.0f);
    EXPECT_TRUE(withNaN.Equals(withNaN));
    // With a NaN the squared distance is NaN too, and that is never below the limit. Equals takes
    // the same vector as equal, so here the exact test is the more lenient one.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN.Equals(quarn::Box(withNaN)));
    // The sign of a zero does not matter to Equals, although it does change the bits.
    EXPECT_TRUE(Vector3(0.0f, 0.0f, 0.0f).Equals(Vector3(-0.0f, 0.0f, 0.0f)));

    // Equals(object) only matches a boxed vector of the same type.
    EXPECT_FALSE(Vector3(1.0f, 2.0f, 0.0f).Equals(quarn::Box(Vector2(1.0f, 2.0f))));
    EXPECT_FALSE(Vector3(1.0f, 2.0f, 0.0f).Equals(quarn::Ref<quarn::Object>()));
    EXPECT_TRUE(Vector4(1, 2, 3, 4).Equals(quarn::Box(Vector4(1, 2, 3, 4))));
}

TEST(ManagedVectors, HashesCombineTheBitPatterns)
{
    // Reads the float's bits as a signed integer, so the right shifts below copy the sign bit.
    auto bits = [](float f) { return std::bit_cast<std::int32_t>(f); };
    // A left shift that wraps, as the managed int's does.
    auto shl = [](std::int32_t v, int n) { return std::int32_t(std::uint32_t(v) << n); };
    EXPECT_EQ(Vector2(1.5f, -2.0f).GetHashCode(), bits(1.5f) ^ shl(bits(-2.0f), 2));
    // Right shifts keep the sign.
    EXPECT_EQ(Vector3(1.0f, 2.0f, -3.0f).GetHashCode(), bits(1.0f) ^ shl(bits(2.0f), 2) ^ (bits(-3.0f) >> 2));
    // Guards the sample value: -3 has the bits 0xC0400000, which shift to 0xF0100000. A shift that
    // brought in zeros would give 0x30100000 and another hash.
    EXPECT_LT(bits(-3.0f) >> 2, 0);
    // The fourth component shifts by 1, not 2, so exchanging z and w changes the result.
    EXPECT_EQ(Vector4(1.0f, 2.0f, -3.0f, -4.0f).GetHashCode(),
              bits(1.0f) ^ shl(bits(2.0f), 2) ^ (bits(-3.0f) >> 2) ^ (bits(-4.0f) >> 1));
}

TEST(ManagedVectors, ArithmeticLerpAndConversions)
{
    Vector3 a(0.0f, 10.0f, -2.0f);
    Vector3 b(10.0f, 20.0f, 2.0f);
    // The factor is held between 0 and 1: 2 gives the end point and -1 the start, with nothing
    // beyond them.
    EXPECT_TRUE(Vector3::Lerp(a, b, 2.0f).Equals(b));
    EXPECT_TRUE(Vector3::Lerp(a, b, -1.0f).Equals(a));
    EXPECT_TRUE(Vector3::Lerp(a, b, 0.5f).Equals(Vector3(5.0f, 15.0f, 0.0f)));
    EXPECT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    // The difference is (0, 3, 4), so the length 5 is exact.
    EXPECT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    EXPECT_TRUE((2.0f * Vector3(1, 2, 3)).Equals(Vector3(2, 4, 6)));
    EXPECT_TRUE((Vector3(2, 4, 6) / 2.0f).Equals(Vector3(1, 2, 3)));
    EXPECT_TRUE((-Vector3(1, -2, 3)).Equals(Vector3(-1, 2, -3)));
    EXPECT_TRUE((Vector4(5, 5, 5, 5) - Vector4(1, 2, 3, 4)).Equals(Vector4(4, 3, 2, 1)));

    // The conversions are implicit. Going down to two components drops z without notice, and going
    // back up sets it to 0.
    Vector2 fromThree = Vector3(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(fromThree.Equals(Vector2(1.0f, 2.0f)));
    Vector3 fromTwo = Vector2(1.0f, 2.0f);
    EXPECT_TRUE(fromTwo.Equals(Vector3(1.0f, 2.0f, 0.0f)));
    EXPECT_EQ(Vector2::Distance(Vector2(0, 0), Vector2(3, 4)), 5.0f);
    EXPECT_EQ(Vector2(3, 4).get_sqrMagnitude(), 25.0f);
    EXPECT_TRUE(Vector3::get_back().Equals(Vector3(0, 0, -1)));
}

TEST(ManagedVectors, CollectionsCompareVectorsExactly)
{
    // A dictionary uses Equals (exact), never the approximate operator.
    auto table = quarn::New<quarn::Dictionary<Vector3, std::int32_t>>();
    // The keys lie 9e-6 apart, a squared distance of 8.1e-11, so the == operator would call them
    // the same and the second value would replace the first.
    table->Set(Vector3(0.0f, 0.0f, 0.0f), 1);
    table->Set(Vector3(9e-6f, 0.0f, 0.0f), 2);
    EXPECT_EQ(table->get_Count(), 2);
    // An assertion that ends the test, because the next line reads through the pointer.
    ASSERT_NE(table->Find(Vector3(9e-6f, 0.0f, 0.0f)), nullptr);
    EXPECT_EQ(*table->Find(Vector3(9e-6f, 0.0f, 0.0f)), 2);
}

}  // namespace vector_tests
