// PNG bytes through Texture2D::LoadImage (see FuzzImageDecode.h).
#include "Fuzz/Textures/FuzzImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLoadImage<PngDecoder>(data, size, 0x89);
    return 0;
}
