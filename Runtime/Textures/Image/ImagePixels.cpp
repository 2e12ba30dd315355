/*
 * Reads and writes texture pixels as float or 8-bit colours, one at a time or by rectangle.
 * Uncompressed formats mostly go through a layout record that tells where each channel lies.
 * Compressed formats are read by decoding the blocks around the wanted pixels into a temporary
 * RGBA32 region, which is indexed relative to its origin and then freed; they cannot be written.
 * Rectangle calls refuse bad sizes, bounds and formats before they touch a pixel, while
 * single-pixel calls wrap or clamp their coordinates instead.
 */
#include "Runtime/Textures/Image/ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageBlitter.h"
#include "Runtime/Textures/Image/PackRGB9E5.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
constexpr const char* kUnsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, "
                                         "Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
constexpr const char* kUnsupportedWrite =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

constexpr float kInv255 = 1.0f / 255.0f;

// Puts the low byte first whatever the host's byte order, and needs no alignment.
inline uint16_t Load16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// The index counts floats, not bytes. memcpy is used because pixel memory need not be aligned for
// float.
inline float LoadFloat(const uint8_t* p, int index)
{
    float f;
    std::memcpy(&f, p + index * 4, 4);
    return f;
}
inline void StoreFloat(uint8_t* p, int index, float f)
{
    std::memcpy(p + index * 4, &f, 4);
}
inline float LoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(Load16(p + index * 2));
}
inline void StoreHalf(uint8_t* p, int index, float f)
{
    Store16(p + index * 2, FloatToHalf(f));
}

// Rounds to nearest after clamping to 0..1: 0.5 at scale 255 gives 128, and anything above 1 gives
// 255. The clamp keeps the result inside the channel's bits.
inline uint32_t Quantize(float v, float scale)
{
    return uint32_t(Clamp01(v) * scale + 0.5f);
}

// Three 9-bit mantissas share the exponent in the top 5 bits. The 24 is the exponent bias of 15
// plus the 9 mantissa bits: mantissa 256 with exponent 16 is 256 / 256 = 1. The format has no
// alpha, so it reads 1.
ColorRGBAf DecodeRGB9e5(uint32_t v)
{
    const float scale = std::ldexp(1.0f, int(v >> 27) - 24);
    return ColorRGBAf(float(v & 0x1FF) * scale, float((v >> 9) & 0x1FF) * scale, float((v >> 18) & 0x1FF) * scale,
                      1.0f);
}

// PVRTC is left out on purpose of this test, since one of its blocks cannot be decoded without its
// neighbours.
bool IsPartialDecodeFormat(int32_t format)
{
    return IsETCTextureFormat(format) || IsASTCTextureFormat(format);
}

// The formats GetPixelRGBAf reads and SetPixelRGBAf writes through their
// layout records (GetPixelFormatDesc, the blitter's table): the one statement
// of where each channel of a format lies. RGB9e5 is packed by hand.
bool ReadsThroughLayout(int32_t format)
{
    // A format listed here needs a layout record, because TryGetPixelRGBAf goes straight on to
    // GetPixelFormatDesc.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
    case kTexFormatRGB565:
    case kTexFormatARGBFloat:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBFloat:
    case kTexFormatRGBAFloat: return true;
    default: return false;
    }
}

// ABGR32 is accepted for writing only; TryGetPixelRGBAf reports it as unsupported.
bool WritesThroughLayout(int32_t format)
{
    return format == kTexFormatABGR32 || ReadsThroughLayout(format);
}

// Builds the word from the lowest byte up, so the result is the same on any host: bytes 0x34, 0x12
// give 0x1234. At most 4 bytes fit; a fifth would shift by 32.
uint32_t LoadWord(const uint8_t* p, int32_t bytes)
{
    uint32_t word = 0;
    for (int32_t i = 0; i < bytes; ++i)
        word |= uint32_t(p[i]) << (8 * i);
    return word;
}

