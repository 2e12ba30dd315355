// PNG bytes through PngDecoder (see FuzzImageDecode.h).
#include "Fuzz/Textures/FuzzImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t kFormats[] = {kTexFormatARGB32, kTexFormatRGBA32, kTexFormatBGRA32};
    FuzzDecode<PngDecoder>(data, size, kFormats, 3);
    return 0;
}
