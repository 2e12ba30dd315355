/*
 * Holds the rules that turn a texture's stored sampling settings into what the device receives.
 * The two format clamps edit the stored filter, while ComputeSamplerParams leaves the stored
 * values alone and derives a separate set, which Apply passes on to the device. That derivation
 * reads the file-level anisotropic limits, so a change of limits reaches a texture only when its
 * settings are applied again.
 */
#include "Runtime/Textures/TextureSettings.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
int32_t s_UserMinAniso = 1;
int32_t s_UserMaxAniso = 16;
int32_t s_AnisotropicMode = kAnisotropicEnable;
}  // namespace

// Only filter and wrap are clamped here; the anisotropic level is limited later, in
// ComputeSamplerParams, and the mip bias is passed through unchanged.
void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

void TextureSettings::ClampForTextureFormat(const GraphicsCaps& caps, int32_t format)
{
    if ((IsHalfTextureFormat(format) && !caps.hasHalfFloatFiltering) ||
        (IsFloatTextureFormat(format) && !caps.hasFloatFiltering))
        m_FilterMode = kTexFilterNearest;
}

void TextureSettings::ClampForRenderTextureFormat(const GraphicsCaps& caps, RenderTextureFormat format)
{
    bool filterable = true;
    switch (format)
    {
    // Depth needs desktop GL as well as half-float filtering, unlike the half formats below.
    case RenderTextureFormat::Depth: filterable = caps.hasHalfFloatFiltering && caps.isDesktopGLContext; break;
    case RenderTextureFormat::RGBAHalf:
    case RenderTextureFormat::ShadowMap:
    case RenderTextureFormat::RGHalf:
    case RenderTextureFormat::RHalf: filterable = caps.hasHalfFloatFiltering; break;
    case RenderTextureFormat::RGBAFloat:
    case RenderTextureFormat::RGFloat:
    case RenderTextureFormat::RFloat: filterable = caps.hasFloatFiltering; break;
    // Formats not listed count as filterable and keep their filter.
    default: break;
    }
    if (!filterable)
        m_FilterMode = kTexFilterNearest;
}

TextureSamplerParams TextureSettings::ComputeSamplerParams(const GraphicsCaps& caps, int32_t dimension, bool npot) const
{
    TextureSamplerParams params;
    params.filterMode = m_FilterMode;
    params.mipBias = m_MipBias;
    params.wrapMode = (npot && caps.npotSupport < 2 && dimension == kTexDim2D) ? int32_t(kTexWrapClamp) : m_WrapMode;
    // Point filtering and level 0 are tested before the limits, so forced anisotropy does not
    // reach such textures. With limits 9 and 16, level 1 becomes 9, level 12 stays 12 and level 0
    // gives 1; with limits 1 and 1, level 8 becomes 1.
    if (m_FilterMode == kTexFilterNearest || m_Aniso == 0)
        params.anisoLevel = 1;
    else if (m_Aniso < s_UserMinAniso)
        params.anisoLevel = s_UserMinAniso;
    else if (m_Aniso > s_UserMaxAniso)
        params.anisoLevel = s_UserMaxAniso;
    else
        params.anisoLevel = m_Aniso;
    return params;
}

void TextureSettings::Apply(GfxDevice& device, const GraphicsCaps& caps, uint32_t textureID, int32_t dimension,
                            bool hasMipMap, int32_t colorSpace, int32_t shadowSamplingMode, bool npot) const
{
    const TextureSamplerParams params = ComputeSamplerParams(caps, dimension, npot);
    device.SetTextureParams(textureID, dimension, params.filterMode, params.wrapMode, params.anisoLevel, params.mipBias,
                            hasMipMap, colorSpace, shadowSamplingMode);
}

void SetAnisoLimits(int32_t minAniso, int32_t maxAniso)
{
    s_UserMinAniso = minAniso;
    s_UserMaxAniso = maxAniso;
    if (minAniso < 1)
        ErrorString("gUserMinAniso < 1");
    if (maxAniso > 16)
        ErrorString("gUserMaxAniso > 16");
}

void GetAnisoLimits(int32_t& minAniso, int32_t& maxAniso)
{
    minAniso = s_UserMinAniso;
    maxAniso = s_UserMaxAniso;
}

bool SetAnisotropicFilteringLimits(int32_t mode, bool force)
{
    // SetAnisoLimits can change the limits without touching the mode, so force is the way to bring
    // back the limits of a mode that is already set.
    if (mode == s_AnisotropicMode && !force)
        return false;
    s_AnisotropicMode = mode;
    switch (mode)
    {
    case kAnisotropicDisable: SetAnisoLimits(1, 1); break;
    case kAnisotropicForceEnable: SetAnisoLimits(9, 16); break;
    default: SetAnisoLimits(1, 16); break;
    }
    return true;
}

int32_t GetAnisotropicFilteringMode()
{
    return s_AnisotropicMode;
}
