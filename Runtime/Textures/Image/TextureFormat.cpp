/*
 * Answers questions about texture formats (name, size, class, block layout) from one constant
 * table indexed by format number, and copies block-compressed images between buffers of different
 * dimensions. Lookups go through GetTextureFormatInfo, which maps unknown numbers to the empty
 * entry 0, so callers get neutral answers rather than a failure. CalculateImageSize turns an
 * entry's size rule into bytes, and the mip functions build on it by halving dimensions per level.
 * Render-texture and depth formats are separate enumerations with their own small lookups at the
 * end. Nothing here changes shared state, so no call order is needed.
 */
#include "Runtime/Textures/Image/TextureFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
using R = TextureSizeRule;
// One-letter names keep each table row on one line. A row combines them with |, and 0 means that
// the format belongs to no class.
constexpr uint8_t C = kTexClassCompressed;
constexpr uint8_t A = kTexClassAlpha;
constexpr uint8_t H = kTexClassHalf;
constexpr uint8_t F = kTexClassFloat;
constexpr uint8_t X = kTexClassHDR;
}  // namespace

// name, bytes per pixel, size rule, ASTC side, block size, minimum size, classes
const TextureFormatInfo kTextureFormatTable[kTexFormatCount] = {
    /* 0 */ {nullptr, 0, R::None, 0, 1, 1, 0},
    /* 1 */ {"Alpha8", 1, R::Plain, 0, 1, 1, A},
    /* 2 */ {"ARGB4444", 2, R::Plain, 0, 1, 1, A},
    /* 3 */ {"RGB24", 3, R::Plain, 0, 1, 1, 0},
    /* 4 */ {"RGBA32", 4, R::Plain, 0, 1, 1, A},
    /* 5 */ {"ARGB32", 4, R::Plain, 0, 1, 1, A},
    /* 6 */ {"ARGBFloat", 16, R::Plain, 0, 1, 1, A | F | X},
    /* 7 */ {"RGB565", 2, R::Plain, 0, 1, 1, 0},
    /* 8 */ {"BGR24", 3, R::Plain, 0, 1, 1, 0},
    /* 9 */ {"R16", 2, R::Plain, 0, 1, 1, A},
    /* 10 */ {"DXT1", 0, R::Block8, 0, 4, 4, C},
    /* 11 */ {"DXT3", 0, R::Block16, 0, 4, 4, C | A},
    /* 12 */ {"DXT5", 0, R::Block16, 0, 4, 4, C | A},
    /* 13 */ {"RGBA4444", 2, R::Plain, 0, 1, 1, A},
    /* 14 */ {"BGRA32", 4, R::Plain, 0, 1, 1, A},
    /* 15 */ {"RHalf", 2, R::Plain, 0, 1, 1, H | X},
    /* 16 */ {"RGHalf", 4, R::Plain, 0, 1, 1, H | X},
    /* 17 */ {"RGBAHalf", 8, R::Plain, 0, 1, 1, A | H | X},
    /* 18 */ {"RFloat", 4, R::Plain, 0, 1, 1, F | X},
    /* 19 */ {"RGFloat", 8, R::Plain, 0, 1, 1, F | X},
    /* 20 */ {"RGBAFloat", 16, R::Plain, 0, 1, 1, A | F | X},
    /* 21 */ {"YUY2", 2, R::YUY2, 0, 1, 1, 0},
    /* 22 */ {"RGB9e5Float", 4, R::Plain, 0, 1, 1, X},
    /* 23 */ {"RGBFloat", 12, R::Plain, 0, 1, 1, F | X},
    /* 24 */ {"BC6H", 0, R::Block16, 0, 4, 4, C | X},
    /* 25 */ {"BC7", 0, R::Block16, 0, 4, 4, C | A},
    /* 26 */ {"BC4", 0, R::Block8, 0, 4, 4, C},
    /* 27 */ {"BC5", 0, R::Block16, 0, 4, 4, C},
    /* 28 */ {"CrunchedA", 0, R::None, 0, 4, 1, C},
    /* 29 */ {"CrunchedB", 0, R::None, 0, 4, 1, C},
    /* 30 */ {"PVRTC_RGB2", 0, R::PVRTC2, 0, 1, 16, C},
    /* 31 */ {"PVRTC_RGBA2", 0, R::PVRTC2, 0, 1, 16, C | A},
    /* 32 */ {"PVRTC_RGB4", 0, R::PVRTC4, 0, 1, 8, C},
    /* 33 */ {"PVRTC_RGBA4", 0, R::PVRTC4, 0, 1, 8, C | A},
    /* 34 */ {"ETC_RGB4", 0, R::ETC4, 0, 4, 4, C},
    /* 35 */ {"ATC_RGB4", 0, R::Block8, 0, 4, 4, C},
    /* 36 */ {"ATC_RGBA8", 0, R::Block16, 0, 4, 4, C | A},
    /* 37 */ {nullptr, 0, R::None, 0, 1, 1, 0},
    /* 38 */ {nullptr, 0, R::None, 0, 1, 1, 0},
    /* 39 */ {nullptr, 0, R::None, 0, 1, 1, 0},
    /* 40 */ {nullptr, 0, R::None, 0, 1, 1, 0},
    /* 41 */ {"EAC_R", 0, R::ETC4, 0, 4, 4, C},
    /* 42 */ {"EAC_R_SIGNED", 0, R::ETC4, 0, 4, 4, C},
    /* 43 */ {"EAC_RG", 0, R::ETC8, 0, 4, 4, C},
    /* 44 */ {"EAC_RG_SIGNED", 0, R::ETC8, 0, 4, 4, C},
    /* 45 */ {"ETC2_RGB", 0, R::ETC4, 0, 4, 4, C},
    /* 46 */ {"ETC2_RGBA1", 0, R::ETC4, 0, 4, 4, C | A},
    /* 47 */ {"ETC2_RGBA8", 0, R::ETC8, 0, 4, 4, C | A},
    /* 48 */ {"ASTC_RGB_4x4", 0, R::ASTC, 4, 1, 1, C},
    /* 49 */ {"ASTC_RGB_5x5", 0, R::ASTC, 5, 1, 1, C},
    /* 50 */ {"ASTC_RGB_6x6", 0, R::ASTC, 6, 1, 1, C},
    /* 51 */ {"ASTC_RGB_8x8", 0, R::ASTC, 8, 1, 1, C},
    /* 52 */ {"ASTC_RGB_10x10", 0, R::ASTC, 10, 1, 1, C},
    /* 53 */ {"ASTC_RGB_12x12", 0, R::ASTC, 12, 1, 1, C},
    /* 54 */ {"ASTC_RGBA_4x4", 0, R::ASTC, 4, 1, 1, C | A},
    /* 55 */ {"ASTC_RGBA_5x5", 0, R::ASTC, 5, 1, 1, C | A},
    /* 56 */ {"ASTC_RGBA_6x6", 0, R::ASTC, 6, 1, 1, C | A},
    /* 57 */ {"ASTC_RGBA_8x8", 0, R::ASTC, 8, 1, 1, C | A},
    /* 58 */ {"ASTC_RGBA_10x10", 0, R::ASTC, 10, 1, 1, C | A},
    /* 59 */ {"ASTC_RGBA_12x12", 0, R::ASTC, 12, 1, 1, C | A},
    // 60 and 61 size like blocks but are not in the compressed set.
    /* 60 */ {"BlockRGB4", 0, R::ETC4, 0, 1, 8, 0},
    /* 61 */ {"BlockRGBA8", 0, R::ETC8, 0, 1, 8, A},
    /* 62 */ {"RG16", 2, R::Plain, 0, 1, 1, 0},
    /* 63 */ {"R8", 1, R::Plain, 0, 1, 1, 0},
};

