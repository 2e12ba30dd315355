// The sustain loop player: configuration and start, then the chunk renderer
// with one step per state.

#include "Game/Audio/Toolkit/SustainLoopPlayer.h"

#include <algorithm>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

SustainLoopPlayer::SustainLoopPlayer(Ref<SampleBuffer> sampleSource) : source(sampleSource) {}

// Turns segment lengths into absolute frame positions. With start 0, attack 100, sustain 400, loop
// 1000 and crossfade 100, the loop runs from 500 to 1500. It is refused while playing because the
// renderer reads these fields without a lock.
bool SustainLoopPlayer::Configure(std::int32_t startFrame, std::int32_t attack, std::int32_t sustain, std::int32_t loop,
                                  std::int32_t release, std::int32_t crossfade)
{
    if (playing.load())
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(ToolkitTexts::kSustainConfigureWhilePlaying));
        return false;
    }
    const std::int32_t newLoopStart = startFrame + attack + sustain;
    // The crossfade's lead-in is read from before the loop start.
    if (newLoopStart < (crossfade == kWholeLoop ? loop : crossfade))
    {
        OmbraEngine::Debug::LogError(quarn::Str(ToolkitTexts::kSustainCrossfadeTooLong));
        return false;
    }
    start = startFrame;
    attackEnd = startFrame + attack;
    noLoop = loop <= 0;
    if (noLoop)
    {
        releaseStart = newLoopStart;
        releaseEnd = newLoopStart + release;
        loopEnd = newLoopStart;
    }
    else
    {
        crossfadeLength = crossfade;
        loopEnd = newLoopStart + loop;
    }
    // Kept apart from loopStart, which PlaceLoop may move, so that each new note searches from the
    // configured place again.
    configuredLoopStart = newLoopStart;
    loopStart = newLoopStart;
    loopLength = loopEnd - loopStart;
    attackLength = attack;
    releaseLength = release;
    return true;
}

void SustainLoopPlayer::Play(std::int32_t track, float gain)
{
    PlayOn(AudioToolkitManager::get_DefaultPlayer(), track, gain);
}

// Moves the loop start to a zero crossing if the loop stays at least as long as its crossfade. For
// a loop of 500 to 1500 with a fade of 100, a crossing at 530 is taken and leaves 970 frames,
// while one at 1450 exceeds 1400 and is ignored. With a whole-loop fade the limit is the
// configured start itself, so a later crossing is refused.
void SustainLoopPlayer::PlaceLoop()
{
    loopStart = configuredLoopStart;
    const std::int32_t fade = crossfadeLength == kWholeLoop ? loopEnd - loopStart : crossfadeLength;
    bool rising = false;
    const std::int32_t crossing = data->NextZeroCrossing(loopStart, rising);
    // Past loop end - crossfade the loop would be shorter than its seam.
    if (crossing <= loopEnd - fade)
        loopStart = crossing;
    loopLength = loopEnd - loopStart;
    if (crossfadeLength == kWholeLoop)
        crossfadeLength = loopLength;
    crossfadeStart = loopEnd - crossfadeLength;
}

void SustainLoopPlayer::PlayOn(Ref<VoicePlayer> player, std::int32_t track, float gain)
{
    if (!player || !source)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<SampleBuffer> sample = source;
    // The release is left out of this test because Releasing trims it to the data.
    if (std::max(loopEnd, start) > sample->get_Count())
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(ToolkitTexts::kSustainLoopPastData));
        return;
    }
    data = sample;
    position = start;
    state = kAttack;
    if (!noLoop)
        PlaceLoop();
    // The callback holds a reference to this player, so the player lives as long as the callback
    // does.
    Ref<SustainLoopPlayer> self = this;
    auto callback = VoiceChunkCallback::FromCallable(
        [self](Ref<Voice> voice, std::int32_t n, Ref<Floats> output) { return self->RenderChunk(voice, n, output); });
    // Both flags, like the position and state above, are set before the voice starts, since the
    // callback may run before PlayDataOnTrack returns.
    looping.store(true);
    playing.store(true);
    try
    {
        player->PlayDataOnTrack(data, track, callback, gain);
    }
    catch (...)
    {
        playing.store(false);
        throw;
    }
}

// ---- Rendering ---------------------------------------------------------------------------------

void SustainLoopPlayer::Copy(SampleBuffer& scratch, std::int32_t& w, std::int32_t k, float g0, float g1)
{
    if (k > 0)
        data->CopyToBufferWithGainRamp(&scratch, w, position, k, g0, g1);
    position += k;
    w += k;
}

// The frame passed in must equal position, because Releasing measures its gain from releaseStart.
void SustainLoopPlayer::BeginRelease(std::int32_t at)
{
    releaseStart = at;
    releaseEnd = at + releaseLength;
    state = kRelease;
}

// Like the other state steps, returns true when the chunk is finished and false when the next
// state should go on filling it from w. With an attack of 100 and chunks of 64, the first chunk
// ramps from 0 to 0.64; the second ramps 36 frames up to 1 and leaves 28 to Sustain. An attack of
// 0 skips the division.
bool SustainLoopPlayer::Attack(SampleBuffer& scratch, std::int32_t& w, std::int32_t n)
{
    if (position < attackEnd)
    {
        const std::int32_t k = n - w;
        const float length = float(attackLength);
        const float g0 = float(position - start) / length;
        if (position + k < attackEnd)
        {
            Copy(scratch, w, k, g0, float(position + k - start) / length);
            return true;
        }
        Copy(scratch, w, attackEnd - position, g0, 1.0f);
    }
    state = kSustain;
    return false;
}

