#pragma once
// The texture side of the Metal device: engine texture formats as Metal
// pixel formats, texture holders registered in the texture-id map, uploads
// (with software decompression and format conversion where Metal cannot take
// the engine's format), and cached sampler states.
//
// Contract:
// - Holders are made, changed and freed only on the device's thread; the
//   texture-id map is the one structure shared with other threads (lookups
//   under its reader lock copy the holder pointer out).
// - Uploads never create levels smaller than the format's minimum size.

#include <cstdint>
#include <map>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metal
{
class MTLDevice;
class MTLTexture;
class MTLSamplerState;
}  // namespace metal

// One engine texture id's Metal texture and sampling parameters.
struct MetalTextureHolder
{
    metal::MTLTexture* texture = nullptr;  // one count held
    // The 8-byte sampler key: four zero bytes, filter, wrap, anisotropy,
    // flags (bit 0: mip maps).
    std::uint8_t reserved[4] = {};
    std::uint8_t filter = 0;
    std::uint8_t wrap = 0;
    std::uint8_t anisotropy = 0;
    std::uint8_t flags = 0;
};

// The Metal pixel format of an engine texture format, and the format in which
// its texels are uploaded.
metal::MTLPixelFormat GetMetalPixelFormat(int textureFormat, bool srgb, int* uploadFormat = nullptr);
int GetMetalCopyGranularity(metal::MTLPixelFormat format);
bool IsMetalPlainColorFormat(metal::MTLPixelFormat format);
// The pixel format of a render texture of a RenderTextureFormat (0-25) and
// sRGB flag; Invalid for the depth formats.
metal::MTLPixelFormat GetMetalRenderTextureFormat(int renderTextureFormat, bool srgb);
// The TextureFormat in which pixels of a Metal pixel format are read back.
int GetReadbackTextureFormat(metal::MTLPixelFormat format);

// The id's holder, or null.
MetalTextureHolder* FindMetalTexture(TextureID texture);
// Registers a texture for an id (replacing the texture of an existing holder,
// whose sampler fields stay).
void RegisterMetalTexture(TextureID texture, metal::MTLTexture* metalTexture);
void ReleaseMetalTexture(TextureID texture);

// What a texture copy between two ids works on. `destination` is a view of
// the destination in the source's pixel format when the formats differ and a
// blit must copy raw texels; `useBlit` is false when a draw has to convert
// the texels instead (a plain colour destination, not a raw copy).
struct MetalCopyTextures
{
    metal::Ref<metal::MTLTexture> source;
    metal::Ref<metal::MTLTexture> destination;
    int sliceCount = 0;
    int mipCount = 0;
    int granularity = 1;
    bool useBlit = true;
    bool found = false;
};
// `raw` is set by the region copy. Not found when either id has no texture,
// or no view of the destination can be made (reported).
MetalCopyTextures FindMetalCopyTextures(TextureID source, TextureID destination, bool raw);

// Creates (or reuses) the id's texture and uploads every slice and level.
// Dimension: 2 2-D, 3 volume, 4 cube, 5 2-D array, 6 cube array; count is
// the depth (3-D) or the slice count (arrays).
void UploadMetalTexture(metal::MTLDevice& device, TextureID texture, int dimension, int format,
                        const std::uint8_t* data, std::uint64_t sliceStride, int width, int height, int count,
                        int mipCount, int colorSpace);

class MetalSamplerCache
{
public:
    ~MetalSamplerCache() { Clear(); }
    metal::MTLSamplerState* Get(metal::MTLDevice& device, const MetalTextureHolder& holder);
    void Clear();
    std::size_t Size() const { return m_States.size(); }

private:
    std::map<std::uint64_t, metal::Ref<metal::MTLSamplerState>> m_States;
};
