// The internal calls of OmbraEngine.AudioSettings, AudioClip, AudioListener
// and AudioSource over the engine's audio. The settings calls ask the audio
// kit's System directly and report its failures in the kit's own words.

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedObject = ScriptingManagedObject;

// This text and the next go out only when an audio manager exists and reports itself disabled;
// with no manager at all the calls return quietly.
constexpr const char* kOutputSampleRateDisabled =
    "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project "
    "settings.";
constexpr const char* kDSPBufferSizeDisabled =
    "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project "
    "settings.";
// Logged as a warning, not an error: AudioSource_Play still plays with the requested delay
// afterwards.
constexpr const char* kDelayedPlayDeprecated =
    "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
// The buffer-size query's failure names this line and call text, whatever
// line the call stands on here.
constexpr int kDSPBufferSizeLine = 146;
// A plain string, so editing the real call does not change it. The casts and spelling here already
// differ from those in AudioSettings_GetDSPBufferSize.
constexpr const char* kDSPBufferSizeCall = "system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers)";
// A delay in samples is counted at this rate.
constexpr double kDelaySampleRate = 44100.0;

// Null covers two cases, no manager and a manager without a kit system. Callers test the one
// pointer and then use IsAudioDisabled to decide whether the failure deserves a message.
AudioKit::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
}

// A missing manager counts as not disabled, which keeps the settings calls from blaming the
// project settings when there is simply no manager.
bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->IsAudioDisabled();
}

// --- AudioSettings ---------------------------------------------------------------------------------

int32_t AudioSettings_get_speakerMode()
{
    // The mode is read from the manager's field, not asked of the kit, so this answers even when
    // KitSystem would give null.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->m_SpeakerMode : 0;
}

double AudioSettings_get_dspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}

// Zero is the answer whenever there is no kit system; the error is added only for disabled audio,
// so a script can get 0 with nothing logged.
int32_t AudioSettings_get_outputSampleRate()
{
    if (AudioKit::System* system = KitSystem())
    {
        int sampleRate = 0;
        // Only the rate is wanted, so the other five outputs are passed as null.
        system->getSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return sampleRate;
    }
    if (IsAudioDisabled())
        ReportFormat(kModeError, 0, "%s", kOutputSampleRateDisabled);
    return 0;
}

// Both results go straight into the script's variables. When there is no kit system the function
// returns before touching them, so they keep the values the script gave them.
void AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    AudioKit::System* system = KitSystem();
    if (system == nullptr)
    {
        if (IsAudioDisabled())
            ReportFormat(kModeError, 0, "%s", kDSPBufferSizeDisabled);
        return;
    }
    // The first cast only changes signedness: int32_t and unsigned int have the same width here,
    // so the kit can write through the script's own pointer without a temporary.
    const AudioKit::Result result =
        system->getDSPBufferSize(reinterpret_cast<unsigned int*>(bufferLength), reinterpret_cast<int*>(numBuffers));
    // The line and call text are fixed constants, but the file name still comes from __FILE__ and
    // follows this source file if it is moved or renamed.
    CheckAudioKitResult(result, __FILE__, kDSPBufferSizeLine, kDSPBufferSizeCall);
}

// --- AudioClip -------------------------------------------------------------------------------------

int32_t AudioClip_get_samples(ManagedObject self)
{
    return int32_t(ScriptingReceiver<AudioClip>(self).GetSampleCount());
}

int32_t AudioClip_get_channels(ManagedObject self)
{
    return ScriptingReceiver<AudioClip>(self).GetChannelCount();
}

// The receiver is resolved before the array is tested, so when both are bad the receiver is dealt
// with first. The array's own length goes along as the number of floats the reader may fill.
ScriptingBool AudioClip_GetData(ManagedObject self, quarn::ArrayBase* data, int32_t offsetSamples)
{
    AudioClip& clip = ScriptingReceiver<AudioClip>(self);
    // The code below dereferences the array, so it depends on this raise leaving the function.
    if (data == nullptr)
        RaiseNullReferenceExceptionEmpty();
    auto* floats = static_cast<quarn::Array<float>*>(data);
    return NativeBoolToScripting(
        GetAudioClipDataForScripts(clip, floats->Data(), std::size_t(floats->Length()), std::uint32_t(offsetSamples)));
}

// --- AudioListener ---------------------------------------------------------------------------------

float AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}

// Without a manager the value is dropped, not kept for later: a get that follows still answers 0.
void AudioListener_set_volume(float volume)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(volume);
}

ScriptingBool AudioListener_get_pause()
{
    // The null test must stand first; the short circuit is what keeps GetPause from being called
    // without a manager, and a script then reads false.
    AudioManager* manager = GetAudioManagerPtr();
    return NativeBoolToScripting(manager != nullptr && manager->GetPause());
}

