#pragma once
// TextureSettings: a texture's sampling settings (filter, anisotropic level,
// mip bias, wrap), stored as "GLTextureSettings", and the process-wide
// anisotropic-filtering limits and mode that quality settings drive.
//
// Contract:
// - Settings and globals belong to the main thread (no locks).
// - CheckConsistency clamps filter to 0-2 and wrap to 0-1; the clamps for a
//   format turn the filter to point where the device cannot filter it.
// - ComputeSamplerParams gives what is handed to the device for a texture:
//   NPOT 2-D textures on devices without full NPOT support are sent clamp
//   (the stored wrap stays), point filtering or level 0 sends anisotropic
//   level 1, other levels are clamped into the user limits.

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/Textures/Image/TextureFormat.h"

struct GraphicsCaps;
class GfxDevice;

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// What the device receives for a texture's sampling.
struct TextureSamplerParams
{
    int32_t filterMode;
    int32_t wrapMode;
    int32_t anisoLevel;
    float mipBias;
};

struct TextureSettings
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("GLTextureSettings")

    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat;

    void Reset() { *this = TextureSettings(); }
    void CheckConsistency();
    void ClampForTextureFormat(const GraphicsCaps& caps, int32_t format);
    void ClampForRenderTextureFormat(const GraphicsCaps& caps, RenderTextureFormat format);
    TextureSamplerParams ComputeSamplerParams(const GraphicsCaps& caps, int32_t dimension, bool npot) const;
    // Hands the sampler parameters to the device (GfxDevice::SetTextureParams).
    void Apply(GfxDevice& device, const GraphicsCaps& caps, uint32_t textureID, int32_t dimension, bool hasMipMap,
               int32_t colorSpace, int32_t shadowSamplingMode, bool npot) const;
};

template <class TransferFunction>
void TextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

// The user anisotropic limits (initially 1 and 16). Setting stores both, then
// reports "gUserMinAniso < 1" when min is below 1 and "gUserMaxAniso > 16"
// when max is above 16 (the values stay stored).
void SetAnisoLimits(int32_t minAniso, int32_t maxAniso);
void GetAnisoLimits(int32_t& minAniso, int32_t& maxAniso);

enum AnisotropicFiltering : int32_t
{
    kAnisotropicDisable = 0,
    kAnisotropicEnable = 1,
    kAnisotropicForceEnable = 2,
};
// Stores the mode and sets the limits (disable 1/1, enable 1/16, force 9/16).
// Returns false when nothing changed (same mode, not forced): the caller then
// skips re-applying every texture's settings.
bool SetAnisotropicFilteringLimits(int32_t mode, bool force);
int32_t GetAnisotropicFilteringMode();
