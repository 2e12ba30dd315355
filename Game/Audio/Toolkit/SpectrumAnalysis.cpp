/*
 * Turns blocks of audio samples into spectra and picks refined peaks out of them. Awake must run
 * first: it fixes the size and builds the window, the transform and the bin range that Analyze
 * relies on. Analyze overwrites the caller's array with the result, and that same array can then
 * go to FindPeaks. The transform does its work in a linked list of nodes kept between calls, and
 * the analyser keeps one imaginary buffer, so two analyses on one analyser must not overlap.
 */
#include "Game/Audio/Toolkit/SpectrumAnalysis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

namespace
{
// The float 2π the transform's angles use.
constexpr float kTransformTwoPi = 6.2831855f;
// The smallest float above 0: keeps the logarithm of a silent bin finite.
constexpr float kSmallestMagnitude = 1.401298e-45f;
// 20 / ln 10: the natural logarithm of a magnitude to decibels.
constexpr float kDecibelsPerNeper = 8.685889f;

std::string PeakText(float value)
{
    char text[32];
    // std::to_chars ignores the locale, so the decimal separator is a point. A value too long for
    // the 32 characters, such as the largest float with its 39 digits, gives "?".
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}
}  // namespace

// ---- AudioToolkitUtils: windows, notes and maxima ----------------------------------------

void AudioToolkitUtils::HannWindow(Ref<Floats> values)
{
    const std::int32_t n = values->Length();
    // Dividing by n rather than n - 1 makes the window periodic: four values are 0, 0.5, 1, 0.5,
    // and the closing 0 belongs to the next period.
    for (std::int32_t i = 0; i < n; ++i)
        (*values)[i] = float((1.0 - std::cos(2.0 * std::numbers::pi * i / n)) / 2.0);
}

void AudioToolkitUtils::HammingWindow(Ref<Floats> values)
{
    const std::int32_t n = values->Length();
    // The same periodic form, but the edge stays above 0: four values are 0.08, 0.54, 1, 0.54.
    for (std::int32_t i = 0; i < n; ++i)
        (*values)[i] = float(0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / n));
}

std::int32_t AudioToolkitUtils::FrequencyToMidi(float frequency)
{
    // A440 is note 69 and each doubling adds 12, so 880 Hz gives 81.
    return OmbraEngine::Mathf::RoundToInt(12.0f * std::log2(frequency / 440.0f) + 69.0f);
}

std::int32_t AudioToolkitUtils::IndexOfMax(Ref<Floats> values, std::int32_t from, std::int32_t to)
{
    // The result is 0 when nothing in the range exceeds 0, even if the range starts later;
    // StrongestBin sorts that case out. Equal maxima keep the lowest index.
    std::int32_t found = 0;
    float largest = 0.0f;
    for (std::int32_t i = from; i < to; ++i)
        if ((*values)[i] > largest)
        {
            largest = (*values)[i];
            found = i;
        }
    return found;
}

// ---- FastFourierTransform ---------------------------------------------------------------------

std::int32_t FastFourierTransform::BitReverse(std::int32_t value, std::int32_t bits)
{
    // Each pass moves the lowest bit of value onto the end of the result: 3 in three bits, 011,
    // becomes 110, which is 6.
    std::int32_t reversed = 0;
    for (std::int32_t b = 0; b < bits; ++b)
    {
        reversed = (reversed << 1) | (value & 1);
        value >>= 1;
    }
    return reversed;
}

void FastFourierTransform::Init(std::int32_t bits)
{
    if (bits < 1 || bits > kLargestLog2Size)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("log2Size");
    log2Size = bits;
    size = 1 << bits;
    nodes = quarn::Array<Ref<FourierNode>>::New(size);
    Ref<FourierNode> after;
    // Built from the back so that the following node already exists when it is linked. The last
    // node links to null, which ends the list walks in Transform.
    for (std::int32_t j = size - 1; j >= 0; --j)
    {
        Ref<FourierNode> node = quarn::New<FourierNode>();
        node->index = BitReverse(j, bits);
        node->next = after;
        (*nodes)[j] = node;
        after = node;
    }
}

