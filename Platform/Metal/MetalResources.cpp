/*
 * Keeps buffer and texture contents in zero-filled CPU memory and checks the calls that read,
 * write or reinterpret them. A texture made from a descriptor allocates one byte image per slice
 * and level; a view shares that storage and adds its own format, first level and first slice.
 * ReplaceRegion and GetBytes follow one path: null check, CheckRegion, view indices turned into
 * storage indices, then CopyRegion under the storage's lock. A refused call records a validation
 * error on the device and copies nothing.
 */
#include "Platform/Metal/MetalResources.h"

#include <cstring>
#include <string>

#include "Platform/Metal/MetalDevice.h"

namespace metal
{
namespace
{

bool IsPrivate(uint32_t options)
{
    // Only bits 4 to 7 are compared, so option bits outside them do not affect the answer.
    return (options & 0xF0u) == MTLResourceStorageModePrivate;
}

}  // namespace

// --- buffers -----------------------------------------------------------------------------

MTLBuffer::MTLBuffer(MTLDevice* device, size_t length, uint32_t options)
    : MTLResource(device, options), m_Length(length), m_Bytes(new uint8_t[length > 0 ? length : 1]())
{
}

void* MTLBuffer::GetContents()
{
    // A private buffer has memory like any other; only this accessor withholds it, and Bytes()
    // still returns it.
    return IsPrivate(GetResourceOptions()) ? nullptr : m_Bytes.get();
}

void MTLBuffer::DidModifyRange(size_t location, size_t length)
{
    // Testing location first keeps the subtraction from wrapping, which location + length could
    // do. In a 16-byte buffer, 12+4 passes and 12+5 is recorded; an empty range at offset 16
    // passes.
    if (location > m_Length || length > m_Length - location)
        GetDevice()->RecordValidationError("didModifyRange: range " + std::to_string(location) + "+" +
                                           std::to_string(length) + " outside a buffer of " + std::to_string(m_Length) +
                                           " bytes");
}

// --- textures ----------------------------------------------------------------------------

uint32_t TextureSliceCount(MTLTextureType type, uint32_t arrayLength)
{
    // arrayLength counts only for array types: a cube array of 3 has 18 slices, while a 3-D
    // texture has one, its depth planes lying inside each image.
    switch (type)
    {
    case MTLTextureType::TypeCube: return 6;
    case MTLTextureType::TypeCubeArray: return 6 * arrayLength;
    case MTLTextureType::Type1DArray:
    case MTLTextureType::Type2DArray: return arrayLength;
    default: return 1;
    }
}

MTLTexture::MTLTexture(MTLDevice* device, const MTLTextureDescriptor& descriptor)
    : MTLResource(device, descriptor.resourceOptions), m_Storage(std::make_shared<TextureStorage>()),
      m_Type(descriptor.textureType), m_Format(descriptor.pixelFormat), m_Usage(descriptor.usage)
{
    TextureStorage& storage = *m_Storage;
    storage.format = descriptor.pixelFormat;
    storage.width = descriptor.width;
    storage.height = descriptor.height;
    // A depth given for any other type is ignored, so LevelDepth stays 1 and does not inflate the
    // image sizes below.
    storage.depth = descriptor.textureType == MTLTextureType::Type3D ? descriptor.depth : 1;
    storage.levelCount = descriptor.mipmapLevelCount;
    storage.sliceCount = TextureSliceCount(descriptor.textureType, descriptor.arrayLength);
    storage.sampleCount = descriptor.sampleCount;
    // The table must have its full size before the loop, because Image() indexes it without
    // growing it.
    storage.images.resize(size_t(storage.sliceCount) * storage.levelCount);
    for (uint32_t slice = 0; slice < storage.sliceCount; ++slice)
        for (uint32_t level = 0; level < storage.levelCount; ++level)
        {
            // Each extent halves per level but stops at 1: an 8x8 RGBA8Unorm texture takes 256,
            // 64, 16 and 4 bytes for levels 0 to 3, times the sample count.
            uint64_t bytes =
                PixelFormatBytesPerImage(storage.format, storage.LevelWidth(level), storage.LevelHeight(level)) *
                storage.LevelDepth(level) * storage.sampleCount;
            storage.Image(slice, level).assign(bytes, 0);
        }
    m_LevelCount = storage.levelCount;
    m_SliceCount = storage.sliceCount;
}

// Offsets add up, so a view of a view still indexes the storage directly: a parent starting at
// level 1 and a firstLevel of 2 give storage level 3. Usage and resource options are inherited.
MTLTexture::MTLTexture(MTLTexture* parent, MTLPixelFormat format, MTLTextureType type, uint32_t firstLevel,
                       uint32_t levelCount, uint32_t firstSlice, uint32_t sliceCount)
    : MTLResource(parent->GetDevice(), parent->GetResourceOptions()), m_Storage(parent->m_Storage), m_Parent(parent),
      m_Type(type), m_Format(format), m_Usage(parent->m_Usage), m_FirstLevel(parent->m_FirstLevel + firstLevel),
      m_LevelCount(levelCount), m_FirstSlice(parent->m_FirstSlice + firstSlice), m_SliceCount(sliceCount)
{
    // The shared storage alone would keep the texels alive, but m_Parent is a raw pointer and
    // would dangle without this reference. The destructor gives it back.
    parent->Retain();
}

MTLTexture::~MTLTexture()
{
    if (m_Parent)
        m_Parent->Release();
}

uint32_t MTLTexture::GetWidth() const
{
    // Sizes are those of the view's own level 0: a view starting at level 2 of a 256-wide texture
    // reports 64.
    return m_Storage->LevelWidth(m_FirstLevel);
}

uint32_t MTLTexture::GetHeight() const
{
    return m_Storage->LevelHeight(m_FirstLevel);
}

uint32_t MTLTexture::GetDepth() const
{
    return m_Storage->LevelDepth(m_FirstLevel);
}

uint32_t MTLTexture::GetArrayLength() const
{
    switch (m_Type)
    {
    case MTLTextureType::TypeCube: return 1;
    // A cube array view with 12 slices reports 2.
    case MTLTextureType::TypeCubeArray: return m_SliceCount / 6;
    default: return m_SliceCount;
    }
}

std::string MTLTexture::RegionFault(const MTLRegion& region, uint32_t level, uint32_t slice) const
{
    // Level and slice are tested first, since the sizes read below are only meaningful for a level
    // that exists.
    if (level >= m_LevelCount)
        return "level " + std::to_string(level) + " of " + std::to_string(m_LevelCount);
    if (slice >= m_SliceCount)
        return "slice " + std::to_string(slice) + " of " + std::to_string(m_SliceCount);
    uint32_t storageLevel = StorageLevel(level);
    uint32_t w = m_Storage->LevelWidth(storageLevel), h = m_Storage->LevelHeight(storageLevel),
             d = m_Storage->LevelDepth(storageLevel);
    const MTLOrigin& o = region.origin;
    const MTLSize& s = region.size;
    // Each origin is tested before it is subtracted, so no difference wraps. In a 64-wide level, x
    // 60 with width 8 fails because 8 > 4.
    if (o.x > w || s.width > w - o.x || o.y > h || s.height > h - o.y || o.z > d || s.depth > d - o.z)
        return "a region outside level " + std::to_string(level) + " (" + std::to_string(w) + "x" + std::to_string(h) +
               "x" + std::to_string(d) + ")";
    const PixelFormatInfo& info = GetPixelFormatInfo(m_Format);
    // Origins must lie on block boundaries, but a size may end in a partial block where it reaches
    // the level's edge. With 4x4 blocks and a 6-wide level, x 4 with width 2 passes and x 0 with
    // width 2 does not.
    if (o.x % info.blockWidth || o.y % info.blockHeight || (s.width % info.blockWidth && o.x + s.width != w) ||
        (s.height % info.blockHeight && o.y + s.height != h))
        return "a region not aligned to the format's blocks";
    return {};
}

bool MTLTexture::CheckRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const char* call) const
{
    std::string fault;
    // Sample count and storage mode are tested here and not in RegionFault, which judges the
    // region alone.
    if (m_Storage->sampleCount > 1)
        fault = "a multisampled texture";
    else if (IsPrivate(GetResourceOptions()))
        fault = "a texture in private storage";
    else
        fault = RegionFault(region, level, slice);
    if (fault.empty())
        return true;
    GetDevice()->RecordValidationError(std::string(call) + ": " + fault);
    return false;
}

