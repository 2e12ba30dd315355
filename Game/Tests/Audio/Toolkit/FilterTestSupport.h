#pragma once
// What the filter tests share: a filter run over a whole signal in buffers,
// test signals (an impulse, a sine, seeded noise), the steady amplitude of a
// sine found by correlation, the analytic magnitude of a second-order
// analogue prototype at a frequency warped as the bilinear transform warps
// it, and the demonstration WAV a test writes for a listener.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/WavFormat.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Game/Tests/Support/ListeningFolder.h"

namespace GameTests::toolkit
{

// The signal through the filter's Process in buffers of `block` samples,
// as a mono stack would run it.
inline std::vector<float> RunFilter(const Ref<Game::AudioFilter>& filter, const std::vector<float>& signal,
                                    std::int32_t block = 1024)
{
    std::vector<float> out(signal);
    auto buffer = Floats::New(block);
    for (std::size_t at = 0; at < out.size(); at += std::size_t(block))
    {
        const std::int32_t count = std::int32_t(std::min<std::size_t>(std::size_t(block), out.size() - at));
        std::copy(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at) + count, buffer->begin());
        filter->Process(buffer, 0, count, false);
        std::copy(buffer->begin(), buffer->begin() + count, out.begin() + std::ptrdiff_t(at));
    }
    return out;
}

inline std::vector<float> Impulse(std::size_t length)
{
    std::vector<float> signal(length, 0.0f);
    signal[0] = 1.0f;
    return signal;
}

inline std::vector<float> Sine(double hertz, std::int32_t rate, std::size_t length, double amplitude = 1.0)
{
    std::vector<float> signal(length);
    for (std::size_t i = 0; i < length; ++i)
        signal[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hertz * double(i) / rate));
    return signal;
}

// Uniform noise in [-amplitude, amplitude) from a fixed seed: the same
// every run.
inline std::vector<float> Noise(std::size_t length, float amplitude = 0.5f)
{
    std::vector<float> signal(length);
    std::uint32_t state = 0x2545f491u;
    for (float& value : signal)
    {
        state = state * 1664525u + 1013904223u;
        value = amplitude * (float(state >> 8) / float(1u << 23) - 1.0f);
    }
    return signal;
}

// The amplitude of the sine of `hertz` in samples [from, from + length):
// its correlation with a sine and a cosine; exact when the span holds whole
// periods.
inline double SineAmplitude(const std::vector<float>& samples, double hertz, std::int32_t rate, std::size_t from,
                            std::size_t length)
{
    double s = 0.0;
    double c = 0.0;
    for (std::size_t i = from; i < from + length; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hertz * double(i) / rate;
        s += samples[i] * std::sin(phase);
        c += samples[i] * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(length);
}

// A second-order analogue response (b2·s² + b1·s + b0) / (a2·s² + a1·s +
// a0), s normalised to the corner.
struct Prototype
{
    double b2, b1, b0;
    double a2, a1, a0;

    // |H| at `hertz` of a digital filter made from this prototype by the
    // bilinear transform with its corner at `corner`: the analogue
    // frequency is tan(π·f/rate) / tan(π·corner/rate).
    double Magnitude(double hertz, double corner, std::int32_t rate) const
    {
        const double w = std::tan(std::numbers::pi * hertz / rate) / std::tan(std::numbers::pi * corner / rate);
        const double nr = b0 - b2 * w * w;
        const double ni = b1 * w;
        const double dr = a0 - a2 * w * w;
        const double di = a1 * w;
        return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
    }
};

// Writes the mono samples as a 16-bit WAV into the listening folder, for a
// person to hear or look at; never read back. Returns the path.
inline std::filesystem::path WriteListeningWav(const std::string& name, const std::vector<float>& samples,
                                               std::int32_t rate)
{
    const std::filesystem::path folder = GameTests::ListeningFolder();
    const std::filesystem::path path = folder / (name + ".wav");
    const std::int32_t length = Game::WavFormat::HeaderSize + std::int32_t(samples.size()) * 2;
    Ref<Game::WavFormat::Bytes> header = Game::WavFormat::BuildHeader(1, rate, length);
    // Written under a name of its own first, so a reader never sees half a file.
    const std::filesystem::path partial = folder / (name + ".wav.part");
    {
        std::ofstream file(partial, std::ios::binary);
        file.write(reinterpret_cast<const char*>(header->Data()), Game::WavFormat::HeaderSize);
        for (float sample : samples)
        {
            const auto value = std::int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
            const char bytes[2] = {char(value & 0xff), char((value >> 8) & 0xff)};
            file.write(bytes, 2);
        }
    }
    std::filesystem::rename(partial, path);
    return path;
}

}  // namespace GameTests::toolkit
