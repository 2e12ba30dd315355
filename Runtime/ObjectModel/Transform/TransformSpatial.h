#pragma once
// World-space matrices, directions and transform types of a hierarchy entry,
// computed by walking parent indices inside its block (TransformHierarchy.h).
// Nothing world-space is cached, so nothing needs to be invalidated. The
// world position, rotation and scale matrix live beside them in
// TransformPose.h; the Transform component's queries and setters build on
// both.
//
// Matrices are column-major 4x4 floats: the upper 3x3 holds rotation and
// scale, column 3 the translation with w = 1. A local matrix is
// T(p)·R(q)·S(s).
//
// Reads only read the block's arrays: safe on any thread while no write or
// structural change runs.

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

// The entry's transform type combined with every ancestor's: uniform and
// non-uniform scale by OR, odd negative scale by exclusive OR (two mirrored
// levels cancel); non-uniform wins over uniform.
uint32_t CalculateWorldTransformType(const TransformHierarchy& hierarchy, int index);

// `direction` rotated into world space, carrying the ancestors' scale signs
// but no scale magnitudes: a unit input gives a unit result.
Vector3f TransformDirectionToWorld(const TransformHierarchy& hierarchy, int index, const Vector3f& direction);

// The diagonal of the world scale matrix: an approximate world scale.
Vector3f CalculateWorldScale(const TransformHierarchy& hierarchy, int index);

// The local matrices multiplied from the root down to the entry.
void CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out);
// The inverse local matrices S⁻¹·R(q)ᵀ·T(−p), the entry's first, then up to
// the root; scale components below 1e-9 in magnitude count as 1.
void CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out);
// World rotation and world position only, and the inverse of that.
void CalculateLocalToWorldMatrixNoScale(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out);
void CalculateWorldToLocalMatrixNoScale(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out);

// T(p)·R(q)·S(s) and its inverse with safe reciprocals.
Matrix4x4f LocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
Matrix4x4f InverseLocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
