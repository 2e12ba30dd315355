/*
 * Keeps the images and mip levels of a texture in one byte array and copies levels between such
 * arrays. GetLevelBytes turns an image and level index into a checked offset, and the view and
 * copy methods build on it. FillImageFrom fills one level from another object: it either copies
 * compressed blocks directly or blits through ExtractImage, which decodes a compressed source
 * first.
 */
#include "Runtime/Textures/Image/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

SharedTextureData::SharedTextureData(MemoryLabel ownerLabel, int32_t width, int32_t height, int32_t format,
                                     uint64_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags)
    : m_Data(ownerLabel == kMemTextureCache ? kMemTextureCache : kMemTexture), m_Width(width), m_Height(height),
      m_Format(format), m_ImageSize(imageSize), m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if ((flags & kSharedTextureAllocate) == 0)
        return;
    // Six one-level 4x4 RGBA32 images take 6 * 64 + 4 = 388 bytes. The count is raised to 0 first
    // because a negative one would turn into a huge unsigned factor.
    const uint64_t bytes = imageSize * uint64_t(std::max(imageCount, 0)) + uint64_t(GetBytesFromTextureFormat(format));
    m_Data.resize_uninitialized(size_t(bytes));
    if (flags & kSharedTextureFillWithCD)
        std::memset(m_Data.data(), 0xCD, m_Data.size());
}

SharedTextureData* SharedTextureData::Create(MemoryLabel ownerLabel, int32_t width, int32_t height, int32_t format,
                                             uint64_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags)
{
    // The object itself is under kMemTexture even when its bytes are under kMemTextureCache, so
    // its release label does not depend on the owner.
    return OMBRA_NEW(SharedTextureData, kMemTexture)(ownerLabel, width, height, format, imageSize, imageCount, mipCount,
                                                     flags);
}

SharedTextureData* SharedTextureData::Clone() const
{
    // Flags of 0 leave the new array empty, because the assign below sizes it to the source's
    // bytes, spare pixel included.
    SharedTextureData* copy =
        Create(m_Data.get_memory_label(), m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, 0);
    copy->m_Data.assign(m_Data.begin(), m_Data.end());
    return copy;
}

bool SharedTextureData::GetLevelBytes(int32_t image, int32_t level, size_t& offset, size_t& size) const
{
    if (image < 0 || image >= m_ImageCount || level < 0 || level >= std::max(m_MipCount, 1))
        return false;
    // With three-level 4x4 RGBA32 images (64 + 16 + 4 = 84 bytes), level 1 of image 1 starts at 84
    // + 64 = 148 and takes 16 bytes. The end is checked against the real array size, so an object
    // created without kSharedTextureAllocate fails here.
    const uint64_t start = uint64_t(image) * m_ImageSize + CalculateImageMipMapSize(m_Width, m_Height, m_Format, level);
    const uint64_t bytes = CalculateMipLevelSize(m_Width, m_Height, m_Format, level);
    if (start + bytes > m_Data.size())
        return false;
    offset = size_t(start);
    size = size_t(bytes);
    return true;
}

ImageReference SharedTextureData::GetLevelReference(int32_t image, int32_t level) const
{
    size_t offset = 0, size = 0;
    if (!GetLevelBytes(image, level, offset, size))
        return ImageReference();
    const int32_t w = std::max(m_Width >> level, 1), h = std::max(m_Height >> level, 1);
    // The cast gives a writable view from a const object, so whoever writes through it must be the
    // only holder. The view points into m_Data and must not outlive it.
    return ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_Format), m_Format,
                          const_cast<uint8_t*>(m_Data.data()) + offset);
}

bool SharedTextureData::GetImageReference(int32_t image, int32_t level, ImageReference& out) const
{
    if (m_Data.empty() || IsCompressedTextureFormat(m_Format))
        return false;
    out = GetLevelReference(image, level);
    return out.IsValid();
}

