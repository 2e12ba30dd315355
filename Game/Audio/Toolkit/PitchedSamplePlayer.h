#pragma once
// PitchedSamplePlayer: a playback handle that renders its voice itself: one
// sample at a chosen pitch (read step per output frame), forward or
// reversed, once or looped, with an optional fade-in and fades to silence
// that start at once or at an audio-clock time. GainFade is one fade's
// description; GainRamp applies a fade over the chunks it spans.
//
// Contract:
// - Pitch: a magnitude below 0.01 becomes +-0.01 (0 becomes 0.01); a value
//   that is not a number raises ArithmeticException. Pitch 1 and -1 read
//   whole samples (no resampling); any other pitch interpolates.
// - The first chunk moves the handle to Playing and seeks the start
//   position; reversed from 0 starts at the second-to-last frame, forward
//   from the second-to-last frame starts at 0. A source under 2 frames ends
//   the voice silently in its first chunk.
// - FadeOut before the first chunk ends the voice in that chunk without
//   sound. FadeOutAt with a time already past fades at once; a later time
//   waits as the pending fade (a newer one replaces it) until it lies within
//   one DSP buffer of the audio clock. A fade to 0 ends the voice in the
//   chunk where it completes, cut at the fade's end. A ramp of duration <= 0
//   applies its target at once.
// - At the source's end a looped player asks its loop callback (none means
//   yes): yes seeks the loop start and fills the chunk; no ends the voice.
// - A stop request (RequestStop, or the end time reached with
//   StopAtEndTime) fades the chunk to silence and ends the voice.
// - Threads: starts, fades, seeks and setters on the main thread, RenderChunk
//   on the audio thread. The values they share (state, cancel request, stop
//   request, fade-active flag, the pending fade) are atomics; the pending
//   fade lies in a preallocated slot published by a sequence number, so
//   rendering allocates nothing.

#include <atomic>
#include <cstdint>

#include "Game/Audio/Toolkit/PlaybackHandle.h"
#include "Game/Audio/Toolkit/SampleReader.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// A fade: from gain (-1: the ramp's current gain), to gain, start time on
// the audio clock (0: at once), duration in seconds.
struct GainFade
{
    float from = -1.0f;
    float to = 0.0f;
    double start = 0.0;
    double duration = 0.0;

    static GainFade To(float to, double duration) { return {-1.0f, to, 0.0, duration}; }
};

class GainRamp
{
public:
    void Set(const GainFade& fade);
    // Scales the chunk's first n frames that the ramp covers, the chunk
    // starting at audio-clock time x; returns the frames it covers (n unless
    // the ramp ends inside the chunk).
    std::int32_t Process(SampleBuffer& buffer, std::int32_t n, double x);
    float get_CurrentGain() const { return current; }
    float get_To() const { return to; }
    double get_Duration() const { return duration; }

private:
    float ValueAt(double u) const;

    float from = 1.0f;
    float to = 1.0f;
    float current = 1.0f;
    double start = 0.0;
    double duration = 0.0;
    double end = 0.0;
    // Start 0 means the chunk that first sees the ramp.
    bool atOnce = false;
};

// One pending fade handed from the main thread to the audio thread: the
// writer makes the sequence odd, stores the fields, makes it even; the
// reader takes a fade whose even sequence it has not taken yet and that did
// not change while it read.
class FadeSlot
{
public:
    void Publish(const GainFade& fade);
    // True with the fade when one is waiting and its start is before `before`.
    bool TakeIfDue(double before, GainFade& fade);
    void Clear() { taken.store(sequence.load()); }

private:
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint32_t> taken{0};
    std::atomic<float> from{0.0f};
    std::atomic<float> to{0.0f};
    std::atomic<double> start{0.0};
    std::atomic<double> duration{0.0};
};

struct LoopCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "PitchedSamplePlayerLoopCallback";
    static constexpr bool kGeneric = false;
};

class PitchedSamplePlayer final : public PlaybackHandle
{
public:
    // Asked at each loop point; false ends the playback.
    using LoopCallback = quarn::Delegate<bool(), LoopCallbackName>;
    static constexpr double kSmallestPitch = 0.01;

    PitchedSamplePlayer(quarn::Ref<SampleBuffer> sampleData, quarn::Ref<quarn::Object> panTarget);

    double get_Pitch() const { return pitch; }
    void set_Pitch(double value);
    std::int32_t get_StartPosition() const { return startPosition; }
    void set_StartPosition(std::int32_t value) { startPosition = value; }
    bool get_Loop() const { return loop; }
    void set_Loop(bool value) { loop = value; }
    bool get_FadeIn() const { return fadeIn; }
    void set_FadeIn(bool value) { fadeIn = value; }
    double get_FadeInDuration() const { return fadeInDuration; }
    void set_FadeInDuration(double value) { fadeInDuration = value; }
    void set_LoopCallback(quarn::Ref<LoopCallback> value) { loopCallback = value; }
    std::int32_t get_ReaderPosition() const { return reader->get_Position(); }
    float get_RampGain() const { return ramp.get_CurrentGain(); }

    // Ignored while not idle or for the same source.
    void SetSource(quarn::Ref<SampleBuffer> sampleData);
    void Seek(std::int32_t frame);
    void ResetFades();
    void FadeOut(double seconds);
    void FadeOutAt(double time, double seconds);
    void Dispose();

    // The voice's chunk callback: renders the chunk; always false.
    bool OnVoiceEvent(quarn::Ref<Voice> voice, std::int32_t frames, quarn::Ref<quarn::Array<float>> output) override;
    bool RenderChunk(quarn::Ref<Voice> voice, std::int32_t n, quarn::Ref<quarn::Array<float>> output);

    quarn::Ref<LoopCallback> loopCallback;
    std::int32_t startPosition = 0;
    bool fadeIn = false;
    double pitch = 1.0;
    quarn::Ref<SampleReader> reader;
    bool loop = false;
    bool disposed = false;
    std::atomic<bool> fadeActive{false};
    double fadeInDuration = 1.0;
    std::atomic<bool> cancelRequest{false};
    FadeSlot pendingFade;
    GainRamp ramp;

    QUARN_CLASS("Game", PitchedSamplePlayer, PlaybackHandle)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(loopCallback, FieldFlags::Private);
        QUARN_FIELD(startPosition, FieldFlags::Private);
        QUARN_FIELD(fadeIn, FieldFlags::Private);
        QUARN_FIELD(pitch, FieldFlags::Private);
        QUARN_FIELD(reader, FieldFlags::Private);
        QUARN_FIELD(loop, FieldFlags::Private);
        QUARN_FIELD(disposed, FieldFlags::Private);
        QUARN_FIELD(fadeInDuration, FieldFlags::Private);
        QUARN_METHOD(get_Pitch);
        QUARN_METHOD(set_Pitch);
        QUARN_METHOD(get_StartPosition);
        QUARN_METHOD(set_StartPosition);
        QUARN_METHOD(get_Loop);
        QUARN_METHOD(set_Loop);
        QUARN_METHOD(get_FadeIn);
        QUARN_METHOD(set_FadeIn);
        QUARN_METHOD(get_FadeInDuration);
        QUARN_METHOD(set_FadeInDuration);
        QUARN_METHOD(set_LoopCallback);
        QUARN_METHOD(get_ReaderPosition);
        QUARN_METHOD(SetSource);
        QUARN_METHOD(Seek);
        QUARN_METHOD(ResetFades);
        QUARN_METHOD(FadeOut);
        QUARN_METHOD(FadeOutAt);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(RenderChunk);
    }

private:
    // The start (and loop) frame after the reversed and forward adjustments.
    std::int32_t AdjustedStart(std::int32_t count) const;
    void Begin(Voice& voice, std::int32_t count);
    std::int32_t ReadChunk(SampleBuffer& scratch, std::int32_t n, std::int32_t to, bool& end);
    void StartFade(const GainFade& fade);
};

}  // namespace Game
