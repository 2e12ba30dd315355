/*
 * Spot-checks the vector, quaternion, box and random-state types with small values whose results
 * can be worked out by hand. Most inputs are exactly representable as floats, so the results can
 * be compared with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Random.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"

namespace value_types_tests
{
TEST(VectorTypes, ArithmeticAndProducts)
{
    const Vector3f a(1, 2, 3), b(-2, 0.5f, 4);
    EXPECT_EQ(a + b, Vector3f(-1, 2.5f, 7));
    EXPECT_EQ(a - b, Vector3f(3, 1.5f, -1));
    EXPECT_EQ(Dot(a, b), 11.0f);
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Magnitude(Vector3f(3, 4, 0)), 5.0f);
    EXPECT_EQ(NormalizeSafe(Vector3f::zero, Vector3f::yAxis), Vector3f::yAxis);
    EXPECT_EQ(Lerp(a, b, 0.5f), Vector3f(-0.5f, 1.25f, 3.5f));
    EXPECT_EQ(Magnitude(Vector2f(3, 4)), 5.0f);
    EXPECT_EQ(Dot(Vector4f(1, 2, 3, 4), Vector4f::one), 10.0f);
    // A comparison written as "not greater than the tolerance" would accept NaN; this requires it
    // to be rejected.
    EXPECT_FALSE(CompareApproximately(Vector3f(NAN, 0, 0), Vector3f::zero, 1.0f));
}

TEST(Quaternion, ProductComposesRotations)
{
    EXPECT_EQ(Quaternionf(), Quaternionf::identity);
    const Quaternionf halfTurnZ(0, 0, 1, 0);
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(halfTurnZ, Vector3f(1, 2, 3)), Vector3f(-1, -2, 3), 1e-6f));
    EXPECT_TRUE(CompareApproximately(halfTurnZ * Inverse(halfTurnZ), Quaternionf::identity, 1e-6f));
    // Two half turns multiply to (0, 0, 0, -1), the negative of identity, so the comparison has to
    // ignore sign.
    EXPECT_TRUE(CompareRotationApproximately(halfTurnZ * halfTurnZ, Quaternionf::identity, 1e-6f));
}

TEST(AABB, EncapsulateGrowsFromEmpty)
{
    AABB box = AABB::empty;
    EXPECT_TRUE(box.IsEmpty());
    box.Encapsulate(Vector3f(1, 2, 3));
    // The first point alone decides the box: centre on the point, extent zero. Nothing of the
    // empty state may leak in.
    EXPECT_EQ(box, AABB(Vector3f(1, 2, 3), Vector3f::zero));
    box.Encapsulate(Vector3f(-1, 4, 3));
    EXPECT_EQ(box.GetMin(), Vector3f(-1, 2, 3));
    EXPECT_EQ(box.GetMax(), Vector3f(1, 4, 3));
    // The box is flat in z, so this point lies on its boundary, which counts as inside.
    EXPECT_TRUE(box.Contains(Vector3f(0, 3, 3)));
    EXPECT_FALSE(box.Contains(Vector3f(0, 3, 3.5f)));
}

TEST(GlobalRandom, SeedWordsFollowTheMultiplier)
{
    // Each word is the previous one times 1812433253 plus 1, modulo 2^32: 0, 1, 1812433254, and
    // then the product wraps to 1900727103.
    const RandomState state = MakeRandomState(0);
    EXPECT_EQ(state.x, 0u);
    EXPECT_EQ(state.y, 1u);
    EXPECT_EQ(state.z, 1812433254u);
    EXPECT_EQ(state.w, 1900727103u);

    // Holds for whatever seed was used, but only while the state is still as seeded, so nothing
    // may draw from the global generator earlier in the process.
    const RandomState seeded = GetGlobalRandom();
    EXPECT_EQ(seeded.y, seeded.x * 1812433253u + 1u) << "seeded when the program was loaded";
}
}  // namespace value_types_tests
