#pragma once
// Sizes and texel encodings of the stand-in's pixel formats: how many bytes a
// block of texels takes, and, for the formats the stand-in writes itself
// (clears, resolves, mipmap generation), how a colour, depth or stencil value
// is stored.
//
// Contract:
// - Every format has a block size (1x1 for uncompressed formats) and bytes per
//   block; Invalid has zero bytes and is refused by every creator.
// - Encode/Decode work on "plain" formats only (uncompressed colour formats,
//   depth and stencil); HasTexelCodec says which. sRGB formats store colours
//   encoded with the sRGB curve and decode them back to linear values.

#include <cstdint>

#include "Platform/Metal/MetalTypes.h"

namespace metal
{

struct PixelFormatInfo
{
    const char* name;
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t bytesPerBlock;
    bool compressed;
    bool depth;
    bool stencil;
    bool srgb;
};

const PixelFormatInfo& GetPixelFormatInfo(MTLPixelFormat format);

// Bytes of one row of blocks and of one 2-D image of the given size.
uint32_t PixelFormatBytesPerRow(MTLPixelFormat format, uint32_t width);
uint64_t PixelFormatBytesPerImage(MTLPixelFormat format, uint32_t width, uint32_t height);

// True when the stand-in can encode and decode texels of the format.
bool HasTexelCodec(MTLPixelFormat format);

// A colour in linear space (r, g, b, a).
struct TexelColor
{
    float r = 0, g = 0, b = 0, a = 0;
};

// Writes or reads one texel's colour; false for formats without a codec and
// for depth or stencil formats.
bool EncodeColor(MTLPixelFormat format, const TexelColor& color, uint8_t* texel);
bool DecodeColor(MTLPixelFormat format, const uint8_t* texel, TexelColor& color);

// The depth and stencil parts of one texel of a depth or stencil format
// (a combined format keeps the other part).
bool EncodeDepth(MTLPixelFormat format, double depth, uint8_t* texel);
bool EncodeStencil(MTLPixelFormat format, uint32_t stencil, uint8_t* texel);
bool DecodeDepth(MTLPixelFormat format, const uint8_t* texel, double& depth);
bool DecodeStencil(MTLPixelFormat format, const uint8_t* texel, uint32_t& stencil);

// IEEE half-precision conversions used by the half-float formats.
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace metal
