#pragma once
// Texture pixel formats and the pure size rules built on them.
//
// `TextureFormat` is the engine's one enumeration of pixel formats for
// textures, CPU images, stored texture data and uploads. The numbers are
// stored in serialized files and passed by the managed API: they never
// change. Every per-format property (bytes per pixel, size rule, block and
// minimum upload dimension, classes) lives in one table, kTextureFormatTable,
// which the functions below and the tests read.
//
// Contract:
// - Functions taking a format accept any 32-bit value; values outside 1-63
//   behave like format 0 (no bytes, not valid, no classes) unless a function
//   says otherwise.
// - Sizes: widths and heights are 32-bit signed, byte counts 64-bit. A width
//   or height of 0 or less gives size 0.
// - Nothing here allocates, reports or reads the device; the rules that read
//   the capability record live in TextureFormatCaps.h.
//
// Also here, because every back end needs them before any texture object
// exists: `TextureDimension`, `RenderTextureFormat`, `DepthBufferFormat`.

#include <cstddef>
#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatCrunchedA = 28,
    kTexFormatCrunchedB = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    // 37-40 are not assigned.
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatBlockRGB4 = 60,
    kTexFormatBlockRGBA8 = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,

    kTexFormatCount = 64,  // entries of the format table (0-63)

    // Image-only formats (never stored in a texture): four bytes alpha, blue,
    // green, red. 1001 is the blitter's own scratch value.
    kTexFormatABGR32 = 1000,
};

// How CalculateImageSize sizes one level of a format.
enum class TextureSizeRule : uint8_t
{
    None,     // no bytes (format 0, 37-40, crunched formats)
    Plain,    // height x width x bytes per pixel
    Block8,   // 4x4 blocks of 8 bytes
    Block16,  // 4x4 blocks of 16 bytes
    PVRTC2,   // (max(w,16) x max(h,8) x 2 + 7) / 8
    PVRTC4,   // (max(w,8) x max(h,8) x 4 + 7) / 8
    ETC4,     // (max(w,4) x max(h,4) x 4 + 7) / 8, not rounded to whole blocks
    ETC8,     // max(w,4) x max(h,4), not rounded to whole blocks
    ASTC,     // NxN blocks of 16 bytes (N in the table)
    YUY2,     // w x h x 2
};

enum TextureFormatClass : uint8_t
{
    kTexClassCompressed = 1 << 0,
    kTexClassAlpha = 1 << 1,
    kTexClassHalf = 1 << 2,
    kTexClassFloat = 1 << 3,
    kTexClassHDR = 1 << 4,
};

struct TextureFormatInfo
{
    const char* name;  // null for unassigned values
    int8_t bytesPerPixel;
    TextureSizeRule sizeRule;
    uint8_t astcBlock;    // N of an ASTC NxN block, 0 otherwise
    uint8_t blockSize;    // GetTextureFormatBlockSize
    uint8_t minimumSize;  // GetTextureFormatMinimumSize
    uint8_t classes;      // TextureFormatClass bits
};

// The one table of formats, indexed by value 0-63.
extern const TextureFormatInfo kTextureFormatTable[kTexFormatCount];

// The table row of a format; format 0's row for values outside 0-63.
const TextureFormatInfo& GetTextureFormatInfo(int32_t format);
// "RGBA32", ...; "ABGR32" for 1000; "" for unassigned values.
const char* GetTextureFormatString(int32_t format);

// Bytes per pixel (0 for compressed formats, 60, 61 and unassigned values).
// ABGR32 gives 4.
int32_t GetBytesFromTextureFormat(int32_t format);
int32_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format);

bool IsValidTextureFormat(int32_t format);
bool IsCompressedTextureFormat(int32_t format);
bool IsHalfTextureFormat(int32_t format);
bool IsFloatTextureFormat(int32_t format);
bool IsHDRTextureFormat(int32_t format);
bool HasAlphaTextureFormat(int32_t format);
bool IsPVRTCTextureFormat(int32_t format);
bool IsETCTextureFormat(int32_t format);  // ETC_RGB4 and the three ETC2 formats
bool IsEACTextureFormat(int32_t format);
bool IsASTCTextureFormat(int32_t format);
// Side of an ASTC block (4-12), 0 for other formats.
int32_t GetASTCBlockSize(int32_t format);
int32_t GetTextureFormatBlockSize(int32_t format);
int32_t GetTextureFormatMinimumSize(int32_t format);

uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
uint64_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t level);
uint64_t CalculateCompleteImageSize(int32_t width, int32_t height, int32_t format);
int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth);
int32_t CalculateMipLevelForSize(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// Bytes and side of the blocks the compressed row copy moves: 8 bytes for the
// 8-byte block formats, 16 otherwise; side 4, or N for ASTC.
int32_t GetCompressedBlockBytes(int32_t format);
int32_t GetCompressedBlockSide(int32_t format);

// Copies compressed data between levels of different sizes block row by block
// row. Copies min(source, destination) block rows and columns: a smaller
// destination is never written past its end. With clearRest the destination
// bytes not copied into are zeroed.
void CopyCompressedImageRows(int32_t format, const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                             int32_t dstWidth, int32_t dstHeight, bool clearRest);

// --- enumerations the back ends share ------------------------------------------

enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,  // turned into 2 before upload
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

enum class RenderTextureFormat : int32_t
{
    RGBA8 = 0,
    Depth = 1,
    RGBAHalf = 2,
    ShadowMap = 3,
    RGB565 = 4,
    RGBA4444 = 5,
    RGBA5551 = 6,
    Default = 7,
    RGB10A2 = 8,
    DefaultHDR = 9,
    RGBA16 = 10,
    RGBAFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    RGBAInt = 17,
    RGInt = 18,
    RInt = 19,
    BGRA8 = 20,
    Reserved21 = 21,
    RG11B10Float = 22,
    RG16 = 23,
    RGBA16UInt = 24,
    RG8 = 25,
};
inline constexpr int32_t kRenderTextureFormatCount = 26;

// Bytes per pixel of a render-texture format (memory accounting); 0 for
// values outside 0-25.
int32_t GetBytesFromRenderTextureFormat(RenderTextureFormat format);
bool IsValidRenderTextureFormat(int32_t format);
bool IsDepthRenderTextureFormat(RenderTextureFormat format);
bool IsHDROrDepthRenderTextureFormat(RenderTextureFormat format);

enum class DepthBufferFormat : int32_t
{
    None = 0,
    Depth16 = 1,
    Depth24 = 2,
};
// Bits of a depth request: 0 or less gives None, 1-16 Depth16, more Depth24.
DepthBufferFormat DepthBufferFormatFromBits(int32_t bits);
int32_t GetBytesFromDepthBufferFormat(DepthBufferFormat format);

// Formats the device can read pixels back into: RGB24, RGBA32, ARGB32,
// ARGBFloat, RGBAHalf, RGBAFloat, and Alpha8 on renderer kinds 8, 11 and 16.
bool IsReadPixelsFormatSupported(int32_t format, int32_t rendererKind);
