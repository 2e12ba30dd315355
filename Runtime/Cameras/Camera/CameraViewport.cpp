// The camera's target and the rectangles derived from it: target, screen
// viewport, pixel and render rectangles, and the validity test.

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraServices.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

// --- Target -----------------------------------------------------------------

RenderTexture* Camera::GetTargetTexture() const
{
    // The target is kept as an instance ID and looked up on each call, so the result is null once
    // the texture no longer resolves, even though the ID in m_TargetTexture stays.
    return PPtr<RenderTexture>(m_TargetTexture).Resolve();
}

// Reduces a texture, or null for the back buffer, to surface handles and passes them to
// SetTargetBuffers as a single colour target. With neither a texture nor a device, both handles
// stay default.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (texture != nullptr)
    {
        // The surfaces are read just below, so a texture that has not been created yet must be
        // created first.
        if (!texture->IsCreated())
            texture->Create();
        color = RenderSurfaceHandle(texture->GetColorSurface());
        depth = RenderSurfaceHandle(texture->GetDepthSurface());
    }
    else if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    RenderTexture* const owners[1] = {texture};
    SetTargetBuffers(1, &color, depth, owners, texture);
}

void Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* const* owningTextures, RenderTexture* texture)
{
    // The clamp keeps the loops below within the fixed-size member arrays.
    count = std::clamp(count, 0, kMaxColorRenderTargets);
    const std::int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (textureID == m_TargetTexture)
    {
        // A texture that is already the target returns early without a look at its surfaces. With
        // no texture the ID is 0 both for the back buffer and for loose buffers, so only the
        // surfaces tell whether anything changes.
        bool same = count == m_TargetColorBufferCount && depth.object == m_TargetDepthBuffer.object;
        for (int i = 0; same && i < count; ++i)
            same = colors[i].object == m_TargetColorBuffers[i].object;
        if (same || texture != nullptr)
            return;
    }
    // Must be read before the members below are overwritten, since it describes the old target.
    const bool hadTarget = m_TargetTexture != 0 || m_TargetBufferTextures[0] != nullptr;
    m_TargetTexture = textureID;
    m_CurrentTargetTexture = texture;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        // Slots past count are cleared, so nothing of a longer earlier set remains.
        m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
        m_TargetBufferTextures[i] = i < count ? owningTextures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    // Runs after the new target is stored, so that an aspect taken from the target sees the new
    // one.
    if (m_ImplicitAspect)
        ResetAspect();
    const bool hasTarget = texture != nullptr || m_TargetBufferTextures[0] != nullptr;
    UpdateRegistryForNewTarget(hadTarget, hasTarget);
}

void Camera::UpdateRegistryForNewTarget(bool hadTarget, bool hasTarget)
{
    CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr || !IsAddedToManager())
        return;
    // A camera that renders now keeps its place: only the target of the
    // render in progress changes.
    if (registry->GetCurrentCamera() == this && hadTarget && hasTarget)
    {
        if (CameraStackState* stack = registry->GetCurrentCameraStack())
            stack->SetTargetTexture(GetTargetTexture());
        return;
    }
    // AddCamera picks the on-screen or off-screen list by the target texture, so adding the camera
    // again files it under its new target.
    registry->RemoveCamera(this);
    registry->AddCamera(this);
}

// Drops the handles that point at this surface, by comparing addresses alone. The buffer count is
// left as it is, so a counted slot can be empty afterwards.
void Camera::ForgetRenderSurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    for (RenderSurfaceHandle& color : m_TargetColorBuffers)
        if (color.object == surface)
            color.Reset();
    if (m_TargetDepthBuffer.object == surface)
        m_TargetDepthBuffer.Reset();
}

void Camera::ForgetTargetTexture(const RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    for (RenderTexture*& owner : m_TargetBufferTextures)
        if (owner == texture)
            owner = nullptr;
    if (m_CurrentTargetTexture == texture)
        m_CurrentTargetTexture = nullptr;
}

// --- Rectangles -------------------------------------------------------------

Rectf Camera::GetTargetRect() const
{
    // The first source that applies gives the size: the target texture, a colour surface that is
    // not the back buffer, the chosen display, then the screen.
    if (const RenderTexture* texture = GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    const RenderSurfaceBase* color = m_TargetColorBuffers[0].object;
    if (color != nullptr && color->backBuffer == 0)
        return Rectf(0.0f, 0.0f, float(color->width), float(color->height));
    int width = 0;
    int height = 0;
    if (m_TargetDisplay != 0 && g_PlayerPlatformHooks->GetDisplayRenderingSize(m_TargetDisplay, width, height))
        return Rectf(0.0f, 0.0f, float(width), float(height));
    GetCameraScreenSize(width, height);
    return Rectf(0.0f, 0.0f, float(width), float(height));
}

Rectf Camera::GetScreenViewportRect() const
{
    const Rectf target = GetTargetRect();
    const Rectf& n = m_NormalizedViewPortRect;
    const float x = target.x + target.width * n.x;
    const float y = target.y + target.height * n.y;
    const float width = target.width * n.width;
    const float height = target.height * n.height;
    Rectf result;
    // Clips the viewport to the target. On an 800 wide target, a normalized x of -0.25 and width
    // of 0.5 span -200 to 200, which becomes x 0 and width 200. A viewport wholly outside gets
    // width or height 0, never a negative one.
    result.x = std::max(x, target.x);
    result.y = std::max(y, target.y);
    result.width = std::max(0.0f, std::min(x + width, target.x + target.width) - result.x);
    result.height = std::max(0.0f, std::min(y + height, target.y + target.height) - result.y);
    return result;
}

Rectf Camera::GetRenderRect() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    // While the camera draws into a texture that is not its own target, the normalized viewport
    // does not apply and the whole texture is used.
    if (current != nullptr && current->GetInstanceID() != m_TargetTexture && current != m_TargetBufferTextures[0])
        return Rectf(0.0f, 0.0f, float(current->GetDataWidth()), float(current->GetDataHeight()));
    return GetScreenViewportRect();
}

bool Camera::IsValidForRendering() const
{
    const Rectf& n = m_NormalizedViewPortRect;
    if (n.width <= 1e-5f || n.height <= 1e-5f)
        return false;
    // A viewport that only touches the target's edge, such as x = 1, covers no pixels and counts
    // as outside.
    if (n.x >= 1.0f || n.x + n.width <= 0.0f)
        return false;
    if (n.y >= 1.0f || n.y + n.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // A perspective projection divides by depth and needs a near plane in front of the camera; an
    // orthographic one may start at or behind it.
    if (!m_Orthographic && m_NearClip <= 0.0f)
        return false;
    // Only the size matters here, not the sign: a negative extent passes, one near zero would give
    // a degenerate projection.
    const float extent = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    return std::fabs(extent) >= 1e-6f;
}
