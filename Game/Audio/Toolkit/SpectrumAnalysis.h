#pragma once
// Spectrum analysis: SpectrumAnalyzer (a component that windows a block of
// samples, transforms it and turns a range of bins into power, magnitude or
// decibels), FastFourierTransform with its FourierNode list (a radix-2
// decimation-in-frequency transform in single precision) and SpectrumPeak
// (a peak refined by parabolic interpolation, named as a MIDI note).
//
// Contract (FastFourierTransform):
// - Init (log2 size) makes one node per sample, each linked to the next in
//   array order and carrying the bit reversal of its position; sizes from 2
//   to 65536 (log2 1 to 16), any other log2 size is refused with
//   ArgumentOutOfRangeException.
// - Transform (real, imaginary, inverse) works in place on the first size
//   elements of both arrays (shorter arrays raise IndexOutOfRangeException
//   before anything changes): natural-order input, natural-order output, the
//   forward transform unscaled (a cosine of amplitude 1 at bin b of N
//   samples gives N / 2 at bins b and N - b), the inverse scaled by 1 / N.
//   Each stage's twiddles come from one sine and cosine, by rotation.
//
// Contract (SpectrumAnalyzer):
// - Awake sets the size (size mode 1: the custom size raised to a power of
//   two, stored back with one warning when it changed; otherwise the DSP
//   buffer size), the window, the imaginary buffer, the transform and the
//   bin range (minimum and maximum frequency × size / output rate, in
//   integers; 0 without a rate). A size outside 2-65536 logs an error and
//   leaves the analyser without a transform: Analyze then does nothing.
// - Analyze (samples) refuses a block whose length is not the size (an
//   error log, the samples untouched). Otherwise: the window (when on), the
//   forward transform, then bins [min bin, max bin) become power (output
//   kind 1), magnitude (2) or decibels (3: 20·log10 of the magnitude, about
//   -897 at 0); every other bin, and every bin of kind 0, keeps the real
//   part. Bins beyond the block are never touched. The imaginary buffer is
//   cleared after each analysis. No allocation per analysis.
//
// Contract (SpectrumPeak): a peak at bin b of spectrum s takes s[b - 1],
// s[b] and s[b + 1] (an index outside the array raises the runtime's index
// error) and moves by delta = (s[b+1] - s[b-1]) / (2·(2·s[b] - s[b-1] -
// s[b+1])) (0 for a flat top); FindPeaks returns the strongest peak of a
// range, then each strongest peak below the last one found while its
// magnitude stays at or above ratio × the first's; the search ends where no
// bin above 0 is left below the last peak (a range without one gives an
// empty list).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class FourierNode final : public quarn::Object
{
public:
    float real = 0.0f;
    float imaginary = 0.0f;
    quarn::Ref<FourierNode> next;
    std::int32_t index = 0;

    QUARN_CLASS("Game", FourierNode, quarn::Object)
    {
        QUARN_FIELD(real);
        QUARN_FIELD(imaginary);
        QUARN_FIELD(next);
        QUARN_FIELD(index);
    }
};

class FastFourierTransform final : public quarn::Object
{
public:
    static constexpr std::int32_t kLargestLog2Size = 16;

    void Init(std::int32_t log2Size);
    void Transform(quarn::Ref<quarn::Array<float>> real, quarn::Ref<quarn::Array<float>> imaginary, bool inverse);
    // The lowest `bits` bits of value in reverse order.
    static std::int32_t BitReverse(std::int32_t value, std::int32_t bits);

    std::int32_t get_Size() const { return size; }
    std::int32_t get_Log2Size() const { return log2Size; }

    std::int32_t log2Size = 0;
    std::int32_t size = 0;
    quarn::Ref<quarn::Array<quarn::Ref<FourierNode>>> nodes;

