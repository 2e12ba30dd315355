/*
 * Checks 4x4 and 3x3 matrices: storage order, inverses, determinants, projections, point
 * transforms and rotations built from an axis or from two directions. Filled and MakeTRS supply
 * the inputs, the first also as a marker value that shows whether an output was written. Most
 * results are checked through a property, such as a matrix times its inverse giving the identity,
 * or against a second way of building the same matrix. The failure rules differ by function: the
 * general inverse and the 3x3 inverses leave their target alone, while the affine inverse zeroes
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Rotation.h"

namespace matrix_tests
{
// Any non-zero fill gives a singular matrix with equal rows, and a fill of 7 is easy to tell from
// a real result.
Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = value;
    return m;
}

// Builds a matrix that scales a point, then rotates it, then moves it. The rotation has to be
// written first, because it sets the 3x3 part that Scale then multiplies.
Matrix4x4f MakeTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    m.Scale(scale);
    m.SetPosition(position);
    return m;
}

// The squares sum to 1.02, so the quaternion needs normalizing before it is a pure rotation.
const Quaternionf kTilt = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f));

TEST(Matrix4x4, LayoutIsColumnMajor)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m.m_Data[12], 1.0f);
    EXPECT_EQ(m.m_Data[13], 2.0f);
    EXPECT_EQ(m.m_Data[14], 3.0f);
    // Element (row, column) lives at row + 4 * column, so (0, 3) is m_Data[12].
    EXPECT_EQ(m.Get(0, 3), 1.0f);
    // Points pick up the translation, vectors below do not.
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4));
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1));
    EXPECT_EQ(Matrix4x4f::identity.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, GeneralInverseOfSingularMatrixLeavesOutputUntouched)
{
    Matrix4x4f zeroColumn = MakeTRS(Vector3f(1, 2, 3), kTilt, Vector3f(1, 2, 3));
    zeroColumn.SetColumn(1, Vector4f::zero);
    // The three fail at different stages: a matrix of ones has a usable first pivot and runs out
    // of rows only after the first column is eliminated. Output must still be untouched then.
    for (const Matrix4x4f& singular : {zeroColumn, Filled(0.0f), Filled(1.0f)})
    {
        Matrix4x4f output = Filled(7.0f);
        EXPECT_FALSE(InvertMatrix4x4General(singular, output));
        EXPECT_TRUE(CompareApproximately(output, Filled(7.0f), 0.0f));
    }
}

TEST(Matrix4x4, AffineInverseOfSingularMatrixZeroesOutput)
{
    Matrix4x4f output = Filled(7.0f);
    EXPECT_FALSE(InvertAffineMatrix4x4(Filled(0.0f), output));
    EXPECT_TRUE(CompareApproximately(output, Filled(0.0f), 0.0f));

    // Invertible on paper, but the determinant is so small that it counts as singular.
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));  // determinant 1e-15, squared below 1e-25
    EXPECT_FALSE(InvertAffineMatrix4x4(tiny, output));
}

TEST(Matrix4x4, InversesUndoTheMatrix)
{
    // A fixed seed, so a failure repeats from run to run.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int i = 0; i < 50; ++i)
    {
        const Quaternionf rotation = Normalize(Quaternionf(value(random), value(random), value(random), value(random)));
        // The scale stays between 0.5 and 3 on each axis, which keeps the matrix far from singular
        // and the tolerances below meaningful.
        const Matrix4x4f m = MakeTRS(Vector3f(value(random), value(random), value(random)), rotation,
                                     Vector3f(1.0f + std::fabs(value(random)), 0.5f, 2.0f));
        Matrix4x4f general, affine;
        ASSERT_TRUE(InvertMatrix4x4General(m, general));
        ASSERT_TRUE(InvertAffineMatrix4x4(m, affine));
        EXPECT_TRUE(CompareApproximately(m * general, Matrix4x4f::identity, 1e-5f));
        EXPECT_TRUE(CompareApproximately(general * m, Matrix4x4f::identity, 1e-5f));
        EXPECT_TRUE(CompareApproximately(affine, general, 1e-4f));
        // Exact, because the last row of an affine inverse is known beforehand and needs no
        // arithmetic.
        EXPECT_EQ(affine.GetRow(3), Vector4f(0, 0, 0, 1));
    }

    // A projective matrix needs the general inverse, with pivoting.
    Matrix4x4f projection;
    // Its last row is (0, 0, -1, 0), while the affine inverse relies on (0, 0, 0, 1).
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4General(projection, inverse));
    EXPECT_TRUE(CompareApproximately(projection * inverse, Matrix4x4f::identity, 1e-4f));
}

TEST(Matrix4x4, InversesMayWriteOverTheirInput)
{
    const Matrix4x4f m = MakeTRS(Vector3f(1, -2, 3), kTilt, Vector3f(2, 2, 2));
    Matrix4x4f expected;
    ASSERT_TRUE(InvertMatrix4x4General(m, expected));
    Matrix4x4f inPlace = m;
    // Input and output are the same object, so an inverse that wrote elements while still reading
    // the source would give a wrong result.
    ASSERT_TRUE(InvertMatrix4x4General(inPlace, inPlace));
    // Exact for the general inverse, which repeats the same arithmetic; the affine one takes
    // another route and gets a tolerance.
    EXPECT_TRUE(CompareApproximately(inPlace, expected, 0.0f));
    inPlace = m;
    ASSERT_TRUE(InvertAffineMatrix4x4(inPlace, inPlace));
    EXPECT_TRUE(CompareApproximately(inPlace, expected, 1e-5f));
}

TEST(Matrix4x4, DeterminantByCofactors)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_EQ(m.GetDeterminant(), 24.0f);
    m.SetBasis(Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1));  // a mirror
    EXPECT_EQ(m.GetDeterminant(), -1.0f);
    // Rotation contributes 1 and translation nothing, so the scales alone give 1 * 2 * 3 = 6.
    EXPECT_NEAR(MakeTRS(Vector3f(5, 6, 7), kTilt, Vector3f(1, 2, 3)).GetDeterminant(), 6.0f, 1e-5f);
}

TEST(Matrix4x4, ClassifyScale)
{
    struct Row
    {
        const char* name;
        Matrix4x4f matrix;
        MatrixScaleClass expected;
    };
    // A collapsed axis has no class of its own; the lengths 1, 0, 1 differ, so it counts as
    // non-uniform.
    Matrix4x4f zeroAxis;
    zeroAxis.SetScale(Vector3f(1, 0, 1));
    const Row rows[] = {
        {"rotation", MakeTRS(Vector3f(4, 5, 6), kTilt, Vector3f(1, 1, 1)), kNoScaleTransform},
        {"uniform scale 2", MakeTRS(Vector3f::zero, kTilt, Vector3f(2, 2, 2)), kUniformScaleTransform},
        {"scale 1, 2, 1", MakeTRS(Vector3f::zero, Quaternionf::identity, Vector3f(1, 2, 1)), kNonUniformScaleTransform},
        {"zero axis", zeroAxis, kNonUniformScaleTransform},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.matrix.ClassifyScale(0.00001f), row.expected);
    }
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    // For 90 degrees the cotangent of the half angle is 1, which is the y scale; x divides it by
    // the aspect of 2.
    EXPECT_NEAR(perspective.Get(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(perspective.Get(1, 1), 1.0f, 1e-6f);
    // With near 1 and far 100 these are (far + near) / (near - far) and 2 * far * near / (near -
    // far). A point at z = -100 gets z = (10100 - 200) / 99 = 100 and w = 100, hence depth 1.
    EXPECT_FLOAT_EQ(perspective.Get(2, 2), 101.0f / -99.0f);
    EXPECT_FLOAT_EQ(perspective.Get(2, 3), 200.0f / -99.0f);
    EXPECT_EQ(perspective.Get(3, 2), -1.0f);
    EXPECT_EQ(perspective.Get(3, 3), 0.0f);
    // The near plane maps to depth -1, the far plane to +1.
    const Vector4f nearPoint = perspective.MultiplyVector4(Vector4f(0, 0, -1, 1));
    const Vector4f farPoint = perspective.MultiplyVector4(Vector4f(0, 0, -100, 1));
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10);
    // The view looks along -z, so the near plane at 0.5 is z = -0.5. In x the centre is 2 and the
    // half width 4, which takes -2 to -1 and 6 to 1.
    EXPECT_TRUE(CompareApproximately(ortho.MultiplyPoint3(Vector3f(-2, -1, -0.5f)), Vector3f(-1, -1, -1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(ortho.MultiplyPoint3(Vector3f(6, 3, -10)), Vector3f(1, 1, 1), 1e-6f));
}

TEST(Matrix4x4, AdjustDepthRange)
{
    Matrix4x4f perspective, expected;
    perspective.SetPerspective(70.0f, 1.25f, 1.0f, 100.0f);
    // The first argument is the near distance the matrix was built with, followed by the new near
    // and far. The result must match a projection built with the new range from the start.
    perspective.AdjustDepthRange(1.0f, 2.0f, 50.0f);
    expected.SetPerspective(70.0f, 1.25f, 2.0f, 50.0f);
    EXPECT_TRUE(CompareApproximately(perspective, expected, 1e-5f));

    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -2, 2, 0.1f, 10.0f);
    ortho.AdjustDepthRange(0.1f, 1.0f, 20.0f);
    expected.SetOrtho(-1, 1, -2, 2, 1.0f, 20.0f);
    EXPECT_TRUE(CompareApproximately(ortho, expected, 1e-6f));
}

TEST(Matrix4x4, CompareApproximatelyRejectsNaN)
{
    Matrix4x4f a, b;
    EXPECT_TRUE(CompareApproximately(a, b, 0.0f));
    b.m_Data[5] = NAN;
    EXPECT_FALSE(CompareApproximately(a, b, 1000.0f));
    // Even against itself a NaN element must fail, whatever the tolerance, so the comparison may
    // not treat "not greater than" as a match.
    EXPECT_FALSE(CompareApproximately(b, b, 1000.0f));
}

TEST(Matrix4x4, TransformPointsWithStrides)
{
    // The padding makes the input stride larger than a point. Stepping by the size of Vector3f
    // instead would read the 9 as the second point's x.
    struct Record
    {
        Vector3f point;
        float padding;
    };
    const Record input[2] = {{Vector3f(1, 0, 0), 9}, {Vector3f(0, 1, 2), 9}};
    Vector3f output[2];
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 3, 4));
    m.SetPosition(Vector3f(10, 20, 30));
    TransformPoints3x4(m, &input[0].point, sizeof(Record), output, sizeof(Vector3f), 2);
    // Scale first, then position: 1 * 2 + 10 = 12. The second point gives 1 * 3 + 20 = 23 and 2 *
    // 4 + 30 = 38.
    EXPECT_EQ(output[0], Vector3f(12, 20, 30));
    EXPECT_EQ(output[1], Vector3f(10, 23, 38));
}

TEST(Matrix4x4, ConstructionHelpers)
{
    Matrix4x4f m;
    // Here the three vectors become rows; SetPositionAndAxes below writes its axes as columns,
    // with the position in the fourth.
    m.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m.GetRow(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(m.GetColumn(3), Vector4f(0, 0, 0, 1));
    m.SetPositionAndAxes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9), Vector3f(1, 1, 1));
    EXPECT_EQ(m.GetColumn(0), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(m.GetColumn(3), Vector4f(1, 2, 3, 1));
    // Multiplies whole columns, so x scales all of the first axis: (4, 5, 6) becomes (8, 10, 12).
    m.Scale(Vector3f(2, 1, 1));
    EXPECT_EQ(m.GetColumn(0), Vector4f(8, 10, 12, 0));
    Matrix4x4f t = m;
    t.Transpose();
    EXPECT_EQ(t.GetRow(0), m.GetColumn(0));
}

TEST(Matrix3x3, InvertFailsOnSingularAndLeavesItAlone)
{
    // The second triple is twice the first, so the determinant is 0.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
    const Matrix3x3f before = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(CompareApproximately(singular, before, 0.0f));
    EXPECT_FALSE(singular.InvertTranspose());
    EXPECT_TRUE(CompareApproximately(singular, before, 0.0f));

    Matrix3x3f rotation;
    QuaternionToMatrix(kTilt, rotation);
    Matrix3x3f normalMatrix = rotation;
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    // The inverse of a rotation is its transpose, so inverting and transposing leads back to the
    // same matrix.
    EXPECT_TRUE(CompareApproximately(normalMatrix, rotation, 1e-5f)) << "a rotation carries its own normals";

    Matrix3x3f scale(2, 0, 0, 0, 4, 0, 0, 0, 8);
    ASSERT_TRUE(scale.Invert());
    EXPECT_TRUE(CompareApproximately(scale, Matrix3x3f(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f), 1e-7f));
}

TEST(Matrix3x3, AxisAngleRotatesCounterClockwise)
{
    Matrix3x3f m;
    // Angles are in radians, so kPI / 2 is a quarter turn.
    m.SetAxisAngle(Vector3f::zAxis, kPI / 2);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
    m.SetAxisAngle(Vector3f::xAxis, kPI / 2);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(Vector3f::yAxis), Vector3f::zAxis, 1e-6f));
}

// Relies on the transpose of a rotation being its inverse, which also means unit-length,
// perpendicular axes.
bool IsRotation(const Matrix3x3f& m)
{
    Matrix3x3f transposed = m;
    transposed.Transpose();
    return CompareApproximately(m * transposed, Matrix3x3f::identity, 1e-5f);
}

TEST(Matrix3x3, FromToRotation)
{
    struct Row
    {
        const char* name;
        Vector3f from;
        Vector3f to;
    };
    const Vector3f diagonal = Normalize(Vector3f(1, 2, 3));
    // All directions have unit length. In a half turn the cross product of the two is zero and
    // gives no axis, so one has to be made from a helper direction; x and z are included because a
    // helper parallel to the input would fail as well.
    const Row rows[] = {
        {"onto itself", diagonal, diagonal},
        {"quarter turn", Vector3f::xAxis, Vector3f::yAxis},
        {"general", diagonal, Normalize(Vector3f(-3, 1, 0.5f))},
        {"half turn", diagonal, -diagonal},
        {"half turn of x, which needs the second helper axis", Vector3f::xAxis, -Vector3f::xAxis},
        {"half turn of z", Vector3f::zAxis, -Vector3f::zAxis},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Matrix3x3f m;
        m.SetFromToRotation(row.from, row.to);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(row.from), row.to, 1e-5f));
        // Mapping one direction correctly is not enough, as a matrix could do that and still
        // stretch or skew the others.
        EXPECT_TRUE(IsRotation(m));
    }
    Matrix3x3f same;
    same.SetFromToRotation(diagonal, diagonal);
    // Equal directions must give the identity exactly, with no rounding left over.
    EXPECT_TRUE(CompareApproximately(same, Matrix3x3f::identity, 0.0f));
}
}  // namespace matrix_tests
