#pragma once
// Buffers, textures and samplers of the Metal stand-in. Their contents live in
// CPU memory; what the framework would do with them on the GPU (clears,
// resolves, copies, mipmaps) the stand-in's command execution does on the CPU.
//
// Contract:
// - Objects are made by a device (MTLDevice::New...) and reference counted
//   (MetalObject.h). A texture view shares its parent's texels.
// - Region calls (ReplaceRegion, GetBytes) check the level, slice and region
//   against the texture; a call outside it changes nothing, returns false and
//   is recorded as a validation error of the device. A bytes-per-row of 0
//   means tightly packed rows (the form compressed PVRTC data must use).
// - Texel access is serialised per texture storage, so the CPU and the
//   stand-in's GPU thread may touch one texture from two threads; as on real
//   hardware, the order of such accesses is the caller's business.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalPixelFormats.h"
#include "Platform/Metal/MetalTypes.h"

namespace metal
{

class MTLDevice;

class MTLResource : public MTLDeviceChild
{
public:
    uint32_t GetResourceOptions() const { return m_Options; }

protected:
    MTLResource(MTLDevice* device, uint32_t options) : MTLDeviceChild(device), m_Options(options) {}

private:
    uint32_t m_Options;
};

class MTLBuffer : public MTLResource
{
public:
    MTLBuffer(MTLDevice* device, size_t length, uint32_t options);
    // The CPU view of the buffer; null for private storage.
    void* GetContents();
    size_t GetLength() const { return m_Length; }
    // Managed storage: tells the framework which bytes the CPU changed.
    void DidModifyRange(size_t location, size_t length);

    // The bytes, whatever the storage mode (the stand-in's own execution and
    // tests read them).
    uint8_t* Bytes() { return m_Bytes.get(); }

private:
    size_t m_Length;
    std::unique_ptr<uint8_t[]> m_Bytes;
};

class MTLTextureDescriptor : public MTLObject
{
public:
    MTLTextureType textureType = MTLTextureType::Type2D;
    MTLPixelFormat pixelFormat = MTLPixelFormat::RGBA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t resourceOptions = 0;
    uint32_t usage = MTLTextureUsageShaderRead;
};

// The texels of a texture and of every view of it: one image per
// (slice, level), where slices count cube faces (six per cube) and array
// elements, and a multisampled image holds its samples one plane after the
// other.
struct TextureStorage
{
    MTLPixelFormat format;
    uint32_t width, height, depth;
    uint32_t levelCount, sliceCount, sampleCount;
    std::vector<std::vector<uint8_t>> images;
    std::mutex lock;

    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, height >> level); }
    uint32_t LevelDepth(uint32_t level) const { return std::max(1u, depth >> level); }
    std::vector<uint8_t>& Image(uint32_t slice, uint32_t level) { return images[slice * levelCount + level]; }
};

class MTLTexture : public MTLResource
{
public:
    // A texture with new storage, as described (already validated).
    MTLTexture(MTLDevice* device, const MTLTextureDescriptor& descriptor);
    // A view of `parent`'s storage.
    MTLTexture(MTLTexture* parent, MTLPixelFormat format, MTLTextureType type, uint32_t firstLevel, uint32_t levelCount,
               uint32_t firstSlice, uint32_t sliceCount);
    ~MTLTexture() override;

    MTLTextureType GetTextureType() const { return m_Type; }
    MTLPixelFormat GetPixelFormat() const { return m_Format; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetDepth() const;
    uint32_t GetMipmapLevelCount() const { return m_LevelCount; }
    // Array elements: cube arrays count cubes, everything else slices.
    uint32_t GetArrayLength() const;
    uint32_t GetSampleCount() const { return m_Storage->sampleCount; }
    uint32_t GetUsage() const { return m_Usage; }
    // The texture a view was made from, or null.
    MTLTexture* GetParentTexture() const { return m_Parent; }
    // Slices of the view: six per cube, one per array element.
    uint32_t GetSliceCount() const { return m_SliceCount; }

    void ReplaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, uint32_t bytesPerRow,
                       uint32_t bytesPerImage);
    void ReplaceRegion(const MTLRegion& region, uint32_t level, const void* bytes, uint32_t bytesPerRow)
    {
        ReplaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    void GetBytes(void* bytes, uint32_t bytesPerRow, uint32_t bytesPerImage, const MTLRegion& region, uint32_t level,
                  uint32_t slice);
    void GetBytes(void* bytes, uint32_t bytesPerRow, const MTLRegion& region, uint32_t level)
    {
        GetBytes(bytes, bytesPerRow, 0, region, level, 0);
    }

    // Views in another pixel format of the same texel size (owned result;
    // null, with a validation error, when the formats are not compatible or
    // the ranges fall outside this texture).
    MTLTexture* NewTextureViewWithPixelFormat(MTLPixelFormat format);
    MTLTexture* NewTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, uint32_t firstLevel,
                                              uint32_t levelCount, uint32_t firstSlice, uint32_t sliceCount);

    // --- what command execution and tests use ------------------------------------
    const std::shared_ptr<TextureStorage>& GetStorage() const { return m_Storage; }
    // Storage indices of this view's level and slice.
    uint32_t StorageLevel(uint32_t level) const { return m_FirstLevel + level; }
    uint32_t StorageSlice(uint32_t slice) const { return m_FirstSlice + slice; }
    bool HasLevelAndSlice(uint32_t level, uint32_t slice) const { return level < m_LevelCount && slice < m_SliceCount; }
    // Why the region is not inside the level and slice of this view (level,
    // slice, bounds, block alignment), or "" when it is.
    std::string RegionFault(const MTLRegion& region, uint32_t level, uint32_t slice) const;

private:
    bool CheckRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const char* call) const;

    std::shared_ptr<TextureStorage> m_Storage;
    MTLTexture* m_Parent = nullptr;
    MTLTextureType m_Type;
    MTLPixelFormat m_Format;
    uint32_t m_Usage = 0;
    uint32_t m_FirstLevel = 0, m_LevelCount = 1;
    uint32_t m_FirstSlice = 0, m_SliceCount = 1;
};

// Slices a texture of this type and array length holds.
uint32_t TextureSliceCount(MTLTextureType type, uint32_t arrayLength);

class MTLSamplerDescriptor : public MTLObject
{
public:
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilter::Nearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilter::Nearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilter::NotMipmapped;
    uint32_t maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressMode::ClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressMode::ClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressMode::ClampToEdge;
    float lodMinClamp = 0.0f;
    float lodMaxClamp = 3.402823466e+38f;
    MTLCompareFunction compareFunction = MTLCompareFunction::Never;
    std::string label;
};

// The settings a sampler state was made with (a copy of its descriptor).
struct MTLSamplerSettings
{
    MTLSamplerMinMagFilter minFilter, magFilter;
    MTLSamplerMipFilter mipFilter;
    uint32_t maxAnisotropy;
    MTLSamplerAddressMode sAddressMode, tAddressMode, rAddressMode;
    float lodMinClamp, lodMaxClamp;
    MTLCompareFunction compareFunction;
};

class MTLSamplerState : public MTLDeviceChild
{
public:
    MTLSamplerState(MTLDevice* device, const MTLSamplerDescriptor& descriptor);
    const MTLSamplerSettings& GetSettings() const { return m_Settings; }

private:
    MTLSamplerSettings m_Settings;
};

}  // namespace metal
