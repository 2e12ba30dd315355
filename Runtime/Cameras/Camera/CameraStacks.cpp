/*
 * Decides where cameras draw and keeps the textures they need while doing so. BuildCameraStacks
 * turns a list of camera ids into runs with equal targets and merged flags, and
 * ChooseStackTargetType picks from these between the final target and an intermediate texture.
 * CameraStackState carries that choice through rendering: it is begun, hands out the intermediate
 * and the pooled temporaries on request, and must release them before it is reset.
 * SingleCameraStackScope does the same for one camera and restores the registry's previous camera
 * and state. Camera::ActivateTargets then binds the surfaces, and the CheckReleased functions
 * detach cameras from textures that go away.
 */
#include "Runtime/Cameras/Camera/CameraStacks.h"

#include <algorithm>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

// --- targets and stacks -------------------------------------------------------------------------

bool CameraTargetInfo::operator==(const CameraTargetInfo& other) const
{
    if (targetDisplay != other.targetDisplay || viewport.x != other.viewport.x || viewport.y != other.viewport.y ||
        viewport.width != other.viewport.width || viewport.height != other.viewport.height ||
        targetTexture != other.targetTexture)
        return false;
    // All slots are compared, unset ones included, so cameras with a different number of buffers
    // do not match.
    return std::equal(colorBuffers, colorBuffers + kMaxColorRenderTargets, other.colorBuffers) &&
           depthBuffer == other.depthBuffer;
}

CameraTargetInfo GetCameraTargetInfo(const Camera& camera)
{
    CameraTargetInfo info;
    info.viewport = camera.GetNormalizedViewportRect();
    info.targetTexture = camera.GetTargetTexture();
    GfxDevice* device = GetUncheckedGfxDevice();
    // Without a device this is null, and then any buffer that is set counts as custom.
    const RenderSurfaceBase* backBufferColor = device != nullptr ? device->GetBackBufferColorSurface().object : nullptr;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        info.colorBuffers[i] = camera.GetTargetColorBuffer(i).object;
        if (info.colorBuffers[i] != nullptr && info.colorBuffers[i] != backBufferColor)
            ++info.customColorBufferCount;
    }
    info.depthBuffer = camera.GetTargetDepthBuffer().object;
    info.targetDisplay = camera.GetTargetDisplay();
    return info;
}

namespace
{
bool IsActiveAndEnabled(const Camera* camera)
{
    return camera != nullptr && camera->IsActive() && camera->GetEnabled();
}

bool UsesHDR(const Camera& camera)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Applies the tier limit at once for a single camera; BuildCameraStacks collects the cameras'
    // wishes first and applies the limit to the whole stack at the end.
    return camera.GetHDR() && settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useHDR;
}

bool IsDeferred(const Camera& camera)
{
    const int path = camera.GetRenderingPath();
    return path == 2 || path == 3;
}

bool NeedsFilters(const Camera& camera)
{
    return !camera.GetImageFilters().IsEmpty() || camera.GetForceIntoRenderTexture();
}
}  // namespace

void BuildCameraStacks(const std::int32_t* cameraIDs, std::size_t count, CameraStackList& output)
{
    output.stacks.clear();
    output.cameraIDs.clear();
    CameraTargetInfo previous;
    for (std::size_t i = 0; i < count; ++i)
    {
        Camera* camera = PPtr<Camera>(cameraIDs[i]).Resolve();
        // A skipped camera leaves `previous` untouched, so two cameras with equal targets still
        // share a stack when a disabled one stands between them.
        if (!IsActiveAndEnabled(camera))
            continue;
        const CameraTargetInfo info = GetCameraTargetInfo(*camera);
        // Only the camera just before is compared, which keeps the drawing order: targets A, A, B,
        // A make three stacks, not two. The empty test is needed because the first camera's target
        // could equal the default value of `previous`.
        if (output.stacks.empty() || info != previous)
        {
            CameraStack stack;
            // The index counts the cameras kept in the output, not the position in the input list,
            // which also holds skipped ones.
            stack.firstCamera = std::uint32_t(output.cameraIDs.size());
            output.stacks.push_back(stack);
        }
        previous = info;
        // Taken after the push above, since growing the array may move its elements.
        CameraStack& stack = output.stacks.back();
        output.cameraIDs.push_back(cameraIDs[i]);
        ++stack.cameraCount;
        if (!stack.flags.needsFilters)
            stack.flags.needsFilters = NeedsFilters(*camera);
        stack.flags.hdr |= camera->GetHDR();
        stack.flags.deferred |= IsDeferred(*camera);
        stack.flags.msaa |= camera->GetAllowMSAA();
        stack.targetInfo = info;
    }
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool tierHDR = settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useHDR;
    // These limits wait until the stacks are complete, because one deferred camera turns MSAA off
    // for its whole stack, wherever in the stack it comes.
    for (CameraStack& stack : output.stacks)
    {
        if (stack.flags.deferred || GetQualityAntiAliasing() <= 1)
            stack.flags.msaa = false;
        stack.flags.hdr = stack.flags.hdr && tierHDR;
    }
}

