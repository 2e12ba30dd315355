/*
 * Keeps one heap record per texture id and moves pixel data from memory into GL textures. The id
 * map holds each record's address as an integer, so lookup, creation and erasure all go through
 * it. A full upload picks a format the GPU takes, stores that format and the size in the record,
 * then walks layers and mips, converting or decompressing through one scratch buffer where needed.
 * A sub-region upload checks its rectangle against the size and mip count in the record, so it
 * relies on a full upload having filled them.
 */
#include "Runtime/GfxBackends/opengles/Textures/TexturesGLES.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"

TextureRecordGLES* FindTextureRecordGLES(TextureID texture)
{
    // The map stores plain integers, so the address is cast back here; the callers treat a null
    // result as "no record for this id".
    return reinterpret_cast<TextureRecordGLES*>(TextureIdMap::Lookup(texture));
}

TextureRecordGLES* GetOrCreateTextureRecordGLES(GraphicsApiGLES& api, TextureID texture, std::uint32_t target)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
    {
        record = new TextureRecordGLES();
        TextureIdMap::Register(texture, reinterpret_cast<std::intptr_t>(record));
        // Reading the id back is the only test of whether the registration took; on failure the
        // caller gets null and must handle it.
        if (FindTextureRecordGLES(texture) != record)
        {
            // No texture-id map exists: nothing can keep the record.
            delete record;
            return nullptr;
        }
    }
    // With target 0 no GL name is generated. A record that already has a name keeps both its name
    // and its target, even when a different target is passed.
    if (target != 0 && record->name == 0)
    {
        record->name = api.GenTexture();
        record->target = target;
    }
    return record;
}

void EraseTextureRecordGLES(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // The id leaves the map before the record is freed, so a later lookup cannot return the dead
    // address. A second erase of the same id finds nothing and returns above.
    TextureIdMap::Unregister(texture);
    delete record;
}

int ChooseUploadFormatGLES(int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Decompression is decided first, since the remaining cases assume a format that is not
    // decoded in software. BC6H keeps its range as RGBAHalf where that is supported; every other
    // decoded format becomes RGBA32.
    if (NeedsSoftwareDecompression(caps, format))
        return format == kTexFormatBC6H && caps.SupportsTextureFormat(kTexFormatRGBAHalf) ? kTexFormatRGBAHalf
                                                                                          : kTexFormatRGBA32;
    // Alpha8 is widened only when swizzle mode 2 is off on a desktop context; with mode 2 the full
    // upload sets a texture swizzle instead.
    if (format == kTexFormatAlpha8 && caps.isDesktopGLContext && caps.gles.bgraSwizzleMode != 2)
        return kTexFormatRGBA32;
    switch (format)
    {
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatARGB32: return kTexFormatRGBA32;
    case kTexFormatARGBFloat:
        // Falls back in steps: ARGBFloat itself, then RGBAFloat with the same precision, then
        // RGBA32, which loses the float range.
        if (caps.SupportsTextureFormat(kTexFormatARGBFloat))
            return format;
        return caps.SupportsTextureFormat(kTexFormatRGBAFloat) ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    case kTexFormatBGR24: return kTexFormatRGB24;
    case kTexFormatBGRA32: return caps.SupportsTextureFormat(kTexFormatBGRA32) ? format : kTexFormatRGBA32;
    default: return format;
    }
}

void ConvertPixelsGLES(int sourceFormat, int destinationFormat, int width, int height, int slices,
                       const std::uint8_t* source, std::uint8_t* destination)
{
    // Rows are taken as tightly packed on both sides. For a 4 x 4 ARGB32 slice the row is 16
    // bytes, so the source pointer moves 64 bytes per slice.
    const int sourceRow = GetRowBytesFromWidthAndFormat(width, sourceFormat);
    const int destinationRow = GetRowBytesFromWidthAndFormat(width, destinationFormat);
    for (int slice = 0; slice < slices; ++slice)
    {
        const ImageReference from(width, height, sourceRow, sourceFormat, const_cast<std::uint8_t*>(source));
        ImageReference to(width, height, destinationRow, destinationFormat, destination);
        to.BlitImage(from, ImageBlitMode::Copy);
        source += std::size_t(sourceRow) * std::size_t(height);
        destination += std::size_t(destinationRow) * std::size_t(height);
    }
}

namespace
{
// Swaps bytes 0/3 and 1/2 of every 4-byte pixel.
void ReversePixelBytes(std::uint8_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        std::swap(pixels[i * 4 + 0], pixels[i * 4 + 3]);
        std::swap(pixels[i * 4 + 1], pixels[i * 4 + 2]);
    }
}
}  // namespace