void StoreWord(uint8_t* p, int32_t bytes, uint32_t word)
{
    for (int32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(word >> (8 * i));
}

// A channel's value; a channel the format lacks reads 1.
float ReadChannel(const uint8_t* p, const PixelFormatDesc& desc, uint32_t word, const PixelFormatChannel& channel)
{
    if (channel.bits == 0)
        return 1.0f;
    if (desc.isInteger)
    {
        // The largest raw value, 31 for a 5-bit channel, so that full scale maps to 1. The shift
        // needs fewer than 32 bits in a channel.
        const uint32_t maximum = (1u << channel.bits) - 1u;
        return float((word & channel.mask) >> channel.shift) * (1.0f / float(maximum));
    }
    // For half and float formats, shift holds the component's index and not a bit position: 2
    // means byte 4 of a half pixel and byte 8 of a float pixel.
    return desc.isHalf ? LoadHalf(p, int(channel.shift)) : LoadFloat(p, int(channel.shift));
}

// Integer channels are only gathered in word, and the caller stores it once after the last
// channel. Half and float channels go straight into the pixel.
void WriteChannel(uint8_t* p, const PixelFormatDesc& desc, uint32_t& word, const PixelFormatChannel& channel,
                  float value)
{
    if (channel.bits == 0)
        return;
    // The bits are ORed in, so word must start at zero. A value of 0.5 in a 5-bit channel at shift
    // 11 becomes 16 << 11 = 0x8000.
    if (desc.isInteger)
        word |= Quantize(value, float((1u << channel.bits) - 1u)) << channel.shift;
    else if (desc.isHalf)
        StoreHalf(p, int(channel.shift), value);
    else
        StoreFloat(p, int(channel.shift), value);
}

int32_t WrapCoordinate(int32_t v, int32_t size, bool clamp)
{
    if (v >= 0 && v < size)
        return v;
    // An empty size returns 0 here, before the clamp gets an upper bound below its lower one and
    // before the division below.
    if (clamp || size < 1)
        return size < 1 ? 0 : std::clamp(v, 0, size - 1);
    // Lifts a negative value to zero or above, since % keeps the sign: for -5 and size 4, -5 / 4
    // is -1, so 8 is added and the result is 3.
    if (v < 0)
        v += (1 - v / size) * size;
    return v % size;
}
}  // namespace

// Leaves out untouched when it returns false; GetPixelRGBAf relies on that for its default colour.
// The pointer must cover one whole pixel.
bool TryGetPixelRGBAf(const uint8_t* p, int32_t format, ColorRGBAf& out)
{
    if (format == kTexFormatRGB9e5Float)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        out = DecodeRGB9e5(v);
        return true;
    }
    if (!ReadsThroughLayout(format))
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    const PixelFormatDesc& desc = GetPixelFormatDesc(format);
    // Only integer formats fit a 32-bit word; for the others ReadChannel loads from p directly and
    // ignores it.
    const uint32_t word = desc.isInteger ? LoadWord(p, desc.bytesPerPixel) : 0;
    // Channels the format lacks come out as 1, so Alpha8 reads as white with the stored alpha.
    out = ColorRGBAf(ReadChannel(p, desc, word, desc.red), ReadChannel(p, desc, word, desc.green),
                     ReadChannel(p, desc, word, desc.blue), ReadChannel(p, desc, word, desc.alpha));
    return true;
}

ColorRGBAf GetPixelRGBAf(const uint8_t* pixel, int32_t format)
{
    // Unsupported formats read as white (the report says why).
    ColorRGBAf color(1, 1, 1, 1);
    TryGetPixelRGBAf(pixel, format, color);
    return color;
}

// Channels the format lacks are dropped. Integer formats clamp to 0..1, while float formats store
// the value as given. An unsupported format is reported and leaves the pixel unchanged.
void SetPixelRGBAf(uint8_t* p, const ColorRGBAf& c, int32_t format)
{
    if (format == kTexFormatRGB9e5Float)
    {
        const uint32_t v = PackRGB9E5(c.r, c.g, c.b);
        std::memcpy(p, &v, 4);
        return;
    }
    if (!WritesThroughLayout(format))
    {
        ErrorString(kUnsupportedWrite);
        return;
    }
    const PixelFormatDesc& desc = GetPixelFormatDesc(format);
    uint32_t word = 0;
    WriteChannel(p, desc, word, desc.red, c.r);
    WriteChannel(p, desc, word, desc.green, c.g);
    WriteChannel(p, desc, word, desc.blue, c.b);
    WriteChannel(p, desc, word, desc.alpha, c.a);
    // Replaces all bytes of the pixel at once, so no old bits survive, not even in unused
    // positions.
    if (desc.isInteger)
        StoreWord(p, desc.bytesPerPixel, word);
}

// --- partial decompression -----------------------------------------------------

