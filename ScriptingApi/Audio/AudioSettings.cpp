/*
 * Forwards the static audio queries to the engine's internal calls and passes the engine's
 * configuration-change notice on to a script delegate. The queries keep no state here; the
 * delegate field is the only shared data.
 */
#include "ScriptingApi/Audio/AudioSettings.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

quarn::Class* AudioConfigurationChangedCallbackName::DeclaringType()
{
    return quarn::ClassOf<AudioSettings>();
}

std::int32_t AudioSettings::get_speakerMode()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.AudioSettings::get_speakerMode()");
    return call();
}

double AudioSettings::get_dspTime()
{
    OMBRA_INTERNAL_CALL(double(), "OmbraEngine.AudioSettings::get_dspTime()");
    return call();
}

std::int32_t AudioSettings::get_outputSampleRate()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.AudioSettings::get_outputSampleRate()");
    return call();
}

void AudioSettings::GetDSPBufferSize(std::int32_t& bufferLength, std::int32_t& numBuffers)
{
    // The managed by-reference parameters, written System.Int32& in the name, travel as plain
    // pointers to the caller's own variables.
    OMBRA_INTERNAL_CALL(void(std::int32_t*, std::int32_t*),
                        "OmbraEngine.AudioSettings::GetDSPBufferSize(System.Int32&,System.Int32&)");
    call(&bufferLength, &numBuffers);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // Testing and invoking one local reference keeps the callback fixed even if the static field
    // changes in between.
    const quarn::Ref<AudioConfigurationChangedCallback> callback = OnAudioConfigurationChanged;
    if (callback)
        callback->Invoke(deviceWasChanged);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::AudioSettings);
