#pragma once
// Rotations: conversions between rotation matrices, quaternions and Euler
// angles in the six rotation orders, look rotations, and the spherical
// interpolation of quaternions and of vectors. Angles are in radians.
// Pure functions; none allocates or reports. Functions that can fail return
// false and say what their output holds then.

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Quaternion.h"

// The order in which the elemental rotations of Euler angles apply, named by
// the axis applied first: kOrderXYZ rotates about x, then y, then z.
enum RotationOrder : int32_t
{
    kOrderXYZ = 0,  // qz qy qx
    kOrderXZY = 1,  // qy qz qx
    kOrderYZX = 2,  // qx qz qy
    kOrderYXZ = 3,  // qz qx qy
    kOrderZXY = 4,  // qy qx qz: the engine's default order
    kOrderZYX = 5,  // qx qy qz
    kRotationOrderCount = 6,
};

inline constexpr RotationOrder kOrderDefault = kOrderZXY;

// The quaternion of a rotation matrix, normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
// The rotation matrix of a unit quaternion.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);

// Rotation of `angle` radians about the unit `axis`.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);

// The rotation whose z axis points along `view` with y as close to `up` as
// possible; columns x, y, z. When `view` is shorter than 1e-5, or `up` is
// parallel to it, `out` becomes the identity and the result is false; when
// the basis comes out not orthonormal the result is false and `out` is not
// written.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);
// LookRotationToMatrix, then MatrixToQuaternion; on failure `out` is untouched.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& out);

// Orders outside 0-5 give the zero quaternion.
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order);
// The inverse of EulerToQuaternion for a unit quaternion. At gimbal lock the
// first atan2 angle of the order (x for XYZ and XZY, y for YZX and YXZ, z for
// ZXY and ZYX) is 0. Orders outside 0-5 give zero angles.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order);

// Shortest-path spherical interpolation; nearly parallel inputs (dot product
// at least 0.95) take the normalised linear path.
Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t);
// a b c.
Quaternionf QuaternionProduct3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c);

// Spherical interpolation of direction with linear interpolation of length;
// short or nearly parallel vectors interpolate linearly.
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);
// A unit vector perpendicular to the unit vector v.
Vector3f OrthoNormalVector(const Vector3f& v);

// scale x arcsine of value clamped to [-1, 1], computed in double precision.
float ScaledAsin(float scale, float value);
float Atan2(float y, float x);
