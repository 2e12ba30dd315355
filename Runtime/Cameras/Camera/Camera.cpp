/*
 * Holds a camera's stored settings, its membership in the camera list and registry, and its view,
 * projection, culling and skybox matrices. The matrices are built lazily: setters and transform
 * changes only raise dirty flags, and the getters rebuild what is stale. Each matrix also has an
 * implicit flag; setting a matrix by hand clears it, and the getter then returns the given matrix
 * until the matching reset. Code that writes the lens fields directly, such as loading, has to
 * call SetDirty afterwards.
 */
#include "Runtime/Cameras/Camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Scene/RenderNodeQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

OMBRA_BIND_OBJECT_CLASS(Camera, &Camera::InitializeClass, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Camera);

// --- Stored form ------------------------------------------------------------

template <class TransferFunction>
void Camera::TransferTargetEye(TransferFunction& transfer)
{
    std::int32_t eye = m_TargetEye;
    transfer.Transfer(eye, "m_TargetEye");
    m_TargetEye = eye;
}

// One body serves reading and writing, which is why converted values are copied back after their
// transfer. Names and order make up the stored form, so changing either affects data already
// saved.
template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_ClearFlags);
    TRANSFER(m_BackGroundColor);
    TRANSFER(m_NormalizedViewPortRect);
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool before this takes less than a full word; the padding puts the next float on an
    // aligned position.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    TRANSFER(m_Depth);
    BitField cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    m_CullingMask = cullingMask.m_Bits;
    TRANSFER(m_RenderingPath);
    // The member is only an instance id. It is wrapped in a PPtr for the transfer so that it is
    // stored as an object reference.
    PPtr<RenderTexture> targetTexture(m_TargetTexture);
    transfer.Transfer(targetTexture, "m_TargetTexture");
    m_TargetTexture = targetTexture.GetInstanceID();
    TRANSFER(m_TargetDisplay);
    TransferTargetEye(transfer);
    TRANSFER(m_HDR);
    TRANSFER(m_AllowMSAA);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    TRANSFER(m_OcclusionCulling);
    transfer.Align();
    TRANSFER(m_StereoConvergence);
    TRANSFER(m_StereoSeparation);
    TRANSFER(m_StereoMirrorMode);
}

// --- Life cycle -------------------------------------------------------------

namespace
{
// The message system calls a plain function, so this one casts the receiver back to Camera. The
// cast holds because the callback is registered for the Camera type only.
void OnTransformChanged(Object* receiver, int, MessageData*)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}
}  // namespace

void Camera::InitializeClass()
{
    if (kOnTransformChanged.messageId >= 0)
        GetMessageHandler().RegisterMessageCallback(*TypeOf<Camera>(), kOnTransformChanged, &OnTransformChanged);
}

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The rectangle is empty until ResetSettings or a load fills it.
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->m_TransparencySortMode;
        m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
    // The hooks pointer is used unchecked, so the render-loop hooks must be installed before the
    // first camera is made.
    m_RenderLoop = g_RenderLoopHooks->CreateRenderLoop(*this);
    AddToCameraList(this);
}

Camera::~Camera()
{
    // A camera destroyed without its clean-up must not stay in the list:
    // the render-texture release walks it.
    RemoveFromCameraList(this);
    if (m_RenderLoop != nullptr)
        g_RenderLoopHooks->DestroyRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
    if (m_CommandBufferNodes != nullptr)
        OMBRA_DELETE(m_CommandBufferNodes, kMemRenderer);
    m_CommandBufferNodes = nullptr;
}

void Camera::CleanupBeforeDestroy()
{
    // The target's device surfaces go with the camera; the texture makes
    // them again when something else draws into it.
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    CleanupAfterRender();
    m_CommandBuffers.RemoveAll();
    // The destructor removes the camera again, so removing one that is no longer in the list must
    // do no harm.
    RemoveFromCameraList(this);
    Super::CleanupBeforeDestroy();
}

// Writes the fields directly and raises no dirty flags; a caller has to do that, as Reset does.
void Camera::ResetSettings()
{
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = kDefaultCameraBackground;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUseTierSetting;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->m_TransparencySortMode;
        m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
}

