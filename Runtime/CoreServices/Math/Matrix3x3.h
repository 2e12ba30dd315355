#pragma once
// `Matrix3x3f`: a 3x3 float matrix, column-major like Matrix4x4f: element
// (row r, column c) is m_Data[3c + r]. Used for rotations and for the
// inverse-transpose that carries normals.
//
// Contract: default construction gives the identity; `Matrix3x3f::identity`
// and `Matrix3x3f::zero` are constant-initialised. `Invert` and
// `InvertTranspose` return false on a singular matrix and then leave it as it
// was.

#include "Runtime/CoreServices/Math/Matrix4x4.h"

struct Matrix3x3f
{
    float m_Data[9];

    constexpr Matrix3x3f() : m_Data{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    // The upper-left 3x3 of a 4x4 matrix.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    Vector3f GetColumn(int column) const { return Vector3f(m_Data + column * 3); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& Transpose();
    bool Invert();
    // Inverts, then transposes: the matrix that carries normals.
    bool InvertTranspose();
    // Rotation by `angle` radians about the unit `axis`.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // The rotation taking unit vector `from` onto unit vector `to`, without
    // trigonometry; opposite vectors give a half turn.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Vector3f MultiplyVector3(const Vector3f& v) const;
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const;

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{};
inline constexpr Matrix3x3f Matrix3x3f::zero{0, 0, 0, 0, 0, 0, 0, 0, 0};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance = kEpsilon);

static_assert(sizeof(Matrix3x3f) == 36);
