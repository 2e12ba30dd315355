#pragma once
// SamplePlayer: how sound modules play a named sample of the bank. Each play
// function finds the sample's slice in the director's library, takes a
// voice handle from the director's pool, sets its stereo position (or a pan
// source whose gains replace it), fade-in, level, rate and looping, and
// starts it at once (a negative start) or at a time of the director's
// clock. Each returns the handle it started, or null when there was none.
//
// Contract:
// - FindVoice (name): null while the player's sound switch is off
//   (g_SoundOnQuery; sound counts as on until the profile store installs
//   it); null without the toolkit's default voice player (a scene without
//   its manager: nothing could sound); null without a director library or
//   a loaded slice of that name;
//   null when looking the slice up or preparing the handle raised a managed
//   error (the error is dropped: a module must take null in any case).
//   Otherwise the director's AcquireVoiceHandle for the slice's source.
// - Every play function stores the name in the handle. Pan and gain are
//   clamped to 0 ... 1 (ClampLevel; NaN passes unchanged); the fade-in is on
//   when fadeIn > 0, over fadeIn seconds. PlayNamed and PlayLoopedNamed set
//   the pan, which clears a pan source; the WithSource forms set the source
//   and leave the stage gains as they were.
// - StartVoice (handle, start, gain, pitch): the rate, then PlayNow (start
//   < 0) or PlayAt (start). A start less than one DSP buffer ahead of the
//   audio clock is refused by the voice player: the voice stays silent and
//   the handle is still returned. PlayLooped with a null handle raises
//   NullReferenceException.
// - PlayNamed (output, name, pan, start, level, pitch, loopLength): the
//   form every sound module plays through. Pan and level clamped as above,
//   no fade-in; looping when loopLength > 0, the length kept on the handle:
//   the slice loops whole until loopLength seconds after the start, then
//   fades out over kLoopEndFade. The output does not change the result.
//   PlayNamedTo: the same through an output's gains (the handle's pan
//   source) instead of a pan; there a negative loopLength loops until the
//   voice is stopped.
// - Main thread only.

#include "Game/Audio/VoiceHandle.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// Whether the player's preferences let game sounds play; installed by the
// profile store, which sits above the sound floor.
using SoundOnQuery = bool (*)();
inline SoundOnQuery g_SoundOnQuery = nullptr;

class SamplePlayer final : public quarn::Object
{
public:
    using Name = quarn::Ref<quarn::String>;
    // The fade that ends a loop at its length.
    static constexpr double kLoopEndFade = 0.05;

    static quarn::Ref<VoiceHandle> PlayNamed(Name name, double pan, double start, double gain, float pitch,
                                             double fadeIn);
    static quarn::Ref<VoiceHandle> PlayNamed(quarn::Ref<quarn::Object> output, Name name, double pan, double start,
                                             double level, float pitch, double loopLength);
    static quarn::Ref<VoiceHandle> PlayNamedTo(Name name, quarn::Ref<quarn::Object> output, double start, double level,
                                               float pitch, double loopLength);
    static quarn::Ref<VoiceHandle> PlayNamedWithSource(Name name, quarn::Ref<quarn::Object> source, double start,
                                                       double gain, float pitch, double fadeIn);
    static quarn::Ref<VoiceHandle> PlayLoopedNamed(Name name, double pan, double start, double fadeIn, double gain,
                                                   float pitch);
    static quarn::Ref<VoiceHandle> PlayLoopedNamedWithSource(Name name, quarn::Ref<quarn::Object> source, double start,
                                                             double fadeIn, double gain, float pitch);
    static quarn::Ref<VoiceHandle> PlayLooped(quarn::Ref<VoiceHandle> handle, double start, double fadeIn, double gain,
                                              float pitch);
    static quarn::Ref<VoiceHandle> StartVoice(quarn::Ref<VoiceHandle> handle, double start, double gain, float pitch);
    static quarn::Ref<VoiceHandle> FindVoice(Name name);
    static double ClampLevel(double x);

    QUARN_CLASS("Game", SamplePlayer, quarn::Object)
    {
        QUARN_METHOD_AS("PlayNamed",
                        static_cast<quarn::Ref<VoiceHandle> (*)(Name, double, double, double, float, double)>(
                            &SamplePlayer::PlayNamed));
        QUARN_METHOD(PlayNamedTo);
        QUARN_METHOD(PlayNamedWithSource);
        QUARN_METHOD(PlayLoopedNamed);
        QUARN_METHOD(PlayLoopedNamedWithSource);
        QUARN_METHOD(PlayLooped);
        QUARN_METHOD(StartVoice);
        QUARN_METHOD(FindVoice);
        QUARN_METHOD(ClampLevel);
    }

private:
    static void SetFadeIn(VoiceHandle& handle, double fadeIn);
    static void SetLoopLength(VoiceHandle& handle, double loopLength);
    static quarn::Ref<VoiceHandle> EndLoop(quarn::Ref<VoiceHandle> handle, double start, double loopLength);
};

}  // namespace Game
