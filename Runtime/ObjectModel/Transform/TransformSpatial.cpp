/*
 * Builds world matrices, directions and scale types from the local values in a hierarchy block,
 * and implements the Transform component's spatial getters and setters on top of them. With a
 * block, a Transform reads and writes its entry there; without one, it uses its own stored local
 * values and treats them as world values. World setters convert into the parent's space and hand
 * over to the local setters. Those write the entry first and announce afterwards: mark the
 * subtree, queue the block, then send the message.
 */
#include "Runtime/ObjectModel/Transform/TransformSpatial.h"

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"

namespace
{
// -1 for a negative component, +1 otherwise: a zero scale leaves the
// direction's component as it is rather than erasing it.
Vector3f ScaleSigns(const Vector3f& scale)
{
    auto sign = [](float s) { return s < 0.0f ? -1.0f : 1.0f; };
    return Vector3f(sign(scale.x), sign(scale.y), sign(scale.z));
}

const TransformTRS& Local(const TransformHierarchy& hierarchy, int index)
{
    return hierarchy.localTransforms[index];
}
}  // namespace

// Combines the stored types rather than the scales, so it depends on the setters keeping
// transformTypes current.
uint32_t CalculateWorldTransformType(const TransformHierarchy& hierarchy, int index)
{
    constexpr uint32_t kScaleBits = kTransformTypeUniformScale | kTransformTypeNonUniformScale;
    uint32_t type = hierarchy.transformTypes[index];
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const uint32_t level = hierarchy.transformTypes[a];
        // The scale bits only accumulate, while the mirror bit toggles. An entry of type 0x6 under
        // a parent of type 0x6 gives 0x6 ^ 0x4 = 0x2: the mirroring cancels but the non-uniform
        // bit stays.
        type = (type | (level & kScaleBits)) ^ (level & kTransformTypeOddNegativeScale);
    }
    // Uniform under non-uniform has collected both bits, 0x3; clearing the uniform one leaves 0x2,
    // so a result never carries both.
    if (type & kTransformTypeNonUniformScale)
        type &= ~uint32_t(kTransformTypeUniformScale);
    return type;
}

Vector3f TransformDirectionToWorld(const TransformHierarchy& hierarchy, int index, const Vector3f& direction)
{
    // The entry's own scale is left out, including its signs; only ancestors can mirror the
    // direction. Under an unrotated parent with scale (-2, 1, 1), an unrotated entry turns (1, 0,
    // 0) into (-1, 0, 0).
    Vector3f v = RotateVectorByQuat(Local(hierarchy, index).rotation, direction);
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = Local(hierarchy, a);
        v = RotateVectorByQuat(local.rotation, Scale(ScaleSigns(local.scale), v));
    }
    return v;
}

Vector3f CalculateWorldScale(const TransformHierarchy& hierarchy, int index)
{
    const Matrix3x3f m = CalculateWorldScaleMatrix(hierarchy, index);
    // The off-diagonal terms hold shear that three numbers cannot express, so they are discarded.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f LocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    m.Scale(scale);
    // The translation belongs outside this level's scale: with position 10 and scale 2, a local x
    // of 1 maps to 10 + 2 * 1 = 12.
    m.SetPosition(position);
    return m;
}

Matrix4x4f InverseLocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    // A zero scale has no inverse, so that axis is treated as scale 1; the result stays finite but
    // does not undo LocalMatrix along it.
    const Vector3f inverseScale = SafeReciprocal(scale);
    const float rows[3] = {inverseScale.x, inverseScale.y, inverseScale.z};
    // S⁻¹·Rᵀ: row i of Rᵀ is column i of R, scaled by 1 / s_i.
    Matrix4x4f m;
    for (int i = 0; i < 3; ++i)
    {
        for (int c = 0; c < 3; ++c)
            m.Get(i, c) = r.Get(c, i) * rows[i];
    }
    // The upper 3x3 must be complete here, because the translation is the position passed through
    // it and negated. With position 4, scale 2 and no rotation it is -(0.5 * 4) = -2, so x = 4
    // maps back to 0.
    m.SetPosition(-m.MultiplyVector3(position));
    return m;
}

void CalculateLocalToWorldMatrix(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out)
{
    const TransformTRS& own = Local(hierarchy, index);
    Matrix4x4f m = LocalMatrix(own.position, own.rotation, own.scale);
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = Local(hierarchy, a);
        // Each ancestor multiplies on the left, so a point passes through the entry's matrix first
        // and the root's last.
        m = LocalMatrix(local.position, local.rotation, local.scale) * m;
    }
    out = m;
}

