#pragma once
// SimpleSoundPlayer: the 2-D framework's player of one-shot sound effects and
// one looping music track, loaded by name from the engine's resources, with a
// global volume and a mute switch that persists in the player preferences.
//
// Contract:
// - Framework-wide (static state), main thread only.
// - Initialise (run by the first play when there is no source yet, or after
//   the sound object went with its scene) makes the game object
//   "SimpleSoundPlayer" with the music source, the effects source and an
//   AudioListener, then applies a stored mute switch.
// - Clip paths are the resource prefix (kDefaultResourcePrefix at first)
//   followed by the name. Effect clips are loaded once and cached until
//   unloaded; the music clip is the one track loaded at a time.
// - A name no resource answers is one warning through the engine's log with
//   the path; nothing plays and nothing is thrown.
// - Volume: the listener's volume is the player's volume, or 0 while muted
//   (the listener paused); the mute switch is stored under kMutePreference
//   as 1 or 0.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SimpleSoundPlayer final : public quarn::Object
{
public:
    static constexpr const char* kDefaultResourcePrefix = "Sounds/";
    static constexpr const char* kSoundObjectName = "SimpleSoundPlayer";
    static constexpr const char* kMutePreference = "SimpleSoundPlayer.Muted";
    static constexpr const char* kEffectNotFound = "SimpleSoundPlayer: no sound effect at ";
    static constexpr const char* kMusicNotFound = "SimpleSoundPlayer: no music track at ";

    static void Initialise();
    static void SetResourcePrefix(quarn::Ref<quarn::String> prefix);
    static void PreloadEffect(quarn::Ref<quarn::String> name);
    static void PlayEffect(quarn::Ref<quarn::String> name, float volume);
    static void PlayEffect(quarn::Ref<quarn::String> name) { PlayEffect(name, 1.0f); }
    static void PlayMusic(quarn::Ref<quarn::String> name, bool restart, float volume);
    static void PlayMusic(quarn::Ref<quarn::String> name) { PlayMusic(name, true, 1.0f); }
    static void StopMusic();
    static void UnloadEffect(quarn::Ref<quarn::String> name);
    static void UnloadMusic();
    static void UnloadAllEffects();
    static void UnloadAll();
    static void SetVolume(float value);
    static float GetVolume();
    static bool IsMuted();
    static void SetMuted(bool muted);

    using ClipTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<OmbraEngine::AudioClip>>;

    static inline quarn::Ref<quarn::String> resourcePrefix;
    static inline quarn::Ref<OmbraEngine::GameObject> soundObject;
    static inline quarn::Ref<OmbraEngine::AudioSource> effectsSource;
    static inline quarn::Ref<OmbraEngine::AudioSource> musicSource;
    static inline quarn::Ref<quarn::String> currentMusicPath;
    static inline quarn::Ref<ClipTable> effectClips;
    static inline quarn::Ref<OmbraEngine::AudioClip> currentMusicClip;
    static inline float volume = 1.0f;

    QUARN_CLASS("Game", SimpleSoundPlayer, quarn::Object)
    {
        QUARN_METHOD(Initialise);
        QUARN_METHOD(SetResourcePrefix);
        QUARN_METHOD(PreloadEffect);
        QUARN_METHOD_AS("PlayEffect", static_cast<void (*)(quarn::Ref<quarn::String>, float)>(&PlayEffect));
        QUARN_METHOD_AS("PlayEffect", static_cast<void (*)(quarn::Ref<quarn::String>)>(&PlayEffect));
        QUARN_METHOD_AS("PlayMusic", static_cast<void (*)(quarn::Ref<quarn::String>, bool, float)>(&PlayMusic));
        QUARN_METHOD_AS("PlayMusic", static_cast<void (*)(quarn::Ref<quarn::String>)>(&PlayMusic));
        QUARN_METHOD(StopMusic);
        QUARN_METHOD(UnloadEffect);
        QUARN_METHOD(UnloadMusic);
        QUARN_METHOD(UnloadAllEffects);
        QUARN_METHOD(UnloadAll);
        QUARN_METHOD(SetVolume);
        QUARN_METHOD(GetVolume);
        QUARN_METHOD(IsMuted);
        QUARN_METHOD(SetMuted);
    }

private:
    static quarn::Ref<quarn::String> PathOf(const quarn::Ref<quarn::String>& name);
    static ClipTable& Effects();
    // The cached clip of the path, loaded and cached when it is not; null
    // (with the warning) when no resource answers.
    static quarn::Ref<OmbraEngine::AudioClip> EffectClip(const quarn::Ref<quarn::String>& path);
    static void ApplyListenerVolume();
};

}  // namespace Game
