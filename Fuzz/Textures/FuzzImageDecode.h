#pragma once
// Shared body of the image fuzz targets: bytes that start as the target's
// kind of file (0x89 PNG, 0xFF JPEG) go through Texture2D::LoadImage -- the
// decoder choice, the texture's preparation, the decode, the question-mark
// fallback for what does not decode, and the mip rebuild. Pictures above a
// million pixels are only header-checked: a valid header of that size needs
// no fuzzing and would only make each run slow.

#include <cstddef>
#include <cstdint>

#include "Fuzz/Textures/FuzzTextureSupport.h"
#include "Runtime/Textures/Image/ImageDecoding.h"

template <class Decoder>
void FuzzLoadImage(const uint8_t* data, size_t size, uint8_t firstByte)
{
    using namespace fuzz_texture;
    static Texture2D* texture = (StartEngine(), static_cast<Texture2D*>(MakeTexture(kTexture2D)));
    if (size == 0 || data[0] != firstByte)
        return;
    {
        MemoryImageSource source{data, size};
        Decoder decoder;
        decoder.SetInput(&MemoryImageSource::Read, &source);
        if (int64_t(decoder.GetWidth()) * decoder.GetHeight() > 1024 * 1024)
            return;
    }
    texture->LoadImage(data, size, false, false);
}
