#include "Runtime/ObjectModel/Transform/TransformSpatial.h"

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Rotation.h"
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
} // namespace

uint32_t CalculateWorldTransformType(const TransformHierarchy& hierarchy, int index)
{
    constexpr uint32_t kScaleBits = kTransformTypeUniformScale | kTransformTypeNonUniformScale;
    uint32_t type = hierarchy.transformTypes[index];
    for (int a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
    {
        const uint32_t level = hierarchy.transformTypes[a];
        type = (type | (level & kScaleBits)) ^ (level & kTransformTypeOddNegativeScale);
    }
    if (type & kTransformTypeNonUniformScale)
        type &= ~uint32_t(kTransformTypeUniformScale);
    return type;
}

Vector3f TransformDirectionToWorld(const TransformHierarchy& hierarchy, int index, const Vector3f& direction)
{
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
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f LocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    m.Scale(scale);
    m.SetPosition(position);
    return m;
}

Matrix4x4f InverseLocalMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    const Vector3f inverseScale = SafeReciprocal(scale);
    const float rows[3] = {inverseScale.x, inverseScale.y, inverseScale.z};
    // S⁻¹·Rᵀ: row i of Rᵀ is column i of R, scaled by 1 / s_i.
    Matrix4x4f m;
    for (int i = 0; i < 3; ++i)
    {
        for (int c = 0; c < 3; ++c)
            m.Get(i, c) = r.Get(c, i) * rows[i];
    }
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
        m = m * InverseLocalMatrix(local.position, local.rotation, local.scale);
    }
    out = m;
}

void CalculateLocalToWorldMatrixNoScale(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out)
{
    QuaternionToMatrix(CalculateWorldRotation(hierarchy, index), out);
    out.SetPosition(CalculateWorldPosition(hierarchy, index));
}

void CalculateWorldToLocalMatrixNoScale(const TransformHierarchy& hierarchy, int index, Matrix4x4f& out)
{
    QuaternionToMatrix(CalculateWorldRotation(hierarchy, index), out);
    out.Transpose();
    out.SetPosition(-out.MultiplyVector3(CalculateWorldPosition(hierarchy, index)));
}
