// The pitched sample player. Sections: the gain ramp, the pending-fade slot,
// the player's settings and fades, and its chunk rendering.

#include "Game/Audio/Toolkit/PitchedSamplePlayer.h"

#include <algorithm>
#include <cmath>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

// ---- GainRamp ------------------------------------------------------------------------------

namespace
{
// Whole frames in a span of the clock. The span comes from differences of
// clock times, which lose a little: 0.01 s after a buffer's start must still
// be 480 frames at 48000 Hz, not 479.
std::int32_t Frames(double seconds, double rate)
{
    return static_cast<std::int32_t>(seconds * rate + 1e-6);
}
}  // namespace

void GainRamp::Set(const GainFade& fade)
{
    from = fade.from < 0.0f ? current : fade.from;
    to = fade.to;
    duration = fade.duration;
    start = fade.start;
    end = start + duration;
    atOnce = fade.start == 0.0;
}

float GainRamp::ValueAt(double u) const
{
    if (!(duration > 0.0))
        return to;
    const double t = std::clamp((u - start) / duration, 0.0, 1.0);
    return static_cast<float>(from + (to - from) * t);
}

std::int32_t GainRamp::Process(SampleBuffer& buffer, std::int32_t n, double x)
{
    const double rate = AudioOutputInfo::OutputSampleRate;
    if (atOnce)
    {
        start = x;
        end = x + duration;
        atOnce = false;
    }
    const std::int32_t offset = start > x ? Frames(start - x, rate) : 0;
    std::int32_t m = n;
    if (end < x + n / rate)
    {
        if (end <= x)
        {
            current = to;
            return 0;
        }
        m = Frames(end - x, rate);
    }
    m = std::min(m, n);
    const float g0 = ValueAt(x + offset / rate);
    const float g1 = ValueAt(x + m / rate);
    if (m > offset)
        buffer.ApplyGainRamp(offset, m - offset, g0, g1);
    current = g1;
    return m;
}

// ---- FadeSlot ------------------------------------------------------------------------------

void FadeSlot::Publish(const GainFade& fade)
{
    const std::uint32_t s = sequence.load();
    sequence.store(s + 1);
    from.store(fade.from);
    to.store(fade.to);
    start.store(fade.start);
    duration.store(fade.duration);
    sequence.store(s + 2);
}

bool FadeSlot::TakeIfDue(double before, GainFade& fade)
{
    const std::uint32_t s = sequence.load();
    if ((s & 1u) != 0 || s == taken.load())
        return false;
    fade = {from.load(), to.load(), start.load(), duration.load()};
    if (sequence.load() != s || !(fade.start < before))
        return false;
    taken.store(s);
    return true;
}

// ---- PitchedSamplePlayer: settings and fades ----------------------------------------------------

PitchedSamplePlayer::PitchedSamplePlayer(Ref<SampleBuffer> sampleData, Ref<quarn::Object> panTarget)
    : PlaybackHandle(sampleData, panTarget), reader(quarn::New<SampleReader>(sampleData))
{
}

void PitchedSamplePlayer::set_Pitch(double value)
{
    if (std::isnan(value))
        quarn::Throw<quarn::ArithmeticException>();
    // A pitch of 0 would never move the read position.
    if (std::fabs(value) < kSmallestPitch)
        value = value < 0.0 ? -kSmallestPitch : kSmallestPitch;
    pitch = value;
}

void PitchedSamplePlayer::SetSource(Ref<SampleBuffer> sampleData)
{
    if (get_State() != kIdle || sampleData == sample)
        return;
    sample = sampleData;
    reader->SetBuffer(sampleData);
}

void PitchedSamplePlayer::Seek(std::int32_t frame)
{
    reader->set_Position(frame);
    if (get_State() == kIdle)
        startPosition = frame;
}

void PitchedSamplePlayer::ResetFades()
{
    fadeActive.store(false);
    cancelRequest.store(false);
    fadeInDuration = 1.0;
}

void PitchedSamplePlayer::FadeOut(double seconds)
{
    const std::int32_t now = get_State();
    if (now == kStarted)
    {
        cancelRequest.store(true);
    }
    else if (now == kPlaying)
    {
        // Published through the slot at once: the audio thread owns the ramp.
        pendingFade.Publish({fadeActive.load() ? -1.0f : 1.0f, 0.0f, 0.0, seconds});
    }
}

void PitchedSamplePlayer::FadeOutAt(double time, double seconds)
{
    if (time < OmbraEngine::AudioSettings::get_dspTime())
    {
        FadeOut(seconds);
        return;
    }
    pendingFade.Publish({1.0f, 0.0f, time, seconds});
}

