// JPEG bytes through Texture2D::LoadImage (see FuzzImageDecode.h).
#include "Fuzz/Textures/FuzzImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLoadImage<JpegDecoder>(data, size, 0xFF);
    return 0;
}
