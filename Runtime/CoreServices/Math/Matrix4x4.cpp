/*
 * Implements the 4x4 matrix: setters, projections, products, scale classification, two inverses
 * and bulk point transforms. Most setters clear or reset the whole matrix first and then write the
 * elements that differ, so the reset has to stay ahead of the writes. Products and transposition
 * go through the shared vector kernels, while the determinant and the inverses are computed here
 * in scalar code. The general inverse accepts any matrix and rejects only an exact zero pivot; the
 * affine one is a closed formula that relies on a fixed fourth row and rejects small determinants.
 */
#include "Runtime/CoreServices/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Math/VectorKernels.h"

// Sections: element access; construction; projections; products and
// determinant; inverses; comparisons and point transforms.

// --- Element access ---------------------------------------------------------

void Matrix4x4f::SetColumn(int column, const Vector4f& v)
{
    for (int r = 0; r < 4; ++r)
        Get(r, column) = v[r];
}

void Matrix4x4f::SetRow(int row, const Vector4f& v)
{
    for (int c = 0; c < 4; ++c)
        Get(row, c) = v[c];
}

// Leaves m_Data[15] and the other columns alone, so on an existing transform only the translation
// changes.
void Matrix4x4f::SetPosition(const Vector3f& position)
{
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
}

// --- Construction -------------------------------------------------------------

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = Matrix4x4f::identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::fill(m_Data, m_Data + 16, 0.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

// Equivalent to this x SetScale(scale): the scale acts on a vector before the existing transform
// does. The translation column is therefore not scaled.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, Vector4f(x, 0.0f));
    SetColumn(1, Vector4f(y, 0.0f));
    SetColumn(2, Vector4f(z, 0.0f));
    SetColumn(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    return *this;
}

// For orthonormal axes this is the inverse of the matrix SetBasis builds from the same vectors.
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                           const Vector3f& z)
{
    // SetBasis also writes column 3, so the position has to be stored after it.
    SetBasis(x, y, z);
    SetColumn(3, Vector4f(position, 1.0f));
    return *this;
}

// --- Projections ----------------------------------------------------------------

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Half the field of view, converted from degrees to radians: fovY = 90 gives pi / 4 and a
    // cotangent of 1.
    const float halfAngle = fovY * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Only the horizontal scale depends on the aspect. It is written last because
    // SetPerspectiveCotan clears the matrix and puts the plain cotangent here.
    m_Data[0] = cotangent / aspect;
    return *this;
}

// The last row makes w = -z, so the camera looks down negative z. With near 1 and far 3, elements
// (2, 2) and (2, 3) are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. The
// planes must differ, or the divisions are by zero.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

// Maps each interval linearly onto -1..1. With left 0 and right 4, x is multiplied by 0.5 and
// moved by -1, so 0 goes to -1 and 4 to 1. Each pair of bounds must differ, since their difference
// is a divisor.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

// An orthographic matrix needs only its two depth elements replaced, and previousNear is ignored.
// A perspective one is taken apart into its near-plane window and rebuilt.
void Matrix4x4f::AdjustDepthRange(float previousNear, float zNear, float zFar)
{
    // The comparison is exact, which works for SetOrtho because it stores these very values in the
    // last row.
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    if (orthographic)
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
        return;
    }

    // Rebuild as an off-centre frustum at the new near plane, keeping the
    // opening angles and the centre offset of the old one.
    const float width = 2.0f * previousNear / Get(0, 0);
    const float height = 2.0f * previousNear / Get(1, 1);
    // Element (0, 2) is (left + right) / (right - left), so centerX becomes right / (right -
    // left): 0.5 for a symmetric frustum, and the edges below are then -width / 2 and width / 2
    // before scaling.
    const float centerX = (Get(0, 2) + 1.0f) / 2.0f;
    const float centerY = (Get(1, 2) + 1.0f) / 2.0f;
    // The window grows in proportion to the near distance. With element (0, 0) = 1 and the near
    // plane moved from 1 to 2, the width goes from 2 to 4 and the rebuilt element is 2 * 2 / 4 =
    // 1, so the opening angle is kept.
    const float k = zNear / previousNear;
    const float left = k * width * (centerX - 1.0f);
    const float right = k * width * centerX;
    const float bottom = k * height * (centerY - 1.0f);
    const float top = k * height * centerY;

    // Clearing has to wait until here, because the window above is derived from the old elements.
    // Whatever the seven assignments below do not set ends as zero.
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
}

// --- Products and determinant -----------------------------------------------------

Matrix4x4f& Matrix4x4f::Multiply(const Matrix4x4f& other)
{
    // The kernel gets this matrix as both left operand and result, so it has to keep supporting
    // that overlap.
    MultiplyMatrices4x4(this, &other, this);
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(this, this);
    return *this;
}

