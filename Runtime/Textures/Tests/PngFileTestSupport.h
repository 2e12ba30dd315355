#pragma once
// Reads a PNG file into an RGBA32 image for tests that compare rendered
// frames (row 0 is the bottom, as the engine's images are), and compares a
// rendered frame with its golden picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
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

// Expects the RGBA32 image to match the golden PNG at `path` (relative to
// the test's folder) within one level per channel. With OMBRA_UPDATE_GOLDEN
// set in the environment the image first replaces the golden file: look at
// it before committing it.
inline void ExpectMatchesGoldenPNG(const ImageReference& drawn, const std::string& path)
{
    if (std::getenv("OMBRA_UPDATE_GOLDEN") != nullptr)
    {
        dynamic_array<uint8_t> png(kMemTempAlloc);
        ASSERT_TRUE(EncodeImageToPNG(drawn, png));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    Image golden(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(LoadPNG(path, golden)) << "the golden picture " << path << " (tests run in their Tests folder)";
    ASSERT_EQ(golden.GetWidth(), drawn.GetWidth());
    ASSERT_EQ(golden.GetHeight(), drawn.GetHeight());
    int differing = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth() * 4; ++x)
            differing += std::abs(int(drawn.GetRowPtr(y)[x]) - int(golden.GetRowPtr(y)[x])) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0) << "channels more than one level away from the golden picture " << path;
}
}  // namespace png_file_test_support
