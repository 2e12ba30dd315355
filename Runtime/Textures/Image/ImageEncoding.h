#pragma once
// PNG (libpng), JPG (libjpeg-turbo) and EXR (tinyexr) encoding of one image.
//
// Each encoder converts the image into the one format it writes (PNG: RGBA32
// when the format has alpha, RGB24 otherwise; JPG: RGB24; EXR: RGBAFloat or
// RGBFloat) and writes rows from the last image row to the first, so files
// start with the top of the picture. Output is appended to the caller's
// array; the result is whether the array holds bytes. Library errors return
// false (the array keeps what was written), never end the process.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

class ImageReference;

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
// quality 1-100 (clamped).
bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality);

enum EXRFlags : uint32_t
{
    kEXRFlagsNone = 0,
    kEXRFlagsOutputAsFloat = 1,  // 32-bit float channels instead of half
    kEXRFlagsCompressZIP = 2,
    kEXRFlagsCompressRLE = 4,
    kEXRFlagsCompressPIZ = 8,  // the first compression flag set wins (ZIP, RLE, PIZ)
};
bool EncodeImageToEXR(const ImageReference& image, dynamic_array<uint8_t>& output, uint32_t flags);

// Appends bytes, growing the capacity to the larger of the need and 1.5 times
// the old capacity.
void AppendBytes(dynamic_array<uint8_t>& output, const void* data, size_t size);
