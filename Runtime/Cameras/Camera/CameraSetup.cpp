// A camera's render set-up: the target and viewport it activates, the
// device matrices, the built-in shader values of the camera, the clear and
// the skybox.

#include <cmath>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Billboards/BillboardShaderParams.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Time/ShaderTimeParameters.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

#include "Runtime/Cameras/Camera/CameraModule.h"

namespace
{
// The render-texture formats with floating-point channels.
bool IsFloatRenderTextureFormat(int format)
{
    // A format outside this list counts as non-float, so a new floating-point format must be added
    // here or cameras drawing into it leave the HDR keyword off.
    switch (format)
    {
    case 1:
    case 2:
    case 3:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 22: return true;
    default: return false;
    }
}

// The indices of the built-in values the camera writes, looked up once.
struct CameraBuiltins
{
    CameraBuiltins()
    {
        FindBuiltinVector("_WorldSpaceCameraPos", &worldSpaceCameraPos);
        FindBuiltinVector("_ScreenParams", &screenParams);
        FindBuiltinVector("_ZBufferParams", &zBufferParams);
        FindBuiltinVector("ombra_OrthoParams", &orthoParams);
        // This is the index of the first of six consecutive vectors: SetCameraWorldClipPlanes
        // writes to clipPlanes + 0 up to clipPlanes + 5, so the six built-ins must stay adjacent.
        FindBuiltinVector("ombra_CameraWorldClipPlanes0", &clipPlanes);
        FindBuiltinMatrix("ombra_WorldToCamera", &worldToCamera);
        FindBuiltinMatrix("ombra_CameraToWorld", &cameraToWorld);
        FindBuiltinMatrix("ombra_CameraProjection", &cameraProjection);
        FindBuiltinMatrix("ombra_CameraInvProjection", &cameraInvProjection);
    }
    int worldSpaceCameraPos = 0;
    int screenParams = 0;
    int zBufferParams = 0;
    int orthoParams = 0;
    int clipPlanes = 0;
    int worldToCamera = 0;
    int cameraToWorld = 0;
    int cameraProjection = 0;
    int cameraInvProjection = 0;
};

// The name lookup runs on the first call rather than at program start, and later calls reuse the
// stored indices.
const CameraBuiltins& Builtins()
{
    static const CameraBuiltins s_Builtins;
    return s_Builtins;
}

constexpr int kHDRKeyword = 22;  // "OMBRA_HDR_ON"

// Divides all four components by the length of the normal, so that a dot product with a point
// gives a distance in world units: (0, 0, 2, 6) becomes (0, 0, 1, 3). A plane with a zero normal
// is returned as it is, which avoids a division by zero.
Vector4f NormalizedPlane(const Vector4f& plane)
{
    const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    return length > 0.0f ? Vector4f(plane.x / length, plane.y / length, plane.z / length, plane.w / length) : plane;
}

}  // namespace

CameraRenderingParams Camera::GetCameraRenderingParams() const
{
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    // The position is taken from the inverse of the view matrix, so it agrees with whatever
    // GetWorldToCameraMatrix returned. A caller of SetupRenderWithParams that builds its own
    // params must keep the two consistent itself.
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4General(params.worldToCamera, cameraToWorld);
    params.position = cameraToWorld.GetPosition();
    return params;
}

void Camera::SetupRender(ShaderPassState& state, int flags)
{
    SetupRenderWithParams(state, GetCameraRenderingParams(), flags);
}

void Camera::SetViewportForRender()
{
    GfxDevice& device = GetGfxDevice();
    // The targets come first, because their activation tells whether colour buffer 0 is the back
    // buffer, and that picks the rectangle. Activation also leaves the viewport alone, so it has
    // to be set here.
    const bool backBuffer = ActivateTargets();
    device.SetViewport(RoundRectToPixels(backBuffer ? GetScreenViewportRect() : GetRenderRect()));
}

