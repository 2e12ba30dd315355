/*
 * Folds the local values along an entry's parent chain into world values, and turns world values
 * back into local ones. The world queries start at the entry and climb parentIndices until -1,
 * applying one ancestor per step. Undoing that for a position or rotation must peel off the
 * outermost level first, so those conversions visit the chain from the root down. SetWorldPose
 * uses these conversions to store a pose, then solves for the local scale that remains. No
 * function checks its index, which must name an existing entry.
 */
#include "Runtime/ObjectModel/Transform/TransformPose.h"

#include <cmath>

#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/ObjectModel/Transform/ScratchArray.h"

namespace
{
constexpr float kScaleTolerance = 1e-4f;
constexpr float kReciprocalEpsilon = 1e-9f;
constexpr float kRotationLengthEpsilon = 1e-30f;

// Zero counts as positive, so a product of signs is never 0 and a flattened axis does not read as
// a mirrored one.
float Sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

Matrix3x3f RotationMatrix(const Quaternionf& rotation)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    return m;
}

Matrix3x3f ScaleMatrix(const Vector3f& scale)
{
    return Matrix3x3f(scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z);
}

// Taken by value, so the transpose works on a copy and the caller's matrix keeps its contents.
Matrix3x3f Transposed(Matrix3x3f m)
{
    return m.Transpose();
}

// The entries from the root down to the parent of `index`, root first.
template <class Visit>
void ForEachAncestorFromRoot(const TransformHierarchy& hierarchy, int index, Visit visit)
{
    // Parent links lead only upwards, so one pass counts the ancestors and a second fills the
    // array from its back. With parent 5 and grandparent 0, depth is 2, chain becomes {0, 5} and 0
    // is visited first. A root has depth 0 and gets no visit.
    int depth = 0;
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
        ++depth;
    ScratchArray<int> chain{size_t(depth)};
    int k = depth;
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
        chain[size_t(--k)] = a;
    for (k = 0; k < depth; ++k)
        visit(chain[size_t(k)]);
}
}  // namespace

uint32_t CalculateTransformType(const Vector3f& scale)
{
    const float signProduct = Sign(scale.x) * Sign(scale.y) * Sign(scale.z);
    const bool agree = std::fabs(scale.x - scale.y) <= kScaleTolerance &&
                       std::fabs(scale.y - scale.z) <= kScaleTolerance &&
                       std::fabs(scale.z - scale.x) <= kScaleTolerance;
    uint32_t type = kTransformTypeIdentity;
    // Mirroring forces the non-uniform bit even when the components agree: (2, 2, 2) gives 0x1,
    // (-2, -2, -2) gives 0x6, and (-1, -1, 1) gives 0x2 because its two signs cancel.
    if (!agree || signProduct < 0.0f)
        type |= kTransformTypeNonUniformScale;
    else if (std::fabs(scale.x - 1.0f) > kScaleTolerance && std::fabs(scale.y - 1.0f) > kScaleTolerance &&
             std::fabs(scale.z - 1.0f) > kScaleTolerance)
        type |= kTransformTypeUniformScale;
    if (signProduct < 0.0f)
        type |= kTransformTypeOddNegativeScale;
    return type;
}

Quaternionf NormalizeStoredRotation(const Quaternionf& rotation)
{
    const float squared = SqrMagnitude(rotation);
    // Written as a negated comparison so that a NaN length also yields the identity.
    if (!(squared > kRotationLengthEpsilon))
        return Quaternionf::identity;
    return rotation / std::sqrt(squared);
}

// Mirroring a rotation by the scale's signs keeps it a rotation: scale (-1, 1, 1) keeps x and
// negates y and z. Magnitudes play no part, and applying the same flip twice gives back the input,
// which WorldRotationToParentSpace relies on.
Quaternionf FlipRotationByScale(const Quaternionf& rotation, const Vector3f& scale)
{
    const float sx = Sign(scale.x), sy = Sign(scale.y), sz = Sign(scale.z);
    return Quaternionf(sy * sz < 0.0f ? -rotation.x : rotation.x, sx * sz < 0.0f ? -rotation.y : rotation.y,
                       sx * sy < 0.0f ? -rotation.z : rotation.z, rotation.w);
}

Vector3f SafeReciprocal(const Vector3f& scale)
{
    auto one = [](float s) { return 1.0f / (std::fabs(s) < kReciprocalEpsilon ? 1.0f : s); };
    return Vector3f(one(scale.x), one(scale.y), one(scale.z));
}

Vector3f CalculateWorldPosition(const TransformHierarchy& hierarchy, int index)
{
    Vector3f position = hierarchy.localTransforms[index].position;
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = hierarchy.localTransforms[a];
        // The entry's own scale does not affect its own position; only the ancestors' scales do.
        // Without rotation, local x = 3 under a parent at 10 with scale 2 gives 10 + 2 * 3 = 16.
        position = local.position + RotateVectorByQuat(local.rotation, Scale(local.scale, position));
    }
    return position;
}

