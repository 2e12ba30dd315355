// libFuzzer target: PNG and JPEG bytes through Texture2D::LoadImage (decoder
// choice by the first byte, texture preparation, decode, the question-mark
// fallback, mip rebuild). Pictures above a million pixels are only
// header-checked: a valid header of that size needs no fuzzing and would only
// make each run slow. Seeds: Corpus/PNG and Corpus/JPEG.

#include <cstdint>

#include "Fuzz/Textures/FuzzTextureSupport.h"
#include "Runtime/Textures/Image/ImageDecoding.h"

namespace
{
template <class Decoder>
bool SmallEnough(const uint8_t* data, size_t size)
{
    MemoryImageSource source{data, size};
    Decoder decoder;
    decoder.SetInput(&MemoryImageSource::Read, &source);
    return int64_t(decoder.GetWidth()) * decoder.GetHeight() <= 1024 * 1024;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzz_texture;
    static Texture2D* texture = (StartEngine(), static_cast<Texture2D*>(MakeTexture(kTexture2D)));
    if (LooksLikePNG(data, size) && !SmallEnough<PngDecoder>(data, size))
        return 0;
    if (LooksLikeJPEG(data, size) && !SmallEnough<JpegDecoder>(data, size))
        return 0;
    texture->LoadImage(data, size, false, false);
    return 0;
}