void DecompressedRegion::Free()
{
    FreeMemory(pixels, kMemTempAlloc);
    // Null also marks a region without pixels, which is what callers test for.
    pixels = nullptr;
}

bool CanDecompressPartially(int32_t format)
{
    return IsPartialDecodeFormat(format);
}

// Returns a region whose pixels are null on failure; otherwise the caller must release it with
// Free. Pixel (px, py) of the image lies at ((py - originY) * rowLength + px - originX) * 4. For
// block formats the rectangle must already lie inside the image, as it is not checked here.
DecompressedRegion DecompressImageRegion(const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                         int32_t format, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    DecompressedRegion region;
    if (data == nullptr || width <= 0 || height <= 0)
        return region;
    // The requested rectangle plays no part in this branch, and the origin is not set.
    // ReadCompressedRectangle therefore lets PVRTC in only when the rectangle is the whole image.
    if (IsPVRTCTextureFormat(format))
    {
        // PVRTC blocks depend on their neighbours: the whole image.
        region.blockSize = width;
        region.rowLength = width;
        region.pixels = static_cast<uint8_t*>(AllocateMemory(size_t(width) * size_t(height) * 4, 16, kMemTempAlloc));
        if (region.pixels != nullptr && !DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, data,
                                                                       dataSize, width, height, region.pixels))
            region.Free();
        return region;
    }
    // Whole blocks around the rectangle. ASTC blocks are N x N (its upload
    // block size is 1, which would not address its data).
    const int32_t side = IsASTCTextureFormat(format) ? GetASTCBlockSize(format) : GetTextureFormatBlockSize(format);
    const int32_t blockBytes = GetCompressedBlockBytes(format);
    // Rounds up, because a partly covered block is stored whole: width 10 with 4-pixel blocks
    // makes 3 per row.
    const int32_t blocksPerRow = (width + side - 1) / side;
    // Integer division snaps the corner down to a block edge, and the sizes are rounded up from
    // there. With side 4, x = 5 and blockWidth = 6, left is 4 and regionW is 10 / 4 * 4 = 8, so
    // columns 4 to 11 cover 5 to 10.
    const int32_t left = x / side * side, bottom = y / side * side;
    const int32_t regionW = (x + blockWidth - left + side - 1) / side * side;
    const int32_t regionH = (y + blockHeight - bottom + side - 1) / side * side;
    region.blockSize = side;
    region.rowLength = regionW;
    region.originX = left;
    region.originY = bottom;
    region.pixels = static_cast<uint8_t*>(AllocateMemory(size_t(regionW) * size_t(regionH) * 4, 16, kMemTempAlloc));
    if (region.pixels == nullptr)
        return region;
    // Block rows beyond the data are skipped below, and their pixels then read as transparent
    // black instead of leftover memory.
    std::memset(region.pixels, 0, size_t(regionW) * size_t(regionH) * 4);
    // Each block row gets its own decode call, because the region can be narrower than the image
    // and its block rows then do not follow each other in the data.
    for (int32_t row = bottom / side; row < (bottom + regionH) / side; ++row)
    {
        // Block rows are whole blocks apart, also where the stored size rule
        // of a level does not round up.
        const size_t offset = (size_t(row) * size_t(blocksPerRow) + size_t(left / side)) * size_t(blockBytes);
        uint8_t* out = region.pixels + size_t(row * side - bottom) * size_t(regionW) * 4;
        // Also keeps the unsigned dataSize - offset below from wrapping around.
        if (offset >= dataSize)
            continue;
        DecompressNativeTextureFormat(format, kTexFormatRGBA32, regionW, side, data + offset, dataSize - offset,
                                      regionW, side, out);
    }
    return region;
}

// --- single pixels -------------------------------------------------------------