int GetQualityAntiAliasing()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Missing settings give 0, which the clamp raises to 1, so callers can use the result as a
    // sample count directly.
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    return std::clamp(samples, 1, 8);
}

// The tests run in order of precedence: a target texture first, then the camera's own colour
// buffers, then the back buffer.
int ChooseStackTargetType(const CameraStackFlags& flags, const CameraTargetInfo& target)
{
    if (const RenderTexture* texture = target.targetTexture)
    {
        const auto format = RenderTextureFormat(texture->GetColorFormat());
        // A texture that cannot hold HDR values would clip them, so the stack draws into an
        // intermediate first. The needsFilters flag plays no part for a target texture:
        // GetFilterTarget lets the filters work on that texture itself.
        if (flags.hdr && !IsHDROrDepthRenderTextureFormat(format))
            return kStackTargetIntermediate;
        if (flags.deferred && texture->GetAntiAliasing() > 1)
            return kStackTargetIntermediate;
        return kStackTargetTexture;
    }
    // Custom colour buffers are drawn to directly even when HDR or filters are wanted; a deferred
    // stack falls through to the intermediate.
    if (!flags.deferred && target.customColorBufferCount > 0)
        return kStackTargetTexture;
    if (flags.needsFilters || flags.hdr || flags.deferred)
        return kStackTargetIntermediate;
    return kStackTargetBackBuffer;
}

// --- the stack state ---------------------------------------------------------------------------------

void CameraStackState::Reset()
{
    // The pointers are merely forgotten here, not given back to the pool, so ReleaseTemporaries
    // has to run before this.
    std::fill(std::begin(m_Temporaries), std::end(m_Temporaries), nullptr);
    m_Intermediate.ReleaseIfAllocated();
    m_TargetType = kStackTargetIntermediate;
    m_CurrentCamera = m_FirstCamera = m_LastCamera = nullptr;
    m_TargetInfo = CameraTargetInfo{};
    m_Flags = CameraStackFlags{};
    m_FirstStack = false;
}

void CameraStackState::BeginStack(const CameraStack& stack, const std::int32_t* cameraIDs, bool firstStack)
{
    m_Flags = stack.flags;
    m_TargetInfo = stack.targetInfo;
    m_TargetType = ChooseStackTargetType(m_Flags, m_TargetInfo);
    m_FirstStack = firstStack;
    // With a count of 0 the index of the last camera below would be one before the first, and 0 +
    // 0 - 1 wraps to 4294967295 in unsigned arithmetic. The first and last camera then keep their
    // earlier values.
    if (stack.cameraCount == 0)
        return;
    // The current camera is not set here; the caller does that with SetCurrentCamera for each
    // camera in turn.
    m_FirstCamera = PPtr<Camera>(cameraIDs[stack.firstCamera]).Resolve();
    m_LastCamera = PPtr<Camera>(cameraIDs[stack.firstCamera + stack.cameraCount - 1]).Resolve();
}

void CameraStackState::BeginSingleCamera(Camera& camera)
{
    m_Flags.needsFilters = NeedsFilters(camera);
    m_Flags.hdr = UsesHDR(camera);
    m_Flags.deferred = IsDeferred(camera);
    m_Flags.msaa = !m_Flags.deferred && camera.GetAllowMSAA() && GetQualityAntiAliasing() > 1;
    m_TargetInfo = GetCameraTargetInfo(camera);
    m_CurrentCamera = m_FirstCamera = m_LastCamera = &camera;
    // The type needs the flags and the target filled in above, and GetIntermediateTarget below
    // needs the type. For a back-buffer target the camera's current texture becomes null, which
    // makes ActivateTargets use the camera's own buffers.
    m_TargetType = ChooseStackTargetType(m_Flags, m_TargetInfo);
    camera.SetCurrentTargetTexture(GetIntermediateTarget());
}

void CameraStackState::EndStack()
{
    // The textures stay allocated until ReleaseTemporaries; without a current camera,
    // GetFinalTarget answers null.
    m_CurrentCamera = nullptr;
}