namespace
{

// Copies a region of blocks between the texture's tightly packed image and
// caller memory with its own pitches; `toTexture` says the direction.
void CopyRegion(TextureStorage& storage, MTLPixelFormat format, uint32_t storageSlice, uint32_t storageLevel,
                const MTLRegion& region, uint8_t* memory, uint32_t bytesPerRow, uint32_t bytesPerImage, bool toTexture)
{
    // The format is the view's, which may differ from storage.format; the pitches still match
    // because a view is only made when block size and bytes per block agree.
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    uint32_t levelWidth = storage.LevelWidth(storageLevel), levelHeight = storage.LevelHeight(storageLevel);
    uint32_t textureRowPitch = PixelFormatBytesPerRow(format, levelWidth);
    uint64_t textureImagePitch = PixelFormatBytesPerImage(format, levelWidth, levelHeight);
    uint32_t rowBytes = PixelFormatBytesPerRow(format, region.size.width);
    // Rounds up so a partial block row is copied whole: height 6 with 4-high blocks gives 2 rows.
    uint32_t blockRows = (region.size.height + info.blockHeight - 1) / info.blockHeight;
    uint32_t rowPitch = bytesPerRow ? bytesPerRow : rowBytes;
    uint64_t imagePitch = bytesPerImage ? bytesPerImage : uint64_t(rowPitch) * blockRows;
    // The division is exact because CheckRegion has refused unaligned origins.
    uint64_t xOffset = uint64_t(region.origin.x / info.blockWidth) * info.bytesPerBlock;
    uint32_t firstRow = region.origin.y / info.blockHeight;

    // Held for the whole copy, so other holders of this lock, including users of other views,
    // never meet a half-copied region.
    std::lock_guard<std::mutex> guard(storage.lock);
    std::vector<uint8_t>& image = storage.Image(storageSlice, storageLevel);
    for (uint32_t z = 0; z < region.size.depth; ++z)
        for (uint32_t row = 0; row < blockRows; ++row)
        {
            uint8_t* texels =
                image.data() + (region.origin.z + z) * textureImagePitch + (firstRow + row) * textureRowPitch + xOffset;
            uint8_t* other = memory + z * imagePitch + uint64_t(row) * rowPitch;
            // Only rowBytes are copied per row, so padding in the caller's memory is neither read
            // nor written.
            if (toTexture)
                std::memcpy(texels, other, rowBytes);
            else
                std::memcpy(other, texels, rowBytes);
        }
}

}  // namespace

