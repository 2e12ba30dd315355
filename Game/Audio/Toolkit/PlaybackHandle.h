#pragma once
// PlaybackHandle: one playback of one sample on a voice player, started once,
// at once or at a time on the audio clock, through a pan target or on one of
// the player's tracks. Derived players render the voice's chunks in their
// voice-event operation (OnVoiceEvent), which the voice calls through the
// chunk callback every start binds to the handle.
//
// Contract:
// - States: Idle (0) until a start is accepted by the player, Started (1)
//   until the voice's first chunk, Playing (2) until its last chunk, then
//   Idle again; an idle handle may be started again. A start while the
//   handle is not idle is ignored.
// - A start is accepted once the player has queued a voice. A scheduled
//   start less than one DSP buffer ahead is refused by the player (it hands
//   back Voice::get_NullVoice): the handle stays idle with end time -1 and
//   its voice event is never called. A null sample or player raises
//   NullReferenceException and leaves the handle idle; a track number
//   outside the player's list raises ArgumentOutOfRangeException the same way.
// - End time: an immediate start sets it to the audio clock read after the
//   call plus Duration, a scheduled one to the start time plus Duration.
// - The player retains the sample before it queues the voice, so the audio
//   thread never sees released data. Starts run on the main thread;
//   OnVoiceEvent runs on the audio thread. RequestStop and State are atomics.

#include <atomic>
#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PlaybackHandle : public quarn::Object
{
public:
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kStarted = 1;
    static constexpr std::int32_t kPlaying = 2;

    PlaybackHandle(quarn::Ref<SampleBuffer> sampleData, quarn::Ref<quarn::Object> panTarget);

    std::int32_t get_State() const { return state.load(); }
    void set_State(std::int32_t value) { state.store(value); }
    bool get_StopAtEndTime() const { return stopAtEndTime; }
    void set_StopAtEndTime(bool value) { stopAtEndTime = value; }
    double get_Duration() const { return duration; }
    void set_Duration(double value) { duration = value; }
    double get_EndTime() const { return endTime; }
    bool get_StopRequested() const { return stopRequested.load(); }
    quarn::Ref<SampleBuffer> get_Sample() const { return sample; }
    quarn::Ref<quarn::Object> get_PanTarget() const { return chain; }

    // The voice ends at its next chunk.
    void RequestStop() { stopRequested.store(true); }

    // Immediate starts: on the default player (or the given one), through the
    // pan target or on a track.
    void Play(double gain);
    void PlayOn(quarn::Ref<VoicePlayer> player, double gain);
    void PlayOnTrack(std::int32_t track, double gain);
    void PlayOnPlayerTrack(quarn::Ref<VoicePlayer> player, std::int32_t track, double gain);
    // Starts at an audio-clock time.
    void PlayScheduled(double time, double gain);
    void PlayScheduledOn(quarn::Ref<VoicePlayer> player, double time, double gain);
    void PlayScheduledOnTrack(std::int32_t track, double time, double gain);
    void PlayScheduledOnPlayerTrack(quarn::Ref<VoicePlayer> player, std::int32_t track, double time, double gain);

    // The voice's chunk callback (voice, frames, output): false when the
    // handle wrote the chunk itself. This one lets the voice mix itself and
    // only moves the state on.
    virtual bool OnVoiceEvent(quarn::Ref<Voice> voice, std::int32_t frames, quarn::Ref<quarn::Array<float>> output);

    std::atomic<std::int32_t> state{kIdle};
    quarn::Ref<quarn::Object> chain;
    bool stopAtEndTime = false;
    double duration = 0.0;
    std::atomic<bool> stopRequested{false};
    quarn::Ref<SampleBuffer> sample;
    double endTime = -1.0;

    QUARN_CLASS("Game", PlaybackHandle, quarn::Object)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(chain, FieldFlags::Private);
        QUARN_FIELD(stopAtEndTime, FieldFlags::Private);
        QUARN_FIELD(duration, FieldFlags::Private);
        QUARN_FIELD(sample, FieldFlags::Private);
        QUARN_FIELD(endTime, FieldFlags::Private);
        QUARN_METHOD(OnVoiceEvent, MethodFlags::Virtual);
        QUARN_METHOD(get_State);
        QUARN_METHOD(set_State);
        QUARN_METHOD(get_StopAtEndTime);
        QUARN_METHOD(set_StopAtEndTime);
        QUARN_METHOD(get_Duration);
        QUARN_METHOD(set_Duration);
        QUARN_METHOD(get_EndTime);
        QUARN_METHOD(RequestStop);
        QUARN_METHOD(Play);
        QUARN_METHOD(PlayOn);
        QUARN_METHOD(PlayOnTrack);
        QUARN_METHOD(PlayOnPlayerTrack);
        QUARN_METHOD(PlayScheduled);
        QUARN_METHOD(PlayScheduledOn);
        QUARN_METHOD(PlayScheduledOnTrack);
        QUARN_METHOD(PlayScheduledOnPlayerTrack);
    }

private:
    // Where a start goes: the pan target (track < 0) or a track; now or at
    // `time` (scheduled).
    struct Target
    {
        std::int32_t track;
        bool scheduled;
        double time;
    };
    void Start(quarn::Ref<VoicePlayer> player, Target target, double gain);
    quarn::Ref<VoiceChunkCallback> MakeCallback();
};

}  // namespace Game
