#pragma once
// AudioOutputInfo: the audio toolkit's one record of the engine's output
// format. Everything of the toolkit that sizes a buffer, steps through an
// interleaved output, turns seconds into samples or schedules on the audio
// clock reads these statics.
//
// Contract:
// - Initialise is the one set-up entry (the toolkit manager calls it once):
//   it reads the engine's speaker mode, DSP buffer length and output rate and
//   makes the single instance. A second call changes nothing and warns.
// - Speaker mode to channels: 1 mono 1, 2 stereo 2, 3 quad 4, 4 surround 5,
//   5 five-point-one 6, 6 seven-point-one 8; any other mode (raw, pro-logic)
//   2 (ChannelsForSpeakerMode).
// - Every member is a plain static written on the main thread before any
//   audio is rendered and read without locks from the main and audio threads.
//   The values are not refreshed when the engine's audio set-up changes.
// - ResetStartDspTime needs the instance (NullReferenceException without).
// - RequiredSampleRate is set only through its setter; 0 means none, and no
//   rate warning is ever given then.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioOutputInfo final : public quarn::Object
{
public:
    // Stores the three values, reads the engine's output rate, sets the gain
    // threshold and becomes the instance.
    AudioOutputInfo(std::int32_t channels, std::int32_t bufferSize, double bufferDuration);

    static void Initialise();
    static void ResetStartDspTime();
    static std::int32_t ChannelsForSpeakerMode(std::int32_t speakerMode);

    static quarn::Ref<AudioOutputInfo> get_Instance() { return s_Instance; }
    static void set_Instance(quarn::Ref<AudioOutputInfo> value) { s_Instance = value; }
    static std::int32_t get_ChannelCount() { return ChannelCount; }
    static void set_ChannelCount(std::int32_t value) { ChannelCount = value; }
    static std::int32_t get_DspBufferSize() { return DspBufferSize; }
    static void set_DspBufferSize(std::int32_t value) { DspBufferSize = value; }
    static double get_DspBufferDuration() { return DspBufferDuration; }
    static void set_DspBufferDuration(double value) { DspBufferDuration = value; }
    static std::int32_t get_OutputSampleRate() { return OutputSampleRate; }
    static void set_OutputSampleRate(std::int32_t value) { OutputSampleRate = value; }
    static float get_GainChangeThreshold() { return GainChangeThreshold; }
    static void set_GainChangeThreshold(float value) { GainChangeThreshold = value; }
    static double get_StartDspTime() { return StartDspTime; }
    static void set_StartDspTime(double value) { StartDspTime = value; }
    static double get_SchedulingLatency() { return SchedulingLatency; }
    static void set_SchedulingLatency(double value) { SchedulingLatency = value; }
    static std::int32_t get_RequiredSampleRate() { return RequiredSampleRate; }
    static void set_RequiredSampleRate(std::int32_t value) { RequiredSampleRate = value; }
    static std::int32_t get_StreamCacheBlocks() { return StreamCacheBlocks; }
    static void set_StreamCacheBlocks(std::int32_t value) { StreamCacheBlocks = value; }

    // Gain differences up to this size apply at once; larger ones ramp
    // across one buffer.
    static constexpr float kGainChangeThreshold = 0.005f;

    static inline quarn::Ref<AudioOutputInfo> s_Instance;
    static inline std::int32_t ChannelCount = 0;
    static inline std::int32_t DspBufferSize = 0;
    static inline double DspBufferDuration = 0.0;
    static inline std::int32_t OutputSampleRate = 0;
    static inline float GainChangeThreshold = kGainChangeThreshold;
    static inline double StartDspTime = 0.0;
    static inline double SchedulingLatency = 0.0;
    static inline std::int32_t RequiredSampleRate = 0;
    static inline std::int32_t StreamCacheBlocks = 0;

    QUARN_CLASS("Game", AudioOutputInfo, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(ChannelCount);
        QUARN_STATIC_FIELD(DspBufferSize);
        QUARN_STATIC_FIELD(DspBufferDuration);
        QUARN_STATIC_FIELD(OutputSampleRate);
        QUARN_STATIC_FIELD(GainChangeThreshold);
        QUARN_STATIC_FIELD(StartDspTime);
        QUARN_STATIC_FIELD(SchedulingLatency);
        QUARN_STATIC_FIELD(RequiredSampleRate);
        QUARN_STATIC_FIELD(StreamCacheBlocks);
        QUARN_METHOD(Initialise);
        QUARN_METHOD(ResetStartDspTime);
        QUARN_METHOD(ChannelsForSpeakerMode);
        QUARN_METHOD(get_Instance);
        QUARN_METHOD(set_Instance);
        QUARN_METHOD(get_ChannelCount);
        QUARN_METHOD(set_ChannelCount);
        QUARN_METHOD(get_DspBufferSize);
        QUARN_METHOD(set_DspBufferSize);
        QUARN_METHOD(get_DspBufferDuration);
        QUARN_METHOD(set_DspBufferDuration);
        QUARN_METHOD(get_OutputSampleRate);
        QUARN_METHOD(set_OutputSampleRate);
        QUARN_METHOD(get_GainChangeThreshold);
        QUARN_METHOD(set_GainChangeThreshold);
        QUARN_METHOD(get_StartDspTime);
        QUARN_METHOD(set_StartDspTime);
        QUARN_METHOD(get_SchedulingLatency);
        QUARN_METHOD(set_SchedulingLatency);
        QUARN_METHOD(get_RequiredSampleRate);
        QUARN_METHOD(set_RequiredSampleRate);
        QUARN_METHOD(get_StreamCacheBlocks);
        QUARN_METHOD(set_StreamCacheBlocks);
    }
};

}  // namespace Game
