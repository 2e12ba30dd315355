/*
 * Builds views over pixel rows, manages the buffer behind an owning image, and supplies edge
 * padding, mip levels and shader decode constants. An unusable layout leaves the pixel pointer
 * null, and the operations test that pointer before touching memory. Blit requests check both ends
 * and then go to Blit or FilteredResize, which do the pixel work. A layout change sets the fields
 * before Allocate runs, because Allocate takes its size from them. CreateMipMap wraps raw memory
 * in temporary views so that it can use the same blits.
 */
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/ImageBlitter.h"
#include "Runtime/Textures/Image/ImageResize.h"

// Both range tests rely on the numeric order of the format values, so a new format numbered inside
// either range is accepted here without an edit. Passing does not promise conversion: RG16 and R8
// pass, yet Blit copies them only to their own format.
bool IsValidImageFormat(int32_t format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) ||
           (format >= kTexFormatRGBA4444 && format <= kTexFormatRGBFloat) || format == kTexFormatRG16 ||
           format == kTexFormatR8 || format == kTexFormatABGR32;
}

static bool IsValidLayout(int32_t width, int32_t height, int32_t format)
{
    return width > 0 && height > 0 && format > 0 && IsValidImageFormat(format);
}

// Size, stride and format are kept even when the pointer is refused, so a non-zero width does not
// prove that a view is usable; IsValid does.
ImageReference::ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Pixels(IsValidLayout(width, height, format) ? static_cast<uint8_t*>(pixels) : nullptr)
{
}

ImageReference ImageReference::GetSubImage(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    ImageReference sub;
    sub.m_Format = m_Format;
    if (m_Pixels == nullptr)
        return sub;
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The sums are made in 64 bits because x + width may pass the int32 range. In an image 100
    // wide, x = 90 and width = 50 give right = 100 and a width of 10; a negative width ends as 0.
    const int64_t right = std::min<int64_t>(int64_t(x) + width, m_Width);
    const int64_t top = std::min<int64_t>(int64_t(y) + height, m_Height);
    sub.m_Width = int32_t(std::max<int64_t>(right - x, 0));
    sub.m_Height = int32_t(std::max<int64_t>(top - y, 0));
    sub.m_RowBytes = m_RowBytes;
    sub.m_Pixels = GetRowPtr(y) + ptrdiff_t(x) * GetBytesFromTextureFormat(m_Format);
    if (sub.m_Width == 0 || sub.m_Height == 0)
        sub.m_Pixels = nullptr;
    return sub;
}

void ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode)
{
    if (!IsValid() || !source.IsValid())
        return;
    switch (mode)
    {
    case ImageBlitMode::Copy:
    case ImageBlitMode::PointScale:
    case ImageBlitMode::BilinearScale: Blit(source, *this, mode); break;
    case ImageBlitMode::FilteredResize: FilteredResize(source, *this); break;
    default: break;
    }
}

void ImageReference::BlitImageAt(int32_t x, int32_t y, const ImageReference& source)
{
    if (!IsValid() || !source.IsValid())
        return;
    // Unlike GetSubImage, a negative position drops the part of the source that falls outside.
    // With x = -3, a source 10 wide and a target 8 wide, left = 0 and right = 7, so 7 pixels are
    // copied from source column 3 on.
    const int64_t left = std::max<int64_t>(x, 0), bottom = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + source.GetWidth(), m_Width);
    const int64_t top = std::min<int64_t>(int64_t(y) + source.GetHeight(), m_Height);
    if (right <= left || top <= bottom)
        return;
    const int32_t w = int32_t(right - left), h = int32_t(top - bottom);
    const ImageReference from = source.GetSubImage(int32_t(left - x), int32_t(bottom - y), w, h);
    const ImageReference to = GetSubImage(int32_t(left), int32_t(bottom), w, h);
    Blit(from, to, ImageBlitMode::Copy);
}

void ImageReference::UnpackNormalMap()
{
    if (!IsValid() || GetBytesFromTextureFormat(m_Format) != 4)
        return;
    for (int32_t row = 0; row < m_Height; ++row)
    {
        uint8_t* p = GetRowPtr(row);
        for (int32_t i = 0; i < m_Width; ++i, p += 4)
        {
            // Bytes 0 to 255 become -1 to 1, and x must be read before byte 3 is overwritten. The
            // max keeps the square root defined: bytes 255 and 255 give 1 - 1 - 1 = -1, which is
            // raised to 0.
            const float x = p[3] / 255.0f * 2.0f - 1.0f;
            const float y = p[1] / 255.0f * 2.0f - 1.0f;
            const float z = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y)) * 255.0f;
            p[0] = p[3];
            p[2] = uint8_t(std::min(z, 255.0f));
            p[3] = 255;
        }
    }
}

