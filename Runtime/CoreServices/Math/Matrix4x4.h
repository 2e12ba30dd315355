#pragma once
// `Matrix4x4f`: a 4x4 float matrix, column-major: element (row r, column c) is
// m_Data[4c + r], so column 3 (floats 12-14) holds the translation and the
// 64 bytes can be handed to the graphics API unchanged.
//
// Contract:
// - Default construction gives the identity; `Matrix4x4f::identity` is a
//   constant-initialised global usable from any static initialiser.
// - Products use the vector kernels (VectorKernels.h) in their fixed
//   operation order, so results are identical across builds.
// - The inverses never divide by zero: they return false on a singular input
//   (see each function for what the output holds then).
//
// Sections: the type; projections; inverses and comparisons; point transforms.

#include <cstddef>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// Result of `Matrix4x4f::ClassifyScale`.
enum MatrixScaleClass : int
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};

struct Matrix4x4f
{
    float m_Data[16];

    constexpr Matrix4x4f() : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Sixteen floats in memory (column-major) order.
    explicit Matrix4x4f(const float* data)
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = data[i];
    }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector4f GetColumn(int column) const { return Vector4f(m_Data + column * 4); }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }
    void SetColumn(int column, const Vector4f& v);
    void SetRow(int row, const Vector4f& v);
    Vector3f GetAxisX() const { return Vector3f(m_Data + 0); }
    Vector3f GetAxisY() const { return Vector3f(m_Data + 4); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data + 8); }
    Vector3f GetPosition() const { return Vector3f(m_Data + 12); }
    void SetPosition(const Vector3f& position);

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    // Identity with column 3 set to (translation, 1).
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // Diagonal scale.x, scale.y, scale.z, 1.
    Matrix4x4f& SetScale(const Vector3f& scale);
    // Multiplies columns 0, 1 and 2 (all four rows) by scale.x, .y and .z.
    Matrix4x4f& Scale(const Vector3f& scale);
    // Columns 0-2 from the vectors with fourth row 0; column 3 = (0, 0, 0, 1).
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rows 0-2 from the vectors; the rest identity.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Columns 0-2 from the axes, column 3 = (position, 1).
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);

    // Right-handed, OpenGL-style clip space (depth -1..1). `fovY` in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    // As SetPerspective with m00 = m11 = the cotangent of half the field of view.
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Moves a projection's depth range to new planes. For a perspective matrix
    // `previousNear` must be the near distance it was built with.
    void AdjustDepthRange(float previousNear, float zNear, float zFar);

    // this = this x other.
    Matrix4x4f& Multiply(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    // Cofactor expansion in double precision, rounded to float.
    float GetDeterminant() const;
    // 0 no scale, 1 uniform scale, 2 non-uniform scale (see MatrixScaleClass).
    MatrixScaleClass ClassifyScale(float tolerance) const;

    // M x (v, 1), the fourth result dropped.
    Vector3f MultiplyPoint3(const Vector3f& v) const;
    // The upper-left 3x3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const;
    Vector4f MultiplyVector4(const Vector4f& v) const;

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity{};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

// General inverse by Gauss-Jordan elimination with partial pivoting. Returns
// false on a zero pivot and then leaves `output` exactly as it was. `input`
// and `output` may be the same matrix.
bool InvertMatrix4x4General(const Matrix4x4f& input, Matrix4x4f& output);

// Inverse of a matrix whose fourth row is (0, 0, 0, 1). Returns false and sets
// `output` to all zeros when the upper-left 3x3 is (nearly) singular: its
// determinant squared below 1e-25. `input` and `output` may be the same.
bool InvertAffineMatrix4x4(const Matrix4x4f& input, Matrix4x4f& output);

// True when every one of the 16 elements differs by at most `tolerance`; any
// NaN element makes it false.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = kEpsilon);

// Each output = rows 0-2 of the matrix applied to (point, 1). Strides are in
// bytes; input and output may be the same array when the strides match.
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* input, size_t inputStride, Vector3f* output,
                        size_t outputStride, size_t count);

static_assert(sizeof(Matrix4x4f) == 64);
