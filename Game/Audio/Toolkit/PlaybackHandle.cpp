#include "Game/Audio/Toolkit/PlaybackHandle.h"

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

PlaybackHandle::PlaybackHandle(Ref<SampleBuffer> sampleData, Ref<quarn::Object> panTarget)
    : chain(panTarget), sample(sampleData)
{
}

void PlaybackHandle::Play(double gain)
{
    PlayOn(AudioToolkitManager::get_DefaultPlayer(), gain);
}

void PlaybackHandle::PlayOn(Ref<VoicePlayer> player, double gain)
{
    Start(player, {-1, false, 0.0}, gain);
}

void PlaybackHandle::PlayOnTrack(std::int32_t track, double gain)
{
    PlayOnPlayerTrack(AudioToolkitManager::get_DefaultPlayer(), track, gain);
}

void PlaybackHandle::PlayOnPlayerTrack(Ref<VoicePlayer> player, std::int32_t track, double gain)
{
    Start(player, {track, false, 0.0}, gain);
}

void PlaybackHandle::PlayScheduled(double time, double gain)
{
    PlayScheduledOn(AudioToolkitManager::get_DefaultPlayer(), time, gain);
}

void PlaybackHandle::PlayScheduledOn(Ref<VoicePlayer> player, double time, double gain)
{
    Start(player, {-1, true, time}, gain);
}

void PlaybackHandle::PlayScheduledOnTrack(std::int32_t track, double time, double gain)
{
    PlayScheduledOnPlayerTrack(AudioToolkitManager::get_DefaultPlayer(), track, time, gain);
}

void PlaybackHandle::PlayScheduledOnPlayerTrack(Ref<VoicePlayer> player, std::int32_t track, double time, double gain)
{
    Start(player, {track, true, time}, gain);
}

Ref<VoiceChunkCallback> PlaybackHandle::MakeCallback()
{
    Ref<PlaybackHandle> self = this;
    return VoiceChunkCallback::FromCallable([self](Ref<Voice> voice, std::int32_t frames, Ref<Floats> output) {
        return self->OnVoiceEvent(voice, frames, output);
    });
}

void PlaybackHandle::Start(Ref<VoicePlayer> player, Target target, double gain)
{
    // A handle plays once until its voice is done. A start that throws or
    // that the player refuses leaves the handle idle again, so it is never
    // counted as playing for good. Started is set before the voice is queued:
    // the audio thread may move the state on as soon as it is.
    if (state.load() != kIdle)
        return;
    state.store(kStarted);
    Ref<Voice> voice;
    try
    {
        if (!player || !sample)
            quarn::Throw<quarn::NullReferenceException>();
        const float level = float(gain);
        Ref<VoiceChunkCallback> callback = MakeCallback();
        if (target.scheduled)
            voice = target.track < 0 ? player->PlayScheduled(sample, chain, callback, target.time, level)
                                     : player->PlayScheduledOnTrack(sample, target.track, callback, target.time, level);
        else
            voice = target.track < 0 ? player->PlayData(sample, chain, callback, level)
                                     : player->PlayDataOnTrack(sample, target.track, callback, level);
    }
    catch (...)
    {
        state.store(kIdle);
        throw;
    }
    if (voice == Voice::get_NullVoice())
    {
        state.store(kIdle);
        endTime = -1.0;
        return;
    }
    endTime = (target.scheduled ? target.time : OmbraEngine::AudioSettings::get_dspTime()) + duration;
}

bool PlaybackHandle::OnVoiceEvent(Ref<Voice> voice, std::int32_t, Ref<Floats>)
{
    // A stop request makes this chunk the voice's last.
    if (stopRequested.load())
        voice->SetLastChunk(true);
    if (voice->IsLastChunk())
        state.store(kIdle);
    else
        state.store(kPlaying);
    return true;
}

}  // namespace Game
QUARN_DEFINE(Game::PlaybackHandle);