// --- Image ---------------------------------------------------------------------

Image::Image(int32_t width, int32_t height, int32_t format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    Allocate();
}

Image::~Image()
{
    Free();
}

void Image::Allocate()
{
    // An older buffer is not released here, so ReformatImage calls Free first. Clearing the
    // pointer up front makes a refused layout end as an invalid image.
    m_Pixels = nullptr;
    if (!IsValidLayout(m_Width, m_Height, m_Format))
        return;
    const size_t bytes = size_t(m_Height) * size_t(m_RowBytes);
    m_Pixels = static_cast<uint8_t*>(AllocateMemory(bytes + 16, 16, kMemNewDelete));
    if (m_Pixels != nullptr)
        std::memset(m_Pixels + bytes, 0, 16);
}

void Image::Free()
{
    FreeMemory(m_Pixels, kMemNewDelete);
    m_Pixels = nullptr;
}

void Image::ReformatImage(int32_t width, int32_t height, int32_t format, bool exactSize)
{
    // Sizes come from the current layout, not from the allocated block: going from 64 x 64 to 32 x
    // 32 keeps the buffer, and going back allocates again. Reuse can only keep or lower this sum
    // of rows plus one pixel, so it stays within the 16 spare bytes of the block for pixels of up
    // to 16 bytes.
    const int64_t oldBytes = int64_t(m_Height) * m_RowBytes + GetBytesFromTextureFormat(m_Format);
    const int32_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int64_t newBytes = int64_t(height) * rowBytes + GetBytesFromTextureFormat(format);
    const bool keep = m_Pixels != nullptr && IsValidLayout(width, height, format) &&
                      (exactSize ? oldBytes == newBytes : oldBytes >= newBytes);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
    if (keep)
        return;
    Free();
    Allocate();
}

void Image::SetImage(const ImageReference& other, bool exactSize)
{
    if (&other == this)
        return;
    ReformatImage(other.GetWidth(), other.GetHeight(), other.GetFormat(), exactSize);
    BlitImage(other, ImageBlitMode::Copy);
}

void Image::ConvertImage(int32_t width, int32_t height, int32_t format, ImageBlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The new image is filled while the old pixels still exist, since the blit reads them. After
    // the swaps `converted` holds the old buffer, and its destructor frees it.
    Image converted(width, height, format);
    converted.BlitImage(*this, mode);
    std::swap(m_Width, converted.m_Width);
    std::swap(m_Height, converted.m_Height);
    std::swap(m_Format, converted.m_Format);
    std::swap(m_RowBytes, converted.m_RowBytes);
    std::swap(m_Pixels, converted.m_Pixels);
}

// --- edge padding and mip generation -------------------------------------------

void PadImageByEdgeReplication(const ImageReference& image, int32_t filledWidth, int32_t filledHeight)
{
    if (!image.IsValid())
        return;
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    filledWidth = std::min(filledWidth, width);
    filledHeight = std::min(filledHeight, height);
    if (filledWidth <= 0 || filledHeight <= 0)
        return;
    const size_t bpp = size_t(GetBytesFromTextureFormat(image.GetFormat()));
    // Columns come first: the last filled row must be complete to its right edge before it is
    // copied upwards, which also fills the top right corner. With width 8 and filledWidth 5,
    // column 4 is repeated into columns 5 to 7.
    for (int32_t y = 0; y < filledHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + size_t(filledWidth - 1) * bpp;
        for (int32_t x = filledWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, last, bpp);
    }
    const uint8_t* lastRow = image.GetRowPtr(filledHeight - 1);
    for (int32_t y = filledHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(width) * bpp);
}

