// The cameras' part of a super-sampled screen capture: each pass renders
// every camera with its projection moved by a fraction of a pixel, so that
// the passes interleaved give an image of factor times the screen's size.

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"

namespace
{
struct CaptureCameraState
{
    // An ID rather than a pointer, because a camera may be destroyed between two passes; the
    // lookup then gives null and the camera is skipped.
    std::int32_t instanceID;
    Rectf viewport;
    bool implicitProjection;
    Matrix4x4f projection;
};
dynamic_array<CaptureCameraState> s_CaptureCameras(kMemRenderer);

Camera* FindCaptureCamera(std::int32_t instanceID)
{
    Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    return object != nullptr && object->Is<Camera>() ? static_cast<Camera*>(object) : nullptr;
}
}  // namespace

void CamerasPlayerRenderingHooks::BeginSuperSampledCapture(int factor)
{
    TexturePlayerRenderingHooks::BeginSuperSampledCapture(factor);
    // Cleared before the registry test, so that without a registry no cameras of an earlier
    // capture are left to be moved.
    s_CaptureCameras.clear();
    CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr)
        return;
    dynamic_array<Camera*> cameras(size_t(registry->GetCameraCount()), nullptr, kMemTempAlloc);
    registry->GetAllCameras(cameras.data(), int(cameras.size()));
    for (Camera* camera : cameras)
        if (camera != nullptr)
            s_CaptureCameras.push_back({camera->GetInstanceID(), camera->GetNormalizedViewportRect(),
                                        camera->IsImplicitProjectionMatrix(), camera->GetProjectionMatrix()});
}

void CamerasPlayerRenderingHooks::OffsetCamerasForCapturePass(int column, int row, int factor)
{
    for (const CaptureCameraState& state : s_CaptureCameras)
    {
        Camera* camera = FindCaptureCamera(state.instanceID);
        const Rectf pixels = camera != nullptr ? camera->GetScreenViewportRect() : Rectf();
        if (pixels.width <= 0.0f || pixels.height <= 0.0f)
            continue;  // draws nothing; no offset to divide by its size
        // An explicit projection a script set stays the base of every pass.
        Matrix4x4f projection = state.projection;
        // Reset first, because the camera still holds the matrix of the previous pass; without
        // this the offsets would add up.
        if (state.implicitProjection)
        {
            camera->ResetProjectionMatrix();
            projection = camera->GetProjectionMatrix();
        }
        // Clip space is 2 wide, so dividing by half the width turns pixels into clip units. With
        // factor 2 and 800 pixels, column 0 gives -0.5 / 400 = -0.00125, half a pixel, and column
        // 1 gives 0.
        const float dx = (float(column) / float(factor) - 0.5f) / (pixels.width * 0.5f);
        const float dy = (float(row) / float(factor) - 0.5f) / (pixels.height * 0.5f);
        if (camera->GetOrthographic())
        {
            // Elements 12 and 13 are the translation, which moves an orthographic image directly.
            projection.m_Data[12] -= dx;
            projection.m_Data[13] -= dy;
        }
        else
        {
            // Elements 8 and 9 multiply view z, and the perspective divide is by -z, so adding
            // here moves the image the same way as subtracting does in the orthographic case.
            projection.m_Data[8] += dx;
            projection.m_Data[9] += dy;
        }
        camera->SetProjectionMatrix(projection);
    }
}

// Puts back the recorded viewport and projection; an implicit projection is reset rather than set,
// as setting it would make it explicit.
void CamerasPlayerRenderingHooks::EndSuperSampledCapture()
{
    for (const CaptureCameraState& state : s_CaptureCameras)
    {
        Camera* camera = FindCaptureCamera(state.instanceID);
        if (camera == nullptr)
            continue;
        camera->SetNormalizedViewportRect(state.viewport);
        if (state.implicitProjection)
            camera->ResetProjectionMatrix();
        else
            camera->SetProjectionMatrix(state.projection);
        if (camera->IsImplicitAspect())
            camera->ResetAspect();
    }
    s_CaptureCameras.clear();
    TexturePlayerRenderingHooks::EndSuperSampledCapture();
}
