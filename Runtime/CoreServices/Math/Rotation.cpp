/*
 * Converts rotations between matrices, quaternions and Euler angles, and blends quaternions and
 * vectors along arcs. Quaternions are the hub: a look rotation is built as a matrix and handed to
 * MatrixToQuaternion, Euler angles become a product of three single-axis quaternions, and the way
 * back evaluates a row of quaternion products chosen by the rotation order. The functions keep no
 * state between calls. Unit inputs are taken as they come, so a caller holding an unnormalised
 * quaternion or axis must normalise it first.
 */
#include "Runtime/CoreServices/Math/Rotation.h"

#include <algorithm>
#include <cmath>

// Sections: matrices and quaternions; look rotations; Euler angles;
// interpolation.

// --- Matrices and quaternions ------------------------------------------------

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation matrix the trace is 4w² - 1, so root is 2w and s is 1 / (4w), which turns the
    // off-diagonal differences into x, y and z. A 90-degree turn about z has trace 1: root is
    // 1.4142, s 0.3536, w 0.7071 and z (1 + 1) * 0.3536 = 0.7071.
    if (trace > 0.0f)
    {
        const float root = std::sqrt(trace + 1.0f);
        const float s = 0.5f / root;
        q.w = root / 2.0f;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Start from the largest diagonal element, where the root is safest.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // Cyclic i, j, k keep the sign of the difference behind w the same as in the first branch.
        // For 180 degrees about z the diagonal is (-1, -1, 1): i = 2, j = 0, k = 1 and root = 2,
        // giving z = 1 and w = 0.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        const float s = 0.5f / root;
        q[i] = root / 2.0f;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    // Elements are passed row by row. The diagonal form 1 - (...) holds for unit length; another
    // length gives a matrix that is not a pure rotation.
    m = Matrix3x3f(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
                   1.0f - (xx + yy));
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f rotation;
    QuaternionToMatrix(q, rotation);
    // The loop fills the upper 3x3 part, so the fourth row and column keep their identity values.
    m.SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = rotation.Get(r, c);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    // A quaternion holds half the angle: 90 degrees about z gives (0, 0, 0.7071, 0.7071).
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// --- Look rotations ---------------------------------------------------------------

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out)
{
    const float viewLength = Magnitude(view);
    // Written as a negated >= so that a NaN length also takes the failure path.
    if (!(viewLength >= kVectorNormalizeEpsilon))
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;

    // The order of the cross products makes the basis right-handed: view (0, 0, 2) with up (0, 1,
    // 0) gives z = (0, 0, 1), x = (1, 0, 0), y = (0, 1, 0), the identity.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    // This length is |up| times the sine of the angle to z, so a very short `up` fails here just
    // as a parallel one does.
    if (!(xLength >= kVectorNormalizeEpsilon))
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;

    const Vector3f y = Cross(z, x);
    if (!(std::fabs(Dot(y, y) - 1.0f) <= 1e-6f))
        return false;

    out = Matrix3x3f(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out)
{
    // A local matrix takes the identity that a failed call may write, which keeps `out` unchanged.
    Matrix3x3f rotation;
    if (!LookRotationToMatrix(view, up, rotation))
        return false;
    MatrixToQuaternion(rotation, out);
    return true;
}

// --- Euler angles -------------------------------------------------------------------

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    const Quaternionf qx(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(angles.y * 0.5f), 0.0f, std::cos(angles.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f));
    // The rightmost factor applies first.
    switch (order)
    {
    case kOrderXYZ: return qz * qy * qx;
    case kOrderXZY: return qy * qz * qx;
    case kOrderYZX: return qx * qz * qy;
    case kOrderYXZ: return qz * qx * qy;
    case kOrderZXY: return qy * qx * qz;
    case kOrderZYX: return qx * qy * qz;
    // Not a rotation: normalising this value divides zero by zero.
    default: return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

namespace
{
// Past this gimbal term the middle rotation is ±90 degrees and the other two
// axes coincide: one of them is fixed at 0.
constexpr float kGimbalLimit = 0.499999f;

// The pairwise products of the components, computed once for a conversion. Negating q leaves them
// unchanged, so q and -q give the same Euler angles.
struct QuaternionProducts
{
    float xx, xy, xz, xw, yy, yz, yw, zz, zw, ww;

    explicit QuaternionProducts(const Quaternionf& q)
        : xx(q.x * q.x), xy(q.x * q.y), xz(q.x * q.z), xw(q.x * q.w), yy(q.y * q.y), yz(q.y * q.z), yw(q.y * q.w),
          zz(q.z * q.z), zw(q.z * q.w), ww(q.w * q.w)
    {
    }
};

float AsinTerm(float sign, float term)
{
    return ScaledAsin(sign, 2.0f * term);
}
// `first` is half a matrix element and `second` a whole one, hence the doubling of one argument.
float AtanTerm(float first, float second)
{
    return Atan2(2.0f * first, second);
}

// One row of the conversion: the asin angle with its gimbal term g, the two
// atan2 angles (first, second of each), and the gimbal-lock replacement
// atan2(P, Q) for the angle that survives. `lockedAxis` becomes 0 at gimbal
// lock, `freeAxis` takes atan2(P, Q), `asinAxis` the asin angle.
struct EulerRow
{
    int asinAxis;
    float asinSign, g;
    int atanAxisA;
    float firstA, secondA;
    int atanAxisB;
    float firstB, secondB;
    int lockedAxis, freeAxis;
    float p, q;
};

// Each row reads its angles off the elements of the matrix for that order. For XYZ, 2(xz - yw) is
// -sin(y), hence the sign -1 on the asin. P and Q share a common scale at gimbal lock, which atan2
// cancels.
EulerRow MakeEulerRow(const QuaternionProducts& k, RotationOrder order)
{
    const float xx = k.xx, xy = k.xy, xz = k.xz, xw = k.xw, yy = k.yy, yz = k.yz, yw = k.yw, zz = k.zz, zw = k.zw,
                ww = k.ww;
    switch (order)
    {
    case kOrderXYZ:
        return {1,
                -1.0f,
                xz - yw,
                0,
                yz + xw,
                ww - xx - yy + zz,
                2,
                xy + zw,
                ww + xx - yy - zz,
                0,
                2,
                (xz - yw) * (xw - yz) + (yz + xw) * (xz + yw),
                (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw)};
    case kOrderXZY:
        return {2,
                +1.0f,
                xy + zw,
                0,
                xw - yz,
                ww - xx + yy - zz,
                1,
                yw - xz,
                ww + xx - yy - zz,
                0,
                1,
                (xy + zw) * (yz + xw) + (xw - yz) * (xy - zw),
                (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw)};
    case kOrderYZX:
        return {2,
                -1.0f,
                xy - zw,
                0,
                yz + xw,
                ww - xx + yy - zz,
                1,
                xz + yw,
                ww + xx - yy - zz,
                1,
                0,
                (xy - zw) * (yw - xz) + (xz + yw) * (xy + zw),
                (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw)};
    case kOrderYXZ:
        return {0,
                +1.0f,
                yz + xw,
                1,
                yw - xz,
                ww - xx - yy + zz,
                2,
                zw - xy,
                ww - xx + yy - zz,
                1,
                2,
                (yz + xw) * (xz + yw) + (yw - xz) * (yz - xw),
                (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw)};
    case kOrderZXY:
        return {0,
                -1.0f,
                yz - xw,
                1,
                xz + yw,
                ww - xx - yy + zz,
                2,
                xy + zw,
                ww - xx + yy - zz,
                2,
                1,
                (xy + zw) * (yz + xw) + (xw - yz) * (xy - zw),
                (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw)};
    case kOrderZYX:
    default:
        return {1,
                +1.0f,
                xz + yw,
                0,
                xw - yz,
                ww - xx - yy + zz,
                2,
                zw - xy,
                ww + xx - yy - zz,
                2,
                0,
                (xz + yw) * (xy + zw) + (zw - xy) * (xz - yw),
                (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw)};
    }
}
}  // namespace

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    // Must come before MakeEulerRow, whose default label would treat an unknown order as ZYX.
    if (order < 0 || order >= kRotationOrderCount)
        return Vector3f::zero;

    const EulerRow row = MakeEulerRow(QuaternionProducts(q), order);
    Vector3f angles;
    angles[row.asinAxis] = AsinTerm(row.asinSign, row.g);
    // For a unit quaternion g is half the sine of the middle angle, so the limit is reached within
    // about 0.11 degrees of ±90, where both arguments of the ordinary atan2 terms approach zero.
    if (std::fabs(row.g) < kGimbalLimit)
    {
        angles[row.atanAxisA] = AtanTerm(row.firstA, row.secondA);
        angles[row.atanAxisB] = AtanTerm(row.firstB, row.secondB);
    }
    else
    {
        angles[row.lockedAxis] = 0.0f;
        angles[row.freeAxis] = Atan2(row.p, row.q);
    }
    return angles;
}

// --- Interpolation -------------------------------------------------------------------

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    if (d < 0.0f)
    {
        // q and -q are the same rotation: take the shorter arc.
        target = -b;
        // Keeps d equal to Dot(a, target), so the angle below is at most 90 degrees.
        d = -d;
    }
    // Below 0.95 sin(angle) stays above 0.31, so the division is well conditioned. From the
    // identity to 90 degrees about z, d is 0.7071 and angle 45 degrees; t = 0.5 gives (0, 0,
    // 0.3827, 0.9239), a 45-degree turn.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        return (a * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) / std::sin(angle);
    }
    return Normalize(a + (target - a) * t);
}

