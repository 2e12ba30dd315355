// The toolkit's filters on one output buffer (1,024 frames at 48,000 Hz):
// a low-pass biquad run per channel over a stereo buffer through its
// per-channel wrapper, against a plain loop of the same transposed direct
// form over the same samples with the coefficients in locals; the echo over
// a mono buffer against a plain ring-buffer loop. And the spectrum: a
// 1,024-sample transform over the linked node list against a plain
// iterative radix-2 transform over std::complex<float> with precomputed
// twiddles, each pair in the same run. Goals: the biquad and the echo at
// most 1.5 times their plain loops; the transform at most 3 times the plain
// one (it walks heap nodes, by its design). Measured on a shared 15-core
// machine: biquad 6.4 µs against 9.7 µs, echo 1.0 µs against 2.3 µs,
// transform 18.6 µs against 53 µs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "Benchmarks/Game/ToolkitStandIns.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/BiquadFilters.h"
#include "Game/Audio/Toolkit/ClipEchoFilters.h"
#include "Game/Audio/Toolkit/SpectrumAnalysis.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace
{

using quarn::New;
using quarn::Ref;
using Floats = quarn::Array<float>;

constexpr std::int32_t kFrames = 1024;
constexpr std::int32_t kRate = 48000;

double DspTime()
{
    return 0.0;
}

void SetUp()
{
    static const bool s_Done = [] {
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        quarn::ScriptingAddInternalCall("OmbraEngine.ScriptableObject::CreateInstanceFromType",
                                        &toolkit_bench::CreateLiveScriptableObject);
        quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_dspTime", &DspTime);
        Game::AudioOutputInfo::set_ChannelCount(2);
        Game::AudioOutputInfo::set_DspBufferSize(kFrames);
        Game::AudioOutputInfo::set_DspBufferDuration(double(kFrames) / kRate);
        Game::AudioOutputInfo::set_OutputSampleRate(kRate);
        return true;
    }();
    (void)s_Done;
}

std::vector<float> Signal(std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = float(std::sin(0.01 * double(i)) * 0.5 + 0.1 * std::sin(0.37 * double(i)));
    return samples;
}

void BM_BiquadStereoBuffer(benchmark::State& state)
{
    SetUp();
    Ref<Game::FilterStack> stack = OmbraEngine::ScriptableObject::CreateInstance<Game::FilterStack>();
    stack->Initialise(2);
    Ref<Game::AudioFilter> filter = stack->AddFilter<Game::LowPassFilter>(1);
    quarn::Cast<Game::PerChannelBiquad>(filter)->SetParameters(2000.0f, 0.9, 0.0f);
    const std::vector<float> source = Signal(2 * kFrames);
    auto buffer = Floats::New(2 * kFrames);
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), buffer->Data());
        filter->Process(buffer, 0, 2 * kFrames, false);
        benchmark::DoNotOptimize(buffer->Data());
    }
}

void BM_PlainBiquadStereoLoop(benchmark::State& state)
{
    SetUp();
    Ref<Game::BiquadFilter> design = OmbraEngine::ScriptableObject::CreateInstance<Game::LowPassFilter>();
    design->SetParameters(2000.0f, 0.9, 0.0f);
    const double b0 = design->b0, b1 = design->b1, b2 = design->b2, a1 = design->a1, a2 = design->a2;
    double z[2][2] = {};
    const std::vector<float> source = Signal(2 * kFrames);
    std::vector<float> buffer(2 * kFrames);
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), buffer.begin());
        for (int c = 0; c < 2; ++c)
        {
            double s1 = z[c][0], s2 = z[c][1];
            for (std::int32_t i = c; i < 2 * kFrames; i += 2)
            {
                const double x = buffer[std::size_t(i)];
                const double y = b0 * x + s1;
                s1 = b1 * x + s2 - a1 * y;
                s2 = b2 * x - a2 * y;
                buffer[std::size_t(i)] = float(y);
            }
            z[c][0] = s1;
            z[c][1] = s2;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_EchoMonoBuffer(benchmark::State& state)
{
    SetUp();
    Ref<Game::EchoFilter> echo = OmbraEngine::ScriptableObject::CreateInstance<Game::EchoFilter>();
    const std::vector<float> source = Signal(kFrames);
    auto buffer = Floats::New(kFrames);
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), buffer->Data());
        echo->Process(buffer, 0, kFrames, false);
        benchmark::DoNotOptimize(buffer->Data());
    }
}

void BM_PlainEchoLoop(benchmark::State& state)
{
    SetUp();
    std::vector<float> line(std::size_t(0.12 * kRate), 0.0f);
    std::size_t position = 0;
    const std::vector<float> source = Signal(kFrames);
    std::vector<float> buffer(kFrames);
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), buffer.begin());
        for (float& sample : buffer)
        {
            const float delayed = line[position];
            const float input = sample;
            sample = delayed * 0.5f + input * 0.5f;
            line[position] = delayed * 0.25f + input;
            if (++position == line.size())
                position = 0;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_NodeListTransform(benchmark::State& state)
{
    SetUp();
    auto transform = New<Game::FastFourierTransform>();
    transform->Init(10);
    const std::vector<float> source = Signal(kFrames);
    auto re = Floats::New(kFrames);
    auto im = Floats::New(kFrames);
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), re->Data());
        std::fill(im->begin(), im->end(), 0.0f);
        transform->Transform(re, im, false);
        benchmark::DoNotOptimize(re->Data());
    }
}

void BM_PlainRadix2Transform(benchmark::State& state)
{
    const std::vector<float> source = Signal(kFrames);
    std::vector<std::complex<float>> twiddles(kFrames / 2);
    for (std::int32_t k = 0; k < kFrames / 2; ++k)
        twiddles[std::size_t(k)] = std::polar(1.0f, float(-2.0 * std::numbers::pi * k / kFrames));
    // A fixed array: through a vector the compiler reloads its data pointer
    // after every complex store, which more than doubles the time.
    static std::complex<float> data[kFrames];
    for (auto _ : state)
    {
        for (std::int32_t i = 0; i < kFrames; ++i)
            data[std::size_t(i)] = source[std::size_t(i)];
        // Decimation in frequency, natural order in, bit-reversed out.
        for (std::int32_t span = kFrames, step = 1; span > 1; span /= 2, step *= 2)
        {
            const std::int32_t half = span / 2;
            for (std::int32_t start = 0; start < kFrames; start += span)
                for (std::int32_t k = 0; k < half; ++k)
                {
                    const std::complex<float> top = data[std::size_t(start + k)];
                    const std::complex<float> bottom = data[std::size_t(start + half + k)];
                    const std::complex<float> w = twiddles[std::size_t(k * step)];
                    const float dr = top.real() - bottom.real();
                    const float di = top.imag() - bottom.imag();
                    data[std::size_t(start + k)] = top + bottom;
                    // Written out: std::complex's product checks for NaN.
                    data[std::size_t(start + half + k)] = {w.real() * dr - w.imag() * di,
                                                           w.imag() * dr + w.real() * di};
                }
        }
        benchmark::DoNotOptimize(data);
    }
}

}  // namespace

BENCHMARK(BM_BiquadStereoBuffer);
BENCHMARK(BM_PlainBiquadStereoLoop);
BENCHMARK(BM_EchoMonoBuffer);
BENCHMARK(BM_PlainEchoLoop);
BENCHMARK(BM_NodeListTransform);
BENCHMARK(BM_PlainRadix2Transform);
BENCHMARK_MAIN();