void CalculateWorldToLocalMatrix(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out)
{
    const TransformTRS& own = Local(hierarchy, index);
    Matrix4x4f m = InverseLocalMatrix(own.position, own.rotation, own.scale);
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const TransformTRS& local = Local(hierarchy, a);
        // Inverses multiply on the right, so the root's is applied to a point first. World x = 16
        // with a parent at 10 of scale 2 and an entry at 3 gives (16 - 10) / 2 = 3, then 3 - 3 =
        // 0.
        m = m * InverseLocalMatrix(local.position, local.rotation, local.scale);
    }
    out = m;
}

// Scale is absent only from the axes: the ancestors' scales still shape the position, and their
// signs still flip the rotation.
void CalculateLocalToWorldMatrixNoScale(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out)
{
    QuaternionToMatrix(CalculateWorldRotation(hierarchy, index), out);
    out.SetPosition(CalculateWorldPosition(hierarchy, index));
}

void CalculateWorldToLocalMatrixNoScale(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out)
{
    QuaternionToMatrix(CalculateWorldRotation(hierarchy, index), out);
    // Transposing inverts a pure rotation, so it has to happen before the translation is written;
    // the translation is then computed with the inverted rotation.
    out.Transpose();
    out.SetPosition(-out.MultiplyVector3(CalculateWorldPosition(hierarchy, index)));
}

// --- the Transform component's spatial queries and setters ---------------------------------------

namespace
{
// A changed local value: the interested systems are marked and the block is
// queued before the receivers hear of it, so a receiver that restructures the
// tree (and replaces the block) cannot leave a queued block behind.
void AnnounceLocalChange(TransformHierarchy& hierarchy, int index, uint32_t kinds, uint32_t flags)
{
    // The kinds choose which systems' interest bits are marked, while the flags tell the message
    // receivers which local values changed. Without a dispatcher the queueing is skipped, but
    // marking and sending still happen.
    MarkSubtreeChanged(hierarchy, index, hierarchy.GetInterestMaskForKinds(kinds));
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(hierarchy);
    SendTransformChanged(hierarchy, index, flags);
}

constexpr uint32_t kPositionKinds = kTransformChangeKindPosition;
// Turning or scaling an entry also moves its descendants, so these kinds include position although
// the entry's local position stays the same.
constexpr uint32_t kRotationKinds = kTransformChangeKindPosition | kTransformChangeKindRotation;
constexpr uint32_t kScaleKinds = kTransformChangeKindsSpatial;
constexpr uint32_t kAllLocalChanged = kTransformChangedPosition | kTransformChangedRotation | kTransformChangedScale;
}  // namespace

// The stored local copies are read only while there is no block; the setters below do not update
// them once an entry exists.
Vector3f Transform::GetPosition() const
{
    return m_Hierarchy != nullptr ? CalculateWorldPosition(*m_Hierarchy, m_HierarchyIndex) : m_LocalPosition;
}

Quaternionf Transform::GetRotation() const
{
    return m_Hierarchy != nullptr ? CalculateWorldRotation(*m_Hierarchy, m_HierarchyIndex) : m_LocalRotation;
}

Vector3f Transform::GetWorldScale() const
{
    return m_Hierarchy != nullptr ? CalculateWorldScale(*m_Hierarchy, m_HierarchyIndex) : m_LocalScale;
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    if (m_Hierarchy != nullptr)
        return CalculateWorldScaleMatrix(*m_Hierarchy, m_HierarchyIndex);
    return Matrix3x3f(m_LocalScale.x, 0, 0, 0, m_LocalScale.y, 0, 0, 0, m_LocalScale.z);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    if (m_Hierarchy == nullptr)
        return RotateVectorByQuat(m_LocalRotation, direction);
    return TransformDirectionToWorld(*m_Hierarchy, m_HierarchyIndex, direction);
}