std::uint64_t UploadTextureLevelsGLES(GraphicsApiGLES& api, TextureRecordGLES& record, int format,
                                      const std::uint8_t* data, std::uint64_t dataSize, std::uint64_t faceStride,
                                      int width, int height, int depthOrSlices, int faces, int mipCount, int colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TranslationTablesGLES& tables = api.GetTranslation();
    const int dimension = tables.GetTextureDimension(record.target);
    const bool isArray = dimension == 5 || dimension == 6;
    const bool is3D = dimension == 3;
    // Bad sizes or formats are refused before any GL state or record field changes, and the caller
    // sees 0 bytes uploaded.
    OMBRA_REPORT_RETURN_IF(width <= 0 || height <= 0 || depthOrSlices <= 0 || mipCount <= 0 ||
                               !IsValidTextureFormat(format),
                           0, kModeError, "OpenGL ES: texture upload of %dx%dx%d, %d mips, format %d refused", width,
                           height, depthOrSlices, mipCount, format);

    api.ActivateTextureUnit(0);
    api.BindTextureOnActiveUnit(record.name, record.target);
    if (caps.gles.bgraSwizzleMode == 2 && (format == kTexFormatAlpha8 || format == kTexFormatBGR24 ||
                                           format == kTexFormatR16 || format == kTexFormatBGRA32))
        api.SetTextureSwizzle(record.target, int(tables.GetFormatDesc(format, false).swizzle));

    const int uploadFormat = ChooseUploadFormatGLES(format);
    const bool decompress = NeedsSoftwareDecompression(caps, format);
    if (decompress)
        PrintDecompressionWarning(format);
    const FormatGLES uploadRow = tables.GetFormat(uploadFormat, colorSpace == 1);
    const FormatDescGLES& uploadDesc = tables.GetFormatDesc(uploadRow);
    // The record describes what the GPU holds, so it takes the upload format rather than the
    // source format. Dimension 4 records a depth of 6 whatever depthOrSlices says.
    record.format = uploadRow;
    record.width = std::uint32_t(width);
    record.height = std::uint32_t(height);
    record.depth = std::uint32_t(dimension == 4 ? 6 : depthOrSlices);

    int mips = mipCount;
    // Storage may come back with a different mip count than requested. The returned count replaces
    // it both in the record and in the loop below, so no level outside the storage is written.
    if (isArray || (uploadDesc.flags & kFormatFlagImmutable) != 0)
        mips = api.CreateTextureStorage(record.name, record.target, uploadRow, mipCount, width, height,
                                        isArray || is3D ? depthOrSlices : 1);
    record.mipCount = std::uint32_t(mips);

    const bool convert = !decompress && uploadFormat != format;
    std::vector<std::uint8_t> scratch;
    if (decompress || convert)
    {
        // Level 0 is the largest level, so one buffer of its size serves all mips. The minimum
        // size matters for small images in block formats, which still occupy a whole block.
        const int minimum = std::max(1, GetTextureFormatMinimumSize(uploadFormat));
        scratch.resize(
            std::size_t(CalculateImageSize(std::max(width, minimum), std::max(height, minimum), uploadFormat)) *
            std::size_t(is3D ? depthOrSlices : 1));
    }

    const int layers = dimension == 4 ? 6 : isArray ? depthOrSlices : 1;
    std::uint64_t total = 0;
    bool truncated = false;
    for (int layer = 0; layer < layers && !truncated; ++layer)
    {
        // Layers start at multiples of faceStride while the mips inside a layer lie back to back:
        // with a stride of 1000, layer 2 starts at byte 2000.
        std::uint64_t offset = std::uint64_t(layer) * faceStride;
        for (int mip = 0; mip < mips; ++mip)
        {
            // Each side halves but stops at 1, so mip 2 of an 8 x 2 image is 2 x 1. Depth shrinks
            // only for 3D textures; array slices keep their count.
            const int w = std::max(1, width >> mip);
            const int h = std::max(1, height >> mip);
            const int d = is3D ? std::max(1, depthOrSlices >> mip) : 1;
            const std::uint64_t levelBytes = CalculateImageSize(w, h, format) * std::uint64_t(d);
            // Checked before the level is read. The first level that does not fit ends this layer
            // and, through the flag, all later layers.
            if (offset + levelBytes > dataSize)
            {
                truncated = true;
                break;
            }
            const std::uint8_t* source = data + offset;
            const void* upload = source;
            std::uint64_t uploadBytes = levelBytes;
            if (convert)
            {
                ConvertPixelsGLES(format, uploadFormat, w, h, d, source, scratch.data());
                upload = scratch.data();
                uploadBytes = CalculateImageSize(w, h, uploadFormat) * std::uint64_t(d);
            }
            else if (decompress)
            {
                const int ow = std::max(w, d);
                const int oh = std::max(h, d);
                // A failed decode uploads zeroes; without the fill, the level would show whatever
                // an earlier level left in the scratch buffer.
                if (!DecompressNativeTextureFormat(format, uploadFormat, w, h, source, std::size_t(levelBytes), ow, oh,
                                                   scratch.data()))
                    std::fill(scratch.begin(), scratch.end(), std::uint8_t(0));
                // Only these two formats have their decoded bytes reversed, so a pixel 1, 2, 3, 4
                // goes up as 4, 3, 2, 1.
                if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
                    ReversePixelBytes(scratch.data(), std::size_t(ow) * std::size_t(oh));
                upload = scratch.data();
                uploadBytes = CalculateImageSize(w, h, uploadFormat) * std::uint64_t(d);
            }
            api.UploadTexture(record.name, record.target, layer, uploadRow, mip, w, h, is3D ? d : 1,
                              std::size_t(uploadBytes), upload);
            // The total counts upload-format bytes while the offset advances by source bytes: a 4
            // x 4 Alpha8 level widened to RGBA32 adds 64 to the total but 16 to the offset.
            total += CalculateImageSize(w, h, uploadFormat) * std::uint64_t(d);
            offset += levelBytes;
        }
    }
    if (truncated)
        ErrorStringFormat("OpenGL ES: texture data of %llu bytes is too short for a %dx%d %s texture with %d mips; "
                          "the missing levels are left empty",
                          static_cast<unsigned long long>(dataSize), width, height, GetTextureFormatString(format),
                          mipCount);
    return total;
}

