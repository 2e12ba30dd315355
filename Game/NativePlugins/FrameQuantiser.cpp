#include "Game/NativePlugins/FrameQuantiser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "Game/NativePlugins/NeuQuant.h"
#include "Game/NativePlugins/PluginReport.h"

namespace
{

constexpr std::int32_t kQuantiserSampleFactor = 10;

std::mutex s_QuantiserMutex;
// The frame's pixels and, per pixel, the last colour that received a palette
// index (zero until then). On the heap, made by the first call: as static
// data their 2 MB would be scanned by the managed collector at every
// collection, and they never hold a managed reference.
struct QuantiserPixels
{
    std::uint8_t frame[NativePlugins::kMaxQuantiserPixels * 3];
    std::uint8_t memory[NativePlugins::kMaxQuantiserPixels * 3];
};
QuantiserPixels& Pixels()
{
    static QuantiserPixels* pixels = new QuantiserPixels();
    return *pixels;
}
std::int32_t s_QuantiserNetwork[NativePlugins::kNeuQuantNetSize][4];
std::int32_t s_QuantiserIndex[256];
std::int32_t s_QuantiserBias[NativePlugins::kNeuQuantNetSize];
std::int32_t s_QuantiserFrequency[NativePlugins::kNeuQuantNetSize];
std::int32_t s_QuantiserRadiusPower[NativePlugins::kNeuQuantInitialRadius];
std::uint8_t s_QuantiserPalette[NativePlugins::kNeuQuantPaletteBytes];

bool QuantiserOnMainThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace

extern "C" void QuantiseFrameNeuQuant(std::uint8_t* indices, std::uint8_t* palette, const std::uint8_t* frame,
                                      std::int32_t width, std::int32_t height, bool fullFrame)
{
    if (!QuantiserOnMainThread())
        NativePlugins::PluginReport("QuantiseFrameNeuQuant: called off the main thread");
    const std::int64_t pixels =
        width > 0 && height > 0 ? static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) : 0;
    if (pixels > NativePlugins::kMaxQuantiserPixels)
    {
        NativePlugins::PluginReport("QuantiseFrameNeuQuant: a %d x %d frame is larger than %d pixels", width, height,
                                    NativePlugins::kMaxQuantiserPixels);
        return;
    }
    if (pixels > 0 && (indices == nullptr || frame == nullptr))
    {
        NativePlugins::PluginReport("QuantiseFrameNeuQuant: null pixel buffer");
        return;
    }

    std::lock_guard lock(s_QuantiserMutex);
    QuantiserPixels& pixelsKept = Pixels();
    const auto count = static_cast<std::int32_t>(pixels);
    // Rows flipped to top-down, alpha dropped.
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::int32_t row = i / width;
        const std::int32_t column = i - row * width;
        const std::uint8_t* source = frame + 4 * (static_cast<std::int64_t>(height - 1 - row) * width + column);
        std::memcpy(pixelsKept.frame + 3 * i, source, 3);
    }

    const NativePlugins::NeuQuantState state{
        pixelsKept.frame, 3 * count,       kQuantiserSampleFactor, s_QuantiserNetwork,
        s_QuantiserIndex, s_QuantiserBias, s_QuantiserFrequency,   s_QuantiserRadiusPower};
    NativePlugins::NeuQuantStart(state);
    NativePlugins::NeuQuantLearn(state);
    NativePlugins::NeuQuantUnbias(state);
    NativePlugins::NeuQuantBuildIndex(state);
    NativePlugins::NeuQuantColourMap(state, s_QuantiserPalette);
    if (palette != nullptr)
        std::memcpy(palette, s_QuantiserPalette, sizeof s_QuantiserPalette);

    // The search answers by colour alone, so a run of one colour (the common
    // case in the game's flat drawings) is searched once.
    std::uint8_t lastColour[3] = {};
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* colour = pixelsKept.frame + 3 * i;
        std::uint8_t* remembered = pixelsKept.memory + 3 * i;
        if (!fullFrame && std::memcmp(colour, remembered, 3) == 0)
        {
            indices[i] = 255;
            continue;
        }
        if (!haveLast || std::memcmp(colour, lastColour, 3) != 0)
        {
            lastIndex = static_cast<std::uint8_t>(NativePlugins::NeuQuantMap(state, colour[0], colour[1], colour[2]));
            std::memcpy(lastColour, colour, 3);
            haveLast = true;
        }
        indices[i] = lastIndex;
        std::memcpy(remembered, colour, 3);
    }
}