Quaternionf CalculateWorldRotation(const TransformHierarchy& hierarchy, int index)
{
    Quaternionf rotation = hierarchy.localTransforms[index].rotation;
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = hierarchy.localTransforms[a];
        rotation = local.rotation * FlipRotationByScale(rotation, local.scale);
    }
    return rotation;
}

Matrix3x3f CalculateWorldRotationAndScale(const TransformHierarchy& hierarchy, int index)
{
    const TransformTRS& own = hierarchy.localTransforms[index];
    Matrix3x3f m = RotationMatrix(own.rotation) * ScaleMatrix(own.scale);
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = hierarchy.localTransforms[a];
        m = RotationMatrix(local.rotation) * ScaleMatrix(local.scale) * m;
    }
    return m;
}

Matrix3x3f CalculateWorldScaleMatrix(const TransformHierarchy& hierarchy, int index)
{
    // Removing the world rotation leaves pure scale on the diagonal; off-diagonal terms appear
    // when rotated levels under non-uniform scale produce shear.
    return Transposed(RotationMatrix(CalculateWorldRotation(hierarchy, index))) *
           CalculateWorldRotationAndScale(hierarchy, index);
}

Vector3f WorldPositionToParentSpace(const TransformHierarchy& hierarchy, int index, const Vector3f& position)
{
    Vector3f v = position;
    ForEachAncestorFromRoot(hierarchy, index, [&](int a) {
        const TransformTRS& local = hierarchy.localTransforms[a];
        // Undoes CalculateWorldPosition's step in reverse order: translation, rotation, then
        // scale. World x = 16 under a parent at 10 with scale 2 gives (16 - 10) * 0.5 = 3.
        v = Scale(RotateVectorByQuat(Conjugate(local.rotation), v - local.position), SafeReciprocal(local.scale));
    });
    return v;
}

Quaternionf WorldRotationToParentSpace(const TransformHierarchy& hierarchy, int index, const Quaternionf& rotation)
{
    Quaternionf q = rotation;
    ForEachAncestorFromRoot(hierarchy, index, [&](int a) {
        const TransformTRS& local = hierarchy.localTransforms[a];
        // The conjugate must come off before the flip, because the forward step flips first and
        // multiplies by the ancestor's rotation afterwards.
        q = FlipRotationByScale(Conjugate(local.rotation) * q, local.scale);
    });
    return q;
}

namespace
{
// P⁻¹: the product of the ancestors' S(s)⁻¹·R(q)ᵀ, the parent's on the left.
Matrix3x3f InverseParentRotationAndScale(const TransformHierarchy& hierarchy, int index)
{
    Matrix3x3f inverse;
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = hierarchy.localTransforms[a];
        inverse = inverse * (ScaleMatrix(SafeReciprocal(local.scale)) * Transposed(RotationMatrix(local.rotation)));
    }
    return inverse;
}
}  // namespace

bool SetWorldPose(TransformHierarchy& hierarchy, int index, const Vector3f& position, const Quaternionf& rotation,
                  const Matrix3x3f& scaleMatrix)
{
    TransformTRS& local = hierarchy.localTransforms[index];
    const Vector3f localPosition = WorldPositionToParentSpace(hierarchy, index, position);
    const Quaternionf localRotation = NormalizeStoredRotation(WorldRotationToParentSpace(hierarchy, index, rotation));

    const bool positionChanged = localPosition != local.position;
    const bool rotationChanged = localRotation != local.rotation;
    if (positionChanged || rotationChanged)
    {
        local.position = localPosition;
        local.rotation = localRotation;
        // A rotation change carries the position kind too, since turning an entry moves its
        // descendants in world space.
        const uint32_t kinds = kTransformChangeKindPosition | (rotationChanged ? kTransformChangeKindRotation : 0u);
        MarkSubtreeChanged(hierarchy, index, hierarchy.GetInterestMaskForKinds(kinds));
    }

    // R(rotation) * scaleMatrix rebuilds the wanted world matrix. Removing the ancestors and then
    // the new local rotation leaves the local scale, so this needs the rotation computed above,
    // not the previous one.
    const Matrix3x3f scaled = Transposed(RotationMatrix(localRotation)) *
                              InverseParentRotationAndScale(hierarchy, index) * RotationMatrix(rotation) * scaleMatrix;
    // Only the diagonal fits into a local scale; any shear in the remaining matrix is dropped.
    const Vector3f localScale(scaled.Get(0, 0), scaled.Get(1, 1), scaled.Get(2, 2));
    const bool scaleChanged = localScale != local.scale;
    if (scaleChanged)
    {
        local.scale = localScale;
        // The type is stored per entry and read by CalculateWorldTransformType, so it has to
        // follow every scale write.
        hierarchy.transformTypes[index] = CalculateTransformType(localScale);
        MarkSubtreeChanged(hierarchy, index, hierarchy.GetInterestMaskForKinds(kTransformChangeKindsSpatial));
    }
    return positionChanged || rotationChanged || scaleChanged;
}
