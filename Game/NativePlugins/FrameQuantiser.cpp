#include "Game/NativePlugins/FrameQuantiser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "Game/NativePlugins/NeuQuant.h"
#include "Game/NativePlugins/PluginReport.h"

namespace
{

using namespace NativePlugins;

constexpr std::int32_t kSampleFactor = 10;

std::mutex s_Mutex;
std::uint8_t s_FrameCopy[kMaxQuantiserPixels * 3];
// Per pixel, the last colour that received a palette index.
std::uint8_t s_Comparison[kMaxQuantiserPixels * 3];
std::int32_t s_Network[kNeuQuantNetSize][4];
std::int32_t s_Index[256];
std::int32_t s_Bias[kNeuQuantNetSize];
std::int32_t s_Frequency[kNeuQuantNetSize];
std::int32_t s_RadiusPower[kNeuQuantInitialRadius];
std::uint8_t s_Palette[kNeuQuantPaletteBytes];

bool OnMainThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace

extern "C" void QuantiseFrameNeuQuant(std::uint8_t* indices, std::uint8_t* palette, const std::uint8_t* frame,
                                      std::int32_t width, std::int32_t height, bool fullFrame)
{
    if (!OnMainThread())
        PluginReport("QuantiseFrameNeuQuant: called off the main thread");
    const std::int64_t pixels =
        width > 0 && height > 0 ? static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) : 0;
    if (pixels > kMaxQuantiserPixels)
    {
        PluginReport("QuantiseFrameNeuQuant: a %d x %d frame is larger than %d pixels", width, height,
                     kMaxQuantiserPixels);
        return;
    }
    if (pixels > 0 && (indices == nullptr || frame == nullptr))
    {
        PluginReport("QuantiseFrameNeuQuant: null pixel buffer");
        return;
    }

    std::lock_guard lock(s_Mutex);
    const auto count = static_cast<std::int32_t>(pixels);
    // Rows flipped to top-down, alpha dropped.
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::int32_t row = i / width;
        const std::int32_t column = i - row * width;
        const std::uint8_t* source = frame + 4 * (static_cast<std::int64_t>(height - 1 - row) * width + column);
        std::memcpy(s_FrameCopy + 3 * i, source, 3);
    }

    const NeuQuantState state{s_FrameCopy, 3 * count, kSampleFactor, s_Network,  s_Index,
                              s_Bias,      s_Frequency, s_RadiusPower};
    NeuQuantStart(state);
    NeuQuantLearn(state);
    NeuQuantUnbias(state);
    NeuQuantBuildIndex(state);
    NeuQuantColourMap(state, s_Palette);
    if (palette != nullptr)
        std::memcpy(palette, s_Palette, sizeof s_Palette);

    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* colour = s_FrameCopy + 3 * i;
        std::uint8_t* remembered = s_Comparison + 3 * i;
        if (!fullFrame && std::memcmp(colour, remembered, 3) == 0)
        {
            indices[i] = 255;
            continue;
        }
        indices[i] = static_cast<std::uint8_t>(NeuQuantMap(state, colour[0], colour[1], colour[2]));
        std::memcpy(remembered, colour, 3);
    }
}
