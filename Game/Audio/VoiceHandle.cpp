/*
 * Plays one sample at a time through a playback and a pan pair that are reused from voice to
 * voice. Start resets the playback and stamps the time, the setters and a play call follow,
 * IsFinished compares that stamp with the clock, and Release drops the sample and notifies the
 * owner. Playback controls are forwarded through a null-checked accessor.
 */
#include "Game/Audio/VoiceHandle.h"

#include <string>

#include "Game/Audio/SoundDirector.h"

namespace Game
{

using quarn::Ref;

// panPair is declared before playback, so it already exists when the playback's initialiser takes
// it; swapping the two fields would pass an unset reference.
VoiceHandle::VoiceHandle()
    : panPair(quarn::New<PanPair>()), playback(quarn::New<PitchedSamplePlayer>(nullptr, panPair)), id(s_NextId++)
{
}

PitchedSamplePlayer& VoiceHandle::Playback()
{
    if (!playback)
        quarn::Throw<quarn::NullReferenceException>();
    return *playback;
}

bool VoiceHandle::Start(Ref<SampleBuffer> source)
{
    return Start(source, SoundDirector::GetInstance()->GetDspTime());
}

// Set the owner, loop and fade-in after this call, since it clears all three. The previous owner
// is dropped without a callback, which comes from Release alone.
bool VoiceHandle::Start(Ref<SampleBuffer> source, double now)
{
    owner = nullptr;
    PitchedSamplePlayer& player = Playback();
    // A stop asked for after the last voice ended would otherwise end the
    // next one in its first chunk.
    player.ResetFades();
    player.stopRequested.store(false);
    player.SetSource(source);
    player.set_Loop(false);
    player.set_FadeIn(false);
    loopLength = 0.0;
    startTime = now;
    return true;
}

bool VoiceHandle::GetLoop()
{
    return Playback().get_Loop();
}

void VoiceHandle::SetLoop(bool value)
{
    Playback().set_Loop(value);
}

void VoiceHandle::RequestStop()
{
    Playback().RequestStop();
}

bool VoiceHandle::GetFadeIn()
{
    return Playback().get_FadeIn();
}

void VoiceHandle::SetFadeIn(bool value)
{
    Playback().set_FadeIn(value);
}

double VoiceHandle::GetFadeInTime()
{
    return Playback().get_FadeInDuration();
}

void VoiceHandle::SetFadeInTime(double seconds)
{
    Playback().set_FadeInDuration(seconds);
}

void VoiceHandle::SetValue(double seconds)
{
    Playback().FadeOut(seconds);
}

void VoiceHandle::ScheduleFade(double time, double duration)
{
    Playback().FadeOutAt(time, duration);
}

void VoiceHandle::PlayNow(double gain)
{
    Playback().Play(gain);
}

void VoiceHandle::PlayAt(double time, double gain)
{
    Playback().PlayScheduled(time, gain);
}

float VoiceHandle::GetPan()
{
    return panPair->GetPan();
}

float VoiceHandle::SetPan(float x)
{
    return panPair->SetPan(x);
}

Ref<quarn::Object> VoiceHandle::GetPanSource()
{
    return panPair->GetSource();
}

void VoiceHandle::SetPanSource(Ref<quarn::Object> value)
{
    panPair->SetSource(value);
}

float VoiceHandle::GetRate()
{
    return static_cast<float>(Playback().get_Pitch());
}

void VoiceHandle::SetRate(float value)
{
    Playback().set_Pitch(static_cast<double>(value));
}

Ref<quarn::String> VoiceHandle::ToString()
{
    return quarn::Str("VoiceHandle " + std::to_string(id) + " (state " + std::to_string(Playback().get_State()) + ")");
}

bool VoiceHandle::IsFinished()
{
    return IsFinished(SoundDirector::GetInstance()->GetDspTime());
}

bool VoiceHandle::IsFinished(double now)
{
    if (Playback().get_State() != PlaybackHandle::kIdle)
        return false;
    // With a start at 10.0, an idle voice is unfinished at 11.0, as the comparison is strict, and
    // finished at 11.5.
    return startTime < 0.0 || now - startTime > kFinishDelay;
}

void VoiceHandle::Release()
{
    if (!panPair)
        quarn::Throw<quarn::NullReferenceException>();
    startTime = -1.0;
    // The idle playback lets go of its sample: a slice a pooled handle still
    // held could never be evicted from the bank's cache.
    Playback().SetSource(nullptr);
    // The callback runs while owner is still set but after the start time and sample are gone.
    // owner is cleared afterwards even if it does not implement VoiceOwner, and an owner assigned
    // inside the callback is cleared too.
    if (owner)
    {
        if (VoiceOwner* listener = quarn::AsInterface<VoiceOwner>(owner))
            listener->OnVoiceReleased(this);
        owner = nullptr;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::VoiceOwner);
QUARN_DEFINE(Game::VoiceHandle);