void FastFourierTransform::Transform(Ref<Floats> real, Ref<Floats> imaginaryPart, bool inverse)
{
    if (!real || !imaginaryPart || !nodes)
        quarn::Throw<quarn::NullReferenceException>();
    if (real->Length() < size || imaginaryPart->Length() < size)
        quarn::Throw<quarn::IndexOutOfRangeException>();
    float* re = real->Data();
    float* im = imaginaryPart->Data();
    const float scale = inverse ? 1.0f / float(size) : 1.0f;
    std::int32_t i = 0;
    for (FourierNode* node = (*nodes)[0].Get(); node; node = node->next.Get(), ++i)
    {
        node->real = scale * re[i];
        node->imaginary = scale * im[i];
    }

    std::int32_t span = size;
    // The span halves while the angle doubles. Size 8 runs spans 8, 4 and 2 with steps of 45, 90
    // and 180 degrees.
    for (std::int32_t stage = 0, c = 1; stage < log2Size; ++stage, c <<= 1, span >>= 1)
    {
        float angle = kTransformTwoPi * float(c) / float(size);
        if (!inverse)
            angle = -angle;
        const float cosine = std::cos(angle);
        const float sine = std::sin(angle);
        const std::int32_t half = span / 2;
        for (std::int32_t start = 0; start < size; start += span)
        {
            float wr = 1.0f;
            float wi = 0.0f;
            FourierNode* top = (*nodes)[start].Get();
            FourierNode* bottom = (*nodes)[start + half].Get();
            for (std::int32_t k = 0; k < half; ++k)
            {
                // Both inputs are copied first, because the sum overwrites the top node before the
                // difference is formed.
                const float tr = top->real;
                const float ti = top->imaginary;
                const float br = bottom->real;
                const float bi = bottom->imaginary;
                top->real = tr + br;
                top->imaginary = ti + bi;
                const float dr = tr - br;
                const float di = ti - bi;
                bottom->real = wr * dr - wi * di;
                bottom->imaginary = wi * dr + wr * di;
                // Held apart because the new wi still needs the old wr.
                const float rotated = cosine * wr - sine * wi;
                wi = cosine * wi + sine * wr;
                wr = rotated;
                top = top->next.Get();
                bottom = bottom->next.Get();
            }
        }
    }

    // The stages leave the bins in bit-reversed order. With size 8, node 1 holds bin 4 and its
    // index says so.
    for (FourierNode* node = (*nodes)[0].Get(); node; node = node->next.Get())
    {
        re[node->index] = node->real;
        im[node->index] = node->imaginary;
    }
}

// ---- SpectrumAnalyzer ----------------------------------------------------------------------

void SpectrumAnalyzer::Awake()
{
    if (sizeMode == kCustomSizeMode)
    {
        size = OmbraEngine::Mathf::NextPowerOfTwo(customSize);
        if (size != customSize)
        {
            OmbraEngine::Debug::LogWarning(
                quarn::Str(std::string(ToolkitTexts::kSpectrumSizeRaised) + std::to_string(size) + "."));
            customSize = size;
        }
    }
    else
        size = AudioOutputInfo::get_DspBufferSize();

    // Dropped before the size check, so a repeated Awake that fails cannot leave the earlier
    // transform in use.
    transform = nullptr;
    if (size < kSmallestSize || size > kLargestSize)
    {
        OmbraEngine::Debug::LogError(
            quarn::Str(std::string(ToolkitTexts::kSpectrumSizeOutOfRange) + std::to_string(size) + "."));
        return;
    }
    if (applyWindow)
        BuildWindow();
    imaginary = Floats::New(size);
    transform = quarn::New<FastFourierTransform>();
    transform->Init(std::int32_t(std::log2(float(size))));
    // The products are formed in 64 bits, as 48000 × 65536 would overflow 32. At 48000 Hz and size
    // 1024 the default frequencies give bins 0 to 469, the end excluded.
    const std::int64_t rate = AudioOutputInfo::get_OutputSampleRate();
    minBin = rate != 0 ? std::int32_t(std::int64_t(minimumFrequency) * size / rate) : 0;
    maxBin = rate != 0 ? std::int32_t(std::int64_t(size) * maximumFrequency / rate) : 0;
}

void SpectrumAnalyzer::BuildWindow()
{
    if (size < kSmallestSize || size > kLargestSize)
        return;
    // An array of the right length is refilled in place. After a change of windowKind this method
    // must run again for the change to take effect.
    if (!window || window->Length() != size)
        window = Floats::New(size);
    if (windowKind == kHann)
        AudioToolkitUtils::HannWindow(window);
    else if (windowKind == kHamming)
        AudioToolkitUtils::HammingWindow(window);
}

void SpectrumAnalyzer::Analyze(Ref<Floats> samples)
{
    if (!transform)
        return;
    if (!samples)
        quarn::Throw<quarn::NullReferenceException>();
    if (samples->Length() != size)
    {
        OmbraEngine::Debug::LogError(quarn::Str(std::string(ToolkitTexts::kSpectrumLengthPrefix) +
                                                std::to_string(size) + ToolkitTexts::kSpectrumLengthMiddle +
                                                std::to_string(samples->Length())));
        return;
    }
    float* data = samples->Data();
    // If applyWindow is turned on after Awake and no window was built, the block is transformed
    // unwindowed.
    if (applyWindow && window && window->Length() == size)
    {
        const float* shape = window->Data();
        for (std::int32_t i = 0; i < size; ++i)
            data[i] *= shape[i];
    }
    transform->Transform(samples, imaginary, false);

    const float* im = imaginary->Data();
    // The setters accept any number, so the range is clamped here; an empty or reversed range
    // converts nothing.
    const std::int32_t first = std::max(minBin, 0);
    const std::int32_t end = std::min(maxBin, size);
    if (outputKind == kPower || outputKind == kMagnitude || outputKind == kDecibels)
        for (std::int32_t bin = first; bin < end; ++bin)
        {
            const float power = data[bin] * data[bin] + im[bin] * im[bin];
            if (outputKind == kPower)
                data[bin] = power;
            else if (outputKind == kMagnitude)
                data[bin] = std::sqrt(power);
            else
                data[bin] = std::log(std::sqrt(power) + kSmallestMagnitude) * kDecibelsPerNeper;
        }
    // Transform left the imaginary parts here. Uncleared, they would enter the next block as
    // input.
    std::fill(imaginary->begin(), imaginary->end(), 0.0f);
}

