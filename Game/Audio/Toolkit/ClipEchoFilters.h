#pragma once
// Three filters for a FilterStack: HardClipFilter (a gain, then a hard limit
// to ±1 past a threshold, mixed with the unclipped signal and scaled by an
// output gain), SoftClipFilter (a gain, then a saturation curve that bends
// the samples above a threshold smoothly towards (threshold + 1) / 2) and
// EchoFilter (a feedback delay line whose tail keeps sounding for a while
// after the input falls silent).
//
// Contract:
// - Parameters are float fields; each setter does nothing for the value
//   already stored and otherwise stores it clamped to its range (hard clip:
//   gain 0-3, threshold 0.00001-1, mix 0-1, output gain 0-5; soft clip: gain
//   0-3, threshold 0-1, softness 0-1; echo: delay 10-3000 ms, mix 0-1, decay
//   0.1-1). Setters run on the main thread without a lock; the audio thread
//   sees a value from its next sample.
// - The clips keep no state and run over any interleaved block as one
//   sequence (GetSupportedChannels 999); an empty block answers false and is
//   left alone, a block of no samples answers true.
// - The echo serves one channel (GetSupportedChannels 1: a stack of more
//   channels runs one echo per channel, each over its own channel's samples).
//   Its line holds delay × rate / 1000 samples (rounded half to even, in
//   single precision) and is made again, zeroed, on every delay change; the
//   position is kept. A block reads the line and its length once, so a delay
//   change on the main thread never cuts into a block: the block finishes on
//   the line it started with, which the collector keeps while it is used.
// - Echo tail: from the first empty block after sound the echo keeps
//   answering true (its line still sounds) for the tail duration, log base
//   decay of 0.001 (the repeats until the echo falls to a thousandth) times
//   the delay; with decay 1 the tail never ends. After that, empty blocks
//   answer false and leave the data until sound comes again. Reset clears
//   the line and ends the tail, so the next empty block answers false.
// - Prepare (run when the engine enables the filter, and at construction)
//   takes the output sample rate and makes the line; before the toolkit's
//   output format is set (rate 0) it does nothing. An echo without a line
//   passes its audio through unchanged.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class HardClipFilter final : public AudioFilter
{
public:
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;

    float get_Gain() const { return gain; }
    void set_Gain(float value);
    float get_Threshold() const { return threshold; }
    void set_Threshold(float value);
    float get_Mix() const { return mix; }
    void set_Mix(float value);
    float get_OutputGain() const { return outputGain; }
    void set_OutputGain(float value);

    // One sample through the clip.
    float Clip(float x) const;

    float gain = 1.0f;
    float threshold = 0.036f;
    float mix = 0.258f;
    float outputGain = 1.0f;

    QUARN_CLASS("Game", HardClipFilter, AudioFilter)
    {
        QUARN_FIELD(gain);
        QUARN_FIELD(threshold);
        QUARN_FIELD(mix);
        QUARN_FIELD(outputGain);
        QUARN_METHOD(get_Gain);
        QUARN_METHOD(set_Gain);
        QUARN_METHOD(get_Threshold);
        QUARN_METHOD(set_Threshold);
        QUARN_METHOD(get_Mix);
        QUARN_METHOD(set_Mix);
        QUARN_METHOD(get_OutputGain);
        QUARN_METHOD(set_OutputGain);
        QUARN_METHOD(Clip);
    }
};

class SoftClipFilter final : public AudioFilter
{
public:
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;

    float get_Gain() const { return gain; }
    void set_Gain(float value);
    float get_Threshold() const { return threshold; }
    void set_Threshold(float value);
    float get_Softness() const { return softness; }
    void set_Softness(float value);

    // One sample through the curve.
    float Clip(float x) const;

    float gain = 1.0f;
    float threshold = 0.247f;
    float softness = 0.5f;

    QUARN_CLASS("Game", SoftClipFilter, AudioFilter)
    {
        QUARN_FIELD(gain);
        QUARN_FIELD(threshold);
        QUARN_FIELD(softness);
        QUARN_METHOD(get_Gain);
        QUARN_METHOD(set_Gain);
        QUARN_METHOD(get_Threshold);
        QUARN_METHOD(set_Threshold);
        QUARN_METHOD(get_Softness);
        QUARN_METHOD(set_Softness);
        QUARN_METHOD(Clip);
    }
};

class EchoFilter final : public AudioFilter
{
public:
    EchoFilter();

    // The engine's enable message.
    void OnEnable() { Prepare(); }
    // The output rate taken and the line made, once the output format is set.
    void Prepare();

    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;
    void Reset() override;
    std::int32_t GetSupportedChannels() override { return 1; }

    float get_Delay() const { return delay; }
    void set_Delay(float milliseconds);
    float get_Mix() const { return mix; }
    void set_Mix(float value);
    float get_Decay() const { return decay; }
    void set_Decay(float value);
    std::int32_t get_DelayLineLength() const { return delayLineLength; }
    float get_TailDuration() const { return tailDuration; }
    float get_LastOutput() const { return lastOutput; }

    float sampleRate = 0.0f;
    quarn::Ref<quarn::Array<float>> delayLine;
    std::int32_t position = 0;
    float delay = 120.0f;
    float mix = 0.5f;
    float decay = 0.25f;
    std::int32_t delayLineLength = 0;
    float lastOutput = 0.0f;
    bool tailRunning = true;
    double tailEnd = 0.0;
    float tailDuration = 0.0f;

    QUARN_CLASS("Game", EchoFilter, AudioFilter)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(sampleRate, FieldFlags::Private);
        QUARN_FIELD(delayLine, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(position, FieldFlags::Private);
        QUARN_FIELD(delay);
        QUARN_FIELD(mix);
        QUARN_FIELD(decay);
        QUARN_FIELD(delayLineLength, FieldFlags::Private);
        QUARN_FIELD(lastOutput, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(tailRunning, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(tailEnd, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(tailDuration, FieldFlags::Private);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(Prepare);
        QUARN_METHOD(get_Delay);
        QUARN_METHOD(set_Delay);
        QUARN_METHOD(get_Mix);
        QUARN_METHOD(set_Mix);
        QUARN_METHOD(get_Decay);
        QUARN_METHOD(set_Decay);
        QUARN_METHOD(get_DelayLineLength);
        QUARN_METHOD(get_TailDuration);
        QUARN_METHOD(get_LastOutput);
    }

private:
    // A new zeroed line for the current delay and rate, then the tail.
    void RebuildLine();
    void UpdateTail();
    // The echo over data[i] for i = from, from + stride, ... below end.
    void Run(float* samples, std::int32_t from, std::int32_t end, std::int32_t stride);
};

}  // namespace Game