RenderTexture* CameraStackState::GetIntermediateTarget()
{
    // This can be null, when the stack draws into the cameras' own colour buffers instead of a
    // texture.
    if (m_TargetType == kStackTargetTexture)
        return m_TargetInfo.targetTexture;
    if (m_TargetType == kStackTargetBackBuffer)
        return nullptr;
    // The flags are read on the first request only; later calls return the same texture until it
    // is released.
    if (m_Intermediate.IsEmpty())
    {
        RenderTextureDesc desc;
        desc.width = -1;
        desc.height = -1;
        desc.antiAliasing = m_Flags.msaa ? GetQualityAntiAliasing() : 1;
        desc.colorFormat = ChooseTemporaryTargetFormat(m_Flags.hdr, m_Flags.deferred, 1);
        desc.depthFormat = int(DepthBufferFormat::Depth24);
        desc.dimension = kTexDim2D;
        desc.flags = 0x86;
        desc.volumeDepth = 1;
        m_Intermediate.Allocate(desc);
    }
    return m_Intermediate.GetEyeTexture(0);
}

RenderTexture* CameraStackState::GetFilterTarget(bool source) const
{
    if (m_TargetType == kStackTargetBackBuffer)
        return nullptr;
    if (m_TargetType == kStackTargetTexture)
    {
        if (m_TargetInfo.targetTexture != nullptr)
            return m_TargetInfo.targetTexture;
        // The stack draws into custom colour buffers here: cameras before the last one get the
        // texture behind buffer 0, the last one gets null.
        if (m_CurrentCamera != nullptr && m_CurrentCamera != m_LastCamera)
            return m_CurrentCamera->GetTargetBufferTexture(0);
        return nullptr;
    }
    // The last camera's filters write to its own target, which moves the finished image out of the
    // intermediate. Earlier cameras read from and write to the intermediate, so the next camera
    // draws on top of their result.
    if (!source && m_CurrentCamera != nullptr && m_CurrentCamera == m_LastCamera)
        return m_CurrentCamera->GetTargetTexture();
    return m_Intermediate.GetEyeTexture(0);
}

RenderTexture* CameraStackState::GetFinalTarget() const
{
    if (m_TargetType == kStackTargetBackBuffer || m_CurrentCamera == nullptr)
        return nullptr;
    return m_CurrentCamera->GetTargetTexture();
}

void CameraStackState::ReleaseTemporaries()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // The loop variable is a reference to the pointer, so setting it to null empties the slot
    // itself. A second call, such as the one from the destructor, then finds nothing left to give
    // back.
    for (RenderTexture*& texture : m_Temporaries)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    m_Intermediate.ReleaseIfAllocated();
}

RenderTexture* CameraStackState::GetBuiltinTemporary(int type) const
{
    // Only looks a texture up and never creates one; a type outside the table gives null.
    return type >= 0 && type < kBuiltinTemporaryCount ? m_Temporaries[type] : nullptr;
}

RenderTexture* GetTemporaryBuiltinTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
                                          int colorFormat, std::uint32_t creationFlags, int readWrite, int antiAliasing)
{
    // The active texture belongs to whoever activated it, so it is answered before the table is
    // touched and never stored there, where ReleaseTemporaries would hand it to the pool.
    if (type == kBuiltinActiveRenderTexture)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinTemporaryCount)
        return nullptr;
    // A reference, so that the assignment at the end fills the state's table.
    RenderTexture*& slot = state.m_Temporaries[type];
    if (slot != nullptr)
        return slot;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, colorFormat,
                                                                   creationFlags, readWrite, antiAliasing)
                                             : nullptr;
    if (texture == nullptr)
        ReportFormat(kModeWarning, 0,
                     "Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth "
                     "format %i)",
                     type, width, height, colorFormat, depthFormat);
    // A failure stores null, which leaves the slot empty: the next request tries the pool again.
    slot = texture;
    return texture;
}

// --- One camera outside the registry's loop -------------------------------------------------------------

SingleCameraStackScope::SingleCameraStackScope(Camera& camera)
{
    CameraRegistry* registry = GetCameraRegistry();
    if (registry != nullptr)
    {
        Camera* previous = registry->GetCurrentCamera();
        // The camera is remembered by id, so one destroyed while the scope is open resolves to
        // null at the end instead of leaving a dangling pointer. The state is kept as a plain
        // pointer and must outlive the scope.
        m_PreviousCameraID = previous != nullptr ? previous->GetInstanceID() : 0;
        m_PreviousState = registry->GetCurrentCameraStack();
    }
    // The state is fully set up before the registry makes it current.
    m_State.BeginSingleCamera(camera);
    if (registry != nullptr)
        registry->SetCurrentCamera(&camera, &m_State);
}