// ---- SpectrumPeak -------------------------------------------------------------------------------

SpectrumPeak::SpectrumPeak(Ref<Floats> spectrum, std::int32_t peakBin, float binWidth) : bin(peakBin)
{
    const float a = (*spectrum)[peakBin - 1];
    const float p = (*spectrum)[peakBin];
    const float g = (*spectrum)[peakBin + 1];
    // Neighbours 0 and 2 around a top of 3 give curvature 8, delta 0.25 and magnitude 3.125. While
    // neither neighbour exceeds the top, delta stays within half a bin.
    const float curvature = (2.0f * p - a - g) * 2.0f;
    const float delta = curvature != 0.0f ? (g - a) / curvature : 0.0f;
    magnitude = p + (a - g) * delta * -0.25f;
    interpolatedBin = float(peakBin) + delta;
    frequency = interpolatedBin * binWidth;
}

SpectrumPeak::SpectrumPeak(Ref<Floats> spectrum, std::int32_t peakBin, std::int32_t sampleRate,
                           std::int32_t transformSize)
    : SpectrumPeak(spectrum, peakBin, float(sampleRate) / float(transformSize))
{
}

std::int32_t SpectrumPeak::MidiNote() const
{
    return AudioToolkitUtils::FrequencyToMidi(frequency);
}

Ref<quarn::String> SpectrumPeak::ToString()
{
    return quarn::Str(std::string(ToolkitTexts::kPeakPrefix) + PeakText(frequency) + ToolkitTexts::kPeakMagnitude +
                      PeakText(magnitude) + ToolkitTexts::kPeakNote + std::to_string(MidiNote()));
}

namespace
{
// The strongest bin of [from, to) above 0, or -1 when there is none.
std::int32_t StrongestBin(const Ref<Floats>& spectrum, std::int32_t from, std::int32_t to)
{
    // Index 0 may only mean that nothing was found. The range test rejects it when from is above
    // 0, the value test when from is 0.
    const std::int32_t index = AudioToolkitUtils::IndexOfMax(spectrum, from, to);
    return index >= from && index < to && (*spectrum)[index] > 0.0f ? index : -1;
}
}  // namespace

Ref<quarn::List<Ref<SpectrumPeak>>> SpectrumPeak::FindPeaks(Ref<Floats> spectrum, std::int32_t from, std::int32_t to,
                                                            float binWidth, float ratio)
{
    auto peaks = quarn::New<quarn::List<Ref<SpectrumPeak>>>();
    // A range with nothing above 0 has no peak (rather than one at bin 0,
    // whose neighbour below lies outside the spectrum).
    const std::int32_t first = StrongestBin(spectrum, from + 1, to - 1);
    if (first < 0)
        return peaks;
    Ref<SpectrumPeak> strongest = quarn::New<SpectrumPeak>(spectrum, first, binWidth);
    peaks->Add(strongest);
    std::int32_t last = strongest->bin;
    // The next search would cover from + 1 to last - 2, which is last - from - 2 bins; fewer than
    // three end it. With from 0, a peak at 5 leaves bins 1 to 3 and goes on, one at 4 stops.
    if (last - from - 2 < 3)
        return peaks;
    for (;;)
    {
        // Each search ends two bins below the last peak, so bins strictly fall and the loop must
        // end. Nothing above the strongest peak is listed.
        const std::int32_t next = StrongestBin(spectrum, from + 1, last - 1);
        if (next < 0)
            break;
        Ref<SpectrumPeak> peak = quarn::New<SpectrumPeak>(spectrum, next, binWidth);
        // Interpolated magnitudes are compared, always with the first peak: at ratio 0.5 and a
        // first magnitude of 8, a peak below 4 ends the whole search.
        if (peak->magnitude < ratio * strongest->magnitude)
            break;
        peaks->Add(peak);
        last = peak->bin;
        if (last - from - 2 <= 2)
            break;
    }
    return peaks;
}

}  // namespace Game

QUARN_DEFINE(Game::FourierNode);
QUARN_DEFINE(Game::FastFourierTransform);
QUARN_DEFINE(Game::SpectrumAnalyzer);
QUARN_DEFINE(Game::SpectrumPeak);