void Camera::SetupRenderWithParams(ShaderPassState& state, const CameraRenderingParams& params, int flags)
{
    GfxDevice& device = GetGfxDevice();
    // HDR here follows the format of the texture bound now, not the camera's HDR setting; without
    // a current target texture it is false.
    m_UsingHDR =
        m_CurrentTargetTexture != nullptr && IsFloatRenderTextureFormat(m_CurrentTargetTexture->GetColorFormat());
    state.keywords.Set(kHDRKeyword, m_UsingHDR);

    if (flags & kRenderFlagSetViewport)
        SetViewportForRender();

    // Both matrices must reach the device before SetCameraShaderGlobals, which ends up in
    // SetCameraWorldClipPlanes, and that reads them back from the device.
    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderGlobals(state, params);

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool facePosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardShaderParams(state.keywords, device.GetBuiltinParamValues(), facePosition, params.worldToCamera,
                             params.position);
}

void Camera::SetCameraShaderGlobals(ShaderPassState& state, const CameraRenderingParams& params)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const CameraBuiltins& b = Builtins();

    SetShaderTimeParameters(-1.0f);
    values.GetVector(b.worldSpaceCameraPos) = Vector4f(params.position.x, params.position.y, params.position.z, 0.0f);

    // Multiplying by flipZ on the left negates the third row of the view matrix: a point at view z
    // -5 gets z 5 in the shader's matrix. The device keeps the unflipped matrix.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f w = flipZ * params.worldToCamera;
    values.GetMatrix(b.worldToCamera) = w;
    InvertAffineMatrix4x4(w, values.GetMatrix(b.cameraToWorld));

    // Dropping the translation leaves the rotation part, which is what a direction needs. With
    // flipY on the right, the y of the input direction is negated before the rotation applies.
    Matrix4x4f reflection = w;
    reflection.SetPosition(Vector3f::zero);
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    state.properties.SetMatrix(g_CameraModuleNames.reflection.index, reflection * flipY);

    SetCameraWorldClipPlanes();

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // A far distance of zero gives 1 instead of a division by zero; the value is reused for the
    // depth parameters below.
    const float inverseFar = f != 0.0f ? 1.0f / f : 1.0f;
    values.GetVector(kBuiltinVectorProjectionParams) =
        Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, inverseFar);

    // The last two components hold one plus the size of a pixel: a viewport of 800 x 600 gives
    // (800, 600, 1.00125, 1.00167).
    const Rectf viewport = GetScreenViewportRect();
    values.GetVector(b.screenParams) =
        Vector4f(viewport.width, viewport.height, 1.0f + 1.0f / viewport.width, 1.0f + 1.0f / viewport.height);

    // The vector turns a depth d into linear depth: 1 / (x * d + y) is the fraction of the far
    // distance and 1 / (z * d + w) the view distance. With near 0.5 and far 100, q is 200 and the
    // normal case gives (-199, 200, -1.99, 2), so d = 0 reads 0.5 and d = 1 reads 100.
    const float q = n != 0.0f ? f / n : f;
    const GraphicsCaps& caps = GetGraphicsCaps();
    Vector4f zBuffer;
    // With reversed depth the near plane is at d = 1. For the same 0.5 and 100 the values are
    // (199, 1, 1.99, 0.01), so d = 1 reads 0.5 and d = 0 reads 100.
    if (caps.usesReverseZ)
        zBuffer = Vector4f(q - 1.0f, 1.0f, (q - 1.0f) * inverseFar, q * inverseFar + (1.0f - q) * inverseFar);
    else
        zBuffer = Vector4f(1.0f - q, q, (1.0f - q) * inverseFar, q * inverseFar);
    // OpenGL ES gets projections with clip depth 0..1 and stores such a depth
    // d as 0.5 d + 0.5: the values read the stored depth back.
    if (caps.gles.level != kGLContextLevelNone && !caps.usesOpenGLClipSpace)
        zBuffer = Vector4f(2.0f * zBuffer.x, zBuffer.y - zBuffer.x, 2.0f * zBuffer.z, zBuffer.w - zBuffer.z);
    // The OpenGL ES form comes from putting d = 2s - 1 into x * d + y, which is 2x * s + (y - x).
    // For x = -199 and y = 200 that is (-398, 399): a stored 0.5 gives 200 and a stored 1 gives 1,
    // as d = 0 and d = 1 did.
    values.GetVector(b.zBufferParams) = zBuffer;

    const Matrix4x4f& p = params.projection;
    // The projection counts as orthographic by its last row, compared exactly, so the answer
    // follows the matrix in params even where that differs from the camera's own settings.
    const bool orthographic = p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f;
    values.GetVector(b.orthoParams) =
        Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f);

    values.GetMatrix(b.cameraProjection) = p;
    InvertMatrix4x4General(p, values.GetMatrix(b.cameraInvProjection));
}