void UploadTextureSubRegion2DGLES(GraphicsApiGLES& api, TextureRecordGLES& record, int format, const std::uint8_t* data,
                                  std::uint64_t dataSize, int mip, int x, int y, int width, int height, int colorSpace)
{
    const TranslationTablesGLES& tables = api.GetTranslation();
    // The level size comes from the record, not from the caller: a 64 x 16 texture has a 16 x 4
    // level at mip 2, and a rectangle must fit inside that.
    const int levelWidth = std::max(1, int(record.width) >> mip);
    const int levelHeight = std::max(1, int(record.height) >> mip);
    OMBRA_REPORT_RETURN_IF(mip < 0 || mip >= int(record.mipCount) || x < 0 || y < 0 || width <= 0 || height <= 0 ||
                               x + width > levelWidth || y + height > levelHeight,
                           , kModeError,
                           "OpenGL ES: sub-region (%d, %d, %d x %d) of mip %d is outside the %d x %d texture level", x,
                           y, width, height, mip, levelWidth, levelHeight);
    const std::uint64_t bytes = CalculateImageSize(width, height, format);
    // The byte count is that of the rectangle alone in the source format, so the data must be
    // packed without gaps between rows.
    OMBRA_REPORT_RETURN_IF(data == nullptr || bytes > dataSize, , kModeError,
                           "OpenGL ES: sub-region upload needs %llu bytes, %llu given",
                           static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(dataSize));
    api.ActivateTextureUnit(0);
    api.BindTextureOnActiveUnit(record.name, GL_TEXTURE_2D);
    const int uploadFormat = ChooseUploadFormatGLES(format);
    const FormatGLES row = tables.GetFormat(uploadFormat, colorSpace == 1);
    if (uploadFormat == format)
    {
        api.UploadTextureSubRegion(record.name, GL_TEXTURE_2D, row, mip, x, y, 0, width, height, 1, std::size_t(bytes),
                                   data);
        return;
    }
    // Sub-regions are converted but never decompressed; such a format is reported and the texture
    // keeps its old contents.
    if (NeedsSoftwareDecompression(GetGraphicsCaps(), format))
    {
        ErrorStringFormat("OpenGL ES: sub-region uploads of %s need a format the GPU supports",
                          GetTextureFormatString(format));
        return;
    }
    std::vector<std::uint8_t> scratch(std::size_t(CalculateImageSize(width, height, uploadFormat)));
    ConvertPixelsGLES(format, uploadFormat, width, height, 1, data, scratch.data());
    api.UploadTextureSubRegion(record.name, GL_TEXTURE_2D, row, mip, x, y, 0, width, height, 1, scratch.size(),
                               scratch.data());
}
