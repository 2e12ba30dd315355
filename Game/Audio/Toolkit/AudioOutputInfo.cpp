/*
 * Reads the engine's speaker mode, DSP buffer and output rate once and keeps them in statics.
 * Initialise gathers the values and the constructor stores them and registers the instance, whose
 * presence blocks a second set-up and permits ResetStartDspTime.
 */
#include "Game/Audio/Toolkit/AudioOutputInfo.h"

#include <string>

#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

AudioOutputInfo::AudioOutputInfo(std::int32_t channels, std::int32_t bufferSize, double bufferDuration)
{
    ChannelCount = channels;
    DspBufferSize = bufferSize;
    DspBufferDuration = bufferDuration;
    OutputSampleRate = OmbraEngine::AudioSettings::get_outputSampleRate();
    GainChangeThreshold = kGainChangeThreshold;
    // This static is what keeps the object: Initialise drops the reference that New returns.
    s_Instance = this;
}

std::int32_t AudioOutputInfo::ChannelsForSpeakerMode(std::int32_t speakerMode)
{
    switch (speakerMode)
    {
    case 1: return 1;   // mono
    case 2: return 2;   // stereo
    case 3: return 4;   // quad
    case 4: return 5;   // surround
    case 5: return 6;   // five-point-one
    case 6: return 8;   // seven-point-one
    default: return 2;  // raw, pro-logic and anything unknown play as stereo
    }
}

void AudioOutputInfo::Initialise()
{
    if (s_Instance)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(ToolkitTexts::kAlreadyInitialised));
        return;
    }
    std::int32_t channels = ChannelsForSpeakerMode(OmbraEngine::AudioSettings::get_speakerMode());
    std::int32_t bufferLength = 0;
    std::int32_t bufferCount = 0;
    OmbraEngine::AudioSettings::GetDSPBufferSize(bufferLength, bufferCount);
    std::int32_t sampleRate = OmbraEngine::AudioSettings::get_outputSampleRate();
    // A rate of 0 (audio disabled) gives an infinite duration, as the
    // division does in the engine's own numbers; nothing here divides by it.
    double duration = static_cast<double>(bufferLength) / static_cast<double>(sampleRate);
    // The duration is in seconds: 1024 frames at 48000 Hz last about 0.0213 s.
    quarn::New<AudioOutputInfo>(channels, bufferLength, duration);
    // Must follow the construction, which sets OutputSampleRate. The required rate is only
    // compared, never applied, and has to be set before Initialise to be checked here.
    if (RequiredSampleRate != 0 && RequiredSampleRate != OutputSampleRate)
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string(ToolkitTexts::kRequiredRatePrefix) +
                                                  std::to_string(RequiredSampleRate) +
                                                  ToolkitTexts::kRequiredRateSuffix));
}

void AudioOutputInfo::ResetStartDspTime()
{
    // The time is a static and could be written without an instance; the check makes a call before
    // Initialise fail loudly.
    if (!s_Instance)
        quarn::Throw<quarn::NullReferenceException>();
    StartDspTime = OmbraEngine::AudioSettings::get_dspTime();
}

}  // namespace Game

QUARN_DEFINE(Game::AudioOutputInfo);
