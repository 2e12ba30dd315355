/*
 * Checks the conversions between Euler angles, quaternions and matrices, along with look
 * rotations, slerp and a few helpers, against hand-worked values or by converting there and back.
 * The Euler tests run over kAllOrders and ask MiddleAxis and LockedAxis which component plays
 * which part in a given order. A quaternion and its negative are the same rotation, so quaternion
 * round trips are compared with CompareRotationApproximately, while CompareApproximately compares
 * components. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "Runtime/CoreServices/Math/Rotation.h"

namespace rotation_tests
{
// MiddleAxis and LockedAxis index their tables with the enum value, so they rely on these orders
// having the values 0 to 5 in this sequence.
const RotationOrder kAllOrders[] = {kOrderXYZ, kOrderXZY, kOrderYZX, kOrderYXZ, kOrderZXY, kOrderZYX};

// The axis of each order's middle rotation: the one reported by asin.
int MiddleAxis(RotationOrder order)
{
    // 0, 1 and 2 are x, y and z, and each entry is the second letter of its order: XZY gives 2.
    // Nothing checks the range, so order must be one of kAllOrders.
    const int axes[] = {1, 2, 2, 0, 0, 1};
    return axes[order];
}

// The angle that is 0 at gimbal lock.
int LockedAxis(RotationOrder order)
{
    // The first letter of each order, the rotation applied first: ZXY gives 2.
    const int axes[] = {0, 0, 1, 1, 2, 2};
    return axes[order];
}

TEST(EulerAngles, ElementalRotationsComposeInOrder)
{
    // XYZ applies x first: (90, 90, 0) takes y to z, then about y z goes to x.
    const Quaternionf q = EulerToQuaternion(Vector3f(kPI / 2, kPI / 2, 0), kOrderXYZ);
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::yAxis), Vector3f::xAxis, 1e-6f));
    // ZYX applies z first: (90, 0, 90) takes x to y, then about x y goes to z.
    const Quaternionf r = EulerToQuaternion(Vector3f(kPI / 2, 0, kPI / 2), kOrderZYX);
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(r, Vector3f::xAxis), Vector3f::zAxis, 1e-6f));

    // An order outside the enum gives the all-zero quaternion, which is not a rotation, rather
    // than identity.
    EXPECT_EQ(EulerToQuaternion(Vector3f(1, 2, 3), RotationOrder(6)), Quaternionf(0, 0, 0, 0));
}

TEST(EulerAngles, RoundTripAwayFromGimbalLock)
{
    // Outer angles in (-pi, pi], the middle one in (-pi/2, pi/2): the range
    // the conversion answers in.
    const Vector3f angleSets[] = {
        Vector3f(0.3f, -0.7f, 1.1f), Vector3f(-2.5f, 0.4f, -0.2f), Vector3f(1.0f, 1.2f, 3.0f),
        Vector3f(0.0f, 0.0f, 0.0f),  Vector3f(-0.1f, -1.3f, 2.9f),
    };
    for (RotationOrder order : kAllOrders)
    {
        for (Vector3f angles : angleSets)
        {
            // The sets keep their middle angle in y; the swap moves it to the axis this order
            // turns about second. For YXZ, (0.3, -0.7, 1.1) becomes (-0.7, 0.3, 1.1). The loop
            // variable is a copy, so the table stays as written for the next order.
            std::swap(angles[1], angles[MiddleAxis(order)]);
            SCOPED_TRACE(testing::Message()
                         << "order " << order << " angles " << angles.x << ", " << angles.y << ", " << angles.z);
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(angles, order), order);
            EXPECT_TRUE(CompareApproximately(back, angles, 1e-4f)) << back.x << ", " << back.y << ", " << back.z;
        }
    }
}

TEST(EulerAngles, GimbalLockKeepsTheRotationAndZeroesOneAngle)
{
    for (RotationOrder order : kAllOrders)
    {
        for (float middle : {kPI / 2, -kPI / 2})
        {
            Vector3f angles(0.4f, -0.9f, 1.3f);
            angles[MiddleAxis(order)] = middle;
            SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middle);
            const Quaternionf q = EulerToQuaternion(angles, order);
            const Vector3f back = QuaternionToEuler(q, order);
            // With the middle angle at a quarter turn the two outer rotations share an axis, so
            // only their sum or difference can be recovered. The conversion puts it all in one
            // angle and leaves the other exactly 0, so the outer angles put in are not expected
            // back.
            EXPECT_EQ(back[LockedAxis(order)], 0.0f);
            // Near a sine of 1 a small error grows: a sine short by 1e-7 moves the angle by
            // sqrt(2e-7), about 4.5e-4, hence the wide tolerance.
            EXPECT_NEAR(back[MiddleAxis(order)], middle, 2e-3f);
            EXPECT_TRUE(CompareRotationApproximately(EulerToQuaternion(back, order), q, 1e-3f))
                << back.x << ", " << back.y << ", " << back.z;
        }
    }
}

TEST(EulerAngles, InvalidOrderGivesZeroAngles)
{
    EXPECT_EQ(QuaternionToEuler(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), RotationOrder(9)), Vector3f::zero);
}

TEST(QuaternionMatrix, ConversionsRoundTrip)
{
    // A fixed seed repeats the same rotations on each run, so a failure can be reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // The half turn about the xy diagonal has matrix diagonal (0, 0, -1), so its largest entry is
    // a tie; identity covers the opposite end, trace 3.
    std::vector<Quaternionf> rotations = {Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0),
                                          Quaternionf(0, 0, 1, 0),  // half turns: trace -1
                                          Normalize(Quaternionf(1, 1, 0, 0)), Quaternionf::identity};
    for (int i = 0; i < 50; ++i)
        rotations.push_back(Normalize(Quaternionf(value(random), value(random), value(random), value(random))));
    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_TRUE(CompareRotationApproximately(back, q, 1e-5f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
        const Vector3f v(0.3f, -1.0f, 2.0f);
        // The round trip alone would still pass if both conversions used the transposed matrix;
        // rotating a vector both ways pins the convention.
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-5f));
    }
}

TEST(LookRotation, BuildsABasisAlongTheView)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 1), Vector3f::yAxis, q));
    // The view has length sqrt(2), so the function has to normalise it. Up is already
    // perpendicular to the view and therefore comes through unchanged.
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::zAxis), Normalize(Vector3f(1, 0, 1)), 1e-6f));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::yAxis), Vector3f::yAxis, 1e-6f));
}

TEST(LookRotation, FailsWithoutADirection)
{
    // A unit quaternion other than identity, so that a failing call which wrote identity into the
    // output would be noticed.
    const Quaternionf sentinel(0.5f, 0.5f, 0.5f, 0.5f);
    Quaternionf q = sentinel;
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 3, 0), Vector3f::yAxis, q)) << "view parallel to up";
    EXPECT_EQ(q, sentinel);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f::yAxis, q));
    EXPECT_EQ(q, sentinel);

    // Unlike the quaternion version, the matrix version does write on failure: the twos must be
    // replaced by identity.
    Matrix3x3f m(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zero, Vector3f::yAxis, m));
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 0.0f));
}

TEST(QuaternionSlerp, InterpolatesAlongTheShortArc)
{
    const Quaternionf a = Quaternionf::identity;
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    EXPECT_TRUE(
        CompareApproximately(QuaternionSlerp(a, b, 0.5f), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4), 1e-6f));
    EXPECT_TRUE(CompareApproximately(QuaternionSlerp(a, b, 0.0f), a, 1e-6f));
    EXPECT_TRUE(CompareApproximately(QuaternionSlerp(a, b, 1.0f), b, 1e-6f));
    // -b is the same rotation; the result must not take the long way.
    EXPECT_TRUE(
        CompareApproximately(QuaternionSlerp(a, -b, 0.5f), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4), 1e-6f));

    // q and -q are the same rotation, so there is no arc to travel and any t must give q back.
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.5f));
    EXPECT_TRUE(CompareRotationApproximately(QuaternionSlerp(q, -q, 0.3f), q, 1e-6f));
}

TEST(QuaternionSlerp, NearlyParallelTakesTheNormalisedLinearPath)
{
    const Quaternionf a = Quaternionf::identity;
    // The quaternion's w is the cosine of half the angle, which makes its dot with identity 0.96.
    // At t = 0.3 true slerp and the normalised blend differ by about 3e-4 in x, far above the 1e-7
    // tolerance, so the test tells the two paths apart.
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::xAxis, 2.0f * std::acos(0.96f));  // dot 0.96
    const Quaternionf linear = Normalize(a + (b - a) * 0.3f);
    EXPECT_TRUE(CompareApproximately(QuaternionSlerp(a, b, 0.3f), linear, 1e-7f));
}

TEST(QuaternionProduct, AppliesRightmostFirst)
{
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::xAxis, 0.3f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 0.5f);
    const Quaternionf c = AxisAngleToQuaternion(Vector3f::zAxis, 0.7f);
    const Vector3f v(1, 2, 3);
    const Vector3f expected = RotateVectorByQuat(a, RotateVectorByQuat(b, RotateVectorByQuat(c, v)));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(QuaternionProduct3(a, b, c), v), expected, 1e-5f));
}

TEST(Vector3Slerp, InterpolatesDirectionAndLength)
{
    struct Row
    {
        const char* name;
        Vector3f a, b;
        float t;
        Vector3f expected;
    };
    // Each component of a unit vector at 45 degrees. In the first row the length runs from 1 to 2,
    // so halfway it is 1.5; a plain lerp would give (0.5, 1, 0), of length about 1.12.
    const float h = std::sqrt(0.5f);
    const Row rows[] = {
        {"quarter turn halfway", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f, Vector3f(h, h, 0) * 1.5f},
        {"endpoint", Vector3f(1, 0, 0), Vector3f(0, 2, 0), 1.0f, Vector3f(0, 2, 0)},
        {"parallel is linear", Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f, Vector3f(2, 0, 0)},
        {"short vector is linear", Vector3f(0.000001f, 0, 0), Vector3f(0, 2, 0), 0.5f, Vector3f(0.0000005f, 1, 0)},
        {"opposite turns about a perpendicular", Vector3f(0, 0, 1), Vector3f(0, 0, -1), 0.5f, Vector3f(-1, 0, 0)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(CompareApproximately(Vector3Slerp(row.a, row.b, row.t), row.expected, 1e-5f));
    }
}

TEST(OrthoNormalVector, IsPerpendicularUnitLength)
{
    // Crossing with one fixed axis would give zero for a vector along that axis, so all three axes
    // are tried.
    for (const Vector3f& v : {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Normalize(Vector3f(1, 2, 3)),
                              Normalize(Vector3f(-0.1f, 0.2f, -0.97f))})
    {
        const Vector3f n = OrthoNormalVector(v);
        EXPECT_NEAR(Dot(n, v), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-6f);
    }
}

TEST(ScaledAsin, ClampsItsArgument)
{
    // The second argument is clamped to [-1, 1] before asin and the first multiplies the result: 2
    // * asin(1) is pi, and -1 * asin(-1) is pi / 2. Unclamped, these inputs would give NaN.
    EXPECT_FLOAT_EQ(ScaledAsin(2.0f, 1.5f), kPI);
    EXPECT_FLOAT_EQ(ScaledAsin(-1.0f, -3.0f), kPI / 2);
    EXPECT_FLOAT_EQ(ScaledAsin(1.0f, 0.5f), kPI / 6);
}
}  // namespace rotation_tests
