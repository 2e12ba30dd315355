// Camera::RenderToCubemap: the six faces of a cube rendered from the camera's
// position through a square temporary texture, each face then read back
// into a Cubemap's image or blitted into a cube render texture's face.
#include <optional>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Camera/CubeFaceBasis.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DeviceFrameScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
constexpr int kFaceCount = kCubeFaceBasisCount;
constexpr int kForwardPath = 1;
constexpr int kLegacyDeferredPath = 3;
constexpr int kDepthBuffer24 = 2;
// The render of a face: standalone, with the viewport set.
constexpr int kFaceRenderFlags = kRenderFlagStandalone | kRenderFlagSetViewport;

}  // namespace

bool Camera::RenderToCubemap(Texture* texture, int faceMask)
{
    GfxDevice& device = GetGfxDevice();
    // At most one of cubemap and cubeTarget is set, and the choice decides how each finished face
    // is delivered.
    Cubemap* cubemap = texture != nullptr && texture->Is<Cubemap>() ? static_cast<Cubemap*>(texture) : nullptr;
    RenderTexture* cubeTarget =
        texture != nullptr && texture->Is<RenderTexture>() ? static_cast<RenderTexture*>(texture) : nullptr;
    int format = device.GetDefaultRenderTextureFormat();
    int antiAliasing = 1;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        if (!IsReadPixelsFormatSupported(cubemap->GetTextureFormat(), int(device.GetRenderer())))
        {
            ErrorStringObject("Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, "
                              "RGBAFloat or RGBAHalf",
                              GetInstanceID());
            return false;
        }
    }
    else if (cubeTarget != nullptr)
    {
        if (cubeTarget->GetDimension() != kTexDimCUBE)
        {
            ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
            return false;
        }
        // The temporary takes the cube target's format and sample count; for a Cubemap it keeps
        // the device's default format and one sample.
        format = cubeTarget->GetColorFormat();
        antiAliasing = cubeTarget->GetAntiAliasing();
    }
    else
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", GetInstanceID());
        return false;
    }

    DeviceFrameScope frame(device);
    if (!device.IsValidState())
        return false;
    const int size = texture->GetDataWidth();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempBuffer(size, size, kDepthBuffer24, format, 0, kRTReadWriteDefault, antiAliasing)
                        : nullptr;
    if (temporary == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
        return false;
    }

    // Taken before the first change to the target, so that the restore at the end brings back the
    // state the caller had.
    RenderStateSnapshot snapshot;
    SaveRenderState(snapshot);
    RenderTexture* previousTarget = GetTargetTexture();
    SetTargetTexture(temporary);
    // Held in an optional so that the scope can be ended by hand, after the camera and the device
    // state are restored.
    std::optional<SingleCameraStackScope> scope(std::in_place, *this);

    const int savedPath = m_RenderingPath;
    const float savedFov = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    // A 90 degree view with aspect 1 covers exactly one cube face, so the six faces meet without
    // gap or overlap. The implicit aspect is switched off so that the 1 is not replaced during the
    // renders.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    // Asks for the path in effect, which can differ from the stored m_RenderingPath. Anything but
    // the two paths named here renders its faces as forward.
    const int path = GetRenderingPath();
    if (path != kForwardPath && path != kLegacyDeferredPath)
        m_RenderingPath = kForwardPath;

    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f();
    // The face bases point y down the face, which mirrors the picture and so reverses the winding
    // of triangles. The mode stays on for all faces and is switched off after the loop.
    device.SetUserBackfaceMode(true);
    if (cubeTarget != nullptr)
        RenderTexture::DiscardContents(cubeTarget, true, true);
    ShaderPassState& state = GetShaderPassState();
    Material* copyMaterial = cubeTarget != nullptr ? GetBlitCopyMaterial(false) : nullptr;
    for (int face = 0; face < kFaceCount; ++face)
    {
        // Bit n of the mask selects face n in the order of CubeFaceBasis.h: a mask of 5 renders
        // faces 0 and 2, +X and +Y.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // Set again for each face, so that a target change during the previous face's render does
        // not carry over.
        m_CurrentTargetTexture = temporary;
        SetWorldToCameraMatrix(CubeFaceWorldToCamera(face, position));
        {
            // Each face looks another way and needs its own culling; the block ends the results'
            // life before the face is copied.
            CullResults results;
            CustomCull(nullptr, "", results);
            UpdateVelocity();
            Render(results, state, nullptr, kFaceRenderFlags, DefaultPerformRenderFunction::Instance());
        }
        // The face is read from the active render texture, so the temporary must be active again
        // after the render.
        RenderTexture::SetActive(temporary);
        if (cubemap != nullptr)
        {
            const std::uint32_t flip = device.GetInvertProjectionMatrix() ? 1u : 0u;
            cubemap->ReadPixels(face, RectInt{0, 0, size, size}, 0, 0, flip);
        }
        else if (copyMaterial != nullptr)
        {
            RenderTexture::SetActive(cubeTarget, 0, face, 0);
            BlitWithMaterial(state, temporary, cubeTarget, 0, *copyMaterial, -1, kBlitSetRenderTarget, face);
        }
    }

    ResetWorldToCameraMatrix();
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    // Must be back before SetTargetTexture below: with an implicit aspect that call resets the
    // aspect for the previous target, while an explicit aspect keeps the value just restored.
    m_ImplicitAspect = savedImplicitAspect;
    MarkProjectionDirty();
    SetTargetTexture(previousTarget);
    RestoreRenderState(snapshot);
    device.SetUserBackfaceMode(false);
    // Released only once the camera has its previous target again and no longer refers to the
    // temporary.
    pool->ReleaseTempBuffer(temporary);
    // The faces were read into the cubemap's image, so a single upload after the loop serves them
    // all.
    if (cubemap != nullptr)
        cubemap->UploadTexture();
    scope.reset();
    return true;
}
