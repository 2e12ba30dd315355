/*
 * Passes a gain from a controlling thread to the audio thread and works out how to smooth the
 * change. Update consumes the pending target and leaves a step and a ramping flag; it does not
 * touch samples itself.
 */
#include "Game/Audio/Toolkit/ChannelGain.h"

#include <atomic>
#include <cmath>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"

namespace Game
{

ChannelGain::ChannelGain(std::int32_t channelIndex, float initialGain) : channel(channelIndex)
{
    ChannelGain::set_Gain(initialGain);
}

float ChannelGain::get_Gain()
{
    return std::atomic_ref<float>(gain).load(std::memory_order_relaxed);
}

void ChannelGain::set_Gain(float value)
{
    // Must precede the store, or Update would always see a change of 0.
    previousGain = get_Gain();
    std::atomic_ref<float>(gain).store(value, std::memory_order_relaxed);
}

void ChannelGain::SetTarget(float value)
{
    std::atomic_ref<float>(targetGain).store(value, std::memory_order_relaxed);
    // Set after the target, so whoever acquires the flag also sees that value.
    std::atomic_ref<bool>(pending).store(true, std::memory_order_release);
}

bool ChannelGain::IsPending()
{
    return std::atomic_ref<bool>(pending).load(std::memory_order_acquire);
}

void ChannelGain::Update()
{
    // Taking the flag first means a target set meanwhile stays pending for
    // the next buffer instead of being lost.
    if (!std::atomic_ref<bool>(pending).exchange(false, std::memory_order_acquire))
        return;
    set_Gain(std::atomic_ref<float>(targetGain).load(std::memory_order_relaxed));
    float change = gain - previousGain;
    if (std::fabs(change) > AudioOutputInfo::GainChangeThreshold)
    {
        // Going from 0.2 to 0.7 over 500 samples gives a step of 0.001.
        step = change / static_cast<float>(AudioOutputInfo::DspBufferSize);
        ramping = true;
    }
    else
    {
        // Ends an earlier ramp too; step keeps its old value, so it means something only while
        // ramping is true.
        ramping = false;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::ChannelGain);
