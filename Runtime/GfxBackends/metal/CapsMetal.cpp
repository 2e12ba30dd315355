/*
 * Fills the renderer's capability table for a Metal device. InitializeMetalDeviceCaps combines
 * fixed values with answers from three sources: the device's feature sets and name, the sample
 * counts it reports, and the system version supplied by the shell. The feature-set results are
 * read once at the top and reused for the ASTC formats and the family flags at the end.
 * Render-texture entries are only ever switched on, so the caller's defaults stand for the rest.
 */
#include "Runtime/GfxBackends/metal/CapsMetal.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Case-insensitive on the name only: the word is compared as given, so it must be passed in lower
// case.
bool NameContains(const std::string& name, const char* word)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

int NextPowerOfTwo(int value)
{
    int result = 1;
    // The cap at 2^30 keeps the shift within a signed int, since another doubling would overflow.
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Render-texture formats a Metal device renders to (the others keep their
// defaults): 0-6, 8, 10-19 and 22-25.
bool IsMetalRenderTextureFormat(int format)
{
    return (format >= 0 && format <= 6) || format == 8 || (format >= 10 && format <= 19) ||
           (format >= 22 && format <= 25);
}
}  // namespace

// Sets the bit whose position equals the sample count, not its logarithm: support for 2 and 4
// gives 4 + 16 = 20, and adding 8 gives 276. A device that cannot be asked about sample counts is
// taken to support all three. Count 1 is never in the mask.
std::uint32_t GetMetalMSAASampleCountMask(const metal::MTLDevice& device)
{
    std::uint32_t mask = 0;
    for (const std::uint32_t count : {2u, 4u, 8u})
        if (!device.RespondsToSupportsTextureSampleCount() || device.SupportsTextureSampleCount(count))
            mask |= 1u << count;
    return mask;
}

void InitializeMetalDeviceCaps(metal::MTLDevice& device, MetalShellHooks& shell, GraphicsCaps& caps)
{
    using metal::MTLFeatureSet;
    PrintConsole("Initializing Metal device caps: %s\n", device.GetName().c_str());

    const bool family2 = device.SupportsFeatureSet(MTLFeatureSet::iOS_GPUFamily2_v1);
    const bool family3 = device.SupportsFeatureSet(MTLFeatureSet::iOS_GPUFamily3_v1);
    const bool family3v2 = device.SupportsFeatureSet(MTLFeatureSet::iOS_GPUFamily3_v2);

    MetalDeviceCaps& m = caps.metal;
    // Starting from a default-constructed value clears flags left by an earlier initialisation, so
    // those not assigned below hold their defaults.
    m = MetalDeviceCaps();
    const std::string& name = device.GetName();
    m.isAMD = NameContains(name, "amd");
    m.isApple = NameContains(name, "apple");
    m.isIntel = NameContains(name, "intel");
    m.isNVIDIA = NameContains(name, "nvidia");

    caps.rendererName = name.c_str();
    caps.vendorName = "Apple";
    caps.driverVersionString = "Metal";
    caps.fullVersionString = caps.driverVersionString;
    caps.apiVersionString = caps.fullVersionString;
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderCaps = 50;
    caps.graphicsTier = 1;
    caps.shaderFeatureMask = 134;
    // A quarter of physical memory after rounding it up to a power of two: 3000 MB rounds to 4096
    // and reports 1024. The max with 1 guards against a zero or negative reading.
    caps.videoMemoryMB = float(NextPowerOfTwo(std::max(1, GetPhysicalMemoryMB())) / 4);
    caps.usesReverseZ = true;
    caps.maxAnisoLevel = 16.0f;
    caps.maxTextureUnits = 16;
    caps.maxTextureSize = 4096;
    caps.maxCubemapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.renderTargetCount = 4;
    caps.maxRandomWriteTargets = 8;
    caps.hasAnisoFilter = true;
    caps.hasMipMaxLevel = true;
    caps.hasMultiSample = true;
    caps.hasMipLevelBias = true;
    caps.hasMipmappedRenderTextures = true;
    caps.hasSeparateMRTBlend = true;
    caps.hasBlendMinMax = true;
    caps.hasTimerQuery = false;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.has3DRenderTextures = true;
    caps.hasCubemapArrays = false;
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.hasSRGB = true;
    caps.hasComputeShaders = true;
    caps.hasInstancing = true;
    caps.hasDepthTextures = true;
    caps.hasShadows = true;
    caps.hasCubeShadowMaps = true;
    caps.hasDepthStencilTextures = true;
    caps.hasHalfVertexFormat = true;
    caps.hasRenderTargetDiscard = true;
    caps.clearLimitedToViewport = false;
    caps.hasGPUSkinning = false;
    caps.copyTextureSupport = 31;
    caps.isES2Context = false;

    // Texture formats.
    for (const int format :
         {kTexFormatAlpha8,     kTexFormatARGB4444,      kTexFormatRGB24,      kTexFormatRGBA32,
          kTexFormatARGB32,     kTexFormatARGBFloat,     kTexFormatRGB565,     kTexFormatBGR24,
          kTexFormatRGBA4444,   kTexFormatBGRA32,        kTexFormatRHalf,      kTexFormatRGHalf,
          kTexFormatRGBAHalf,   kTexFormatRFloat,        kTexFormatRGFloat,    kTexFormatRGBAFloat,
          kTexFormatYUY2,       kTexFormatRGB9e5Float,   kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2,
          kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA4,   kTexFormatEAC_R,      kTexFormatEAC_R_SIGNED,
          kTexFormatEAC_RG,     kTexFormatEAC_RG_SIGNED, kTexFormatETC2_RGB,   kTexFormatETC2_RGBA1,
          kTexFormatETC2_RGBA8, kTexFormatRG16,          kTexFormatR8})
        caps.supportsTextureFormat[format] = true;
    // Written out as false, so these entries are off whatever the table held before.
    for (const int format : {kTexFormatR16, kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatBC6H,
                             kTexFormatBC7, kTexFormatBC4, kTexFormatBC5})
        caps.supportsTextureFormat[format] = false;
    // Walks every value between the two enumerators, so it relies on the ASTC formats being
    // contiguous in the enumeration. Assigning the flag itself also turns them off on a device
    // without family 2.
    for (int format = kTexFormatASTC_RGB_4x4; format <= kTexFormatASTC_RGBA_12x12; ++format)
        caps.supportsTextureFormat[format] = family2;

    // Formats outside the accepted ranges are skipped, not cleared, so an entry that was already
    // true stays true.
    for (int format = 0; format < kGraphicsCapsRenderTextureFormatCount; ++format)
        if (IsMetalRenderTextureFormat(format))
            caps.supportsRenderTextureFormat[format] = true;

    // Sample counts: one mask for every colour and depth format.
    const std::uint32_t mask = GetMetalMSAASampleCountMask(device);
    // Every entry gets the same mask, so no format can report a different set of sample counts
    // from another.
    std::fill(std::begin(caps.supportedMSAASampleCounts), std::end(caps.supportedMSAASampleCounts), mask);
    std::fill(std::begin(caps.supportedMSAASampleCountsSRGB), std::end(caps.supportedMSAASampleCountsSRGB), mask);
    std::fill(std::begin(caps.supportedDepthMSAASampleCounts), std::end(caps.supportedDepthMSAASampleCounts), mask);

    m.hasFamily2 = family2;
    m.hasStoreAndResolve = family3v2;
    m.hasFamily3 = family3;
    m.hasFamily3Textures = family3;
    // Set only when the device reports neither version of family 3; either one is enough to switch
    // the fixup off.
    m.needsRenderTargetDiscardFixup = !family3 && !family3v2;
    // The version flags are cumulative, not exclusive: on 9.0 both isIOS80 and isIOS90 are true,
    // and on 8.0 isIOS80 is true together with isBeforeIOS81.
    m.isBeforeIOS81 = !shell.IsSystemVersionAtLeast("8.1");
    m.hasTextureUsage = metal::ClassNamed("MTLTextureDescriptor") != nullptr;
    m.isIOS80 = shell.IsSystemVersionAtLeast("8.0");
    m.isIOS90 = shell.IsSystemVersionAtLeast("9.0");
    m.isIOS100 = shell.IsSystemVersionAtLeast("10.0");
}
