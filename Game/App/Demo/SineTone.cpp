/*
 * Computes a sine from a running frame count and writes it to every channel of the interleaved
 * audio buffer, at the rate Awake stored.
 */
#include "Game/App/Demo/SineTone.h"

#include <cmath>
#include <numbers>

#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

void SineTone::Awake()
{
    m_SampleRate.store(OmbraEngine::AudioSettings::get_outputSampleRate(), std::memory_order_release);
}

void SineTone::OnAudioFilterRead(quarn::Ref<quarn::Array<float>> data, std::int32_t channels)
{
    const std::int32_t rate = m_SampleRate.load(std::memory_order_acquire);
    if (channels <= 0)
        return;
    const std::int32_t frames = data->Length() / channels;
    float* samples = data->Data();
    for (std::int32_t f = 0; f < frames; ++f)
    {
        // The phase from the frame count, so no error piles up over a long run.
        const double cycles = rate > 0 ? kFrequency * double(m_Frame % rate) / double(rate) : 0.0;
        // The frame count wraps each second without a jump because kFrequency is whole: at a rate
        // of 48000, frame 48000 would be exactly 440 cycles, the same phase as 0.
        const float value = rate > 0 ? kAmplitude * float(std::sin(2.0 * std::numbers::pi * cycles)) : 0.0f;
        for (std::int32_t c = 0; c < channels; ++c)
            samples[f * channels + c] = value;
        if (rate > 0)
            ++m_Frame;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::SineTone);