void AudioListener_set_pause(ScriptingBool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(ScriptingBoolToNative(pause));
}

// --- AudioSource -----------------------------------------------------------------------------------

void AudioSource_set_volume(ManagedObject self, float volume)
{
    ScriptingReceiver<AudioSource>(self).SetVolume(volume);
}

ManagedObject AudioSource_get_clip(ManagedObject self)
{
    return ScriptingReturnObject(ScriptingReceiver<AudioSource>(self).GetAudioClip());
}

// Unlike the receiver, which comes as a reference, the clip comes as a pointer and is handed on
// untested. A null clip therefore reaches SetAudioClip, while PlayOneShot drops it.
void AudioSource_set_clip(ManagedObject self, ManagedObject clip)
{
    AudioSource& source = ScriptingReceiver<AudioSource>(self);
    source.SetAudioClip(ScriptingObjectParameter<AudioClip>(clip));
}

// The delay is a count of samples at the fixed 44100 rate, whatever rate the output runs at, and
// its sign is flipped on the way to Play. A delay of 22050 becomes about -0.5 seconds and 88200
// about -2; 0 gives a zero time and no warning.
void AudioSource_Play(ManagedObject self, uint64_t delay)
{
    AudioSource& source = ScriptingReceiver<AudioSource>(self);
    if (delay != 0)
        ReportFormat(kModeWarning, source.GetInstanceID(), "%s", kDelayedPlayDeprecated);
    // A negative time is a delay relative to the next update's clock.
    source.Play(double(delay) * (-1.0 / kDelaySampleRate));
}

void AudioSource_Stop(ManagedObject self)
{
    ScriptingReceiver<AudioSource>(self).Stop(true);
}

ScriptingBool AudioSource_get_isPlaying(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingReceiver<AudioSource>(self).IsPlaying());
}

// The source is resolved even when the clip turns out null. PlayOneShot takes the clip by
// reference, so the null test has to come before the dereference; a null clip plays nothing and
// logs nothing.
void AudioSource_PlayOneShot(ManagedObject self, ManagedObject clip, float volumeScale)
{
    AudioSource& source = ScriptingReceiver<AudioSource>(self);
    if (AudioClip* native = ScriptingObjectParameter<AudioClip>(clip))
        source.PlayOneShot(*native, volumeScale);
}

// Script booleans have their own type, ScriptingBool, so setters convert on the way in and getters
// on the way out.
void AudioSource_set_loop(ManagedObject self, ScriptingBool loop)
{
    ScriptingReceiver<AudioSource>(self).SetLoop(ScriptingBoolToNative(loop));
}

void AudioSource_set_playOnAwake(ManagedObject self, ScriptingBool playOnAwake)
{
    ScriptingReceiver<AudioSource>(self).SetPlayOnAwake(ScriptingBoolToNative(playOnAwake));
}

// Each entry ties a script method's name to its function. The name is a plain string without a
// parameter list, so the compiler notices neither a rename nor a changed signature on the script
// side; change both sides together. A new binding does nothing until it is added here.
void RegisterAudioBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_speakerMode", &AudioSettings_get_speakerMode);
    ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_dspTime", &AudioSettings_get_dspTime);
    ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_outputSampleRate", &AudioSettings_get_outputSampleRate);
    ScriptingAddInternalCall("OmbraEngine.AudioSettings::GetDSPBufferSize", &AudioSettings_GetDSPBufferSize);
    ScriptingAddInternalCall("OmbraEngine.AudioClip::get_samples", &AudioClip_get_samples);
    ScriptingAddInternalCall("OmbraEngine.AudioClip::get_channels", &AudioClip_get_channels);
    ScriptingAddInternalCall("OmbraEngine.AudioClip::GetData", &AudioClip_GetData);
    ScriptingAddInternalCall("OmbraEngine.AudioListener::get_volume", &AudioListener_get_volume);
    ScriptingAddInternalCall("OmbraEngine.AudioListener::set_volume", &AudioListener_set_volume);
    ScriptingAddInternalCall("OmbraEngine.AudioListener::get_pause", &AudioListener_get_pause);
    ScriptingAddInternalCall("OmbraEngine.AudioListener::set_pause", &AudioListener_set_pause);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::set_volume", &AudioSource_set_volume);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::get_clip", &AudioSource_get_clip);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::set_clip", &AudioSource_set_clip);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::Play", &AudioSource_Play);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::Stop", &AudioSource_Stop);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::get_isPlaying", &AudioSource_get_isPlaying);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::set_loop", &AudioSource_set_loop);
    ScriptingAddInternalCall("OmbraEngine.AudioSource::set_playOnAwake", &AudioSource_set_playOnAwake);
}
}  // namespace

// The bindings sit in an unnamed namespace, so this line is what makes them reachable from the
// rest of the program.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterAudioBindings);