// As a rotation, c applies first and a last.
Quaternionf QuaternionProduct3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c)
{
    return a * b * c;
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    const Vector3f linear = a * (1.0f - t) + b * t;
    // Tested before the cosine, which divides by both lengths.
    if (lengthA < kVectorNormalizeEpsilon || lengthB < kVectorNormalizeEpsilon)
        return linear;

    const float cosine = Dot(a, b) / (lengthA * lengthB);
    // Nearly parallel vectors have a cross product close to zero, which gives no reliable axis.
    if (cosine > 0.99999f)
        return linear;

    const Vector3f direction = a / lengthA;
    Matrix3x3f rotation;
    // Opposite vectors define no single plane of rotation, so a perpendicular axis is picked and
    // the half turn scaled by t.
    if (cosine < -0.99999f)
        rotation.SetAxisAngle(OrthoNormalVector(direction), t * kPI);
    else
        rotation.SetAxisAngle(Normalize(Cross(a, b)), std::acos(cosine) * t);
    // Direction and length blend separately: (1, 0, 0) to (0, 3, 0) at t = 0.5 turns 45 degrees
    // and has length 2, about (1.414, 1.414, 0).
    return rotation.MultiplyVector3(direction) * (lengthA * (1.0f - t) + lengthB * t);
}

Vector3f OrthoNormalVector(const Vector3f& v)
{
    // Picks the pair of components whose squares sum to at least about 0.5 for a unit v, which
    // keeps the root away from zero. (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(v.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z * k, v.y * k);
    }
    const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y * k, v.x * k, 0.0f);
}

float ScaledAsin(float scale, float value)
{
    // Rounding can push a doubled gimbal term just past 1, where asin would return NaN.
    const double clamped = std::clamp(double(value), -1.0, 1.0);
    return float(double(scale) * std::asin(clamped));
}

float Atan2(float y, float x)
{
    return std::atan2(y, x);
}