bool SustainLoopPlayer::Sustain(SampleBuffer& scratch, std::int32_t& w, std::int32_t n)
{
    const std::int32_t k = n - w;
    if (position + k < loopStart)
    {
        Copy(scratch, w, k, 1.0f, 1.0f);
        return true;
    }
    Copy(scratch, w, loopStart - position, 1.0f, 1.0f);
    // When the crossfade spans the whole loop there is no plain body to play first.
    if (noLoop)
        BeginRelease(loopStart);
    else
        state = crossfadeLength == loopLength ? kCrossfade : kLoopBody;
    return false;
}

bool SustainLoopPlayer::LoopBody(SampleBuffer& scratch, std::int32_t& w, std::int32_t n)
{
    const std::int32_t k = n - w;
    if (position + k < crossfadeStart)
    {
        Copy(scratch, w, k, 1.0f, 1.0f);
        return true;
    }
    Copy(scratch, w, crossfadeStart - position, 1.0f, 1.0f);
    // The looping flag is read only here and at the end of a crossfade, so clearing it during the
    // attack or sustain still lets playback reach the loop.
    if (!looping.load())
        BeginRelease(position);
    else
        state = kCrossfade;
    return false;
}

// Blends the loop's end into the frames just before its start. For a loop of 500 to 1500 and a
// fade of 100, frames 1400 to 1499 fade out while 400 to 499 fade in; the jump to 500 then
// continues directly from 499. The two gains add up to 1 throughout.
bool SustainLoopPlayer::Crossfade(SampleBuffer& scratch, std::int32_t& w, std::int32_t n)
{
    if (crossfadeLength <= 0)
    {
        // No seam to blend: the loop jumps back at once.
        position = loopStart;
        if (looping.load())
            state = kLoopBody;
        else
            BeginRelease(loopStart);
        return false;
    }
    const float length = float(crossfadeLength);
    const std::int32_t d = position - crossfadeStart;
    const float out0 = 1.0f - float(d) / length;
    const std::int32_t k = std::min(n - w, loopEnd - position);
    const float out1 = 1.0f - float(d + k) / length;
    // The frames before the loop start fade in under the loop's end.
    const std::int32_t leadIn = loopStart - crossfadeLength + d;
    // Copy moves w on, so the mix needs the old offset to land on the same frames.
    const std::int32_t at = w;
    Copy(scratch, w, k, out0, out1);
    if (k > 0)
        data->MixToBufferWithGainRamp(&scratch, at, leadIn, k, 1.0f - out0, 1.0f - out1);
    if (position < loopEnd)
        return true;
    position = loopStart;
    if (looping.load())
        state = kLoopBody;
    else
        BeginRelease(loopStart);
    // A seam that ends exactly with the chunk finishes it; otherwise the next state fills the
    // rest.
    return w == n;
}

bool SustainLoopPlayer::Releasing(Voice& voice, SampleBuffer& scratch, std::int32_t& w, std::int32_t n)
{
    // A release running past the data ends with it.
    const std::int32_t end = std::min(releaseEnd, data->get_Count());
    const float length = float(releaseLength);
    const std::int32_t k = n - w;
    if (releaseLength > 0 && position + k < end)
    {
        Copy(scratch, w, k, 1.0f - float(position - releaseStart) / length,
             1.0f - float(position + k - releaseStart) / length);
        return true;
    }
    // The last piece ramps to 0 even when the data ends early. With a release of 200 from frame
    // 1500 and data ending at 1600, a piece starting at 1564 falls from 0.68 to 0 over 36 frames.
    if (releaseLength > 0)
        Copy(scratch, w, end - position, 1.0f - float(position - releaseStart) / length, 0.0f);
    voice.SetLastChunk(true);
    playing.store(false);
    return true;
}

bool SustainLoopPlayer::RenderChunk(Ref<Voice> voice, std::int32_t n, Ref<Floats> output)
{
    // The voice cuts a chunk at its data's end and marks it the last; this
    // player keeps its own read position, so it fills the whole chunk and
    // ends the note itself.
    n = std::max(n, voice->ChunkFrames());
    voice->SetLastChunk(false);
    Ref<SampleBuffer> scratch = VoicePlayer::get_Scratch();
    std::int32_t w = 0;
    bool done = false;
    // Each pass either finishes the chunk or moves to another state, so one chunk can span several
    // segments. The range test relies on kAttack and kRelease being the lowest and highest playing
    // states.
    while (!done && state >= kAttack && state <= kRelease)
    {
        switch (state)
        {
        case kAttack: done = Attack(*scratch, w, n); break;
        case kSustain: done = Sustain(*scratch, w, n); break;
        case kLoopBody: done = LoopBody(*scratch, w, n); break;
        case kCrossfade: done = Crossfade(*scratch, w, n); break;
        default: done = Releasing(*voice, *scratch, w, n); break;
        }
    }
    // The voice's own position stays at 0 so that it never cuts a chunk at
    // its buffer's end: the player keeps the read position itself.
    voice->SetPosition(0);
    // Only the w frames written are mixed, which in a final chunk can be fewer than n. Without a
    // track the note still advances, but unheard.
    if (Ref<MixTrack> track = voice->Track())
        track->AddVoice(scratch, 0, voice->StartOffset(), w, 1.0f);
    return false;
}

}  // namespace Game

QUARN_DEFINE(Game::SustainLoopPlayer);
