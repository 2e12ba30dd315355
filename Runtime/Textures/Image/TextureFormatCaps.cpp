/*
 * Answers size and decompression questions from the capability record. The overloads without a
 * record fetch the current one and pass it on, so both forms share one rule.
 */
#include "Runtime/Textures/Image/TextureFormatCaps.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"

bool HasNPOTSupport(const GraphicsCaps& caps, bool hasMipMaps)
{
    return hasMipMaps ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

bool HasNPOTSupport(bool hasMipMaps)
{
    return HasNPOTSupport(GetGraphicsCaps(), hasMipMaps);
}

static int32_t NextPowerOfTwo(int32_t v)
{
    if (v <= 1)
        return 1;
    uint32_t p = 1;
    // Rounds up, so 5 gives 8 and 8 stays 8; the second test stops at 2^30, before the shift could
    // leave the int32_t range.
    while (p < uint32_t(v) && p < 0x40000000u)
        p <<= 1;
    return int32_t(p);
}

int32_t GetGPUTextureSize(const GraphicsCaps& caps, int32_t size, bool hasMipMaps, int32_t format)
{
    const int32_t block = GetTextureFormatBlockSize(format);
    int32_t aligned = (size + block - 1) / block * block;
    // This applies even without mips at npotSupport 1, where the general rule below would not
    // round: size 10 with block 4 aligns to 12, then becomes 16.
    if (IsCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.compressedTexturesNeedPOT)
        aligned = NextPowerOfTwo(aligned);
    if (!HasNPOTSupport(caps, hasMipMaps))
        aligned = NextPowerOfTwo(aligned);
    return aligned;
}

int32_t GetGPUTextureSize(int32_t size, bool hasMipMaps, int32_t format)
{
    return GetGPUTextureSize(GetGraphicsCaps(), size, hasMipMaps, format);
}

bool NeedsSoftwareDecompression(const GraphicsCaps& caps, int32_t format)
{
    return IsCompressedTextureFormat(format) && !caps.SupportsTextureFormat(format);
}

bool NeedsSoftwareDecompression(int32_t format)
{
    return NeedsSoftwareDecompression(GetGraphicsCaps(), format);
}