SingleCameraStackScope::~SingleCameraStackScope()
{
    // Runs before the outer state returns. The registry is fetched again afterwards, so the scope
    // also copes with one that is gone by then.
    m_State.ReleaseTemporaries();
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(PPtr<Camera>(m_PreviousCameraID).Resolve(), m_PreviousState);
}

// --- Camera targets ----------------------------------------------------------------------------------------

bool Camera::ActivateTargets()
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* colors[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int count = 1;
    if (m_CurrentTargetTexture != nullptr)
    {
        // The texture is created on demand, before its surfaces are fetched for binding.
        if (!m_CurrentTargetTexture->IsCreated())
            m_CurrentTargetTexture->Create();
        colors[0] = m_CurrentTargetTexture->GetColorSurface();
        depth = m_CurrentTargetTexture->GetDepthSurface();
    }
    else
    {
        // At least one colour slot is bound, so a camera without buffers of its own gets the back
        // buffer in slot 0. Depth falls back separately, so a custom colour buffer may be paired
        // with the back buffer's depth.
        count = std::max(m_TargetColorBufferCount, 1);
        for (int i = 0; i < count; ++i)
            colors[i] = m_TargetColorBuffers[i].object;
        if (colors[0] == nullptr)
            colors[0] = device.GetBackBufferColorSurface().object;
        depth = m_TargetDepthBuffer.object != nullptr ? m_TargetDepthBuffer.object
                                                      : device.GetBackBufferDepthSurface().object;
        m_CurrentTargetTexture = m_TargetBufferTextures[0];
    }
    // The viewport is kept as it was; SetViewportForRender sets it right after this call from the
    // value returned below.
    RenderTexture::SetActiveSurfaces(count, colors, depth, m_CurrentTargetTexture, 0, -1, 0, kActivateKeepViewport);
    return colors[0] != nullptr && colors[0]->backBuffer != 0;
}

// --- Released textures ------------------------------------------------------------------------------------

void Camera::ResetTargetBuffersToBackBuffer()
{
    // An empty slot 0, an empty depth buffer and a count of 1 are what make ActivateTargets choose
    // the back buffer.
    m_TargetColorBuffers[0].Reset();
    m_TargetDepthBuffer.Reset();
    m_TargetColorBufferCount = 1;
}

namespace
{
bool UsesSurface(const Camera& camera, const RenderSurfaceBase* surface, bool& asBuffer)
{
    asBuffer = false;
    // Unset slots hold null, so without this test a null surface would match nearly any camera.
    if (surface == nullptr)
        return false;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        asBuffer |= camera.GetTargetColorBuffer(i).object == surface;
    asBuffer |= camera.GetTargetDepthBuffer().object == surface;
    return asBuffer;
}
}  // namespace

void CheckReleasedTargetBuffer(RenderSurfaceBase* surface, RenderTexture* texture)
{
    // Copied: falling back to the back buffer may move cameras in the registry.
    dynamic_array<Camera*> cameras(GetCameraList());
    for (Camera* camera : cameras)
    {
        bool asBuffer = false;
        const bool targetsTexture = texture != nullptr && camera->GetTargetTextureID() == texture->GetInstanceID();
        // When the camera targets the texture itself, UsesSurface is not evaluated and asBuffer
        // stays false. No error is raised here then; CheckReleasedTargetTexture reports that case.
        if (targetsTexture || UsesSurface(*camera, surface, asBuffer))
            camera->ResetTargetBuffersToBackBuffer();
        // The current target is checked on its own, since it can be a texture the camera was only
        // given for this rendering, such as a stack's intermediate.
        if (texture != nullptr && camera->GetCurrentTargetTexture() == texture)
            camera->SetCurrentTargetTexture(nullptr);
        if (asBuffer && camera->GetTargetTextureID() == 0 && IsActiveAndEnabled(camera))
            ErrorStringObject("Releasing render texture whose render buffer is set as Camera's target buffer with "
                              "Camera.SetTargetBuffers!",
                              camera->GetInstanceID());
    }
}

void CheckReleasedTargetTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A copy again, because changing a camera's target while walking the registry's own list could
    // disturb the walk.
    dynamic_array<Camera*> cameras(GetCameraList());
    for (Camera* camera : cameras)
    {
        if (camera->GetTargetTextureID() != texture->GetInstanceID())
            continue;
        // Inactive cameras drop the texture as well, so none of the listed cameras keeps it; the
        // error is for active and enabled ones only.
        camera->SetTargetTexture(nullptr);
        if (IsActiveAndEnabled(camera))
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
    }
}
