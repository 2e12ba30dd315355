#pragma once
// Reads a PNG file into an RGBA32 image for tests that compare rendered
// frames (row 0 is the bottom, as the engine's images are).

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace png_file_test_support
{
inline bool LoadPNG(const std::string& path, Image& image)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    MemoryImageSource source{bytes.data(), bytes.size()};
    PngDecoder decoder;
    decoder.SetInput(&MemoryImageSource::Read, &source);
    if (decoder.IsFailed())
        return false;
    image.ReformatImage(decoder.GetWidth(), decoder.GetHeight(), kTexFormatRGBA32);
    decoder.Decode(image.GetRowPtr(0), image.GetRowBytes(), true, kTexFormatRGBA32);
    return !decoder.IsFailed();
}
}  // namespace png_file_test_support
