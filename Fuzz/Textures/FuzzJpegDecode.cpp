// JPEG bytes through JpegDecoder (see FuzzImageDecode.h).
#include "Fuzz/Textures/FuzzImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t kFormats[] = {kTexFormatRGB24, kTexFormatARGB32};
    FuzzDecode<JpegDecoder>(data, size, kFormats, 2);
    return 0;
}
