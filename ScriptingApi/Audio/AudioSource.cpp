// The members of OmbraEngine.AudioSource and OmbraEngine.AudioListener:
// wrappers of the audio internal calls.

#include "ScriptingApi/Audio/AudioSource.h"

#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Audio/AudioListener.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
}  // namespace

// --- AudioListener ---------------------------------------------------------------------------------

float AudioListener::get_volume()
{
    // The listener's members are static, so these calls pass no object, unlike the AudioSource
    // calls below.
    OMBRA_INTERNAL_CALL(float(), "OmbraEngine.AudioListener::get_volume()");
    return call();
}

void AudioListener::set_volume(float value)
{
    OMBRA_INTERNAL_CALL(void(float), "OmbraEngine.AudioListener::set_volume(System.Single)");
    call(value);
}

bool AudioListener::get_pause()
{
    // Booleans cross the boundary as ScriptingBool: results are compared with 0 here, and
    // set_pause sends 1 or 0.
    OMBRA_INTERNAL_CALL(ScriptingBool(), "OmbraEngine.AudioListener::get_pause()");
    return call() != 0;
}

void AudioListener::set_pause(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.AudioListener::set_pause(System.Boolean)");
    call(value ? 1 : 0);
}

// --- AudioSource -----------------------------------------------------------------------------------

void AudioSource::set_volume(float value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, float), "OmbraEngine.AudioSource::set_volume(System.Single)");
    call(this, value);
}

quarn::Ref<AudioClip> AudioSource::get_clip()
{
    // The call answers an untyped object pointer. It is put into a reference first and then cast
    // to AudioClip, the type scripts expect.
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.AudioSource::get_clip()");
    return quarn::Cast<AudioClip>(quarn::Ref<quarn::Object>(call(this)));
}

void AudioSource::set_clip(quarn::Ref<AudioClip> value)
{
    // The name spells the parameter as the managed class, while the C++ signature takes a bare
    // object pointer. A change to the parameters has to be made in both.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject), "OmbraEngine.AudioSource::set_clip(OmbraEngine.AudioClip)");
    call(this, value.Get());
}

// The overload without arguments passes 0 and ends up here, so both forms share this one internal
// call.
void AudioSource::Play(std::uint64_t delay)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::uint64_t), "OmbraEngine.AudioSource::Play(System.UInt64)");
    call(this, delay);
}

void AudioSource::Stop()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.AudioSource::Stop()");
    call(this);
}

// Asks the native source on each call; no playing state is kept on the managed side.
bool AudioSource::get_isPlaying()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.AudioSource::get_isPlaying()");
    return call(this) != 0;
}

// The overload without a scale arrives here with 1.0f. The clip is passed on unchecked, so a null
// one reaches the native side, which handles it.
void AudioSource::PlayOneShot(quarn::Ref<AudioClip> clip, float volumeScale)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject, float),
                        "OmbraEngine.AudioSource::PlayOneShot(OmbraEngine.AudioClip,System.Single)");
    call(this, clip.Get(), volumeScale);
}

void AudioSource::set_loop(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.AudioSource::set_loop(System.Boolean)");
    call(this, value ? 1 : 0);
}

// Like set_loop, it only forwards the flag; no copy is kept in this object.
void AudioSource::set_playOnAwake(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.AudioSource::set_playOnAwake(System.Boolean)");
    call(this, value ? 1 : 0);
}

}  // namespace OmbraEngine

// The listener's members are defined in this source, so its metadata is too. Each class gets its
// definition in one source only.
QUARN_DEFINE(OmbraEngine::AudioListener);
QUARN_DEFINE(OmbraEngine::AudioSource);