    QUARN_CLASS("Game", FastFourierTransform, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(log2Size, FieldFlags::Private);
        QUARN_FIELD(size, FieldFlags::Private);
        QUARN_FIELD(nodes, FieldFlags::Private);
        QUARN_METHOD(Init);
        QUARN_METHOD(Transform);
        QUARN_METHOD(BitReverse);
        QUARN_METHOD(get_Size);
        QUARN_METHOD(get_Log2Size);
    }
};

class SpectrumAnalyzer final : public OmbraEngine::QuarnBehaviour
{
public:
    // Window kinds and output kinds.
    static constexpr std::int32_t kHann = 0;
    static constexpr std::int32_t kHamming = 1;
    static constexpr std::int32_t kRaw = 0;
    static constexpr std::int32_t kPower = 1;
    static constexpr std::int32_t kMagnitude = 2;
    static constexpr std::int32_t kDecibels = 3;
    static constexpr std::int32_t kCustomSizeMode = 1;
    static constexpr std::int32_t kSmallestSize = 2;
    static constexpr std::int32_t kLargestSize = 65536;

    void Awake();
    void Analyze(quarn::Ref<quarn::Array<float>> samples);
    void BuildWindow();

    std::int32_t get_MinBin() const { return minBin; }
    void set_MinBin(std::int32_t value) { minBin = value; }
    std::int32_t get_MaxBin() const { return maxBin; }
    void set_MaxBin(std::int32_t value) { maxBin = value; }
    std::int32_t get_Size() const { return size; }

    bool applyWindow = true;
    std::int32_t minimumFrequency = 40;
    std::int32_t maximumFrequency = 22000;
    std::int32_t windowKind = kHann;
    std::int32_t outputKind = kMagnitude;
    std::int32_t sizeMode = 0;
    std::int32_t customSize = 1024;
    quarn::Ref<quarn::Array<float>> window;
    quarn::Ref<quarn::Array<float>> imaginary;
    quarn::Ref<FastFourierTransform> transform;
    std::int32_t size = 0;
    std::int32_t minBin = 0;
    std::int32_t maxBin = 0;

    QUARN_CLASS("Game", SpectrumAnalyzer, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(applyWindow);
        QUARN_FIELD(minimumFrequency);
        QUARN_FIELD(maximumFrequency);
        QUARN_FIELD(windowKind);
        QUARN_FIELD(outputKind);
        QUARN_FIELD(sizeMode);
        QUARN_FIELD(customSize);
        QUARN_FIELD(window, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(imaginary, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(transform, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(size, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(minBin, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(maxBin, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Awake);
        QUARN_METHOD(Analyze);
        QUARN_METHOD(BuildWindow);
        QUARN_METHOD(get_MinBin);
        QUARN_METHOD(set_MinBin);
        QUARN_METHOD(get_MaxBin);
        QUARN_METHOD(set_MaxBin);
        QUARN_METHOD(get_Size);
    }
};

class SpectrumPeak final : public quarn::Object
{
public:
    SpectrumPeak(quarn::Ref<quarn::Array<float>> spectrum, std::int32_t peakBin, float binWidth);
    SpectrumPeak(quarn::Ref<quarn::Array<float>> spectrum, std::int32_t peakBin, std::int32_t sampleRate,
                 std::int32_t transformSize);

    std::int32_t MidiNote() const;
    quarn::Ref<quarn::String> ToString() override;
    static quarn::Ref<quarn::List<quarn::Ref<SpectrumPeak>>> FindPeaks(quarn::Ref<quarn::Array<float>> spectrum,
                                                                       std::int32_t from, std::int32_t to,
                                                                       float binWidth, float ratio);

    std::int32_t bin = 0;
    float interpolatedBin = 0.0f;
    float frequency = 0.0f;
    float magnitude = 0.0f;

    QUARN_CLASS("Game", SpectrumPeak, quarn::Object)
    {
        QUARN_FIELD(bin);
        QUARN_FIELD(interpolatedBin);
        QUARN_FIELD(frequency);
        QUARN_FIELD(magnitude);
        QUARN_METHOD(MidiNote);
        QUARN_METHOD(FindPeaks);
    }
};

}  // namespace Game
