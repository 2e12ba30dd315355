#pragma once
// RenderSurfaceMetal: the Metal device's render surface record.
//
// The device interface allocates surface records as zeroed memory and copies
// them as bytes (GfxDevice::AllocRenderSurface, CopyRenderSurfaceDesc), so
// the record is plain data: its texture pointers each hold one count of the
// texture (MetalObject.h), taken and dropped only through the functions
// below, never by copying the record.
//
// Mode word: bit 2 (kMetalSurfaceResolveDirect) asks a multisampled surface
// to be rendered into its resolve texture directly (GfxDevice::SetRenderSurfaceMSAAMode).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metal
{
class MTLTexture;
}

enum MetalSurfaceModeBits : std::uint32_t
{
    kMetalSurfaceResolveDirect = 4,
};

// Flags of RenderSurfaceBase::flags the Metal passes look at.
enum MetalSurfaceFlags : std::int32_t
{
    kMetalSurfaceMipMaps = 0x2,
    kMetalSurfaceAutoGenerateMips = 0x80,
};

struct RenderSurfaceMetal : RenderSurfaceBase
{
    metal::MTLTexture* texture = nullptr;  // the main texture
    std::uint32_t mode = 0;
    // Colour: the resolve texture of a multisampled surface; depth: the
    // stencil texture.
    metal::MTLTexture* secondTexture = nullptr;
    std::int32_t depthFormat = 0;  // DepthBufferFormat of a depth surface
    metal::MTLTexture* depthResolveTexture = nullptr;
    metal::MTLTexture* stencilResolveTexture = nullptr;
};

// Stores `texture` into one of the record's texture pointers, retaining the
// new texture and releasing the former one.
void SetMetalSurfaceTexture(metal::MTLTexture*& slot, metal::MTLTexture* texture);
// Releases every texture of the record and forgets them.
void ReleaseMetalSurfaceTextures(RenderSurfaceMetal& surface);
// Copies `source` into `destination` as the device's CopyRenderSurface does:
// the description, main texture, mode word and second texture; a depth
// surface also its depth format and resolve textures. When both name the same
// texture id with the same size the destination keeps its mode word (and, for
// depth, its depth format). Counts are taken and dropped as needed.
void CopyMetalRenderSurface(RenderSurfaceMetal& destination, const RenderSurfaceMetal& source);

namespace metal
{
class MTLDevice;
}
// Stores the depth format in the record and, for a surface that renders into
// its resolve textures directly (mode bit 2), makes a single-sample depth
// resolve texture like the main texture and, when the depth format has
// stencil (24-bit), a Stencil8 stencil resolve texture; labels follow the
// textures they resolve. Nothing more for a surface without textures.
void CreateMetalDepthResolveTextures(metal::MTLDevice& device, RenderSurfaceMetal& surface, int depthFormat);
