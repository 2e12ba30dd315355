/*
 * Implements the 3x3 matrix operations: inversion, rotation building, products and comparison.
 * Inversion is delegated to the general 4x4 routine by embedding the matrix in an identity, and
 * the inverse-transpose builds on that result. The rotation setters overwrite all nine elements
 * and return the matrix itself, so calls can be chained. They use their vectors as given, so unit
 * length is up to the caller.
 */
#include "Runtime/CoreServices/Math/Matrix3x3.h"

#include <algorithm>
#include <utility>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = Matrix3x3f::identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = Matrix3x3f::zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f extended;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            extended.Get(r, c) = Get(r, c);
    // The default-constructed 4x4 supplies an identity fourth row and column, so the upper-left
    // block of its inverse is the 3x3 inverse. Working on this copy leaves the matrix untouched on
    // failure.
    if (!InvertMatrix4x4General(extended, extended))
        return false;
    *this = Matrix3x3f(extended);
    return true;
}

bool Matrix3x3f::InvertTranspose()
{
    if (!Invert())
        return false;
    Transpose();
    return true;
}

// Rodrigues' formula. For axis (0, 0, 1) and a quarter turn, element (1, 0) is 1 and (0, 1) is -1,
// so x turns onto y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 1) = c + t * y * y;
    Get(2, 2) = c + t * z * z;
    Get(1, 0) = t * x * y + s * z;
    Get(0, 1) = t * x * y - s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 2) = t * x * z + s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(1, 2) = t * y * z - s * x;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    // Nearly parallel vectors make Dot(v, v) below approach zero, so they snap to the identity
    // before that division.
    if (double(e) > 0.999999)
        return SetIdentity();

    if (double(e) < -0.999999)
    {
        // Half turn about an axis perpendicular to `from`: with the orthonormal
        // basis (from, L, U) it is U Ut - from fromt - L Lt.
        Vector3f left(0.0f, from.z, -from.y);
        // When `from` lies almost along x, the first perpendicular is too short to normalise well,
        // so one in the xz plane replaces it.
        if (left.y * left.y + left.z * left.z < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        // For from = (0, 0, 1), left is (0, 1, 0) and up is (1, 0, 0), giving the diagonal 1, -1,
        // -1.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                Get(i, j) = up[i] * up[j] - from[i] * from[j] - left[i] * left[j];
        return *this;
    }

    const Vector3f v = Cross(from, to);
    // For unit vectors this equals 1 / (1 + e), because Dot(v, v) is 1 - e * e.
    const float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = e + h * v.x * v.x;
    Get(1, 1) = e + h * v.y * v.y;
    Get(2, 2) = e + h * v.z * v.z;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(1, 2) = h * v.y * v.z - v.x;
    Get(2, 1) = h * v.y * v.z + v.x;
    return *this;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = Get(i, 0) * v.x + Get(i, 1) * v.y + Get(i, 2) * v.z;
    return r;
}

// Reads columns as rows without building a transposed matrix; for a pure rotation this applies the
// inverse.
Vector3f Matrix3x3f::MultiplyVector3Transpose(const Vector3f& v) const
{
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = Get(0, i) * v.x + Get(1, i) * v.y + Get(2, i) * v.z;
    return r;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    // The negated `<=` makes a NaN difference count as unequal.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}