bool SharedTextureData::ExtractImage(const ImageReference& target, ImageBlitMode blitMode, bool chooseLevelToFit,
                                     int32_t image) const
{
    int32_t level = 0;
    if (chooseLevelToFit)
        level = std::min(CalculateMipLevelForSize(m_Width, m_Height, target.GetWidth(), target.GetHeight()),
                         std::max(m_MipCount, 1) - 1);
    const int32_t w = std::max(m_Width >> level, 1), h = std::max(m_Height >> level, 1);
    if (!IsCompressedTextureFormat(m_Format))
    {
        ImageReference source;
        if (!GetImageReference(image, level, source))
            return false;
        ImageReference(target).BlitImage(source, blitMode);
        // A plain copy does not scale, so a target larger than the level keeps uncovered pixels;
        // these are filled from the level's edge.
        if (blitMode == ImageBlitMode::Copy)
            PadImageByEdgeReplication(target, w, h);
        return true;
    }
    size_t offset = 0, size = 0;
    if (!GetLevelBytes(image, level, offset, size))
        return false;
    // Decoded into whole 4x4 blocks, then the level's part is blitted.
    Image decoded((w + 3) / 4 * 4, (h + 3) / 4 * 4, kTexFormatRGBA32);
    if (!decoded.IsValid() ||
        !DecompressNativeTextureFormat(m_Format, kTexFormatRGBA32, w, h, m_Data.data() + offset, size,
                                       decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()))
        return false;
    // A 10x6 level is decoded into 12x8. The sub-image keeps the 2 extra columns and rows out of
    // the blit, where scaling would mix them into the edge.
    ImageReference(target).BlitImage(decoded.GetSubImage(0, 0, w, h), blitMode);
    if (blitMode == ImageBlitMode::Copy)
        PadImageByEdgeReplication(target, w, h);
    return true;
}

void SharedTextureData::CopyCompressedLevelInto(uint8_t* destination, int32_t width, int32_t height,
                                                int32_t image) const
{
    const int32_t level =
        std::min(CalculateMipLevelForSize(m_Width, m_Height, width, height), std::max(m_MipCount, 1) - 1);
    size_t offset = 0, size = 0;
    if (destination == nullptr || !GetLevelBytes(image, level, offset, size))
        return;
    const int32_t w = std::max(m_Width >> level, 1), h = std::max(m_Height >> level, 1);
    // Only whole blocks present in the level are copied.
    const int32_t side = GetCompressedBlockSide(m_Format);
    // A 5x5 level in 4x4 blocks of 8 bytes needs 2 * 2 * 8 = 32 bytes. GetLevelBytes has already
    // placed offset within the array, so the subtraction below cannot wrap.
    const uint64_t whole =
        uint64_t((w + side - 1) / side) * uint64_t((h + side - 1) / side) * uint64_t(GetCompressedBlockBytes(m_Format));
    if (whole > m_Data.size() - offset)
        return;
    CopyCompressedImageRows(m_Format, m_Data.data() + offset, w, h, destination, width, height, true);
}

void SharedTextureData::FillImageFrom(const SharedTextureData& source, SharedTextureData& destination, int32_t image,
                                      int32_t level, bool copyCompressed, bool scale)
{
    if (source.m_Width == 0 || source.m_Height == 0 || image >= source.m_ImageCount)
        return;
    // Blocks are copied without conversion, so this path needs source and destination to share a
    // format.
    if (copyCompressed && IsCompressedTextureFormat(destination.m_Format))
    {
        size_t offset = 0, size = 0;
        if (!destination.GetLevelBytes(image, level, offset, size))
            return;
        // The row copy writes whole blocks: they must fit in the array.
        const int32_t w = std::max(destination.m_Width >> level, 1), h = std::max(destination.m_Height >> level, 1);
        const int32_t side = GetCompressedBlockSide(destination.m_Format);
        const uint64_t whole = uint64_t((w + side - 1) / side) * uint64_t((h + side - 1) / side) *
                               uint64_t(GetCompressedBlockBytes(destination.m_Format));
        if (whole > destination.m_Data.size() - offset)
            return;
        source.CopyCompressedLevelInto(destination.m_Data.data() + offset, w, h, image);
        return;
    }
    // A compressed destination without copyCompressed stops here, since GetImageReference refuses
    // it. A compressed source may go on, because ExtractImage decodes it.
    ImageReference target;
    if (!destination.GetImageReference(image, level, target))
        return;
    source.ExtractImage(target, scale ? ImageBlitMode::BilinearScale : ImageBlitMode::Copy, true, image);
}
