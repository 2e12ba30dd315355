/*
 * Sets the orthographic projections for full-screen and pixel-space drawing and puts a device's
 * earlier matrices back afterwards. A scope object copies the matrices in its constructor and
 * writes them back in its destructor, so it must be created before a projection function is
 * called. The projection goes in before the view, because setting the view is what refreshes the
 * view-projection product.
 */
#include "Runtime/GfxDevice/DeviceMatrices.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// The restore order matters: setting the view resets the world matrix.
void RestoreViewProjection(GfxDevice& device, const Matrix4x4f& view, const Matrix4x4f& projection)
{
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
}

// Floor by truncation, nudged for negative values (whole negative values
// stay where they are).
int FloorToInt(float value)
{
    return value >= 0.0f ? static_cast<int>(value) : static_cast<int>(value - 0.99999994f);
}
}  // namespace

SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    RestoreViewProjection(m_Device, m_View, m_Projection);
    m_Device.SetWorldMatrix(m_World);
    m_Device.UpdateViewProjectionMatrix();
}

SavedViewProjectionMatrices::SavedViewProjectionMatrices(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

SavedViewProjectionMatrices::~SavedViewProjectionMatrices()
{
    RestoreViewProjection(m_Device, m_View, m_Projection);
    m_Device.UpdateViewProjectionMatrix();
}

void SetFullScreenOrthoProjection(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void SetPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool setView)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.GetXMax(), rect.y, rect.GetYMax(), kFullScreenNearPlane, kFullScreenFarPlane);
    device.SetProjectionMatrix(projection);
    // Without the view step the base device keeps its old view-projection product, so a caller
    // passing false must refresh it before using it.
    if (setView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

RectInt RoundRectToPixels(const Rectf& rect)
{
    RectInt pixels;
    pixels.x = FloorToInt(rect.x + 0.5f);
    pixels.y = FloorToInt(rect.y + 0.5f);
    // The size is the difference of two rounded edges, not a rounded width: x 1.4 and right edge
    // 3.6 give pixels 1 to 4, width 3, although the width is 2.2.
    pixels.width = static_cast<int>(rect.GetXMax() + 0.5f) - pixels.x;
    pixels.height = static_cast<int>(rect.GetYMax() + 0.5f) - pixels.y;
    return pixels;
}

void SetWorldMatrixWithWinding(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, transformType);
}