void SetCameraWorldClipPlanes()
{
    GfxDevice& device = GetGfxDevice();
    // A point p is inside the left edge when its clip x is at least -w, which is dot(r3 + r0, p)
    // >= 0; r3 - r0 gives the right edge, and r1 does the same for bottom and top. Normals
    // therefore point inwards. The device's projection is used here, not the one in params.
    const Matrix4x4f m = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
    const Vector4f r0 = m.GetRow(0);
    const Vector4f r1 = m.GetRow(1);
    const Vector4f r2 = m.GetRow(2);
    const Vector4f r3 = m.GetRow(3);
    const Vector4f planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        values.GetVector(Builtins().clipPlanes + i) = NormalizedPlane(planes[i]);
}

// --- Clearing ---------------------------------------------------------------

namespace
{
// Follows the sRGB curve below 1, so 0.5 becomes about 0.214. Negative input takes the linear
// segment and never reaches a power.
float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    // Values above 1, as HDR colours have, use a plain power: 2 becomes about 4.59.
    return std::pow(c, 2.2f);
}
}  // namespace

ColorRGBAf CameraClearColor(const ColorRGBAf& gamma, bool linear)
{
    if (!linear)
        return gamma;
    // Alpha is not a gamma-encoded value, so it passes through unchanged.
    return ColorRGBAf(GammaToLinear(gamma.r), GammaToLinear(gamma.g), GammaToLinear(gamma.b), gamma.a);
}

void Camera::ClearCamera(bool colorOnly)
{
    Material* skybox = GetSkyboxMaterial();
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    std::uint32_t kind = kCameraClearSkybox;
    // A camera set to clear with a skybox but without a material comes in here too: kind stays
    // kCameraClearSkybox, and the background colour fills in for the missing sky.
    if (skybox == nullptr || m_ClearFlags != kCameraClearSkybox)
    {
        color = CameraClearColor(m_BackGroundColor, GetActiveColorSpace() == kLinearColorSpace);
        kind = m_ClearFlags;
    }
    int mask = 7;
    // Bit 1 of the mask is colour. With a skybox material the colour is left alone, because
    // RenderSkybox paints it under the same condition; without one the mask stays 7.
    if (kind == kCameraClearSkybox)
        mask = skybox != nullptr ? 6 : 7;
    else if (kind == kCameraClearDepthOnly)
        mask = 6;
    else if (kind == kCameraClearNothing)
        return;
    if (colorOnly)
        mask &= 1;

    GfxDevice& device = GetGfxDevice();
    // The scissor confines the clear to this camera's rectangle, so that cameras sharing a target
    // keep their pixels. It is switched off afterwards, or it would cut later draws.
    device.SetScissorRect(RoundRectToPixels(GetRenderRect()));
    device.Clear(mask, color, 1.0f, 0);
    device.DisableScissor();
}

Material* Camera::GetSkyboxMaterial() const
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->m_SkyboxMaterial.Resolve() : nullptr;
}

void Camera::RenderSkybox()
{
    Material* skybox = GetSkyboxMaterial();
    // This test must stay the counterpart of the one in ClearCamera, which skips the colour clear
    // just when a skybox is going to be drawn here.
    if (m_ClearFlags != kCameraClearSkybox || skybox == nullptr)
        return;
    g_RenderLoopHooks->DrawSkybox(skybox, *this);
}
