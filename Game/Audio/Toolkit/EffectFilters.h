#pragma once
// The toolkit's effect filters: DelayFilter (a feedback delay line read with
// cubic interpolation), WaveFolderFilter (folds samples beyond a threshold
// back into range), GainClipFilter (gain and hard clipping; the voice
// player's master filter) and TremoloFilter (a sine amplitude modulation).
//
// Contract:
// - None keeps per-channel state apart: a stack runs each over its
//   interleaved block as one sequence (GetSupportedChannels 999, the gain
//   filter 1000). Each works in place on the range it is given and nowhere
//   else, and allocates nothing while processing (the delay's ring is made
//   once, when the filter is made).
// - An empty block is left alone and answers false, except for the delay,
//   which always runs (its tail keeps sounding) and answers true.
// - Parameters are public float fields, set from the main thread without a
//   lock; a change is seen from the next processed sample.
// - Delay times and fold thresholds at or below 0 become 0.001; a delay is
//   at most (ring length - 3) samples, so the four interpolation taps never
//   leave the ring. The ring holds one second at the output rate: the shared
//   length is set by the first delay filter made.
// - The gain filter refuses strided processing (ToolkitException).

#include <cstdint>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DelayFilter final : public AudioFilter
{
public:
    DelayFilter();

    // The engine's enable message; also run at construction. Logs once,
    // sets the shared ring length when it is still 0, makes the ring and
    // applies the delay time again.
    void OnEnable();
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void Reset() override;

    float get_DelayTime() const { return delayTime; }
    void set_DelayTime(float seconds);
    float get_Feedback() const { return feedback; }
    void set_Feedback(float value) { feedback = value; }
    double get_DelaySamples() const { return delaySamples; }
    static std::int32_t get_RingLength() { return s_RingLength; }

    float delayTime = 1.0f;
    double delaySamples = 0.0;
    float feedback = 0.5f;
    quarn::Ref<quarn::Array<float>> ring;
    std::int32_t writeIndex = 0;

    static inline std::int32_t s_RingLength = 0;

    QUARN_CLASS("Game", DelayFilter, AudioFilter)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(delayTime);
        QUARN_FIELD(delaySamples, FieldFlags::Private);
        QUARN_FIELD(feedback);
        QUARN_FIELD(ring, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(writeIndex, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_RingLength, FieldFlags::Private);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(get_DelayTime);
        QUARN_METHOD(set_DelayTime);
        QUARN_METHOD(get_Feedback);
        QUARN_METHOD(set_Feedback);
        QUARN_METHOD(get_DelaySamples);
        QUARN_METHOD(get_RingLength);
    }
};

class WaveFolderFilter final : public AudioFilter
{
public:
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;

    float get_Threshold() const { return threshold; }
    void set_Threshold(float value);
    float get_Mix() const { return mix; }
    void set_Mix(float value) { mix = value; }

    float threshold = 0.1f;
    float mix = 1.0f;

    QUARN_CLASS("Game", WaveFolderFilter, AudioFilter)
    {
        QUARN_FIELD(threshold);
        QUARN_FIELD(mix);
        QUARN_METHOD(get_Threshold);
        QUARN_METHOD(set_Threshold);
        QUARN_METHOD(get_Mix);
        QUARN_METHOD(set_Mix);
    }

private:
    float Fold(float x) const;
};

class GainClipFilter final : public AudioFilter
{
public:
    // The engine's enable message: the negative threshold follows the threshold.
    void OnEnable() { negativeThreshold = -threshold; }
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;
    std::int32_t GetSupportedChannels() override { return 1000; }

    float get_Gain() const { return gain; }
    void set_Gain(float value) { gain = value; }
    bool get_Clipping() const { return clipping; }
    // Only a change applies; switching off resets the clipped count.
    void set_Clipping(bool value);
    float get_Threshold() const { return threshold; }
    void set_Threshold(float value);
    std::int32_t get_ClippedCount() const { return clippedCount; }
    void ResetClippedCount() { clippedCount = 0; }

    float gain = 1.0f;
    bool clipping = false;
    float threshold = 1.0f;
    float negativeThreshold = -1.0f;
    std::int32_t clippedCount = 0;

    QUARN_CLASS("Game", GainClipFilter, AudioFilter)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(gain);
        QUARN_FIELD(clipping);
        QUARN_FIELD(threshold);
        QUARN_FIELD(negativeThreshold, FieldFlags::Private);
        QUARN_FIELD(clippedCount, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(get_Gain);
        QUARN_METHOD(set_Gain);
        QUARN_METHOD(get_Clipping);
        QUARN_METHOD(set_Clipping);
        QUARN_METHOD(get_Threshold);
        QUARN_METHOD(set_Threshold);
        QUARN_METHOD(get_ClippedCount);
        QUARN_METHOD(ResetClippedCount);
    }
};

class TremoloFilter final : public AudioFilter
{
public:
    // The float value of 2 pi the phase wraps at.
    static constexpr float kTwoPi = 6.2831855f;

    TremoloFilter();

    // The engine's enable message: the frequency is applied again.
    void OnEnable() { set_Frequency(frequency); }
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;
    void Reset() override { phase = 0.0f; }

    float get_Frequency() const { return frequency; }
    void set_Frequency(float hertz);
    float get_Depth() const { return depth; }
    void set_Depth(float value) { depth = value; }
    void Set(float newDepth, float hertz);

    float frequency = 4.0f;
    float depth = 0.5f;
    float phase = 0.0f;
    float increment = 0.0f;

    QUARN_CLASS("Game", TremoloFilter, AudioFilter)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(frequency);
        QUARN_FIELD(depth);
        QUARN_FIELD(phase, FieldFlags::Private);
        QUARN_FIELD(increment, FieldFlags::Private);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(get_Frequency);
        QUARN_METHOD(set_Frequency);
        QUARN_METHOD(get_Depth);
        QUARN_METHOD(set_Depth);
        QUARN_METHOD(Set);
    }

private:
    float Next(float x);
};

}  // namespace Game