namespace
{
// Averages the temporary slice into the new slice element by element.
void AverageSlices(uint8_t* dst, const uint8_t* other, size_t pixels, int32_t format)
{
    if (IsHalfTextureFormat(format))
    {
        const size_t count = pixels * size_t(GetBytesFromTextureFormat(format)) / 2;
        for (size_t i = 0; i < count; ++i)
        {
            uint16_t a, b;
            std::memcpy(&a, dst + i * 2, 2);
            std::memcpy(&b, other + i * 2, 2);
            const uint16_t h = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(dst + i * 2, &h, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        const size_t count = pixels * size_t(GetBytesFromTextureFormat(format)) / 4;
        for (size_t i = 0; i < count; ++i)
        {
            float a, b;
            std::memcpy(&a, dst + i * 4, 4);
            std::memcpy(&b, other + i * 4, 4);
            const float v = (a + b) * 0.5f;
            std::memcpy(dst + i * 4, &v, 4);
        }
    }
    else
    {
        const size_t count = pixels * size_t(GetBytesFromTextureFormat(format));
        // The sum is made in 32 bits so that it cannot wrap, and the shift rounds down: 3 and 4
        // give 3.
        for (size_t i = 0; i < count; ++i)
            dst[i] = uint8_t((uint32_t(dst[i]) + uint32_t(other[i])) >> 1);
    }
}
}  // namespace

void CreateMipMap(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (width == 0 || height == 0)
    {
        ReportFormat(kModeWarning, 0, "Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        return;
    }
    const int32_t levels = CalculateMipMapCount3D(width, height, depth);
    if (levels < 2 || data == nullptr)
        return;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    int32_t w = width, h = height, d = std::max(depth, 1);
    uint8_t* previous = data;
    uint8_t* scratch = nullptr;
    for (int32_t level = 1; level < levels; ++level)
    {
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t previousSlice = size_t(w) * size_t(h) * size_t(bpp);
        const size_t nextSlice = size_t(nw) * size_t(nh) * size_t(bpp);
        // Levels lie back to back without padding, so the caller's buffer must hold the whole
        // chain. For an 8 x 4 RGBA32 image, level 1 begins at byte 128 and level 2 at 128 + 32 =
        // 160.
        uint8_t* next = previous + previousSlice * size_t(d);
        if (d == 1)
        {
            ImageReference from(w, h, w * bpp, format, previous);
            ImageReference to(nw, nh, nw * bpp, format, next);
            to.BlitImage(from, ImageBlitMode::BilinearScale);
        }
        else
        {
            // Sized by the first level that needs it; later slices are never larger, so one block
            // serves the whole chain.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(AllocateMemory(nextSlice + size_t(bpp), 16, kMemTempAlloc));
            if (scratch == nullptr)
                return;
            for (int32_t j = 0; j < nd; ++j)
            {
                // Slices 2j and 2j + 1 are each shrunk and then averaged into slice j. With an odd
                // depth the last slice is not read: d = 3 gives nd = 1, made from slices 0 and 1.
                ImageReference first(w, h, w * bpp, format, previous + previousSlice * size_t(2 * j));
                ImageReference second(w, h, w * bpp, format, previous + previousSlice * size_t(2 * j + 1));
                ImageReference to(nw, nh, nw * bpp, format, next + nextSlice * size_t(j));
                ImageReference temp(nw, nh, nw * bpp, format, scratch);
                to.BlitImage(first, ImageBlitMode::BilinearScale);
                temp.BlitImage(second, ImageBlitMode::BilinearScale);
                AverageSlices(next + nextSlice * size_t(j), scratch, size_t(nw) * size_t(nh), format);
            }
        }
        previous = next;
        w = nw;
        h = nh;
        d = nd;
    }
    FreeMemory(scratch, kMemTempAlloc);
}

// --- decode constants ----------------------------------------------------------

TextureDecodeValues GetTextureDecodeValues(int32_t lightmapFormat, int32_t linearSet)
{
    switch (lightmapFormat)
    {
    case 1:
    case 7: return linearSet ? TextureDecodeValues{4.5947938f, 1, 0, 0} : TextureDecodeValues{2, 1, 0, 0};
    case 2:
    case 5: return linearSet ? TextureDecodeValues{34.493244f, 2.2f, 0, 1} : TextureDecodeValues{5, 1, 0, 1};
    case 4: return {2, 1, -1, 0};
    default: return {1, 1, 0, 0};
    }
}

TextureDecodeValues GetTextureDecodeValuesWithIntensity(int32_t lightmapFormat, int32_t linearSet, int32_t colorSpace,
                                                        float intensity)
{
    const float x = intensity;
    // Formats 1 and 7 look at linearSet alone and convert the doubled intensity, while 2 and 5
    // convert the intensity before multiplying. With intensity 3, colorSpace 0 and linearSet 0,
    // format 1 gives x = 6 and format 5 gives x = 15. Format 4 and the default ignore the
    // intensity.
    const float xPrime = colorSpace == 1 ? GammaToLinearSpace(x) : x;
    switch (lightmapFormat)
    {
    case 0: return {xPrime, 1, 0, 0};
    case 1:
    case 7: return {linearSet ? GammaToLinearSpace(2 * x) : 2 * x, 1, 0, 0};
    case 2:
    case 5:
        return linearSet ? TextureDecodeValues{GammaToLinearSpace(x) * 34.493244f, 2.2f, 0, 1}
                         : TextureDecodeValues{5 * xPrime, 1, 0, 1};
    case 4: return {2, 1, -1, 0};
    default: return {1, 1, 0, 0};
    }
}
