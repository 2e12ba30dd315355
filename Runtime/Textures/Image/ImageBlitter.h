#pragma once
// The image blitter: copies one image view into another, converting the pixel
// format and, on request, scaling (point or 16.16 fixed-point bilinear).
//
// Contract:
// - Two families of formats have routines: the integer blitter formats
//   (Alpha8, RGB565, RGB24, ARGB4444, ARGB32, BGR24, ABGR32, RGBA4444,
//   BGRA32, RGBA32) and the float blitter formats (RFloat, RGFloat, RGBFloat,
//   RGBAFloat, ARGBFloat, RHalf, RGHalf, RGBAHalf). Any pair within and
//   between them converts; a same-format copy of any format is a byte copy.
//   Other pairs are refused with an error report and leave the destination
//   untouched.
// - Conversions move stored values as they are (no gamma): narrower channels
//   keep the top bits, wider ones repeat them, a missing alpha is full.
// - Float and half images always scale bilinearly, and only between images of
//   one format ("Bilinear floating-point blitter is not supported for
//   different pixel formats" otherwise).
// - A blit touches only its two images and one scratch allocation of its own
//   (TempAlloc of the calling thread): blits may run on any thread.

#include <cstdint>

#include "Runtime/Textures/Image/Image.h"

struct PixelFormatChannel
{
    // Integer formats: bits, shift and mask of the channel in the pixel read
    // as a little-endian word. Float and half formats: 1, the component index
    // and the component bit (1, 2, 4, 8). All zero when absent.
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct PixelFormatDesc
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    int32_t bytesPerPixel;
    PixelFormatChannel alpha, red, green, blue;
};

// The layout record of a format; every format without one of its own gets
// the RGBA32 record.
const PixelFormatDesc& GetPixelFormatDesc(int32_t format);

bool IsIntegerBlitterFormat(int32_t format);
bool IsFloatBlitterFormat(int32_t format);

// The blitter behind ImageReference::BlitImage in modes Copy, PointScale and
// BilinearScale. Nothing happens unless both views have pixels.
void Blit(const ImageReference& source, const ImageReference& destination, ImageBlitMode mode);
