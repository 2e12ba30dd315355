/*
 * Plays effects and music through two audio sources on one game object, all reached through static
 * methods. PathOf turns a name into the full resource path, which serves as the effect cache's key
 * and as the test for whether the requested music is already loaded. The play methods build the
 * sound object on demand, while preloading and unloading work without it. Alive, rather than a
 * plain null test, decides whether a kept source or clip can still be used, because the engine may
 * destroy an object that is still referenced.
 */
#include "Game/Scene2D/Framework/SimpleSoundPlayer.h"

#include <vector>

#include "ScriptingApi/Audio/AudioListener.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Player/PlayerPrefs.h"

namespace Game
{
namespace OE = OmbraEngine;

namespace
{
// The engine's null: a twin whose object went (with its scene, or unloaded)
// is none.
bool Alive(const quarn::Ref<OE::Object>& object)
{
    return OE::Object::op_Implicit(object);
}
}  // namespace

quarn::Ref<quarn::String> SimpleSoundPlayer::PathOf(const quarn::Ref<quarn::String>& name)
{
    // Null means no prefix was ever set. SetResourcePrefix stores an empty string for null, so a
    // prefix cleared on purpose is not replaced by the default.
    if (!resourcePrefix)
        resourcePrefix = quarn::Str(kDefaultResourcePrefix);
    return quarn::String::Concat(resourcePrefix, name ? name : quarn::String::Empty());
}

SimpleSoundPlayer::ClipTable& SimpleSoundPlayer::Effects()
{
    if (!effectClips)
        effectClips = quarn::New<ClipTable>();
    return *effectClips;
}

// The volume field survives muting: SetVolume(0.6) while muted leaves the listener at 0, and
// unmuting then brings it to 0.6.
void SimpleSoundPlayer::ApplyListenerVolume()
{
    OE::AudioListener::set_volume(OE::AudioListener::get_pause() ? 0.0f : volume);
}

void SimpleSoundPlayer::Initialise()
{
    soundObject = quarn::New<OE::GameObject>(quarn::Str(kSoundObjectName));
    musicSource = soundObject->AddComponent<OE::AudioSource>();
    effectsSource = soundObject->AddComponent<OE::AudioSource>();
    soundObject->AddComponent<OE::AudioListener>();
    // Without a stored preference the listener's pause state is left as it is. A stored 1 mutes;
    // other values unmute.
    if (OE::PlayerPrefs::HasKey(quarn::Str(kMutePreference)))
        SetMuted(OE::PlayerPrefs::GetInt(quarn::Str(kMutePreference)) == 1);
}

void SimpleSoundPlayer::SetResourcePrefix(quarn::Ref<quarn::String> prefix)
{
    resourcePrefix = prefix ? prefix : quarn::String::Empty();
}

quarn::Ref<OE::AudioClip> SimpleSoundPlayer::EffectClip(const quarn::Ref<quarn::String>& path)
{
    quarn::Ref<OE::AudioClip> clip;
    // A cached clip that is no longer alive falls through to a fresh load, and set_Item then
    // overwrites its entry.
    if (Effects().TryGetValue(path, clip) && Alive(clip))
        return clip;
    clip = OE::Resources::Load<OE::AudioClip>(path);
    // A failed load is not cached, so the next request tries the resource again and repeats the
    // warning.
    if (!Alive(clip))
    {
        OE::Debug::LogWarning(quarn::String::Concat(quarn::Str(kEffectNotFound), path));
        return nullptr;
    }
    Effects().set_Item(path, clip);
    return clip;
}

void SimpleSoundPlayer::PreloadEffect(quarn::Ref<quarn::String> name)
{
    EffectClip(PathOf(name));
}

void SimpleSoundPlayer::PlayEffect(quarn::Ref<quarn::String> name, float volume)
{
    if (!Alive(effectsSource))
        Initialise();
    quarn::Ref<OE::AudioClip> clip = EffectClip(PathOf(name));
    if (!Alive(clip))
        return;
    // This volume is the parameter, which hides the static field. It scales this one shot, and the
    // listener's volume applies on top.
    effectsSource->PlayOneShot(clip, volume);
}

void SimpleSoundPlayer::PlayMusic(quarn::Ref<quarn::String> name, bool restart, float volume)
{
    if (!Alive(musicSource))
        Initialise();
    const quarn::Ref<quarn::String> path = PathOf(name);
    bool load = true;
    if (Alive(currentMusicClip))
    {
        if (quarn::String::Equals(path.Get(), currentMusicPath.Get()))
        {
            // The same track: it keeps playing, or starts again from the top.
            if (!restart)
                return;
            // Stopping rewinds the track, so the Play below starts it from the beginning with the
            // clip already loaded.
            musicSource->Stop();
            load = false;
        }
        else
        {
            // Stopped before the unload so the source is not playing a clip whose data is being
            // released.
            musicSource->Stop();
            UnloadMusic();
        }
    }
    if (load)
    {
        currentMusicClip = OE::Resources::Load<OE::AudioClip>(path);
        if (!Alive(currentMusicClip))
        {
            OE::Debug::LogWarning(quarn::String::Concat(quarn::Str(kMusicNotFound), path));
            return;
        }
        // Recorded only after a successful load, because the comparison above is made only while
        // the clip is alive.
        currentMusicPath = path;
        musicSource->set_clip(currentMusicClip);
    }
    musicSource->set_volume(volume);
    musicSource->set_loop(true);
    musicSource->Play();
}

void SimpleSoundPlayer::StopMusic()
{
    if (Alive(musicSource))
        musicSource->Stop();
}

void SimpleSoundPlayer::UnloadEffect(quarn::Ref<quarn::String> name)
{
    const quarn::Ref<quarn::String> path = PathOf(name);
    quarn::Ref<OE::AudioClip> clip;
    if (!Effects().TryGetValue(path, clip))
        return;
    if (Alive(clip))
        OE::Resources::UnloadAsset(clip);
    // The entry goes even when its clip is already dead, so no stale reference stays in the table.
    Effects().Remove(path);
}

void SimpleSoundPlayer::UnloadMusic()
{
    if (!currentMusicClip)
        return;
    // A clip that went with its player is forgotten without an unload.
    if (Alive(currentMusicClip))
        OE::Resources::UnloadAsset(currentMusicClip);
    currentMusicClip = nullptr;
    currentMusicPath = quarn::String::Empty();
}

void SimpleSoundPlayer::UnloadAllEffects()
{
    for (auto entry : Effects())
        if (Alive(entry.value))
            OE::Resources::UnloadAsset(entry.value);
    // Cleared after the loop, since removing entries during the walk would change the table being
    // enumerated.
    Effects().Clear();
}

void SimpleSoundPlayer::UnloadAll()
{
    UnloadAllEffects();
    UnloadMusic();
}

void SimpleSoundPlayer::SetVolume(float value)
{
    volume = value;
    ApplyListenerVolume();
}

// Reads the listener, not the volume field, so the result is 0 while muted.
float SimpleSoundPlayer::GetVolume()
{
    return OE::AudioListener::get_volume();
}

bool SimpleSoundPlayer::IsMuted()
{
    return OE::AudioListener::get_pause();
}

void SimpleSoundPlayer::SetMuted(bool muted)
{
    // The pause state must be set before ApplyListenerVolume, which reads it to choose between 0
    // and the stored volume.
    OE::AudioListener::set_pause(muted);
    OE::PlayerPrefs::SetInt(quarn::Str(kMutePreference), muted ? 1 : 0);
    ApplyListenerVolume();
}

}  // namespace Game

QUARN_DEFINE(Game::SimpleSoundPlayer);