namespace
{
// Determinant of the 3x3 left after removing one row and one column. The kept indices are gathered
// in ascending order: skipping row 0 and column 1 leaves rows 1, 2, 3 and columns 0, 2, 3.
// Elements are widened to double before multiplying, so a product of two of them is exact.
double Minor3(const Matrix4x4f& m, int skipRow, int skipColumn)
{
    int rows[3], columns[3];
    for (int i = 0, r = 0, c = 0; i < 4; ++i)
    {
        if (i != skipRow)
            rows[r++] = i;
        if (i != skipColumn)
            columns[c++] = i;
    }
    auto e = [&](int r, int c) { return double(m.Get(rows[r], columns[c])); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}
}  // namespace

float Matrix4x4f::GetDeterminant() const
{
    double determinant = 0.0;
    for (int c = 0; c < 4; ++c)
    {
        // Cofactor signs alternate along row 0, starting with plus.
        const double sign = (c & 1) ? -1.0 : 1.0;
        determinant += sign * double(Get(0, c)) * Minor3(*this, 0, c);
    }
    return float(determinant);
}

// Looks only at the lengths of the three axis columns, so a mirrored matrix such as scale (-1, 1,
// 1) still counts as unscaled, and skewed axes go unnoticed.
MatrixScaleClass Matrix4x4f::ClassifyScale(float tolerance) const
{
    const float lengths[3] = {SqrMagnitude(GetAxisX()), SqrMagnitude(GetAxisY()), SqrMagnitude(GetAxisZ())};
    const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const float largest = std::max({lengths[0], lengths[1], lengths[2]});
    // This test applies the tolerance to squared lengths, whereas the ratio below uses real
    // lengths.
    if (smallest >= 1.0f - tolerance && largest <= 1.0f + tolerance)
        return kNoScaleTransform;
    // The zero check guards the division; a matrix with a collapsed axis is classed as
    // non-uniform. With tolerance 0.01, scale (2, 2, 2) has ratio 1 and is uniform, while (1, 1,
    // 2) has ratio 2 and is not.
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

// There is no division by w, so a projection matrix yields undivided clip coordinates here.
Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& v) const
{
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = m_Data[12 + i] + m_Data[i] * v.x + m_Data[4 + i] * v.y + m_Data[8 + i] * v.z;
    return r;
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = m_Data[i] * v.x + m_Data[4 + i] * v.y + m_Data[8 + i] * v.z;
    return r;
}

Vector4f Matrix4x4f::MultiplyVector4(const Vector4f& v) const
{
    Vector4f r;
    for (int i = 0; i < 4; ++i)
        r[i] = m_Data[i] * v.x + m_Data[4 + i] * v.y + m_Data[8 + i] * v.z + m_Data[12 + i] * v.w;
    return r;
}

// --- Inverses -------------------------------------------------------------------

bool InvertMatrix4x4General(const Matrix4x4f& input, Matrix4x4f& output)
{
    // Rows of [M | I]; swapping rows swaps the pointers only.
    float storage[4][8];
    float* rows[4];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            storage[r][c] = input.Get(r, c);
            storage[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
        rows[r] = storage[r];
    }

    // Forward elimination with partial pivoting.
    for (int column = 0; column < 4; ++column)
    {
        // Choosing the largest remaining element keeps every multiplier at magnitude 1 or less,
        // which limits error growth. It also handles invertible matrices with a zero on the
        // diagonal: a quarter turn about z has 0 at (0, 0), so rows 0 and 1 are swapped.
        int pivot = column;
        for (int r = column + 1; r < 4; ++r)
            if (std::fabs(rows[r][column]) > std::fabs(rows[pivot][column]))
                pivot = r;
        std::swap(rows[column], rows[pivot]);
        // If even the largest candidate is zero, the column has no pivot and the matrix is
        // singular. The test is exact, so a nearly singular matrix passes and can give very large
        // elements.
        if (rows[column][column] == 0.0f)
            return false;

        for (int r = column + 1; r < 4; ++r)
        {
            const float multiplier = rows[r][column] / rows[column][column];
            if (multiplier == 0.0f)
                continue;
            // Columns left of the pivot are already eliminated in this row, so the update starts
            // at the pivot column.
            for (int c = column; c < 8; ++c)
                rows[r][c] -= multiplier * rows[column][c];
        }
    }

    // Back substitution: scale each pivot row to 1, clear its column above.
    for (int column = 3; column >= 0; --column)
    {
        const float scale = 1.0f / rows[column][column];
        // Only the right half is updated during back substitution. The left half would become the
        // identity, and its later pivots and multipliers are not changed by these steps.
        for (int c = 4; c < 8; ++c)
            rows[column][c] *= scale;
        for (int r = 0; r < column; ++r)
        {
            const float multiplier = rows[r][column];
            if (multiplier == 0.0f)
                continue;
            for (int c = 4; c < 8; ++c)
                rows[r][c] -= multiplier * rows[column][c];
        }
    }

    // Results are read through the row pointers, since `storage` is still in its order from before
    // the swaps. Writing only now keeps `output` intact on failure and lets it share storage with
    // `input`.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            output.Get(r, c) = rows[r][4 + c];
    return true;
}

// Divides the adjugate of the upper-left 3x3 by its determinant, then derives the translation. The
// fourth row of `input` is neither read nor checked, so the caller must know it is (0, 0, 0, 1).
bool InvertAffineMatrix4x4(const Matrix4x4f& input, Matrix4x4f& output)
{
    const Matrix4x4f m = input;
    auto e = [&](int r, int c) { return m.Get(r, c); };

    // Summing the positive and the negative products apart keeps the
    // cancellation of nearly singular matrices visible in the result.
    float positive = 0.0f, negative = 0.0f;
    auto accumulate = [&](float product) { (product >= 0.0f ? positive : negative) += product; };
    accumulate(e(0, 0) * e(1, 1) * e(2, 2));
    accumulate(e(1, 0) * e(2, 1) * e(0, 2));
    accumulate(e(2, 0) * e(0, 1) * e(1, 2));
    accumulate(-e(2, 0) * e(1, 1) * e(0, 2));
    accumulate(-e(1, 0) * e(0, 1) * e(2, 2));
    accumulate(-e(0, 0) * e(2, 1) * e(1, 2));
    const float determinant = positive + negative;

    const float determinantSquared = determinant * determinant;
    // The limit corresponds to a determinant of about 3.2e-13 in magnitude. A uniform scale of
    // 1e-4 has determinant 1e-12 and passes; 5e-5 has 1.25e-13 and is rejected. Squaring makes the
    // test ignore the sign, so mirrored matrices are accepted.
    if (double(determinantSquared) < 1e-25)
    {
        output.SetZero();
        return false;
    }

    // Each element is the cofactor of the transposed position, which is why row and column indices
    // appear exchanged on the right.
    Matrix4x4f inverse;
    inverse.Get(0, 0) = (e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2)) / determinant;
    inverse.Get(0, 1) = -(e(0, 1) * e(2, 2) - e(2, 1) * e(0, 2)) / determinant;
    inverse.Get(0, 2) = (e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2)) / determinant;
    inverse.Get(1, 0) = -(e(1, 0) * e(2, 2) - e(2, 0) * e(1, 2)) / determinant;
    inverse.Get(1, 1) = (e(0, 0) * e(2, 2) - e(2, 0) * e(0, 2)) / determinant;
    inverse.Get(1, 2) = -(e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2)) / determinant;
    inverse.Get(2, 0) = (e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1)) / determinant;
    inverse.Get(2, 1) = -(e(0, 0) * e(2, 1) - e(2, 0) * e(0, 1)) / determinant;
    inverse.Get(2, 2) = (e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1)) / determinant;

    // The inverse must undo the translation after the 3x3 part, so it is minus the inverted 3x3
    // times the old position. For scale 2 and position (4, 0, 0), the new x is -(0.5 * 4) = -2.
    // The 3x3 elements must be final before this loop.
    for (int r = 0; r < 3; ++r)
        inverse.Get(r, 3) = -(inverse.Get(r, 0) * e(0, 3) + inverse.Get(r, 1) * e(1, 3) + inverse.Get(r, 2) * e(2, 3));
    inverse.SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));

    output = inverse;
    return true;
}

// --- Comparisons and point transforms -------------------------------------------------

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // Equal infinities also compare as different, because their difference is NaN.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* input, size_t inputStride, Vector3f* output,
                        size_t outputStride, size_t count)
{
    // The local copy keeps the transform constant even if the output range overlaps the matrix.
    const Matrix4x4f m = matrix;
    const auto* in = reinterpret_cast<const uint8_t*>(input);
    auto* out = reinterpret_cast<uint8_t*>(output);
    for (size_t i = 0; i < count; ++i, in += inputStride, out += outputStride)
    {
        Vector3f point;
        // Copying bytes avoids any alignment demand on the strides, so points may sit inside
        // packed vertices. Each point is read in full before its result is written, which makes
        // the in-place case work.
        std::memcpy(&point, in, sizeof(point));
        const Vector3f result = m.MultiplyPoint3(point);
        std::memcpy(out, &result, sizeof(result));
    }
}
