/*
 * Makes an ordinary voice loop or fade out by taking over single chunks of its playback. The
 * callback from MakeCallback leads to OnChunk, which returns true to leave the chunk to the
 * caller; otherwise FadeOutChunk or Wrap builds it in the player's scratch buffer, mixes it to the
 * output and tells the voice whether this was its last chunk.
 */
#include "Game/Audio/Toolkit/LoopedSampleControl.h"

#include <algorithm>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

// looping is derived from the limit only here; a later set_LoopLimit leaves it as it is.
LoopedSampleControl::LoopedSampleControl(Ref<quarn::Object> first, std::int32_t limit, Ref<quarn::Object> second)
    : firstReference(first), secondReference(second), looping(limit != 0), loopLimit(limit)
{
}

void LoopedSampleControl::set_StopTime(double time)
{
    stopTime.store(time);
    // Raised after the time is stored, so an audio thread that sees the flag also sees the time.
    stopAtTime.store(true);
}

Ref<VoiceChunkCallback> LoopedSampleControl::MakeCallback()
{
    Ref<LoopedSampleControl> self = this;
    return VoiceChunkCallback::FromCallable(
        [self](Ref<Voice> voice, std::int32_t n, Ref<Floats> output) { return self->OnChunk(voice, n, output); });
}

bool LoopedSampleControl::OnChunk(Ref<Voice> voice, std::int32_t n, Ref<Floats> output)
{
    if (voice->IsFirstChunk())
        state = 2;
    // Tested before the loop branch, so a due stop wins over loops that are still left.
    if (stopAtTime.load() && OmbraEngine::AudioSettings::get_dspTime() >= stopTime.load())
        stopRequested = true;
    if (stopRequested)
    {
        FadeOutChunk(*voice, n, output);
        return false;
    }
    if (!voice->IsLastChunk())
        return true;
    if (looping && (loopLimit == kEndless || loopsDone < loopLimit))
    {
        Wrap(*voice, n, output);
        return false;
    }
    state = 0;
    loopsDone = 0;
    return true;
}

void LoopedSampleControl::FadeOutChunk(Voice& voice, std::int32_t n, const Ref<Floats>& output)
{
    voice.CopyToScratch(n);
    VoicePlayer::get_Scratch()->ApplyGainRamp(0, n, 1.0f, 0.0f);
    voice.SetLastChunk(true);
    voice.MixScratch(output, n, voice.Gain());
    state = 0;
    loopsDone = 0;
    stopRequested = false;
}

void LoopedSampleControl::Wrap(Voice& voice, std::int32_t n, const Ref<Floats>& output)
{
    // The chunk is what is left of the output buffer after the voice's start
    // frame; the rest of it after the buffer's end comes from its start. A
    // buffer shorter than that rest is repeated, each repeat one loop, until
    // the limit ends the voice inside the chunk.
    Ref<SampleBuffer> scratch = VoicePlayer::get_Scratch();
    Ref<SampleBuffer> data = voice.Buffer();
    const std::int32_t chunk = AudioOutputInfo::DspBufferSize - voice.StartOffset();
    const std::int32_t count = data->get_Count();
    voice.SetLastChunk(false);
    voice.CopyToScratch(n);
    std::int32_t filled = n;
    std::int32_t from = count;
    // Goes on only while the last copy took the whole buffer. With a chunk of 1024, n = 300 and a
    // buffer of 500, it copies 500, then 224, and the voice resumes at 224. An empty buffer is
    // kept out, since filled would never grow.
    while (filled < chunk && from == count && count > 0)
    {
        if (loopLimit != kEndless && loopsDone >= loopLimit)
        {
            voice.SetLastChunk(true);
            state = 0;
            loopsDone = 0;
            break;
        }
        from = std::min(chunk - filled, count);
        data->CopyToBuffer(scratch, filled, 0, from);
        filled += from;
        ++loopsDone;
    }
    voice.SetPosition(from);
    voice.MixScratch(output, filled, voice.Gain());
}

}  // namespace Game

QUARN_DEFINE(Game::LoopedSampleControl);