void PitchedSamplePlayer::Dispose()
{
    if (disposed)
        return;
    disposed = true;
    reader->Dispose();
}

// ---- PitchedSamplePlayer: rendering ------------------------------------------------------------

bool PitchedSamplePlayer::OnVoiceEvent(Ref<Voice> voice, std::int32_t frames, Ref<Floats> output)
{
    return RenderChunk(voice, frames, output);
}

std::int32_t PitchedSamplePlayer::AdjustedStart(std::int32_t count) const
{
    if (pitch < 0.0 && startPosition == 0)
        return count - 2;
    if (pitch > 0.0 && startPosition >= count - 2)
        return 0;
    return startPosition;
}

void PitchedSamplePlayer::StartFade(const GainFade& fade)
{
    ramp.Set(fade);
    fadeActive.store(true);
}

void PitchedSamplePlayer::Begin(Voice& voice, std::int32_t count)
{
    set_State(kPlaying);
    voice.SetPosition(1);
    startPosition = AdjustedStart(count);
    reader->set_Position(startPosition);
    if (fadeIn && fadeInDuration > 0.0)
        StartFade({0.0f, 1.0f, 0.0, fadeInDuration});
}

std::int32_t PitchedSamplePlayer::ReadChunk(SampleBuffer& scratch, std::int32_t n, std::int32_t to, bool& end)
{
    if (pitch == 1.0)
        return reader->Read(&scratch, n, to, false);
    if (pitch == -1.0)
        return reader->Read(&scratch, n, to, true);
    return reader->ReadResampled(&scratch, n, to, end, pitch);
}

bool PitchedSamplePlayer::RenderChunk(Ref<Voice> voice, std::int32_t n, Ref<Floats> output)
{
    // The voice cuts a chunk at its data's end and marks it the last. This
    // player reads the source through its own reader, at any pitch and
    // looped, so it renders the whole chunk and decides its end itself.
    n = std::max(n, voice->ChunkFrames());
    voice->SetLastChunk(false);
    const double t = OmbraEngine::AudioSettings::get_dspTime();
    if (cancelRequest.exchange(false))
    {
        voice->SetLastChunk(true);
        set_State(kIdle);
        return false;
    }
    const std::int32_t count = reader->get_Count();
    const bool first = voice->IsFirstChunk();
    if (first)
    {
        // The reversed start reads index count - 2: a shorter source has
        // nothing to play.
        if (count < 2)
        {
            voice->SetLastChunk(true);
            set_State(kIdle);
            return false;
        }
        Begin(*voice, count);
    }
    GainFade due;
    if (pendingFade.TakeIfDue(t + AudioOutputInfo::DspBufferDuration, due))
    {
        if (fadeActive.load() && due.from >= 0.0f)
            due = {ramp.get_CurrentGain(), due.to, 0.0, due.duration};
        StartFade(due);
    }

    Ref<SampleBuffer> scratch = VoicePlayer::get_Scratch();
    bool end = false;
    std::int32_t c = ReadChunk(*scratch, n, 0, end);
    if (stopAtEndTime && t >= endTime)
        RequestStop();
    if (c < n || end)
    {
        if (loop && (!loopCallback || loopCallback->Invoke()))
        {
            // A source shorter than the rest of the chunk starts again as
            // often as it takes to fill it.
            reader->set_Position(AdjustedStart(count));
            while (c < n)
            {
                bool ignored = false;
                const std::int32_t got = ReadChunk(*scratch, n - c, c, ignored);
                if (got <= 0)
                    break;
                c += got;
                if (c < n)
                    reader->set_Position(AdjustedStart(count));
            }
            c = n;
        }
        else
        {
            voice->SetLastChunk(true);
        }
    }
    else if (stopRequested.exchange(false))
    {
        scratch->ApplyGainRamp(0, n, 1.0f, 0.0f);
        voice->SetLastChunk(true);
    }
    if (fadeActive.load())
    {
        double chunkTime = t;
        if (first)
            chunkTime += double(voice->StartOffset()) / AudioOutputInfo::OutputSampleRate;
        const std::int32_t g = ramp.Process(*scratch, c, chunkTime);
        if (g < c)
        {
            if (ramp.get_To() == 0.0f)
            {
                voice->SetLastChunk(true);
                c = g;
            }
            fadeActive.store(false);
        }
    }
    if (c > 0)
        voice->MixScratch(output, c, voice->Gain());
    if (voice->IsLastChunk())
        set_State(kIdle);
    return false;
}

}  // namespace Game

QUARN_DEFINE(Game::PitchedSamplePlayer);