const TextureFormatInfo& GetTextureFormatInfo(int32_t format)
{
    // Negative and too large numbers share entry 0 with the unused slots: no name, zero bytes per
    // pixel, no class bits, and a block size and minimum size of 1. The returned reference is
    // therefore always valid.
    return format >= 0 && format < kTexFormatCount ? kTextureFormatTable[format] : kTextureFormatTable[0];
}

const char* GetTextureFormatString(int32_t format)
{
    // No table row carries this name, so it is answered before the lookup.
    // GetBytesFromTextureFormat makes the same exception.
    if (format == kTexFormatABGR32)
        return "ABGR32";
    const char* name = GetTextureFormatInfo(format).name;
    // Unused slots have a null name; callers get an empty string and need no null check.
    return name != nullptr ? name : "";
}

int32_t GetBytesFromTextureFormat(int32_t format)
{
    // Block-compressed formats yield 0 here because a pixel has no whole number of bytes;
    // CalculateImageSize gives their size.
    return format == kTexFormatABGR32 ? 4 : GetTextureFormatInfo(format).bytesPerPixel;
}

int32_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format)
{
    // Rows are tightly packed with no alignment padding: 5 pixels of RGB24 take 15 bytes. The
    // product is 32-bit, and block-compressed formats give 0.
    return width * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int32_t format)
{
    // Crunched formats are sized and stored but never accepted by a texture.
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    // A null name marks the unused slots 0 and 37 to 40, so giving a slot a name also makes it
    // valid.
    return info.name != nullptr && format != kTexFormatCrunchedA && format != kTexFormatCrunchedB;
}

