/*
 * Describes the pixel formats and converts single texels between stored bytes and colour, depth or
 * stencil values. kFormats answers questions of size and kind. The colour codecs try the byte
 * layouts, then the wide layouts, then two packed 16-bit formats, and return false when none fits.
 * Colours are linear floats on the caller's side; the sRGB curve is applied while encoding and
 * undone while decoding. Depth and stencil are coded separately because combined formats keep both
 * in one texel, where each encoder must leave the other's bits alone.
 */
#include "Platform/Metal/MetalPixelFormats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace metal
{
namespace
{

// One row per format, in the enumeration's order (checked below).
// name, block w, block h, bytes, compressed, depth, stencil, srgb
constexpr PixelFormatInfo kFormats[] = {
    {"Invalid", 1, 1, 0, false, false, false, false},
    {"A8Unorm", 1, 1, 1, false, false, false, false},
    {"R8Unorm", 1, 1, 1, false, false, false, false},
    {"R8Unorm_sRGB", 1, 1, 1, false, false, false, true},
    {"R8Snorm", 1, 1, 1, false, false, false, false},
    {"R8Uint", 1, 1, 1, false, false, false, false},
    {"RG8Unorm", 1, 1, 2, false, false, false, false},
    {"RG8Unorm_sRGB", 1, 1, 2, false, false, false, true},
    {"R16Unorm", 1, 1, 2, false, false, false, false},
    {"R16Float", 1, 1, 2, false, false, false, false},
    {"R16Uint", 1, 1, 2, false, false, false, false},
    {"RG16Unorm", 1, 1, 4, false, false, false, false},
    {"RG16Float", 1, 1, 4, false, false, false, false},
    {"B5G6R5Unorm", 1, 1, 2, false, false, false, false},
    {"A1BGR5Unorm", 1, 1, 2, false, false, false, false},
    {"ABGR4Unorm", 1, 1, 2, false, false, false, false},
    {"R32Uint", 1, 1, 4, false, false, false, false},
    {"R32Float", 1, 1, 4, false, false, false, false},
    {"RGBA8Unorm", 1, 1, 4, false, false, false, false},
    {"RGBA8Unorm_sRGB", 1, 1, 4, false, false, false, true},
    {"BGRA8Unorm", 1, 1, 4, false, false, false, false},
    {"BGRA8Unorm_sRGB", 1, 1, 4, false, false, false, true},
    {"RGB10A2Unorm", 1, 1, 4, false, false, false, false},
    {"RG11B10Float", 1, 1, 4, false, false, false, false},
    {"RGB9E5Float", 1, 1, 4, false, false, false, false},
    {"GBGR422", 2, 1, 4, false, false, false, false},
    {"RG32Uint", 1, 1, 8, false, false, false, false},
    {"RG32Float", 1, 1, 8, false, false, false, false},
    {"RGBA16Unorm", 1, 1, 8, false, false, false, false},
    {"RGBA16Float", 1, 1, 8, false, false, false, false},
    {"RGBA32Uint", 1, 1, 16, false, false, false, false},
    {"RGBA32Float", 1, 1, 16, false, false, false, false},
    {"PVRTC_RGB_2BPP", 8, 4, 8, true, false, false, false},
    {"PVRTC_RGB_2BPP_sRGB", 8, 4, 8, true, false, false, true},
    {"PVRTC_RGB_4BPP", 4, 4, 8, true, false, false, false},
    {"PVRTC_RGB_4BPP_sRGB", 4, 4, 8, true, false, false, true},
    {"PVRTC_RGBA_2BPP", 8, 4, 8, true, false, false, false},
    {"PVRTC_RGBA_2BPP_sRGB", 8, 4, 8, true, false, false, true},
    {"PVRTC_RGBA_4BPP", 4, 4, 8, true, false, false, false},
    {"PVRTC_RGBA_4BPP_sRGB", 4, 4, 8, true, false, false, true},
    {"EAC_R11Unorm", 4, 4, 8, true, false, false, false},
    {"EAC_R11Snorm", 4, 4, 8, true, false, false, false},
    {"EAC_RG11Unorm", 4, 4, 16, true, false, false, false},
    {"EAC_RG11Snorm", 4, 4, 16, true, false, false, false},
    {"EAC_RGBA8", 4, 4, 16, true, false, false, false},
    {"EAC_RGBA8_sRGB", 4, 4, 16, true, false, false, true},
    {"ETC2_RGB8", 4, 4, 8, true, false, false, false},
    {"ETC2_RGB8_sRGB", 4, 4, 8, true, false, false, true},
    {"ETC2_RGB8A1", 4, 4, 8, true, false, false, false},
    {"ETC2_RGB8A1_sRGB", 4, 4, 8, true, false, false, true},
    {"ASTC_4x4_LDR", 4, 4, 16, true, false, false, false},
    {"ASTC_4x4_sRGB", 4, 4, 16, true, false, false, true},
    {"ASTC_5x5_LDR", 5, 5, 16, true, false, false, false},
    {"ASTC_5x5_sRGB", 5, 5, 16, true, false, false, true},
    {"ASTC_6x6_LDR", 6, 6, 16, true, false, false, false},
    {"ASTC_6x6_sRGB", 6, 6, 16, true, false, false, true},
    {"ASTC_8x8_LDR", 8, 8, 16, true, false, false, false},
    {"ASTC_8x8_sRGB", 8, 8, 16, true, false, false, true},
    {"ASTC_10x10_LDR", 10, 10, 16, true, false, false, false},
    {"ASTC_10x10_sRGB", 10, 10, 16, true, false, false, true},
    {"ASTC_12x12_LDR", 12, 12, 16, true, false, false, false},
    {"ASTC_12x12_sRGB", 12, 12, 16, true, false, false, true},
    {"Depth16Unorm", 1, 1, 2, false, true, false, false},
    {"Depth32Float", 1, 1, 4, false, true, false, false},
    {"Stencil8", 1, 1, 1, false, false, true, false},
    {"Depth24Unorm_Stencil8", 1, 1, 4, false, true, true, false},
    {"Depth32Float_Stencil8", 1, 1, 8, false, true, true, false},
};
// Catches a missing or extra row. The order has to be kept by hand, because GetPixelFormatInfo
// uses the enumerator as the index.
static_assert(std::size(kFormats) == static_cast<size_t>(MTLPixelFormat::Count),
              "one row per pixel format, in the enumeration's order");

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// A straight line near zero and a power curve above it. Linear 0.5 becomes about 0.735, which is
// stored as byte 188.
float LinearToSrgb(float v)
{
    v = Clamp01(v);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The inverse curve, without a clamp: DecodeColor passes values from FromUnorm, which already lie
// in 0 to 1. Byte 188 comes back as about 0.503.
float SrgbToLinear(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Clamps, scales and rounds to nearest: 0.5 with a max of 255 is 127.5 and becomes 128. The
// largest max used here, 0xFFFFFF, still fits a float exactly, so 1.0 gives exactly max.
uint32_t ToUnorm(float v, uint32_t max)
{
    return static_cast<uint32_t>(std::lround(Clamp01(v) * static_cast<float>(max)));
}

float FromUnorm(uint32_t v, uint32_t max)
{
    return static_cast<float>(v) / static_cast<float>(max);
}

// `index` counts components, not bytes: index 2 of a uint16_t writes bytes 4 and 5. memcpy allows
// a texel address that is not aligned for T.
template <class T>
void Store(uint8_t* texel, size_t index, T value)
{
    std::memcpy(texel + index * sizeof(T), &value, sizeof(T));
}

template <class T>
T Load(const uint8_t* texel, size_t index)
{
    T value;
    std::memcpy(&value, texel + index * sizeof(T), sizeof(T));
    return value;
}

// The channel order of the 8-bit formats: which colour component each byte holds.
enum Channel : uint8_t
{
    R,
    G,
    B,
    A
};

float Component(const TexelColor& c, Channel channel)
{
    switch (channel)
    {
    case R: return c.r;
    case G: return c.g;
    case B: return c.b;
    // The default stands for A and also gives the function a result for any other value.
    default: return c.a;
    }
}

void SetComponent(TexelColor& c, Channel channel, float value)
{
    switch (channel)
    {
    case R: c.r = value; break;
    case G: c.g = value; break;
    case B: c.b = value; break;
    default: c.a = value; break;
    }
}

struct ByteLayout
{
    MTLPixelFormat format;
    // Bytes in use. Entries of `channels` past this count are zero, which equals R, so loops must
    // stop at `count`.
    uint8_t count;
    std::array<Channel, 4> channels;
};

// Byte i of a texel holds channels[i], so BGRA has blue in byte 0. The sRGB formats repeat the
// order of their linear twins; the curve is chosen by PixelFormatInfo::srgb. A row added here
// makes HasTexelCodec, EncodeColor and DecodeColor accept the format together.
constexpr ByteLayout kByteLayouts[] = {
    {MTLPixelFormat::A8Unorm, 1, {A}},
    {MTLPixelFormat::R8Unorm, 1, {R}},
    {MTLPixelFormat::R8Unorm_sRGB, 1, {R}},
    {MTLPixelFormat::RG8Unorm, 2, {R, G}},
    {MTLPixelFormat::RG8Unorm_sRGB, 2, {R, G}},
    {MTLPixelFormat::RGBA8Unorm, 4, {R, G, B, A}},
    {MTLPixelFormat::RGBA8Unorm_sRGB, 4, {R, G, B, A}},
    {MTLPixelFormat::BGRA8Unorm, 4, {B, G, R, A}},
    {MTLPixelFormat::BGRA8Unorm_sRGB, 4, {B, G, R, A}},
};

// Null means the format is not byte-based, and the callers go on to the next family.
const ByteLayout* FindByteLayout(MTLPixelFormat format)
{
    for (const ByteLayout& layout : kByteLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// Formats stored as 16- or 32-bit components in R, G, B, A order.
struct WideLayout
{
    MTLPixelFormat format;
    uint8_t count;
    // Selects both the component's size and its coding: Unorm16 and Half take two bytes, Float32
    // takes four.
    enum Kind : uint8_t
    {
        Unorm16,
        Half,
        Float32
    } kind;
};

constexpr WideLayout kWideLayouts[] = {
    {MTLPixelFormat::R16Unorm, 1, WideLayout::Unorm16},    {MTLPixelFormat::RG16Unorm, 2, WideLayout::Unorm16},
    {MTLPixelFormat::RGBA16Unorm, 4, WideLayout::Unorm16}, {MTLPixelFormat::R16Float, 1, WideLayout::Half},
    {MTLPixelFormat::RG16Float, 2, WideLayout::Half},      {MTLPixelFormat::RGBA16Float, 4, WideLayout::Half},
    {MTLPixelFormat::R32Float, 1, WideLayout::Float32},    {MTLPixelFormat::RG32Float, 2, WideLayout::Float32},
    {MTLPixelFormat::RGBA32Float, 4, WideLayout::Float32},
};

const WideLayout* FindWideLayout(MTLPixelFormat format)
{
    for (const WideLayout& layout : kWideLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

}  // namespace

const PixelFormatInfo& GetPixelFormatInfo(MTLPixelFormat format)
{
    size_t index = static_cast<size_t>(format);
    // A value outside the enumeration gets the "Invalid" row. Its zero bytes per block make the
    // sizes come out as 0, and its 1x1 block keeps the divisions valid.
    return kFormats[index < std::size(kFormats) ? index : 0];
}

uint32_t PixelFormatBytesPerRow(MTLPixelFormat format, uint32_t width)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    // Rounds up to whole blocks: a width of 10 in ASTC_4x4_LDR is (10 + 3) / 4 = 3 blocks, or 48
    // bytes. A width of 0 gives 0.
    uint32_t blocks = (width + info.blockWidth - 1) / info.blockWidth;
    return blocks * info.bytesPerBlock;
}

uint64_t PixelFormatBytesPerImage(MTLPixelFormat format, uint32_t width, uint32_t height)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    // Counts rows of blocks, not of texels: 10x10 in ETC2_RGB8 is 3 rows of 24 bytes, 72 in all.
    // The 64-bit type keeps the product below from being cut to 32 bits.
    uint64_t rows = (height + info.blockHeight - 1) / info.blockHeight;
    return rows * PixelFormatBytesPerRow(format, width);
}

bool HasTexelCodec(MTLPixelFormat format)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    // True here refers to the depth and stencil functions; the colour functions still return false
    // for these formats.
    if (info.depth || info.stencil)
        return true;
    // Must name the same formats that EncodeColor and DecodeColor handle. Compressed, integer and
    // signed normalized formats have no codec, nor do some packed ones such as RGB10A2Unorm and
    // RGB9E5Float.
    return FindByteLayout(format) || FindWideLayout(format) || format == MTLPixelFormat::B5G6R5Unorm ||
           format == MTLPixelFormat::ABGR4Unorm;
}

// Writes just the bytes of one texel, drops components the format lacks and leaves the texel
// untouched when it returns false.
bool EncodeColor(MTLPixelFormat format, const TexelColor& color, uint8_t* texel)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    if (const ByteLayout* layout = FindByteLayout(format))
    {
        for (uint8_t i = 0; i < layout->count; ++i)
        {
            float v = Component(color, layout->channels[i]);
            // Alpha is stored linearly even in sRGB formats.
            if (info.srgb && layout->channels[i] != A)
                v = LinearToSrgb(v);
            texel[i] = static_cast<uint8_t>(ToUnorm(v, 255));
        }
        return true;
    }
    if (const WideLayout* layout = FindWideLayout(format))
    {
        const float components[4] = {color.r, color.g, color.b, color.a};
        for (uint8_t i = 0; i < layout->count; ++i)
        {
            // Unorm16 clamps to 0 to 1, while the two float kinds keep negative values and values
            // above 1.
            switch (layout->kind)
            {
            case WideLayout::Unorm16:
                Store<uint16_t>(texel, i, static_cast<uint16_t>(ToUnorm(components[i], 65535)));
                break;
            case WideLayout::Half: Store<uint16_t>(texel, i, FloatToHalf(components[i])); break;
            case WideLayout::Float32: Store<float>(texel, i, components[i]); break;
            }
        }
        return true;
    }
    if (format == MTLPixelFormat::B5G6R5Unorm)
    {
        // Red takes the top 5 bits, green the middle 6 and blue the low 5, so pure red is 31 << 11
        // = 0xF800.
        uint16_t v =
            static_cast<uint16_t>((ToUnorm(color.r, 31) << 11) | (ToUnorm(color.g, 63) << 5) | ToUnorm(color.b, 31));
        Store<uint16_t>(texel, 0, v);
        return true;
    }
    if (format == MTLPixelFormat::ABGR4Unorm)
    {
        // Red is in the top four bits and alpha in the lowest, so opaque red is 0xF00F.
        uint16_t v = static_cast<uint16_t>((ToUnorm(color.r, 15) << 12) | (ToUnorm(color.g, 15) << 8) |
                                           (ToUnorm(color.b, 15) << 4) | ToUnorm(color.a, 15));
        Store<uint16_t>(texel, 0, v);
        return true;
    }
    return false;
}

bool DecodeColor(MTLPixelFormat format, const uint8_t* texel, TexelColor& color)
{
    const PixelFormatInfo& info = GetPixelFormatInfo(format);
    // Channels the format lacks keep these defaults: A8Unorm decodes to black with the stored
    // alpha. The colour is overwritten even when the function returns false.
    color = TexelColor{0, 0, 0, 1};
    if (const ByteLayout* layout = FindByteLayout(format))
    {
        for (uint8_t i = 0; i < layout->count; ++i)
        {
            float v = FromUnorm(texel[i], 255);
            if (info.srgb && layout->channels[i] != A)
                v = SrgbToLinear(v);
            SetComponent(color, layout->channels[i], v);
        }
        return true;
    }
    if (const WideLayout* layout = FindWideLayout(format))
    {
        // The same defaults for one- and two-component formats: R16Float gives (r, 0, 0, 1).
        float components[4] = {0, 0, 0, 1};
        for (uint8_t i = 0; i < layout->count; ++i)
        {
            switch (layout->kind)
            {
            case WideLayout::Unorm16: components[i] = FromUnorm(Load<uint16_t>(texel, i), 65535); break;
            case WideLayout::Half: components[i] = HalfToFloat(Load<uint16_t>(texel, i)); break;
            case WideLayout::Float32: components[i] = Load<float>(texel, i); break;
            }
        }
        color = TexelColor{components[0], components[1], components[2], components[3]};
        return true;
    }
    if (format == MTLPixelFormat::B5G6R5Unorm)
    {
        uint16_t v = Load<uint16_t>(texel, 0);
        // The top field needs no mask because v has 16 bits: 0xF800 >> 11 is 31, which decodes to
        // red 1.0.
        color = TexelColor{FromUnorm(v >> 11, 31), FromUnorm((v >> 5) & 63, 63), FromUnorm(v & 31, 31), 1};
        return true;
    }
    if (format == MTLPixelFormat::ABGR4Unorm)
    {
        uint16_t v = Load<uint16_t>(texel, 0);
        color = TexelColor{FromUnorm(v >> 12, 15), FromUnorm((v >> 8) & 15, 15), FromUnorm((v >> 4) & 15, 15),
                           FromUnorm(v & 15, 15)};
        return true;
    }
    return false;
}

bool EncodeDepth(MTLPixelFormat format, double depth, uint8_t* texel)
{
    // Clamped for the float formats too, so a depth of 1.5 is stored as 1.0.
    float d = Clamp01(static_cast<float>(depth));
    switch (format)
    {
    case MTLPixelFormat::Depth16Unorm: Store<uint16_t>(texel, 0, static_cast<uint16_t>(ToUnorm(d, 65535))); return true;
    case MTLPixelFormat::Depth32Float:
    // Writes bytes 0 to 3, so the stencil in byte 4 of the combined format survives.
    case MTLPixelFormat::Depth32Float_Stencil8: Store<float>(texel, 0, d); return true;
    case MTLPixelFormat::Depth24Unorm_Stencil8: {
        // Reads the texel first to keep the stencil in the top byte, so the texel must already
        // hold initialized bytes. Depth 1.0 over stencil 0x80 gives 0x80FFFFFF.
        uint32_t v = (Load<uint32_t>(texel, 0) & 0xFF000000u) | ToUnorm(d, 0xFFFFFF);
        Store<uint32_t>(texel, 0, v);
        return true;
    }
    default: return false;
    }
}

bool EncodeStencil(MTLPixelFormat format, uint32_t stencil, uint8_t* texel)
{
    // Keeps the low 8 bits: 0x1FF is stored as 0xFF.
    uint8_t s = static_cast<uint8_t>(stencil);
    switch (format)
    {
    case MTLPixelFormat::Stencil8: texel[0] = s; return true;
    // On a little-endian machine byte 3 is the top byte of the 32-bit word, the one EncodeDepth
    // preserves.
    case MTLPixelFormat::Depth24Unorm_Stencil8: texel[3] = s; return true;
    // The stencil follows the four bytes of the float depth; bytes 5 to 7 of the texel are not
    // written.
    case MTLPixelFormat::Depth32Float_Stencil8: texel[4] = s; return true;
    default: return false;
    }
}

// Sets `depth` only when it returns true. Float depths come back as stored, without a clamp.
bool DecodeDepth(MTLPixelFormat format, const uint8_t* texel, double& depth)
{
    switch (format)
    {
    case MTLPixelFormat::Depth16Unorm: depth = FromUnorm(Load<uint16_t>(texel, 0), 65535); return true;
    case MTLPixelFormat::Depth32Float:
    case MTLPixelFormat::Depth32Float_Stencil8: depth = Load<float>(texel, 0); return true;
    case MTLPixelFormat::Depth24Unorm_Stencil8:
        // The mask removes the stencil byte, which would otherwise push the result above 1.
        depth = FromUnorm(Load<uint32_t>(texel, 0) & 0xFFFFFF, 0xFFFFFF);
        return true;
    default: return false;
    }
}

// Reads the same byte positions that EncodeStencil writes and leaves `stencil` unchanged when the
// format has none.
bool DecodeStencil(MTLPixelFormat format, const uint8_t* texel, uint32_t& stencil)
{
    switch (format)
    {
    case MTLPixelFormat::Stencil8: stencil = texel[0]; return true;
    case MTLPixelFormat::Depth24Unorm_Stencil8: stencil = texel[3]; return true;
    case MTLPixelFormat::Depth32Float_Stencil8: stencil = texel[4]; return true;
    default: return false;
    }
}

// Takes the float apart and rebuilds it with 5 exponent and 10 mantissa bits, rounding to nearest
// and ties to even. Values too large become infinity and values too small become zero, both with
// their sign kept.
uint16_t FloatToHalf(float value)
{
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // A NaN must keep a nonzero mantissa or it would turn into infinity, so 0x200 is set; its
    // other mantissa bits are dropped.
    if (exponent == 0xFF)  // infinity or NaN
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Moves the exponent from the float bias of 127 to the half bias of 15: 1.0 has 127, which
    // becomes 15 and gives 0x3C00.
    int e = static_cast<int>(exponent) - 127 + 15;
    // Reached from 65536 upwards, since 2 to the 16th gives e = 31.
    if (e >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    // Below 2 to the -14th a half has no normal form and is stored as a multiple of 2 to the
    // -24th.
    if (e <= 0)
    {
        // Less than half of the smallest subnormal, so it rounds to zero. Zero itself and the
        // float subnormals also end here, with e = -112.
        if (e < -10)
            return static_cast<uint16_t>(sign);
        // Subnormal halves have no implied leading one, so it is made explicit before the shift.
        mantissa |= 0x800000u;
        // Lies between 14 and 24 for e from 0 down to -10, so the 32-bit shifts are valid. For 2
        // to the -24th, e is -9, the shift is 23 and `half` becomes 1.
        uint32_t shift = static_cast<uint32_t>(14 - e);
        uint32_t half = mantissa >> shift;
        uint32_t rest = mantissa & ((1u << shift) - 1);
        uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1)))
            ++half;
        // Rounding 0x3FF up gives 0x400, which is already the right code for the smallest normal
        // half.
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    // The 13 bits that are cut off; 0x1000 is exactly half of the last kept bit. For 65520 `half`
    // is 0x7BFF and `rest` is 0x1000, a tie on an odd value, so it rounds up to 0x7C00, infinity.
    uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1)))
        ++half;  // may carry into the exponent, which rounds up to infinity correctly
    return static_cast<uint16_t>(sign | half);
}

// Exact for finite values, since a float can represent all finite halves; no rounding is needed.
float HalfToFloat(uint16_t half)
{
    uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0)
    {
        // Zero needs its own branch: the loop below would never find a leading one in it.
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Shifts a subnormal until its leading one reaches bit 10 and lowers the exponent to
            // match. 0x0001 takes 10 shifts, so e is 9 and the exponent 127 - 15 - 9 = 103, which
            // is 2 to the -24th. The mask then drops the leading one, which a float implies.
            int e = -1;
            do
            {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    return std::bit_cast<float>(bits);
}

}  // namespace metal
