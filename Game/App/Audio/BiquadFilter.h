#pragma once
// BiquadFilter: the base of the toolkit's second-order filters (low-pass,
// band-pass, notch, peak and the two shelves). A type only computes its five
// coefficients from the values the base keeps ready; the base owns the
// parameters, the difference equation, the dry/wet mix and the reset.
//
// Contract:
// - Parameters: frequency fc in Hz (440), Q (0.76), gain in dB (5), mix
//   (1 = filtered only, 0 = the data untouched, between: y·mix + x·(1 - mix)).
//   The setters keep fc within [1, 0.49 × OutputSampleRate] (at or above the
//   Nyquist frequency tan(π·fc/rate) turns negative or infinite) and Q at or
//   above 0.01 (K/Q divides by it), then refresh the derived values and the
//   coefficients at once.
// - Derived values: cutoffRatio = fc / OutputSampleRate (0 while the toolkit
//   has no rate), k = tan(π·cutoffRatio), kSquared = k², gainLinear =
//   10^(|gainDb| / 20) (the same for +G and -G: a type tests the sign of G
//   itself), sqrtTwoGain = √(2·gainLinear).
// - Coefficients b0, b1, b2 (numerator) and a1, a2 (denominator, a0 = 1),
//   per sample x in the transposed direct form II, in double precision:
//   y = b0·x + z1; z1 = b1·x + z2 - a1·y; z2 = b2·x - a2·y.
// - The parameters are public fields, so a FilterParameterBinding may write
//   frequency, gainDb or mix directly from the main thread; a block that
//   finds frequency or gainDb changed since the coefficients were made
//   makes them again first, so such a write is heard from the next block.
// - Process (the stack's call): an empty block after sound resets the filter
//   once (state and coefficients) and answers false; an empty block after a
//   reset answers false and does nothing; mix ≤ 0 answers true and leaves
//   the data; otherwise the block is filtered and the answer is true.
// - An output that is not finite (a NaN or infinity in the data, or a
//   filter driven unstable) clears the state at once and that sample comes
//   out as silence, so a bad value never stays in z1 and z2.
// - GetSupportedChannels answers 1: the state belongs to one channel, so a
//   stack of more channels runs one copy per channel (PerChannelBiquad).

#include <cstdint>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class BiquadFilter : public AudioFilter
{
public:
    // The square root of 2 the shelves use in place of 1/Q.
    static constexpr double kSqrtTwo = 1.414213562373095;
    // The narrowest bounds that keep the coefficients finite and stable.
    static constexpr float kLowestFrequency = 1.0f;
    static constexpr float kHighestFrequencyRatio = 0.49f;
    static constexpr double kLowestQ = 0.01;

    BiquadFilter() = default;

    void SetFrequency(float hz);
    void SetQ(double value);
    void SetGain(float db);
    // All three at once, the derived values refreshed, one recompute.
    void SetParameters(float hz, double value, float db);
    // The current frequency, Q and gain set again (after the output rate
    // changed, or when the engine enables the filter).
    void ApplyParameters();
    // Sets b0, b1, b2, a1 and a2 from k, kSquared, q, gainLinear and
    // sqrtTwoGain; each type has its own formulas.
    virtual void ComputeCoefficients() {}

    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;
    // Coefficients and state cleared, the coefficients made again, and the
    // filter marked as reset until the next block of sound.
    void Reset() override;
    std::int32_t GetSupportedChannels() override { return 1; }
    // Whether the filter is one of the biquad family.
    virtual bool IsBiquad() { return true; }

    float GetFrequency() const { return frequency; }
    double GetQ() const { return q; }
    float GetGain() const { return gainDb; }
    float GetMix() const { return mix; }
    void SetMix(float value);
    float GetVariantParameter() const { return variantParameter; }
    void SetVariantParameter(float value) { variantParameter = value; }
    bool GetNeedsReset() const { return needsReset; }

    float cutoffRatio = 0.0f;
    float frequency = 440.0f;
    float gainDb = 5.0f;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double q = 0.76;
    double z1 = 0.0;
    double z2 = 0.0;
    double k = 0.0;
    double kSquared = 0.0;
    bool needsReset = true;
    float mix = 1.0f;
    double gainLinear = 0.0;
    double sqrtTwoGain = 0.0;
    float variantParameter = 0.0f;
    // The frequency and gain the coefficients were made from.
    float madeFrequency = 0.0f;
    float madeGain = 0.0f;

    QUARN_CLASS("Game", BiquadFilter, AudioFilter)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(cutoffRatio, FieldFlags::Private);
        QUARN_FIELD(frequency);
        QUARN_FIELD(gainDb);
        QUARN_FIELD(b0, FieldFlags::Private);
        QUARN_FIELD(b1, FieldFlags::Private);
        QUARN_FIELD(b2, FieldFlags::Private);
        QUARN_FIELD(a1, FieldFlags::Private);
        QUARN_FIELD(a2, FieldFlags::Private);
        QUARN_FIELD(q);
        QUARN_FIELD(z1, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(z2, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(k, FieldFlags::Private);
        QUARN_FIELD(kSquared, FieldFlags::Private);
        QUARN_FIELD(needsReset, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(mix);
        QUARN_FIELD(gainLinear, FieldFlags::Private);
        QUARN_FIELD(sqrtTwoGain, FieldFlags::Private);
        QUARN_FIELD(variantParameter, FieldFlags::Private);
        QUARN_FIELD(madeFrequency, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(madeGain, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(SetFrequency);
        QUARN_METHOD(SetQ);
        QUARN_METHOD(SetGain);
        QUARN_METHOD(SetParameters);
        QUARN_METHOD(ApplyParameters);
        QUARN_METHOD(ComputeCoefficients, MethodFlags::Virtual);
        QUARN_METHOD(IsBiquad, MethodFlags::Virtual);
        QUARN_METHOD(GetFrequency);
        QUARN_METHOD(GetQ);
        QUARN_METHOD(GetGain);
        QUARN_METHOD(GetMix);
        QUARN_METHOD(SetMix);
        QUARN_METHOD(GetVariantParameter);
        QUARN_METHOD(SetVariantParameter);
        QUARN_METHOD(GetNeedsReset);
    }

protected:
    // Refreshes the ratio and k from the stored frequency, the gain values
    // from the stored gain, and the coefficients.
    void Refresh();

private:
    // Filters data[i] for i = from, from + stride, ... below end.
    void Run(float* samples, std::int32_t from, std::int32_t end, std::int32_t stride);
    // Frequency and gain written straight into the fields since the last
    // recompute: the derived values and coefficients made again.
    void FollowFieldWrites();
};

}  // namespace Game