uint32_t Transform::GetWorldTransformType() const
{
    if (m_Hierarchy == nullptr)
        return CalculateTransformType(m_LocalScale);
    return CalculateWorldTransformType(*m_Hierarchy, m_HierarchyIndex);
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    if (m_Hierarchy == nullptr)
        out = LocalMatrix(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        CalculateLocalToWorldMatrix(*m_Hierarchy, m_HierarchyIndex, out);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f m;
    GetLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    if (m_Hierarchy == nullptr)
        return InverseLocalMatrix(m_LocalPosition, m_LocalRotation, m_LocalScale);
    Matrix4x4f m;
    CalculateWorldToLocalMatrix(*m_Hierarchy, m_HierarchyIndex, m);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    // Passing a scale of one reuses the ordinary local matrix and drops the stored scale.
    if (m_Hierarchy == nullptr)
        return LocalMatrix(m_LocalPosition, m_LocalRotation, Vector3f::one);
    Matrix4x4f m;
    CalculateLocalToWorldMatrixNoScale(*m_Hierarchy, m_HierarchyIndex, m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    if (m_Hierarchy == nullptr)
        return InverseLocalMatrix(m_LocalPosition, m_LocalRotation, Vector3f::one);
    Matrix4x4f m;
    CalculateWorldToLocalMatrixNoScale(*m_Hierarchy, m_HierarchyIndex, m);
    return m;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // Without a block there is nobody to notify, so the value is just stored.
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    TransformTRS& entry = m_Hierarchy->localTransforms[m_HierarchyIndex];
    // Compared before the write, because entry refers to the live value and would equal the
    // argument afterwards.
    const bool changed = position != entry.position;
    entry.position = position;
    // The announcement comes last: a receiver may replace the block, after which entry must not be
    // used.
    if (changed)
        AnnounceLocalChange(*m_Hierarchy, m_HierarchyIndex, kPositionKinds, kTransformChangedPosition);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    // Normalised before the comparison, so passing a scaled copy of a rotation is judged by the
    // value that would be stored.
    const Quaternionf normalized = NormalizeStoredRotation(rotation);
    if (m_Hierarchy == nullptr)
    {
        m_LocalRotation = normalized;
        return;
    }
    TransformTRS& entry = m_Hierarchy->localTransforms[m_HierarchyIndex];
    const bool changed = normalized != entry.rotation;
    entry.rotation = normalized;
    if (changed)
        AnnounceLocalChange(*m_Hierarchy, m_HierarchyIndex, kRotationKinds, kTransformChangedRotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalScale = scale;
        return;
    }
    TransformTRS& entry = m_Hierarchy->localTransforms[m_HierarchyIndex];
    const bool changed = scale != entry.scale;
    entry.scale = scale;
    entry.scaleW = 0.0f;
    // Refreshed together with the scale and before the announcement, so receivers that ask for the
    // world type see the new one.
    m_Hierarchy->transformTypes[m_HierarchyIndex] = CalculateTransformType(scale);
    if (changed)
        AnnounceLocalChange(*m_Hierarchy, m_HierarchyIndex, kScaleKinds, kAllLocalChanged);
}

// An ancestor with zero scale prevents a round trip on that axis. Under an unrotated parent at x =
// 10 with x scale 0, setting 16 stores 6, and GetPosition then returns 10 + 0 * 6 = 10.
void Transform::SetPosition(const Vector3f& position)
{
    if (m_Hierarchy == nullptr)
        SetLocalPosition(position);
    else
        SetLocalPosition(WorldPositionToParentSpace(*m_Hierarchy, m_HierarchyIndex, position));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (m_Hierarchy == nullptr)
        SetLocalRotation(rotation);
    else
        SetLocalRotation(WorldRotationToParentSpace(*m_Hierarchy, m_HierarchyIndex, rotation));
}

// Writes all three values before a single announcement, so receivers never see a half-updated
// entry as they could with three separate setter calls.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeStoredRotation(rotation);
    if (m_Hierarchy == nullptr)
    {
        SetStoredLocalTRS(position, normalized, scale);
        return;
    }
    TransformTRS& entry = m_Hierarchy->localTransforms[m_HierarchyIndex];
    const bool positionChanged = position != entry.position;
    const bool rotationChanged = normalized != entry.rotation;
    const bool scaleChanged = scale != entry.scale;
    entry.position = position;
    entry.rotation = normalized;
    entry.scale = scale;
    entry.scaleW = 0.0f;
    m_Hierarchy->transformTypes[m_HierarchyIndex] = CalculateTransformType(scale);
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return;
    // A scale change covers the other two with the widest kinds and flags. Otherwise the kinds
    // depend on whether the rotation changed, while the message carries both the position and
    // rotation flags even if only one of them did.
    if (scaleChanged)
        AnnounceLocalChange(*m_Hierarchy, m_HierarchyIndex, kScaleKinds, kAllLocalChanged);
    else
        AnnounceLocalChange(*m_Hierarchy, m_HierarchyIndex, rotationChanged ? kRotationKinds : kPositionKinds,
                            kTransformChangedPosition | kTransformChangedRotation);
}
