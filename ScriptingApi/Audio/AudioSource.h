#pragma once
// OmbraEngine.AudioSource: a playing voice at its game object, as scripts
// drive it. Every member is an internal-call wrapper (main thread); a null
// source, or one whose native source is gone, raises NullReferenceException
// from the native side before the engine is touched.
//
// Contract:
// - Play() is Play(0): at once, without a warning. Play(delay) with a delay
//   in samples at 44100 Hz warns that the argument is deprecated and starts
//   that long after the next audio update.
// - PlayOneShot with a null or destroyed clip does nothing.
// - set_clip(null) clears the clip (stopping what plays).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace OmbraEngine
{

class AudioSource final : public Behaviour
{
public:
    void set_volume(float value);
    quarn::Ref<AudioClip> get_clip();
    void set_clip(quarn::Ref<AudioClip> value);
    void Play(std::uint64_t delay);
    void Play() { Play(std::uint64_t(0)); }
    void Stop();
    bool get_isPlaying();
    void PlayOneShot(quarn::Ref<AudioClip> clip, float volumeScale);
    void PlayOneShot(quarn::Ref<AudioClip> clip) { PlayOneShot(clip, 1.0f); }
    void set_loop(bool value);
    void set_playOnAwake(bool value);

    QUARN_CLASS("OmbraEngine", AudioSource, Behaviour)
    {
        QUARN_METHOD(set_volume);
        QUARN_METHOD(get_clip);
        QUARN_METHOD(set_clip);
        QUARN_METHOD_AS("Play", static_cast<void (AudioSource::*)(std::uint64_t)>(&AudioSource::Play));
        QUARN_METHOD_AS("Play", static_cast<void (AudioSource::*)()>(&AudioSource::Play));
        QUARN_METHOD(Stop);
        QUARN_METHOD(get_isPlaying);
        QUARN_METHOD_AS("PlayOneShot",
                        static_cast<void (AudioSource::*)(quarn::Ref<AudioClip>, float)>(&AudioSource::PlayOneShot));
        QUARN_METHOD_AS("PlayOneShot",
                        static_cast<void (AudioSource::*)(quarn::Ref<AudioClip>)>(&AudioSource::PlayOneShot));
        QUARN_METHOD(set_loop);
        QUARN_METHOD(set_playOnAwake);
    }
};

}  // namespace OmbraEngine
