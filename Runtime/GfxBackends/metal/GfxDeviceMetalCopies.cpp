// GfxDeviceMetal, texture copies: the three forms of CopyTexture (by blit
// encoder, or by drawing through the copy blitter where texels must be
// converted) and the shell's display blit.

#include <algorithm>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxBackends/metal/Textures/MetalFinalBlitter.h"
#include "Runtime/GfxBackends/metal/Textures/TexturesMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

using namespace metal;

namespace
{
std::uint32_t LevelExtent(std::uint32_t size, int level)
{
    // A level never gets smaller than 1: a size of 256 gives 32 at level 3, and at level 9 the
    // shift gives 0, which is raised to 1.
    return std::max(1u, size >> level);
}

// Origin plus size inside [0, limit).
bool InsideExtent(int origin, int size, std::uint32_t limit)
{
    // The signs are tested before the casts, and origin <= limit before the subtraction, so
    // nothing wraps. With a limit of 256, origin 200 and size 100 fail because only 56 remain.
    return origin >= 0 && size >= 0 && std::uint32_t(origin) <= limit && std::uint32_t(size) <= limit - origin;
}
}  // namespace

MetalFinalBlitter& GfxDeviceMetal::GetCopyBlitter()
{
    // Made on first use and kept for later copies. The display blit has an instance of its own.
    if (!m_CopyBlitter)
        m_CopyBlitter = std::make_unique<MetalFinalBlitter>();
    return *m_CopyBlitter;
}

MetalFinalBlitter& GfxDeviceMetal::GetDisplayBlitter()
{
    if (!m_DisplayBlitter)
        m_DisplayBlitter = std::make_unique<MetalFinalBlitter>();
    return *m_DisplayBlitter;
}

// Copies every slice and mip level that FindMetalCopyTextures counted for the pair. The extents
// given are those of level 0, and CopyMetalTextures halves them for each further level.
void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    ASSERT_GFX_RENDER_THREAD();
    const MetalCopyTextures copy = FindMetalCopyTextures(source, destination, false);
    if (!copy.found)
        return;
    MetalCopyRange range;
    range.width = int(copy.source->GetWidth());
    range.height = int(copy.source->GetHeight());
    range.depth = int(copy.source->GetDepth());
    range.slices = copy.sliceCount;
    range.mips = copy.mipCount;
    CopyMetalTextures(copy, range, true);
}

// Copies one element at one mip level, over the whole extent of the source level.
void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int, TextureID destination,
                                        int destinationElement, int destinationMip, int)
{
    const MetalCopyTextures copy = FindMetalCopyTextures(source, destination, false);
    if (!copy.found)
        return;
    MetalCopyRange range;
    range.sourceElement = sourceElement;
    range.sourceMip = sourceMip;
    range.destinationElement = destinationElement;
    range.destinationMip = destinationMip;
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined. Such a level
    // skips the calculation and is refused later by the range check in CopyMetalTextures.
    if (sourceMip >= 0 && sourceMip < 32)
    {
        // The extents must already be those of the source level, since CopyMetalTextures shifts
        // only by the steps from there. They are kept to at least one granule: width 256 at mip 7
        // gives 2, which a granularity of 4 raises to 4.
        range.width = std::max(int(copy.source->GetWidth() >> sourceMip), copy.granularity);
        range.height = std::max(int(copy.source->GetHeight() >> sourceMip), copy.granularity);
    }
    // Depth is not reduced here; clamping to the levels does it. A depth of 16 at mip 2 is cut to
    // 4.
    range.depth = int(copy.source->GetDepth());
    CopyMetalTextures(copy, range, true);
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                       int width, int height, TextureID destination, int destinationElement,
                                       int destinationMip, int destinationX, int destinationY, int, int)
{
    const MetalCopyTextures copy = FindMetalCopyTextures(source, destination, true);
    if (!copy.found)
        return;
    MetalCopyRange range;
    range.sourceElement = sourceElement;
    range.sourceMip = sourceMip;
    range.x = sourceX;
    range.y = sourceY;
    range.width = width;
    range.height = height;
    range.destinationElement = destinationElement;
    range.destinationMip = destinationMip;
    range.destinationX = destinationX;
    range.destinationY = destinationY;
    // No clamping for a region chosen by the caller: one that reaches past a texture is reported
    // and left out instead of being shortened.
    CopyMetalTextures(copy, range, false);
}

