#pragma once
// OmbraEngine.AudioSettings: the engine's audio output configuration and its
// clock as scripts read them: the speaker mode, the DSP clock in seconds, the
// output sample rate and the DSP buffer size.
//
// Contract:
// - get_dspTime may be read on the main thread and on the audio thread; the
//   other members on the main thread.
// - get_speakerMode answers the engine's speaker-mode number: 0 raw, 1 mono,
//   2 stereo, 3 quad, 4 surround, 5 five-point-one, 6 seven-point-one,
//   7 pro-logic.
// - GetDSPBufferSize writes the frames per DSP buffer and the number of
//   buffers; where the engine cannot answer it leaves both untouched.
// - OnAudioConfigurationChanged is null at start and nothing in this library
//   adds to it; the engine calls InvokeOnAudioConfigurationChanged by name
//   after the output changed (the flag: whether the device changed), which
//   reads the field once and calls it when it is set. A handler that throws
//   is logged by the engine's invocation.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

struct AudioConfigurationChangedCallbackName
{
    static constexpr const char* kNamespace = "";
    static constexpr const char* kName = "AudioConfigurationChangedCallback";
    static constexpr bool kGeneric = false;
    static quarn::Class* DeclaringType();
};

class AudioSettings final : public quarn::Object
{
public:
    // AudioSettings.AudioConfigurationChangedCallback: (whether the output
    // device changed).
    using AudioConfigurationChangedCallback = quarn::Delegate<void(bool), AudioConfigurationChangedCallbackName>;

    static std::int32_t get_speakerMode();
    static double get_dspTime();
    static std::int32_t get_outputSampleRate();
    static void GetDSPBufferSize(std::int32_t& bufferLength, std::int32_t& numBuffers);
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);

    static inline quarn::Ref<AudioConfigurationChangedCallback> OnAudioConfigurationChanged;

    QUARN_CLASS("OmbraEngine", AudioSettings, quarn::Object)
    {
        QUARN_METHOD(get_speakerMode);
        QUARN_METHOD(get_dspTime);
        QUARN_METHOD(get_outputSampleRate);
        QUARN_METHOD(GetDSPBufferSize);
        QUARN_METHOD(InvokeOnAudioConfigurationChanged, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine
