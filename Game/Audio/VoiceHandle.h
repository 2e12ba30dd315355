#pragma once
// VoiceHandle: the pooled handle through which a sound module plays one
// sample of the bank. It wraps one pitched playback handle of the toolkit
// (PitchedSamplePlayer) and the two-channel pan pair that playback is mixed
// through; both are made with the handle and kept for its life, so playing a
// sample makes neither once the director's pool holds enough handles.
// VoiceOwner: what a module that wants to hear of its handle's release
// implements.
//
// Contract:
// - Ids come from a counter starting at 1 (main thread only).
// - Start (source, now) prepares a pooled handle for a new sample: owner
//   cleared, the playback's fades and stop request reset (fade-in time back
//   to 1 s), the sample given to it, loop and fade-in off, the start time
//   stamped, the loop length back to 0. Pan, pan source and rate stay as the handle's last user left
//   them. Start (source) stamps the director's clock.
// - SetPan (x): pan source cleared, gains (1 - x, x); returns 1 - x. GetPan
//   is the right channel's gain.
// - PlayNow and PlayAt start the playback on the toolkit's default player,
//   at once or at a time of the audio clock (a time closer than one DSP
//   buffer is refused by the player: the voice stays silent, the handle
//   stays the caller's). SetValue (seconds) fades the voice out over that
//   time from now, ScheduleFade (time, duration) from a time of the clock (at
//   once when it is past).
// - IsFinished: false while the playback's state is not idle; else true when
//   the handle was never started or released (start time negative) or when
//   more than 1 s of the clock has passed since its start. A voice whose
//   playback stopped but that started less than 1 s ago is not finished yet.
// - Release: start time -1, the owner told (VoiceOwner::OnVoiceReleased)
//   and cleared, and the playback lets go of its sample, so a pooled handle
//   never keeps a bank slice from being evicted.
// - Main thread only; the pan pair's mix runs on the audio thread (PanPair).

#include <cstdint>

#include "Game/Audio/PanPair.h"
#include "Game/Audio/Toolkit/PitchedSamplePlayer.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class VoiceHandle;

class VoiceOwner
{
public:
    virtual void OnVoiceReleased(quarn::Ref<VoiceHandle> handle) = 0;

    QUARN_INTERFACE("Game", VoiceOwner) { QUARN_METHOD(OnVoiceReleased); }

protected:
    ~VoiceOwner() = default;
};

class VoiceHandle final : public quarn::Object
{
public:
    // How long after its start an idle voice is still taken as sounding.
    static constexpr double kFinishDelay = 1.0;

    VoiceHandle();

    // An object implementing VoiceOwner, or null.
    quarn::Ref<quarn::Object> GetOwner() { return owner; }
    void SetOwner(quarn::Ref<quarn::Object> value) { owner = value; }
    bool Start(quarn::Ref<SampleBuffer> source);
    bool Start(quarn::Ref<SampleBuffer> source, double now);
    quarn::Ref<quarn::Object> GetName() { return name; }
    void SetName(quarn::Ref<quarn::Object> value) { name = value; }
    bool GetLoop();
    void SetLoop(bool value);
    // The loop length a module asked for (0: none); the playback loops its
    // whole sample.
    double GetLoopLength() const { return loopLength; }
    void SetLoopLength(double seconds) { loopLength = seconds; }
    void RequestStop();
    bool GetFadeIn();
    void SetFadeIn(bool value);
    double GetFadeInTime();
    void SetFadeInTime(double seconds);
    void SetValue(double seconds);
    void ScheduleFade(double time, double duration);
    void PlayNow(double gain);
    void PlayAt(double time, double gain);
    float GetPan();
    float SetPan(float x);
    quarn::Ref<quarn::Object> GetPanSource();
    void SetPanSource(quarn::Ref<quarn::Object> value);
    float GetRate();
    void SetRate(float value);
    quarn::Ref<quarn::String> ToString() override;
    bool IsFinished();
    bool IsFinished(double now);
    void Release();

    std::int32_t GetId() const { return id; }
    double GetStartTime() const { return startTime; }
    quarn::Ref<PanPair> GetPanPair() { return panPair; }
    quarn::Ref<PitchedSamplePlayer> GetPlayback() { return playback; }

    quarn::Ref<quarn::Object> owner;
    quarn::Ref<PanPair> panPair;
    quarn::Ref<PitchedSamplePlayer> playback;
    double startTime = -1.0;
    std::int32_t id = 0;
    quarn::Ref<quarn::Object> name;
    double loopLength = 0.0;

    static inline std::int32_t s_NextId = 1;

    QUARN_CLASS("Game", VoiceHandle, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(owner, FieldFlags::Private);
        QUARN_FIELD(panPair, FieldFlags::Private);
        QUARN_FIELD(playback, FieldFlags::Private);
        QUARN_FIELD(startTime, FieldFlags::Private);
        QUARN_FIELD(id, FieldFlags::Private);
        QUARN_FIELD(name, FieldFlags::Private);
        QUARN_FIELD(loopLength, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_NextId, FieldFlags::Private);
        QUARN_METHOD(GetOwner);
        QUARN_METHOD(SetOwner);
        QUARN_METHOD_AS("Start", static_cast<bool (VoiceHandle::*)(quarn::Ref<SampleBuffer>)>(&VoiceHandle::Start));
        QUARN_METHOD(GetName);
        QUARN_METHOD(SetName);
        QUARN_METHOD(GetLoop);
        QUARN_METHOD(SetLoop);
        QUARN_METHOD(GetLoopLength);
        QUARN_METHOD(SetLoopLength);
        QUARN_METHOD(RequestStop);
        QUARN_METHOD(GetFadeIn);
        QUARN_METHOD(SetFadeIn);
        QUARN_METHOD(GetFadeInTime);
        QUARN_METHOD(SetFadeInTime);
        QUARN_METHOD(SetValue);
        QUARN_METHOD(ScheduleFade);
        QUARN_METHOD(PlayNow);
        QUARN_METHOD(PlayAt);
        QUARN_METHOD(GetPan);
        QUARN_METHOD(SetPan);
        QUARN_METHOD(GetPanSource);
        QUARN_METHOD(SetPanSource);
        QUARN_METHOD(GetRate);
        QUARN_METHOD(SetRate);
        QUARN_METHOD_AS("IsFinished", static_cast<bool (VoiceHandle::*)()>(&VoiceHandle::IsFinished));
        QUARN_METHOD(Release);
        QUARN_METHOD(GetId);
        QUARN_METHOD(GetStartTime);
    }

private:
    PitchedSamplePlayer& Playback();
};

}  // namespace Game