void Camera::Reset()
{
    Super::Reset();
    ResetSettings();
    SetDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // A perspective projection needs a near plane in front of the eye, while an orthographic one
    // may start at zero or behind it. This comes before the far test, which builds on the
    // corrected value.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Keeps the depth range from being empty or reversed, which would make the projection divide
    // by zero or flip. With near 0.3 and far 0.2, far becomes 0.31.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & 0x1) == 0 && IsAddedToManager())
    {
        if (CameraRegistry* registry = GetCameraRegistry())
        {
            // Removed and added again so that the registry handles the camera with the values just
            // loaded.
            registry->RemoveCamera(this);
            registry->AddCamera(this);
        }
    }
    // Loading writes the fields without the setters, so every implicit matrix must be taken as
    // stale.
    SetDirty();
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::AddToManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position keeps the first UpdateVelocity from seeing a jump from an
    // old one.
    if (Transform* transform = GetTransformPtr())
        m_LastPosition = transform->GetPosition();
    m_Velocity = Vector3f::zero;
    // Comes last because it reads the projection, which depends on the aspect set above. It gives
    // the first frame a previous matrix equal to the current view.
    UpdatePreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RemoveCamera(this);
}

// Null when the camera has no game object or the object has no transform; callers test for it.
Transform* Camera::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// --- Settings ---------------------------------------------------------------