void MTLTexture::ReplaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes,
                               uint32_t bytesPerRow, uint32_t bytesPerImage)
{
    if (!bytes)
    {
        GetDevice()->RecordValidationError("replaceRegion: no bytes");
        return;
    }
    // CopyRegion checks no bounds itself, so this has to come first.
    if (!CheckRegion(region, level, slice, "replaceRegion"))
        return;
    // Casting away const is sound here: with toTexture true, CopyRegion only reads from this
    // memory.
    CopyRegion(*m_Storage, m_Format, StorageSlice(slice), StorageLevel(level), region,
               const_cast<uint8_t*>(static_cast<const uint8_t*>(bytes)), bytesPerRow, bytesPerImage, true);
}

void MTLTexture::GetBytes(void* bytes, uint32_t bytesPerRow, uint32_t bytesPerImage, const MTLRegion& region,
                          uint32_t level, uint32_t slice)
{
    if (!bytes)
    {
        GetDevice()->RecordValidationError("getBytes: no destination");
        return;
    }
    if (!CheckRegion(region, level, slice, "getBytes"))
        return;
    CopyRegion(*m_Storage, m_Format, StorageSlice(slice), StorageLevel(level), region, static_cast<uint8_t*>(bytes),
               bytesPerRow, bytesPerImage, false);
}

MTLTexture* MTLTexture::NewTextureViewWithPixelFormat(MTLPixelFormat format)
{
    return NewTextureViewWithPixelFormat(format, m_Type, 0, m_LevelCount, 0, m_SliceCount);
}

MTLTexture* MTLTexture::NewTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, uint32_t firstLevel,
                                                      uint32_t levelCount, uint32_t firstSlice, uint32_t sliceCount)
{
    const PixelFormatInfo& from = GetPixelFormatInfo(m_Format);
    const PixelFormatInfo& to = GetPixelFormatInfo(format);
    std::string fault;
    // A different format needs the view usage flag unless the two differ in being sRGB, as
    // RGBA8Unorm and its sRGB form do. The later tests still apply: an Invalid target fails on its
    // zero bytes, a firstLevel equal to m_LevelCount fails because no levels remain, and a cube
    // type needs at least 6 slices.
    if (format != m_Format && !(m_Usage & MTLTextureUsagePixelFormatView) && from.srgb == to.srgb)
        fault = "the texture was not made for views in other pixel formats";
    else if (to.bytesPerBlock == 0 || from.bytesPerBlock != to.bytesPerBlock || from.blockWidth != to.blockWidth ||
             from.blockHeight != to.blockHeight || from.depth != to.depth || from.stencil != to.stencil)
        fault = std::string("pixel format ") + to.name + " is not compatible with " + from.name;
    else if (levelCount == 0 || firstLevel > m_LevelCount || levelCount > m_LevelCount - firstLevel)
        fault = "levels outside the texture";
    else if (sliceCount == 0 || firstSlice > m_SliceCount || sliceCount > m_SliceCount - firstSlice ||
             TextureSliceCount(type, 1) > sliceCount)
        fault = "slices outside the texture";
    if (!fault.empty())
    {
        GetDevice()->RecordValidationError("newTextureViewWithPixelFormat: " + fault);
        return nullptr;
    }
    // The caller owns the new view, which in turn holds a reference to this texture.
    return new MTLTexture(this, format, type, firstLevel, levelCount, firstSlice, sliceCount);
}

// --- samplers ------------------------------------------------------------------------------

MTLSamplerState::MTLSamplerState(MTLDevice* device, const MTLSamplerDescriptor& d)
    : MTLDeviceChild(device), m_Settings{d.minFilter,    d.magFilter,      d.mipFilter,    d.maxAnisotropy,
                                         d.sAddressMode, d.tAddressMode,   d.rAddressMode, d.lodMinClamp,
                                         d.lodMaxClamp,  d.compareFunction}
{
    // The label is not among the copied settings, so it is passed on separately.
    SetLabel(d.label);
}

}  // namespace metal
