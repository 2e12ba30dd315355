#pragma once
// World-space pose of a hierarchy entry, computed by walking parent indices
// inside its block: nothing world-space is cached, so nothing needs to be
// invalidated. The transform's public queries and setters build on these.
//
// A local matrix is T(p)·R(q)·S(s): scale first, then rotation, then
// translation. Where negative scales meet rotations, rotations are sign-
// flipped by the scale (FlipRotationByScale).
//
// Reads are safe on any thread while no write or structural change runs;
// SetWorldPose runs on the main thread.

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

// Scale classification of a local scale, kept per entry.
enum TransformType : uint32_t
{
    kTransformTypeIdentity = 0,
    kTransformTypeUniformScale = 0x1,
    kTransformTypeNonUniformScale = 0x2,
    kTransformTypeOddNegativeScale = 0x4,
};

uint32_t CalculateTransformType(const Vector3f& scale);

// The quaternion divided by its length, or the identity when its squared
// length is 1e-30 or less.
Quaternionf NormalizeStoredRotation(const Quaternionf& rotation);
// Negates x when sy·sz < 0, y when sx·sz < 0, z when sx·sy < 0.
Quaternionf FlipRotationByScale(const Quaternionf& rotation, const Vector3f& scale);
// 1 / s per component, with components below 1e-9 in magnitude taken as 1.
Vector3f SafeReciprocal(const Vector3f& scale);

Vector3f CalculateWorldPosition(const TransformHierarchy& hierarchy, int index);
Quaternionf CalculateWorldRotation(const TransformHierarchy& hierarchy, int index);
// The world rotation-and-scale matrix M_w.
Matrix3x3f CalculateWorldRotationAndScale(const TransformHierarchy& hierarchy, int index);
// R(q_w)ᵀ·M_w: the world rotation-and-scale in the frame of the world rotation.
Matrix3x3f CalculateWorldScaleMatrix(const TransformHierarchy& hierarchy, int index);

// A world position / rotation brought into the space of the entry's parent
// (unchanged for a root; the rotation is not normalised).
Vector3f WorldPositionToParentSpace(const TransformHierarchy& hierarchy, int index, const Vector3f& position);
Quaternionf WorldRotationToParentSpace(const TransformHierarchy& hierarchy, int index, const Quaternionf& rotation);

// Gives the entry the world position, rotation and scale matrix taken before
// a re-parenting: stores what differs and marks the change kinds. Sends no
// message and queues nothing (the caller does both). True when anything changed.
bool SetWorldPose(TransformHierarchy& hierarchy, int index, const Vector3f& position, const Quaternionf& rotation,
                  const Matrix3x3f& scaleMatrix);
