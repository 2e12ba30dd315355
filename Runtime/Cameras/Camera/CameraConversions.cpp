// Conversions between screen pixels, viewport coordinates, camera space and
// world space. The camera looks along the negative z axis of its
// camera-to-world matrix; a point's view depth is its distance along that
// axis from the camera.

#include <cmath>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// Turns screen points into world points by undoing the viewport mapping and the projection, then
// sliding the result to the wanted view depth. UnprojectScreenPoint does this work from matrices
// its caller supplies; ScreenToWorldPoint and ScreenPointToRay feed it, and ViewportToWorldPoint
// goes through the former. ViewportToCameraPlanePoint stays in camera space and uses the inverse
// projection alone.
struct CameraFrame
{
    Vector3f position;
    Vector3f forward;  // the negative camera z axis
};

CameraFrame GetCameraFrame(const Matrix4x4f& cameraToWorld)
{
    return {cameraToWorld.GetPosition(), -cameraToWorld.GetAxisZ()};
}

// With a last row of 0, 0, 0, 1 a point keeps w = 1, so the projection is parallel and there is no
// perspective divide.
bool IsAffineLastRow(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}
}  // namespace

bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& pixelRect, Vector3f& output)
{
    // The output is zero on each failing return, so a caller that ignores the result still reads a
    // defined value.
    output = Vector3f::zero;
    // Maps the pixel rectangle to -1..1: with x = 0 and width = 200, screen x 150 gives 150 * 2 /
    // 200 - 1 = 0.5.
    const float nx = (screen.x - float(pixelRect.x)) * 2.0f / float(pixelRect.width) - 1.0f;
    const float ny = (screen.y - float(pixelRect.y)) * 2.0f / float(pixelRect.height) - 1.0f;
    const Vector4f clip = clipToWorld.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (std::fabs(clip.w) <= 1e-7f)
        return false;
    const Vector3f p(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
    const CameraFrame frame = GetCameraFrame(cameraToWorld);
    const Vector3f d = p - frame.position;
    const float depth = Dot(d, frame.forward);
    if (std::fabs(depth) < 1e-6f)
        return false;
    // For a point found at depth 4 and a wanted depth of 10, a parallel view moves it 6 units
    // along the forward axis, while a perspective view stretches its offset from the camera by 10
    // / 4 = 2.5.
    if (IsAffineLastRow(clipToWorld))
        output = p + frame.forward * (screen.z - depth);
    else
        output = frame.position + d * (screen.z / depth);
    return true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4General(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f clipToWorld;
    InvertMatrix4x4General(GetWorldToClipMatrix(), clipToWorld);
    return clipToWorld;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen) const
{
    Vector3f world;
    UnprojectScreenPoint(screen, GetCameraToWorldMatrix(), GetClipToWorldMatrix(), GetPixelRect(), world);
    return world;
}

Ray Camera::ScreenPointToRay(float x, float y) const
{
    // Both matrices are inverted anew on each call, so they are fetched once for the two
    // unprojections.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    const RectInt pixels = GetPixelRect();
    Vector3f nearPoint;
    if (UnprojectScreenPoint(Vector3f(x, y, m_NearClip), cameraToWorld, clipToWorld, pixels, nearPoint))
    {
        if (m_Orthographic)
            return {nearPoint, Normalize(-cameraToWorld.GetAxisZ())};
        Vector3f farPoint;
        // The second point lies 1000 units deeper on the same line of sight; the long baseline
        // keeps rounding from disturbing the direction.
        if (UnprojectScreenPoint(Vector3f(x, y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, pixels, farPoint))
            return {nearPoint, Normalize(farPoint - nearPoint)};
    }
    // When unprojection fails, the ray starts at the camera's transform and runs along world z.
    const Transform* transform = GetTransformPtr();
    return {transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f)};
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const Rectf r = GetScreenViewportRect();
    // With r.x = 100 and width 400, screen x 300 becomes 0.5; z passes through as the view depth.
    return Vector3f((screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport) const
{
    const Rectf r = GetScreenViewportRect();
    return ScreenToWorldPoint(Vector3f(r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z));
}

Vector3f Camera::ViewportToCameraPlanePoint(const Vector3f& viewport) const
{
    // The divisor is the far plane itself, as the conversion has always had it.
    const Vector4f clip(2.0f * viewport.x - 1.0f, 2.0f * viewport.y - 1.0f,
                        2.0f * (viewport.z - m_NearClip) / m_FarClip - 1.0f, 1.0f);
    Matrix4x4f inverseProjection;
    InvertMatrix4x4General(GetProjectionMatrix(), inverseProjection);
    const Vector4f p = inverseProjection.MultiplyVector4(clip);
    // Only x and y come from the inverse projection; z is the caller's own value.
    if (std::fabs(p.w) > 1e-7f)
        return Vector3f(p.x / p.w, p.y / p.w, viewport.z);
    return Vector3f(0.0f, 0.0f, viewport.z);
}
