#pragma once
// CPU images: `ImageReference`, a view of pixel rows it does not own, and
// `Image`, the same view owning its buffer; the blits, clears and flips on
// them, mip generation of packed chains and the decode constants of encoded
// textures.
//
// Contract:
// - Row 0 is the bottom row of the picture (the codecs flip top-down files).
// - A view keeps its pixel pointer only when width, height and format are all
//   above 0 and the format is a valid image format (IsValidImageFormat);
//   otherwise pixels is null and every operation on it does nothing.
// - rowBytes may be larger than width x bytes per pixel (sub-views share the
//   parent's rows); `Image` rows are packed.
// - `Image` owns height x rowBytes plus 16 spare bytes (zeroed) aligned to 16
//   under label NewDelete; the rows themselves are not initialised.
// - Views and images belong to their user: nothing here locks, so blits of
//   different images may run on any threads at the same time.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Textures/Image/TextureFormat.h"

enum class ImageBlitMode : int32_t
{
    Copy = 0,            // no scaling; the overlap from row 0, column 0
    PointScale = 1,      // nearest source pixel
    BilinearScale = 2,   // 16.16 fixed-point bilinear
    FilteredResize = 3,  // filtered resize (cubic B-spline up, Mitchell down)
};

// Formats an image may hold: 1-8, 13-23, RG16, R8 and ABGR32.
bool IsValidImageFormat(int32_t format);

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Pixels; }
    uint8_t* GetRowPtr(int32_t row) const { return m_Pixels + ptrdiff_t(row) * m_RowBytes; }
    bool IsValid() const { return m_Pixels != nullptr; }

    // A view of the rectangle clamped into this image (a negative origin
    // moves to 0 without shortening the rectangle).
    ImageReference GetSubImage(int32_t x, int32_t y, int32_t width, int32_t height) const;

    void BlitImage(const ImageReference& source, ImageBlitMode mode = ImageBlitMode::Copy);
    // Copies source with its bottom-left pixel at (x, y) of this image, with
    // format conversion and no scaling; only the overlap is written.
    void BlitImageAt(int32_t x, int32_t y, const ImageReference& source);
    // channelMask bit 0: colour channels, bit 1: alpha.
    void ClearImage(const ColorRGBA32& color, uint32_t channelMask = 3);
    void FlipImageY();
    // Normal maps whose x travels in alpha: x from byte 3, y from byte 1, z
    // rebuilt; alpha becomes 255. 4-byte formats only.
    void UnpackNormalMap();

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Changes the layout; keeps the buffer when it is large enough (exactly
    // as large with exactSize), otherwise allocates a new one. Contents are
    // not kept.
    void ReformatImage(int32_t width, int32_t height, int32_t format, bool exactSize = false);
    // Becomes a copy of other (layout and pixels).
    void SetImage(const ImageReference& other, bool exactSize = false);
    // Converts the contents into the new layout with the blit mode.
    void ConvertImage(int32_t width, int32_t height, int32_t format, ImageBlitMode mode = ImageBlitMode::Copy);

private:
    void Allocate();
    void Free();
};

// Repeats the last filled column and row into the rest of the image (the part
// right of and above the filled bottom-left rectangle).
void PadImageByEdgeReplication(const ImageReference& image, int32_t filledWidth, int32_t filledHeight);

// Fills levels 1 and up of a packed mip chain from level 0 (slices of one
// level one after another). A zero width or height is reported as a warning.
void CreateMipMap(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format);

struct TextureDecodeValues
{
    float x, y, z, w;
};
// Shader decode constants of an encoded texture (by its lightmap format).
TextureDecodeValues GetTextureDecodeValues(int32_t lightmapFormat, int32_t linearSet);
TextureDecodeValues GetTextureDecodeValuesWithIntensity(int32_t lightmapFormat, int32_t linearSet, int32_t colorSpace,
                                                        float intensity);
