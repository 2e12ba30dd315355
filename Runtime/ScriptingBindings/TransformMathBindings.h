#pragma once
// The arithmetic behind the transform and math internal calls, callable
// without the managed runtime.
//
// Contract:
// - Pure functions except the random ones, which step the generator state
//   they are given (the bindings give the process-wide one; main thread).
// - Random: a xorshift128 step yields the new w; a value is (w & 0x7FFFFF)
//   times the single nearest 1/8388607, so 0 and 1 are both possible.

#include <cstdint>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Random.h"

// The rotation that looks along `direction` with `up`; when the look builder
// fails, the rotation turning +z onto the direction. False (rotation
// untouched) when the direction is not longer than 1e-5.
bool LookAtRotation(const Vector3f& direction, const Vector3f& up, Quaternionf& rotation);
// Rotation of `angleDegrees` about `axis` (any length); the identity for an
// axis not longer than 1e-6.
Quaternionf AngleAxisQuaternion(float angleDegrees, const Vector3f& axis);
// t clamped to [0, 1]; b negated when a·b < 0; a + (b - a) t, normalised.
Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t);
// Euler radians in the order z, x, y after normalising (a quaternion shorter
// than 1e-5 counts as the identity).
Vector3f QuaternionToEulerRadians(const Quaternionf& rotation);
// The smallest power of two not below the value (0 gives 0; negative values
// give 0 as well, the unsigned arithmetic wrapping).
int32_t NextPowerOfTwo(int32_t value);

float RandomValue(RandomState& state);
// f min + (1 - f) max.
float RandomRangeFloat(RandomState& state, float min, float max);
// min == max: min, no step. min < max: min + w mod (max - min); min > max:
// min - w mod (min - max), in unsigned arithmetic.
int32_t RandomRangeInt(RandomState& state, int32_t min, int32_t max);
