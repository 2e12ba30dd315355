// libFuzzer target over the run-length page decoder. The input is a page
// file's bytes: the decoder must never read past them nor write past its
// buffer (the address sanitizer watches both), and a page it accepts has
// every one of its pixels in the buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/RleDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = [] {
        NativePlugins::SetPluginReportHandler([](const char*) {});
        return true;
    }();
    (void)s_Quiet;

    // An exact copy: a read one byte past the input is a sanitizer error.
    std::vector<std::uint8_t> input(data, data + size);
    std::int32_t width = 0, height = 0;
    const std::uint8_t* pixels =
        DecodeRleFromMemory(&width, &height, input.data(), static_cast<std::int32_t>(input.size()));
    if (pixels != nullptr && width > 0 && height > 0)
    {
        const std::int64_t count = std::int64_t{width} * height;
        if (count > NativePlugins::kRleBufferBytes)
        {
            std::fprintf(stderr, "accepted %d x %d pixels\n", width, height);
            std::abort();
        }
        unsigned sum = 0;
        for (std::int64_t i = 0; i < count; ++i)
            sum += pixels[i];
        (void)sum;
    }
    // Now and then the buffer goes, so the first-decode path runs too.
    if (size % 7 == 0)
        FreeRleBuffer();
    return 0;
}