static bool HasClass(int32_t format, uint8_t bits)
{
    // One matching bit is enough, so passing several bits asks whether the format has at least one
    // of them.
    return (GetTextureFormatInfo(format).classes & bits) != 0;
}

bool IsCompressedTextureFormat(int32_t format)
{
    return HasClass(format, kTexClassCompressed);
}
bool IsHalfTextureFormat(int32_t format)
{
    return HasClass(format, kTexClassHalf);
}
bool IsFloatTextureFormat(int32_t format)
{
    // Half formats do not carry this bit, and neither do RGB9e5Float and BC6H. Use
    // IsHDRTextureFormat to cover all of these together with the float formats.
    return HasClass(format, kTexClassFloat);
}
bool IsHDRTextureFormat(int32_t format)
{
    return HasClass(format, kTexClassHDR);
}
bool HasAlphaTextureFormat(int32_t format)
{
    return HasClass(format, kTexClassAlpha);
}

bool IsPVRTCTextureFormat(int32_t format)
{
    // The range tests here and below rely on each family having consecutive numbers; a format
    // inserted inside a range joins that family.
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}
bool IsETCTextureFormat(int32_t format)
{
    // ETC_RGB4 is numbered apart from the ETC2 formats, with the EAC formats between them, so one
    // range cannot cover both.
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
}
bool IsEACTextureFormat(int32_t format)
{
    return format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED;
}
bool IsASTCTextureFormat(int32_t format)
{
    return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
}

int32_t GetASTCBlockSize(int32_t format)
{
    return GetTextureFormatInfo(format).astcBlock;
}

int32_t GetTextureFormatBlockSize(int32_t format)
{
    // ASTC rows hold 1 here, and so do PVRTC rows. The ASTC footprint comes from GetASTCBlockSize
    // or GetCompressedBlockSide.
    return GetTextureFormatInfo(format).blockSize;
}

int32_t GetTextureFormatMinimumSize(int32_t format)
{
    return GetTextureFormatInfo(format).minimumSize;
}

static uint64_t Blocks(int64_t size, int64_t side)
{
    // Rounds up so that a partial block counts as a whole one: 6 pixels with side 4 give (6 + 3) /
    // 4 = 2. A size of 0 gives 0, and side must not be 0.
    return uint64_t((size + side - 1) / side);
}

uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    // Widened before multiplying: a 32768x32768 RGBA32 image takes 2^32 bytes, which 32-bit
    // arithmetic could not hold.
    const int64_t w = width;
    const int64_t h = height;
    switch (info.sizeRule)
    {
    case R::None: return 0;
    case R::Plain: return uint64_t(h * (w * info.bytesPerPixel));
    case R::Block8: return Blocks(w, 4) * Blocks(h, 4) * 8;
    case R::Block16: return Blocks(w, 4) * Blocks(h, 4) * 16;
    // Small levels are raised to 16x8 pixels at 2 bits each, so a 4x4 level still takes 256 bits,
    // or 32 bytes. The 4-bit rule below reaches the same 32 bytes from its 8x8 minimum.
    case R::PVRTC2: return uint64_t((std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8);
    case R::PVRTC4: return uint64_t((std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8);
    // Each side is raised to at least 4 but not rounded up to a multiple of 4: 2x2 takes 8 bytes,
    // while 5x4 takes 80 bits, or 10 bytes, not two full blocks.
    case R::ETC4: return uint64_t((std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8);
    case R::ETC8: return uint64_t(std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4));
    // An ASTC block takes 16 bytes whatever its footprint, so larger blocks mean fewer bits per
    // pixel. 100x100 with 6x6 blocks is 17 * 17 * 16 = 4624 bytes.
    case R::ASTC: return Blocks(w, info.astcBlock) * Blocks(h, info.astcBlock) * 16;
    case R::YUY2: return uint64_t(w * h * 2);
    }
    return 0;
}

uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level)
    {
        // Shifting a 32-bit value by 32 or more is undefined, so the shift count wraps at 32.
        const int32_t shift = level & 31;
        // A side that has reached 1 stays there while the other keeps halving. For 8x2 RGBA32 with
        // 4 levels the sizes are 64, 16, 8 and 4 bytes, 92 in total.
        total += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return total;
}

uint64_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t level)
{
    const int32_t shift = level & 31;
    // Dimensions are raised to 1 before the size is computed, so a zero width or height is sized
    // as 1 here, whereas CalculateImageMipMapSize returns 0 for it.
    return CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
}

uint64_t CalculateCompleteImageSize(int32_t width, int32_t height, int32_t format)
{
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

// floor(log2(v)) by a nibble table after shifts of 16, 8 and 4; -1 for 0.
static int32_t HighestBit(uint32_t v)
{
    // The shifts leave v below 16, so it always fits this table. For 300, the shift by 8 leaves 1
    // and base 8, and the result is 8 + 0 = 8.
    static constexpr int8_t kNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int32_t base = 0;
    if (v >> 16)
    {
        v >>= 16;
        base += 16;
    }
    if (v >> 8)
    {
        v >>= 8;
        base += 8;
    }
    if (v >> 4)
    {
        v >>= 4;
        base += 4;
    }
    return base + kNibble[v];
}

int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth)
{
    const int32_t largest = std::max(std::max(width, height), std::max(depth, 0));
    // The largest side sets the length of the chain down to 1x1: 256x64 has highest bit 8, hence 9
    // levels. If no side is positive, -1 + 1 gives 0 levels.
    return HighestBit(uint32_t(std::max(largest, 0))) + 1;
}

static int32_t CeilLog2(int32_t v)
{
    if (v <= 1)
        return 0;
    // Subtracting 1 first keeps exact powers of two from rounding up: 4 gives 2, while 5 gives 3.
    return HighestBit(uint32_t(v - 1)) + 1;
}

int32_t CalculateMipLevelForSize(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight)
{
    // The side that must shrink more decides: from 1024x512 to 256x256 the differences are 2 and
    // 1, so level 2 is chosen. Enlarging gives a negative difference, which becomes level 0. The
    // result is not limited to the number of levels a texture has.
    const int32_t level = std::max(CeilLog2(srcWidth) - CeilLog2(dstWidth), CeilLog2(srcHeight) - CeilLog2(dstHeight));
    return level < 1 ? 0 : level;
}

int32_t GetCompressedBlockBytes(int32_t format)
{
    const TextureSizeRule rule = GetTextureFormatInfo(format).sizeRule;
    // Every other rule falls through to 16, uncompressed ones included, so the answer means
    // something only for block formats.
    return rule == R::Block8 || rule == R::ETC4 ? 8 : 16;
}

int32_t GetCompressedBlockSide(int32_t format)
{
    const int32_t astc = GetASTCBlockSize(format);
    return astc != 0 ? astc : 4;
}

