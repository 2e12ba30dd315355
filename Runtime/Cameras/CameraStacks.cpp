/*
 * Decides where a camera stack renders and holds the textures it needs meanwhile.
 * ChooseStackTargetType picks the target texture, the back buffer or an intermediate texture, and
 * GetIntermediateTarget turns the stored choice into a texture, allocating the intermediate one on
 * first use. Builtin temporaries are borrowed from the shared pool, one per type, and stay in the
 * state until ReleaseTemporaries gives them back.
 */
#include "Runtime/Cameras/CameraStacks.h"

#include <algorithm>

#include "Runtime/Cameras/CameraImageFilters.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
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
    // Every colour slot is compared, not just those in use, so unused slots must hold equal values
    // for two targets to match.
    return std::equal(colorBuffers, colorBuffers + kMaxCameraColorBuffers, other.colorBuffers) &&
           depthBuffer == other.depthBuffer;
}

int GetQualityAntiAliasing()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // A setting of 0, or missing settings, becomes 1 sample and 16 becomes 8. Values in between
    // pass unchanged.
    return std::clamp(samples, 1, 8);
}

int ChooseStackTargetType(const CameraStackFlags& flags, const CameraTargetInfo& target)
{
    if (const RenderTexture* texture = target.targetTexture)
    {
        const auto format = RenderTextureFormat(texture->GetColorFormat());
        // An HDR stack can draw straight into the texture only if the texture's format can hold
        // its colours.
        if (flags.hdr && !IsHDROrDepthRenderTextureFormat(format))
            return kStackTargetIntermediate;
        if (flags.deferred && texture->GetAntiAliasing() > 1)
            return kStackTargetIntermediate;
        return kStackTargetTexture;
    }
    // Tested before the filter and HDR flags, so a forward stack with custom colour buffers draws
    // straight into them even when those flags are set.
    if (!flags.deferred && target.customColorBufferCount > 0)
        return kStackTargetTexture;
    if (flags.needsFilters || flags.hdr || flags.deferred)
        return kStackTargetIntermediate;
    return kStackTargetBackBuffer;
}

// --- the stack state ---------------------------------------------------------------------------------

void CameraStackState::Reset()
{
    // Only forgets the pointers. Textures still borrowed from the pool must go back through
    // ReleaseTemporaries before this.
    std::fill(std::begin(m_Temporaries), std::end(m_Temporaries), nullptr);
    m_Intermediate.ReleaseIfAllocated();
    m_TargetType = kStackTargetIntermediate;
    m_CurrentCamera = m_FirstCamera = m_LastCamera = nullptr;
    m_TargetInfo = CameraTargetInfo{};
    m_Flags = CameraStackFlags{};
    m_FirstStack = false;
}

void CameraStackState::EndStack()
{
    // The first and last camera, the target info and the temporaries stay readable until they are
    // reset or released.
    m_CurrentCamera = nullptr;
}

RenderTexture* CameraStackState::GetIntermediateTarget()
{
    // The result is null when the stack draws into custom colour buffers without a target texture,
    // just as for the back buffer, so null alone does not tell the two apart.
    if (m_TargetType == kStackTargetTexture)
        return m_TargetInfo.targetTexture;
    if (m_TargetType == kStackTargetBackBuffer)
        return nullptr;
    // Allocated once and then reused, so the msaa, hdr and deferred flags must be final before the
    // first call. Later changes to them have no effect until the texture is released.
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

void CameraStackState::ReleaseTemporaries()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (RenderTexture*& texture : m_Temporaries)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        // Emptied even without a pool, so that the next request for this type does not return a
        // texture the state no longer holds.
        texture = nullptr;
    }
    m_Intermediate.ReleaseIfAllocated();
}

RenderTexture* CameraStackState::GetBuiltinTemporary(int type) const
{
    return type >= 0 && type < kBuiltinTemporaryCount ? m_Temporaries[type] : nullptr;
}

RenderTexture* GetTemporaryBuiltinTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
                                          int colorFormat, std::uint32_t creationFlags, int readWrite, int antiAliasing)
{
    // Never stored in a slot, so ReleaseTemporaries cannot hand the active texture to the pool.
    if (type == kBuiltinActiveRenderTexture)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinTemporaryCount)
        return nullptr;
    RenderTexture*& slot = state.m_Temporaries[type];
    // The first request of a type fixes its size and format. Later ones get the same texture
    // whatever they ask for, until ReleaseTemporaries.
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
    // After a failure the slot stays null, so the next request tries the pool again.
    slot = texture;
    return texture;
}
