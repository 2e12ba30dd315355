/*
 * Turns a sample name into a started voice. The named play functions share one path: FindVoice
 * resolves the name to a pooled handle or null, the function sets name, pan or pan source, and
 * fade-in or looping, and StartVoice sets the rate and starts the voice last. The forms with a
 * loop length then pass the started handle to EndLoop, which schedules its end. The class keeps no
 * state; what is set lives in the handle.
 */
#include "Game/Audio/SamplePlayer.h"

#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"

namespace Game
{

using quarn::Ref;

double SamplePlayer::ClampLevel(double x)
{
    if (x > 1.0)
        return 1.0;
    if (x < 0.0)
        return 0.0;
    return x;
}

Ref<VoiceHandle> SamplePlayer::FindVoice(Name name)
{
    // Asked first, so that with sound off no slice is looked up and no handle is taken from the
    // pool.
    if (g_SoundOnQuery != nullptr && !g_SoundOnQuery())
        return nullptr;
    // Without the toolkit's voice player (a scene without its manager)
    // nothing can sound: the sound is off, not an error of the caller.
    if (!AudioToolkitManager::get_DefaultPlayer())
        return nullptr;
    // The try covers the lookup and the taking of the handle. Errors from the later setters and
    // start calls are outside it and reach the sound module.
    try
    {
        Ref<SoundDirector> director = SoundDirector::GetInstance();
        Ref<SoundLibrary> library = director ? director->GetLibrary() : nullptr;
        if (!library)
            return nullptr;
        Ref<SampleSlice> slice = library->FindSlice(name);
        if (!slice)
            return nullptr;
        return director->AcquireVoiceHandle(slice->get_Source());
    }
    catch (const quarn::ManagedException&)
    {
        // A sound that cannot be found or prepared is a sound not played.
        return nullptr;
    }
}

void SamplePlayer::SetFadeIn(VoiceHandle& handle, double fadeIn)
{
    // At 0 or less the flag is left as the handle came and just the time is written.
    if (fadeIn > 0.0)
        handle.SetFadeIn(true);
    handle.SetFadeInTime(fadeIn);
}

// The handle must not be null and the gain is passed on unclamped; the play functions see to both
// before they call this.
Ref<VoiceHandle> SamplePlayer::StartVoice(Ref<VoiceHandle> handle, double start, double gain, float pitch)
{
    handle->SetRate(pitch);
    // A start of 0.0 is a clock time and goes to PlayAt, so a caller that wants the sound at once
    // must pass a negative value such as -1.
    if (start < 0.0)
        handle->PlayNow(gain);
    else
        handle->PlayAt(start, gain);
    return handle;
}

Ref<VoiceHandle> SamplePlayer::PlayNamed(Name name, double pan, double start, double gain, float pitch, double fadeIn)
{
    Ref<VoiceHandle> handle = FindVoice(name);
    if (!handle)
        return nullptr;
    handle->SetName(name);
    handle->SetPan(static_cast<float>(ClampLevel(pan)));
    SetFadeIn(*handle, fadeIn);
    return StartVoice(handle, start, ClampLevel(gain), pitch);
}

void SamplePlayer::SetLoopLength(VoiceHandle& handle, double loopLength)
{
    // A length of 2.5 loops with length 2.5, and 0 turns looping off. A length of -1 loops with a
    // stored length of 0, and EndLoop then schedules no end.
    handle.SetLoop(loopLength != 0.0);
    handle.SetLoopLength(loopLength > 0.0 ? loopLength : 0.0);
}

Ref<VoiceHandle> SamplePlayer::EndLoop(Ref<VoiceHandle> handle, double start, double loopLength)
{
    // A loop left to itself would sound for good: it ends its length after
    // its start.
    if (loopLength > 0.0)
    {
        // A negative start means the voice began just now, so the director's clock stands in for
        // it. With start 10.0 and length 2.5 the fade is scheduled for 12.5. The director is not
        // tested for null here because FindVoice already got the handle through it.
        const double from = start < 0.0 ? SoundDirector::GetInstance()->GetDspTime() : start;
        handle->ScheduleFade(from + loopLength, kLoopEndFade);
    }
    return handle;
}

Ref<VoiceHandle> SamplePlayer::PlayNamed(Ref<quarn::Object>, Name name, double pan, double start, double level,
                                         float pitch, double loopLength)
{
    Ref<VoiceHandle> handle = FindVoice(name);
    if (!handle)
        return nullptr;
    handle->SetName(name);
    handle->SetPan(static_cast<float>(ClampLevel(pan)));
    SetLoopLength(*handle, loopLength);
    // StartVoice runs as an argument of EndLoop, so the voice has been started before its closing
    // fade is scheduled. Looping is set earlier, before the start.
    return EndLoop(StartVoice(handle, start, ClampLevel(level), pitch), start, loopLength);
}

Ref<VoiceHandle> SamplePlayer::PlayNamedTo(Name name, Ref<quarn::Object> output, double start, double level,
                                           float pitch, double loopLength)
{
    Ref<VoiceHandle> handle = FindVoice(name);
    if (!handle)
        return nullptr;
    handle->SetName(name);
    handle->SetPanSource(output);
    SetLoopLength(*handle, loopLength);
    // EndLoop gets the unchanged loopLength, not the value stored in the handle, so a negative one
    // still reads as no end.
    return EndLoop(StartVoice(handle, start, ClampLevel(level), pitch), start, loopLength);
}

Ref<VoiceHandle> SamplePlayer::PlayNamedWithSource(Name name, Ref<quarn::Object> source, double start, double gain,
                                                   float pitch, double fadeIn)
{
    Ref<VoiceHandle> handle = FindVoice(name);
    if (!handle)
        return nullptr;
    handle->SetName(name);
    handle->SetPanSource(source);
    SetFadeIn(*handle, fadeIn);
    return StartVoice(handle, start, ClampLevel(gain), pitch);
}

// No end is scheduled for this loop, so the caller needs the returned handle to stop it.
Ref<VoiceHandle> SamplePlayer::PlayLoopedNamed(Name name, double pan, double start, double fadeIn, double gain,
                                               float pitch)
{
    Ref<VoiceHandle> handle = FindVoice(name);
    if (!handle)
        return nullptr;
    handle->SetName(name);
    handle->SetPan(static_cast<float>(ClampLevel(pan)));
    return PlayLooped(handle, start, fadeIn, gain, pitch);
}

Ref<VoiceHandle> SamplePlayer::PlayLoopedNamedWithSource(Name name, Ref<quarn::Object> source, double start,
                                                         double fadeIn, double gain, float pitch)
{
    Ref<VoiceHandle> handle = FindVoice(name);
    if (!handle)
        return nullptr;
    handle->SetName(name);
    handle->SetPanSource(source);
    return PlayLooped(handle, start, fadeIn, gain, pitch);
}

Ref<VoiceHandle> SamplePlayer::PlayLooped(Ref<VoiceHandle> handle, double start, double fadeIn, double gain,
                                          float pitch)
{
    // The named forms return before this when they have no handle; the test serves direct callers.
    // Those must also set name and pan themselves beforehand, as nothing below does.
    if (!handle)
        quarn::Throw<quarn::NullReferenceException>();
    handle->SetLoop(true);
    SetFadeIn(*handle, fadeIn);
    return StartVoice(handle, start, ClampLevel(gain), pitch);
}

}  // namespace Game

QUARN_DEFINE(Game::SamplePlayer);