ColorRGBAf GetImagePixel(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format,
                         bool clampAddressing, int32_t x, int32_t y)
{
    // Done before anything is addressed, so that the block lookup and the offset below see a
    // coordinate inside the image.
    x = WrapCoordinate(x, width, clampAddressing);
    y = WrapCoordinate(y, height, clampAddressing);
    if (IsPartialDecodeFormat(format))
    {
        // A 1 x 1 request decodes exactly one block. For x = 6 and side 4 the region starts at
        // column 4, so the pixel is column 2 of it.
        DecompressedRegion region = DecompressImageRegion(pixels, dataSize, width, height, format, x, y, 1, 1);
        ColorRGBAf color(1, 1, 1, 1);
        if (region.pixels != nullptr)
        {
            const uint8_t* p = region.pixels +
                               (size_t(y - region.originY) * size_t(region.rowLength) + size_t(x - region.originX)) * 4;
            color = ColorRGBAf(p[0] * kInv255, p[1] * kInv255, p[2] * kInv255, p[3] * kInv255);
        }
        region.Free();
        return color;
    }
    // PVRTC ends here too, as it fails the partial test above; the caller gets white and an error.
    if (IsCompressedTextureFormat(format) || pixels == nullptr)
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBAf(1, 1, 1, 1);
    }
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    // Assumes rows lie directly after each other without padding.
    return GetPixelRGBAf(pixels + (size_t(y) * size_t(width) + size_t(x)) * bpp, format);
}

void SetImagePixel(const ImageReference& image, int32_t x, int32_t y, bool clampAddressing, const ColorRGBAf& color)
{
    if (!image.IsValid())
        return;
    x = WrapCoordinate(x, image.GetWidth(), clampAddressing);
    y = WrapCoordinate(y, image.GetHeight(), clampAddressing);
    // Goes through GetRowPtr, so the image's own row layout applies, unlike in the functions that
    // take a bare pixel pointer.
    SetPixelRGBAf(image.GetRowPtr(y) + size_t(x) * size_t(GetBytesFromTextureFormat(image.GetFormat())), color,
                  image.GetFormat());
}

// --- rectangles ----------------------------------------------------------------

namespace
{
// The size and bounds checks shared by the readers: the last failing bounds
// check is the one reported.
bool CheckReadRectangle(int32_t width, int32_t height, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Later checks overwrite earlier ones: with x = -1 and a rectangle that also reaches past the
    // height, only the height is reported.
    enum
    {
        kNone,
        kX,
        kY,
        kRight,
        kTop
    } failure = kNone;
    if (x < 0)
        failure = kX;
    if (y < 0)
        failure = kY;
    // Added in 64 bits, so that an x near the int32 maximum cannot wrap to a negative sum and
    // pass.
    if (int64_t(x) + blockWidth > width)
        failure = kRight;
    if (int64_t(y) + blockHeight > height)
        failure = kTop;
    switch (failure)
    {
    case kNone: return true;
    case kX: ErrorStringFormat("Texture rectangle is out of bounds (%d < 0)", x); break;
    case kY: ErrorStringFormat("Texture rectangle is out of bounds (%d < 0)", y); break;
    case kRight: ErrorStringFormat("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width); break;
    case kTop: ErrorStringFormat("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height); break;
    }
    return false;
}

// Compressed rectangles through partial decompression; `emit` receives the
// RGBA32 bytes of each pixel in array order.
template <class Emit>
bool ReadCompressedRectangle(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format,
                             int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Emit emit)
{
    // PVRTC can only be decoded as a whole, so a smaller rectangle of it is refused.
    const bool whole = x == 0 && y == 0 && blockWidth == width && blockHeight == height;
    if (!IsPartialDecodeFormat(format) && !(IsPVRTCTextureFormat(format) && whole))
    {
        ErrorString("Cannot access pixel data of compressed texture formats which cannot be partially decompressed "
                    "(such as Crunch).");
        return false;
    }
    DecompressedRegion region =
        DecompressImageRegion(pixels, dataSize, width, height, format, x, y, blockWidth, blockHeight);
    if (region.pixels == nullptr)
        return false;
    // Counts pixels within the rectangle, so emit gets 0 for (x, y) and blockWidth for the start
    // of the next row. The pointer it receives is valid only during the call, since the region is
    // freed afterwards.
    size_t index = 0;
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        const uint8_t* p =
            region.pixels +
            (size_t(y + row - region.originY) * size_t(region.rowLength) + size_t(x - region.originX)) * 4;
        for (int32_t column = 0; column < blockWidth; ++column, p += 4)
            emit(index++, p);
    }
    region.Free();
    return true;
}

// Narrower than ReadsThroughLayout: a single RHalf or RGBA4444 pixel can be read, but a rectangle
// of them is refused.
bool IsRectangleReadFormat(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float: return true;
    default: return false;
    }
}

// Fills the low bits with copies of the high ones, so the full range is reached: red 31 becomes
// 248 | 7 = 255, 16 becomes 128 | 4 = 132, and 0 stays 0.
ColorRGBA32 Expand565(uint16_t v)
{
    const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return ColorRGBA32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
}
}  // namespace

