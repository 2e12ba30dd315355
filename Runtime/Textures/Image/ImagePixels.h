#pragma once
// Pixel access on one image level with format conversion: single pixels and
// rectangles read as ColorRGBAf (floats) or ColorRGBA32 (bytes) and written
// from ColorRGBAf, and compressed levels read through a partial software
// decompression.
//
// Contract:
// - A level is pixels, width, height and a TextureFormat; rows are packed
//   (GetRowBytesFromWidthAndFormat) and row 0 is the bottom row. For
//   compressed formats `dataSize` bounds what the decoders read.
// - Colour arrays hold a rectangle row by row from its bottom row, width
//   entries per row, with no gaps.
// - Failures are reported as errors (instance id 0) and leave the output
//   untouched; the functions then return false (GetImagePixel returns white
//   for a compressed format it cannot read).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"

class ImageReference;

ColorRGBAf GetPixelRGBAf(const uint8_t* pixel, int32_t format);
// False (reported) for formats without a single-pixel reader.
bool TryGetPixelRGBAf(const uint8_t* pixel, int32_t format, ColorRGBAf& out);
void SetPixelRGBAf(uint8_t* pixel, const ColorRGBAf& color, int32_t format);

ColorRGBAf GetImagePixel(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format,
                         bool clampAddressing, int32_t x, int32_t y);
void SetImagePixel(const ImageReference& image, int32_t x, int32_t y, bool clampAddressing, const ColorRGBAf& color);

bool GetImagePixels(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format, int32_t x,
                    int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBAf* out);
bool GetImagePixels32(const uint8_t* pixels, size_t dataSize, int32_t width, int32_t height, int32_t format, int32_t x,
                      int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA32* out);
bool SetImagePixels(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t arraySize, const ColorRGBAf* colors);

// A temporary RGBA32 buffer (TempAlloc of the calling thread; free it on that
// thread with Free) holding whole blocks around a rectangle of a compressed
// level. Pixel (x, y) of the level is at pixels[((y - originY) * rowLength +
// (x - originX)) * 4].
struct DecompressedRegion
{
    uint8_t* pixels = nullptr;
    int32_t blockSize = 0;  // 4 for 4x4-block formats, N for ASTC, the image width for PVRTC
    int32_t rowLength = 0;  // pixels per row of the buffer
    int32_t originX = 0, originY = 0;

    void Free();
};

// Formats a rectangle can be read from: ETC_RGB4, the ETC2 formats and ASTC
// always; PVRTC only whole.
bool CanDecompressPartially(int32_t format);

DecompressedRegion DecompressImageRegion(const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                         int32_t format, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight);
