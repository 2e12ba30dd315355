/*
 * Holds one process-wide record of what the graphics device can do and answers questions about it.
 * Construction gives the record its defaults, finalising derives further flags from the other
 * fields and notifies listeners, and the requirement check turns a shortfall into a message for
 * the user. Because the derived flags are computed once from the current values, the fields they
 * read must be set before finalising. Access to the shared record is not locked here.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
// Texture formats a device without detection still accepts: the two
// formats every device decodes in software.
constexpr int kAlwaysSupportedTextureFormats[] = {71, 73};
// Texture format whose support rendering path 2 needs.
constexpr int kRenderingPath2TextureFormat = 65;
// Renderer ids the requirement check knows.
constexpr int kRendererNull = 4;
constexpr int kRendererGLES20 = 8;
constexpr int kRendererGLES3x = 11;
constexpr int kRendererGLCore = 17;

// The record behind GetGraphicsCaps; releasing and resetting change it in place, so references
// handed out earlier still point to it.
GraphicsCaps s_GraphicsCaps;
}  // namespace

GraphicsCaps::GraphicsCaps()
{
    // Texture formats start as refused and the exceptions are switched on afterwards, so the fill
    // has to come first.
    std::fill(std::begin(supportsTextureFormat), std::end(supportsTextureFormat), false);
    for (int format : kAlwaysSupportedTextureFormats)
        supportsTextureFormat[format] = true;
    // Render-texture formats and sample counts start the other way round: everything is accepted
    // until a value is overwritten.
    std::fill(std::begin(supportsRenderTextureFormat), std::end(supportsRenderTextureFormat), true);
    std::fill(std::begin(supportedMSAASampleCounts), std::end(supportedMSAASampleCounts), 0xFFFFFFFFu);
    std::fill(std::begin(supportedMSAASampleCountsSRGB), std::end(supportedMSAASampleCountsSRGB), 0xFFFFFFFFu);
    std::fill(std::begin(supportedDepthMSAASampleCounts), std::end(supportedDepthMSAASampleCounts), 0xFFFFFFFFu);
}

bool GraphicsCaps::SupportsTextureFormat(int format) const
{
    // The range tests come first and short-circuit, so -1 or a number past the table yields false
    // without reading the array.
    return format >= 0 && format < kGraphicsCapsTextureFormatCount && supportsTextureFormat[format];
}

bool GraphicsCaps::SupportsRenderTextureFormat(int format) const
{
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount && supportsRenderTextureFormat[format];
}

bool GraphicsCaps::IsGLESProgramTypeSupported(int programType) const
{
    // Clamping keeps the search inside the array whatever count is stored. With a count of 0 the
    // search returns its end pointer at once, and the answer is false.
    const int count = std::clamp(gles.supportedProgramTypeCount, 0, kGraphicsCapsMaxProgramTypes);
    return std::find(gles.supportedProgramTypes, gles.supportedProgramTypes + count, programType) !=
           gles.supportedProgramTypes + count;
}

// Returns an empty string when the requirements are met, otherwise the message. The colour space
// test runs first, so its message wins when the version is too low as well.
core::string GraphicsCaps::CheckRequirements(int renderer, int activeColorSpace) const
{
    const char* gpu = rendererName.c_str();
    if (!hasLinearRendering && renderer != kRendererNull && activeColorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", gpu);

    // Packs the version into one number for the comparisons below: 3.1 becomes 31, 2.0 becomes 20.
    const int version = glMajorVersion * 10 + glMinorVersion;
    if (renderer == kRendererGLES20 || renderer == kRendererGLES3x)
    {
        switch (requiredGLESLevel)
        {
        case 3:
        case 4:
            // Both levels accept 31 and up, so 3.0, packed as 30, is refused.
            if (version > 30)
                return core::string();
            return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          gpu, glMajorVersion, glMinorVersion);
        case 1:
            if (version > 19)
                return core::string();
            return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          gpu, glMajorVersion, glMinorVersion);
        case 2:
            // A version of 0.0 gets its own text, as printing it as the supported version would
            // tell the user nothing.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
            if (version > 29)
                return core::string();
            return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          gpu, glMajorVersion, glMinorVersion);
        // Other level values demand no particular version.
        default: return core::string();
        }
    }
    if (renderer == kRendererGLCore && version <= 30)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                      glMajorVersion, glMinorVersion);
    return core::string();
}

void GraphicsCaps::SetUpDerivedFlags(int physicalMemoryMB)
{
    // Needs all three conditions. A memory size of 0 does not rule the path out, while for other
    // sizes the limit lies between 449 (refused) and 450 (accepted).
    supportsRenderingPath2 = shaderCaps >= 30 && supportsTextureFormat[kRenderingPath2TextureFormat] &&
                             (physicalMemoryMB == 0 || physicalMemoryMB > 449);
    supportsRenderingPath3 = false;
    // Comes last so that listeners already see the derived flags.
    GetGlobalCallbacks().graphicsCapsInitialized.Invoke();
}

void GraphicsCaps::ClearTexts()
{
    // Assigning a fresh string releases the old buffer (a string's storage
    // never shrinks while it lives).
    rendererName = core::string();
    vendorName = core::string();
    apiVersionString = core::string();
    fullVersionString = core::string();
    driverVersionString = core::string();
}

GraphicsCaps& GetGraphicsCaps()
{
    return s_GraphicsCaps;
}

void FinaliseGraphicsCaps(GraphicsCaps& caps)
{
    // Works on the record passed in, which need not be the shared one, yet the callback it
    // triggers is global.
    caps.SetUpDerivedFlags(GetPhysicalMemoryMB());
}

void ReleaseGraphicsCaps()
{
    // Frees the text storage but leaves the flags and numbers readable.
    s_GraphicsCaps.ClearTexts();
}

void ResetGraphicsCaps()
{
    // Puts back the constructor's defaults, derived flags included, so the record has to be
    // finalised again after it is refilled.
    s_GraphicsCaps = GraphicsCaps();
}