// The out array must hold blockWidth * blockHeight colours and is filled row by row from (x, y).
// Every failure is found before the first colour is stored, so out is then unchanged.
bool GetImagePixels(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format, int32_t x,
                    int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBAf* out)
{
    if (!CheckReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    // Must come before the format list below, which holds no compressed formats and would refuse
    // them all.
    if (IsCompressedTextureFormat(format))
        return ReadCompressedRectangle(
            pixels, dataSize, width, height, format, x, y, blockWidth, blockHeight, [out](size_t i, const uint8_t* p) {
                out[i] = ColorRGBAf(p[0] * kInv255, p[1] * kInv255, p[2] * kInv255, p[3] * kInv255);
            });
    if (!IsRectangleReadFormat(format) || pixels == nullptr)
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    size_t index = 0;
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        // The step from row to row is the image's width, not the rectangle's, so p is worked out
        // anew for each row.
        const uint8_t* p = pixels + (size_t(y + row) * size_t(width) + size_t(x)) * bpp;
        for (int32_t column = 0; column < blockWidth; ++column, p += bpp)
            out[index++] = GetPixelRGBAf(p, format);
    }
    return true;
}

// Has the same checks, order and requirements as GetImagePixels, but common formats skip the trip
// through float.
bool GetImagePixels32(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format, int32_t x,
                      int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA32* out)
{
    if (!CheckReadRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    // The region is already RGBA32, so four bytes are copied as they are; this relies on
    // ColorRGBA32 storing r, g, b, a in that order.
    if (IsCompressedTextureFormat(format))
        return ReadCompressedRectangle(pixels, dataSize, width, height, format, x, y, blockWidth, blockHeight,
                                       [out](size_t i, const uint8_t* p) { std::memcpy(&out[i], p, 4); });
    if (!IsRectangleReadFormat(format) || pixels == nullptr)
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    size_t index = 0;
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        const uint8_t* p = pixels + (size_t(y + row) * size_t(width) + size_t(x)) * bpp;
        for (int32_t column = 0; column < blockWidth; ++column, p += bpp)
        {
            ColorRGBA32& c = out[index++];
            // The direct cases only reorder bytes: ARGB32 keeps alpha in byte 0, BGRA32 has red in
            // byte 2. The default takes the half, float and RGB9e5 formats through GetPixelRGBAf.
            switch (format)
            {
            // White with the stored alpha, the same result the layout path gives for missing
            // channels.
            case kTexFormatAlpha8: c = ColorRGBA32(255, 255, 255, p[0]); break;
            case kTexFormatRGB24: c = ColorRGBA32(p[0], p[1], p[2], 255); break;
            case kTexFormatRGBA32: c = ColorRGBA32(p[0], p[1], p[2], p[3]); break;
            case kTexFormatARGB32: c = ColorRGBA32(p[1], p[2], p[3], p[0]); break;
            case kTexFormatBGRA32: c = ColorRGBA32(p[2], p[1], p[0], p[3]); break;
            case kTexFormatRGB565: c = Expand565(Load16(p)); break;
            default: c = ColorRGBA32(GetPixelRGBAf(p, format)); break;
            }
        }
    }
    return true;
}

// Here arraySize counts colours, not bytes, and may exceed the rectangle; the surplus is ignored.
// All checks run before the first write, so a failed call leaves the texture unchanged.
bool SetImagePixels(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t arraySize, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Multiplied in 64 bits: 65536 x 65536 would not fit 32 bits and could pass for a small size.
    if (int64_t(arraySize) < int64_t(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // This list decides for rectangles, not WritesThroughLayout: RGBFloat or BGRA32 can be written
    // pixel by pixel but is refused here.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRGB9e5Float:
    case kTexFormatRHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat: break;
    default: ErrorString(kUnsupportedWrite); return false;
    }
    // Tested last, so a bad argument is still reported first; null pixels alone fail without a
    // message.
    if (pixels == nullptr)
        return false;
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    size_t index = 0;
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        uint8_t* p = pixels + (size_t(y + row) * size_t(width) + size_t(x)) * bpp;
        // Colours are taken in the order GetImagePixels delivers them, so a rectangle read there
        // can be written back with the same coordinates.
        for (int32_t column = 0; column < blockWidth; ++column, p += bpp)
            SetPixelRGBAf(p, colors[index++], format);
    }
    return true;
}