void Camera::MarkProjectionDirty()
{
    // The view matrix does not depend on the lens, so its flag is left alone; SetDirty covers that
    // one too.
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

// Like the other lens setters, it stores the value as given. The limits are applied in
// CheckConsistency, not here.
void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float value)
{
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // A registered camera is added anew with its new depth. This goes through AddToManager, so it
    // also zeroes the velocity and restarts the previous view-projection.
    if (GetEnabled() && IsActive() && IsAddedToManager())
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Camera::SetReplacementShader(std::int32_t shaderID, const core::string& tag)
{
    m_ReplacementShader = shaderID;
    m_ReplacementTag = tag;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

// --- Matrices ---------------------------------------------------------------

namespace
{
void ComputeProjection(Matrix4x4f& out, bool orthographic, float size, float fieldOfView, float aspect, float nearClip,
                       float farClip)
{
    // The orthographic size is half the view height. Size 5 with aspect 2 spans -10 to 10 across
    // and -5 to 5 up.
    if (orthographic)
        out.SetOrtho(-size * aspect, size * aspect, -size, size, nearClip, farClip);
    else
        out.SetPerspective(fieldOfView, aspect, nearClip, farClip);
}
}  // namespace

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ImplicitWorldToCameraMatrix && m_DirtyWorldToCameraMatrix)
    {
        // The camera looks along its transform's positive z, but view space looks along negative
        // z. A point 10 units ahead has local z 10 and gets view z -10. The transform's scale is
        // left out so that it cannot stretch the view.
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = GetTransformPtr();
        m_WorldToCameraMatrix = transform != nullptr ? flipZ * transform->GetWorldToLocalMatrixNoScale() : flipZ;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ImplicitProjectionMatrix && m_DirtyProjectionMatrix)
    {
        ComputeProjection(m_ProjectionMatrix, m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect, m_NearClip,
                          m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Tests the flags of both factors as well as its own, so the product cannot be older than
    // either of them.
    if (m_DirtyWorldToClipMatrix || m_DirtyWorldToCameraMatrix || m_DirtyProjectionMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // While implicit, the matrix is fetched anew on each call and needs no dirty flag. One set by
    // hand stays as it is even when the camera moves.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

const Matrix4x4f& Camera::GetSkyboxProjectionMatrix() const
{
    if (m_ImplicitSkyboxProjectionMatrix && m_DirtySkyboxProjectionMatrix)
    {
        ComputeProjection(m_SkyboxProjectionMatrix, m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect,
                          m_NearClip, m_FarClip);
        m_DirtySkyboxProjectionMatrix = false;
    }
    return m_SkyboxProjectionMatrix;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearDistance) const
{
    // Works on a copy, so the cached skybox matrix keeps its own near plane.
    Matrix4x4f result = GetSkyboxProjectionMatrix();
    // An orthographic matrix has the bottom row (0, 0, 0, 1). A perspective one has -1 in the
    // third place, which makes w depend on depth.
    const bool orthographic =
        result.Get(3, 0) == 0.0f && result.Get(3, 1) == 0.0f && result.Get(3, 2) == 0.0f && result.Get(3, 3) == 1.0f;
    if (orthographic)
    {
        // m22 = -2 / (f - n), m23 = -(f + n) / (f - n): recover f, then rebuild.
        const float m22 = result.Get(2, 2);
        const float m23 = result.Get(2, 3);
        // With near 1 and far 3, m22 is -1 and m23 is -2, so this gives (-2 - 1) / -1 = 3.
        const float farPlane = (m23 - 1.0f) / m22;
        const float range = farPlane - nearDistance;
        result.Get(2, 2) = -2.0f / range;
        result.Get(2, 3) = -(nearDistance + farPlane) / range;
        return result;
    }
    // Perspective: m22 = -(f + n) / (f - n), m23 = -2fn / (f - n). The far
    // plane is m23 / (m22 + 1); the slopes (m00, m11, m02, m12) stay.
    const float m22 = result.Get(2, 2);
    const float m23 = result.Get(2, 3);
    // With near 1 and far 3, m22 is -2 and m23 is -3, so this gives -3 / -1 = 3. For a new near
    // distance of 2 the entries become -5 and -12.
    const float farPlane = m23 / (m22 + 1.0f);
    const float range = farPlane - nearDistance;
    result.Get(2, 2) = -(farPlane + nearDistance) / range;
    result.Get(2, 3) = -2.0f * farPlane * nearDistance / range;
    return result;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    // The stored matrix may still be one set by hand, so it must be rebuilt even if the transform
    // has not moved.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // A tilted (oblique) near plane puts values into these two entries. Such a matrix is not taken
    // for the skybox, which keeps the matrix or the lens settings it used before.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    // SetProjectionMatrix may have replaced the skybox matrix as well, so both go back to the lens
    // settings together.
    m_ImplicitSkyboxProjectionMatrix = true;
    MarkProjectionDirty();
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionDirty();
    // From here on viewport changes leave the aspect alone, until ResetAspect turns the link on
    // again.
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    // A viewport of 1920 by 1080 gives about 1.78. A viewport without height gives 1 instead of a
    // division by zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
}

namespace
{
// Finds shear, off-centre and oblique terms. With any of these the near and far getters return the
// stored clip distances instead of reading the matrix.
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

float PlaneDistance(const Vector4f& plane)
{
    // Dividing by the normal's length turns w into the signed distance between the plane and the
    // camera, which sits at the origin of view space.
    const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    return plane.w / length;
}
}  // namespace

float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix || HasOffDiagonal3x3(m_ProjectionMatrix))
        return m_NearClip;
    const Vector4f r2 = m_ProjectionMatrix.GetRow(2);
    const Vector4f r3 = m_ProjectionMatrix.GetRow(3);
    // The near plane is row 3 plus row 2. For near 1 and far 3 that is (0, 0, -3, -3), whose
    // distance is -1; the minus sign makes it 1.
    return -PlaneDistance(r3 + r2);
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix || HasOffDiagonal3x3(m_ProjectionMatrix))
        return m_FarClip;
    const Vector4f r2 = m_ProjectionMatrix.GetRow(2);
    const Vector4f r3 = m_ProjectionMatrix.GetRow(3);
    // The far plane is row 3 minus row 2. The same example gives (0, 0, 1, 3) and so 3, with no
    // change of sign.
    return PlaneDistance(r3 - r2);
}

// Copies the stored matrices without refreshing them, so implicit ones may be stale. That does no
// harm, because RestoreMatrices marks everything dirty. The culling matrix and the aspect are not
// part of the saved set.
SavedCameraMatrices Camera::SaveMatrices() const
{
    return {m_WorldToCameraMatrix,         m_ProjectionMatrix,         m_SkyboxProjectionMatrix,
            m_ImplicitWorldToCameraMatrix, m_ImplicitProjectionMatrix, m_ImplicitSkyboxProjectionMatrix};
}

void Camera::RestoreMatrices(const SavedCameraMatrices& saved)
{
    m_WorldToCameraMatrix = saved.worldToCamera;
    m_ProjectionMatrix = saved.projection;
    m_SkyboxProjectionMatrix = saved.skyboxProjection;
    m_ImplicitWorldToCameraMatrix = saved.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = saved.implicitProjection;
    m_ImplicitSkyboxProjectionMatrix = saved.implicitSkyboxProjection;
    // Implicit matrices are rebuilt from the present transform and lens at their next use; those
    // set by hand come back exactly as saved.
    SetDirty();
}

void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetDirty()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_DirtySkyboxProjectionMatrix = true;
}

void Camera::UpdatePreviousViewProjection()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // Taken by value because the device conversion below changes it in place. Without a device the
    // matrix is used unconverted.
    Matrix4x4f projection = GetProjectionMatrix();
    if (device != nullptr)
        device->CalculateDeviceProjectionMatrix(projection, true, device->GetInvertProjectionMatrix());
    m_PreviousViewProjectionMatrix = projection * GetWorldToCameraMatrix();
}

void Camera::UpdateVelocity()
{
    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the factor is 0 and so is the velocity. Otherwise a move of 0.5 units
    // with an inverse delta of 60 gives 30 units per second.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    // Each call sets the base for the next one, so a second call in the same frame would measure
    // no movement.
    m_LastPosition = position;
}
