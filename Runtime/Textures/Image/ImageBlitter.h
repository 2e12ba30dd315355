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

// The row converter a blit builds for a pair of formats: one routine, or two
// around a row of ARGB32 pixels (texture format 5) held in a scratch row of
// its own. The scratch row is made on the first two-step conversion, grows
// to the longest row converted (with one zeroed guard pixel after it; the
// old contents are not kept) and is freed with the converter, at the end of
// its blit. One thread.
class PixelRowConverter
{
public:
    using RowFunction = void (*)(uint8_t* dst, const uint8_t* src, int32_t count);
    static constexpr uint32_t kPixelSize = 4;  // bytes of an ARGB32 pixel

    PixelRowConverter() = default;
    PixelRowConverter(RowFunction first, RowFunction second) : m_First(first), m_Second(second) {}
    PixelRowConverter(PixelRowConverter&& other) noexcept;
    PixelRowConverter(const PixelRowConverter&) = delete;
    PixelRowConverter& operator=(const PixelRowConverter&) = delete;
    PixelRowConverter& operator=(PixelRowConverter&&) = delete;
    ~PixelRowConverter() { delete[] m_Scratch; }

    bool IsValid() const { return m_First != nullptr; }
    bool IsTwoStep() const { return m_Second != nullptr; }
    // Room for `count` pixels in the scratch row.
    void EnsureScratch(uint32_t count);
    // Converts `count` pixels of one row.
    void Convert(uint8_t* dst, const uint8_t* src, int32_t count);

    const uint8_t* GetScratch() const { return m_Scratch; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    RowFunction m_First = nullptr;
    RowFunction m_Second = nullptr;
    uint8_t* m_Scratch = nullptr;
    uint32_t m_Capacity = 0;  // pixels, besides the guard pixel
};

// The converter for a pair of blitter formats; invalid (IsValid false) for a
// pair outside the blitter families.
PixelRowConverter MakePixelRowConverter(int32_t source, int32_t destination);

bool IsIntegerBlitterFormat(int32_t format);
bool IsFloatBlitterFormat(int32_t format);

// The blitter behind ImageReference::BlitImage in modes Copy, PointScale and
// BilinearScale. Nothing happens unless both views have pixels.
void Blit(const ImageReference& source, const ImageReference& destination, ImageBlitMode mode);