// Does the work for all three copy calls, either by drawing or with a blit encoder. Bad elements
// or mips refuse the whole copy, while a region that does not fit drops only the image concerned.
// With clampToLevels, sizes are first cut to the extent of the source level.
void GfxDeviceMetal::CopyMetalTextures(const MetalCopyTextures& copy, const MetalCopyRange& range, bool clampToLevels)
{
    MTLTexture& from = *copy.source;
    MTLTexture& to = *copy.destination;
    // Every image of the copy must exist on both sides: a Metal copy outside
    // a texture is undefined, so bad ranges are refused as a whole.
    const bool slicesInside = range.sourceElement >= 0 && range.destinationElement >= 0 &&
                              range.sourceElement + range.slices <= int(from.GetSliceCount()) &&
                              range.destinationElement + range.slices <= int(to.GetSliceCount());
    const bool levelsInside = range.sourceMip >= 0 && range.destinationMip >= 0 &&
                              range.sourceMip + range.mips <= int(from.GetMipmapLevelCount()) &&
                              range.destinationMip + range.mips <= int(to.GetMipmapLevelCount());
    if (!slicesInside || !levelsInside)
    {
        ErrorStringFormat("Graphics.CopyTexture: element %d mip %d -> element %d mip %d is outside the source or "
                          "destination texture",
                          range.sourceElement, range.sourceMip, range.destinationElement, range.destinationMip);
        return;
    }
    // The open render encoder must end before a blit encoder can be made on the same command
    // buffer.
    EndMetalRenderEncoder();

    if (!copy.useBlit)
    {
        // The copy draws each image over the whole destination level.
        MetalFinalBlitter& blitter = GetCopyBlitter();
        // The blitter is prepared once for the destination and then draws each slice and level.
        // The origins and sizes in the range are not used on this path.
        blitter.Prepare(*m_Device, &to);
        for (int s = 0; s < range.slices; ++s)
            for (int m = 0; m < range.mips; ++m)
                blitter.Blit(*this, &from, std::uint32_t(range.sourceElement + s), std::uint32_t(range.sourceMip + m),
                             std::uint32_t(range.destinationElement + s), std::uint32_t(range.destinationMip + m));
        return;
    }

    if (!EnsureCommandBuffer())
        return;
    MTLBlitCommandEncoder* blit = GetCurrentCommandBuffer()->BlitCommandEncoder();
    if (blit == nullptr)
        return;
    for (int s = 0; s < range.slices; ++s)
        for (int m = 0; m < range.mips; ++m)
        {
            const int sourceLevel = range.sourceMip + m;
            const int destinationLevel = range.destinationMip + m;
            // Origins shrink with the level like the extents do: x 64 becomes 16 two levels
            // further on.
            const MTLOrigin sourceOrigin{std::uint32_t(range.x >> m), std::uint32_t(range.y >> m),
                                         std::uint32_t(range.z >> m)};
            const MTLOrigin destinationOrigin{std::uint32_t(range.destinationX >> m),
                                              std::uint32_t(range.destinationY >> m),
                                              std::uint32_t(range.destinationZ >> m)};
            // The sizes are halved per level but kept to at least one granule. With width 16 and
            // granularity 4, the third step gives 2, raised to 4, and clamping then cuts it to the
            // level's own 2.
            MTLSize size{std::uint32_t(std::max(range.width >> m, copy.granularity)),
                         std::uint32_t(std::max(range.height >> m, copy.granularity)),
                         std::uint32_t(std::max(range.depth >> m, 1))};
            if (clampToLevels)
            {
                // Small levels of block formats are smaller than a block: the
                // block-sized copy covers the whole level, and Metal takes
                // only the level's own extent for it.
                size.width = std::min(size.width, LevelExtent(from.GetWidth(), sourceLevel));
                size.height = std::min(size.height, LevelExtent(from.GetHeight(), sourceLevel));
                size.depth = std::min(size.depth, LevelExtent(from.GetDepth(), sourceLevel));
            }
            // Clamping looked only at the source, so the destination is tested here as well: a 256
            // wide level does not fit into one of 128 and is refused.
            const bool inside =
                InsideExtent(int(sourceOrigin.x), int(size.width), LevelExtent(from.GetWidth(), sourceLevel)) &&
                InsideExtent(int(sourceOrigin.y), int(size.height), LevelExtent(from.GetHeight(), sourceLevel)) &&
                InsideExtent(int(destinationOrigin.x), int(size.width), LevelExtent(to.GetWidth(), destinationLevel)) &&
                InsideExtent(int(destinationOrigin.y), int(size.height),
                             LevelExtent(to.GetHeight(), destinationLevel)) &&
                range.x >= 0 && range.y >= 0 && range.destinationX >= 0 && range.destinationY >= 0;
            if (!inside)
            {
                ErrorStringFormat("Graphics.CopyTexture: region (%d, %d, %d x %d) -> (%d, %d) at mip %d is outside "
                                  "the source or destination texture",
                                  range.x, range.y, range.width, range.height, range.destinationX, range.destinationY,
                                  m);
                // Goes on with the next image instead of returning, so that the encoder is still
                // ended after the loops.
                continue;
            }
            blit->CopyFromTexture(&from, std::uint32_t(range.sourceElement + s), std::uint32_t(sourceLevel),
                                  sourceOrigin, size, &to, std::uint32_t(range.destinationElement + s),
                                  std::uint32_t(destinationLevel), destinationOrigin);
        }
    blit->EndEncoding();
}

// An unknown texture id is passed on as a null source, so the display is still made the render
// target before false is returned.
bool GfxDeviceMetal::BlitToDisplay(TextureID source, RenderSurfaceMetal* displayColor, RenderSurfaceMetal* displayDepth)
{
    const MetalTextureHolder* holder = FindMetalTexture(source);
    return BlitTextureToDisplay(holder != nullptr ? holder->texture : nullptr, displayColor, displayDepth);
}

// Makes the display surfaces the render target and draws the source's first slice and level over
// the colour surface. Returns false if there is no colour texture or no source, otherwise the
// result of the blit.
bool GfxDeviceMetal::BlitTextureToDisplay(MTLTexture* source, RenderSurfaceMetal* displayColor,
                                          RenderSurfaceMetal* displayDepth)
{
    if (displayColor == nullptr || displayColor->texture == nullptr)
        return false;
    RenderTargetSetup setup;
    setup.color[0] = displayColor;
    setup.colorCount = 1;
    setup.depth = displayDepth;
    setup.colorLoadAction[0] = 2;  // don't care: the blit covers every pixel
    SetRenderTargets(setup);
    // Tested only after the target is set, so the display surfaces are bound even when there is
    // nothing to draw.
    if (source == nullptr)
        return false;
    MetalFinalBlitter& blitter = GetDisplayBlitter();
    // Prepared for the display's texture on each call, because the surface passed in may differ
    // from the last one.
    blitter.Prepare(*m_Device, displayColor->texture);
    return blitter.Blit(*this, source, 0, 0, 0, 0);
}