void CopyCompressedImageRows(int32_t format, const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                             int32_t dstWidth, int32_t dstHeight, bool clearRest)
{
    // Works in whole blocks, with partial ones rounded up, so both buffers must be laid out that
    // way: a 6x6 image with 8-byte 4x4 blocks is 2 rows of 16 bytes. Negative dimensions count as
    // 0 and copy nothing.
    const int64_t side = GetCompressedBlockSide(format);
    const int64_t blockBytes = GetCompressedBlockBytes(format);
    const int64_t srcStride = int64_t(Blocks(std::max(srcWidth, 0), side)) * blockBytes;
    const int64_t dstStride = int64_t(Blocks(std::max(dstWidth, 0), side)) * blockBytes;
    const int64_t srcRows = int64_t(Blocks(std::max(srcHeight, 0), side));
    const int64_t dstRows = int64_t(Blocks(std::max(dstHeight, 0), side));
    const int64_t copyRows = std::min(srcRows, dstRows);
    const int64_t copyBytes = std::min(srcStride, dstStride);
    for (int64_t row = 0; row < copyRows; ++row)
    {
        // Each side advances by its own stride, which keeps the top-left corner aligned when
        // widths differ. Copying 16x16 DXT1 into 8x8 takes the first 16 bytes of each 32-byte
        // source row, for 2 rows. The buffers must not overlap.
        std::memcpy(dst + row * dstStride, src + row * srcStride, size_t(copyBytes));
        if (clearRest && dstStride > copyBytes)
            std::memset(dst + row * dstStride + copyBytes, 0, size_t(dstStride - copyBytes));
    }
    // Block rows below the copied area are contiguous, so one call clears them. Without clearRest,
    // uncovered destination bytes keep their old contents.
    if (clearRest && dstRows > copyRows)
        std::memset(dst + copyRows * dstStride, 0, size_t((dstRows - copyRows) * dstStride));
}

// --- render-texture and depth formats ------------------------------------------

static constexpr int8_t kRenderTextureFormatBytes[kRenderTextureFormatCount] = {
    4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2,
};

bool IsValidRenderTextureFormat(int32_t format)
{
    return format >= 0 && format < kRenderTextureFormatCount;
}

int32_t GetBytesFromRenderTextureFormat(RenderTextureFormat format)
{
    const int32_t value = int32_t(format);
    // The check comes before the lookup because a value cast from outside the enumeration would
    // index past the table.
    return IsValidRenderTextureFormat(value) ? kRenderTextureFormatBytes[value] : 0;
}

bool IsDepthRenderTextureFormat(RenderTextureFormat format)
{
    return format == RenderTextureFormat::Depth || format == RenderTextureFormat::ShadowMap;
}

bool IsHDROrDepthRenderTextureFormat(RenderTextureFormat format)
{
    switch (format)
    {
    case RenderTextureFormat::Depth:
    case RenderTextureFormat::RGBAHalf:
    case RenderTextureFormat::ShadowMap:
    case RenderTextureFormat::RGBAFloat:
    case RenderTextureFormat::RGFloat:
    case RenderTextureFormat::RGHalf:
    case RenderTextureFormat::RFloat:
    case RenderTextureFormat::RHalf:
    case RenderTextureFormat::RG11B10Float: return true;
    default: return false;
    }
}

DepthBufferFormat DepthBufferFormatFromBits(int32_t bits)
{
    if (bits <= 0)
        return DepthBufferFormat::None;
    // 1 to 16 bits select Depth16 and anything above selects Depth24, so a request for 32 bits
    // also gets Depth24.
    return bits <= 16 ? DepthBufferFormat::Depth16 : DepthBufferFormat::Depth24;
}

int32_t GetBytesFromDepthBufferFormat(DepthBufferFormat format)
{
    switch (format)
    {
    case DepthBufferFormat::Depth16: return 2;
    // Counted as 4 bytes per pixel, not 3.
    case DepthBufferFormat::Depth24: return 4;
    default: return 0;
    }
}

bool IsReadPixelsFormatSupported(int32_t format, int32_t rendererKind)
{
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat: return true;
    // Alpha8 is the only format here whose answer depends on rendererKind; the others ignore it.
    case kTexFormatAlpha8: return rendererKind == 8 || rendererKind == 11 || rendererKind == 16;
    default: return false;
    }
}
