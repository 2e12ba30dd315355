/*
 * Moves a filter parameter along a sine: OnEnable builds the binding and subscribes UpdateBuffer,
 * which writes one value per mix and carries the phase on to the next.
 */
#include "Game/Audio/Toolkit/ParameterLfo.h"

#include <cmath>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

void ParameterLfo::set_Frequency(float hertz)
{
    frequency = hertz;
    RefreshStep();
}

void ParameterLfo::RefreshStep()
{
    const std::int32_t rate = AudioOutputInfo::get_OutputSampleRate();
    // A rate of 0 or less gives step 0, which avoids the division and holds the phase still; 1 Hz
    // at 48000 gives about 0.000131 radians per frame.
    phaseStep = rate > 0 ? frequency * kTwoPi / float(rate) : 0.0f;
}

void ParameterLfo::OnEnable()
{
    RefreshStep();
    if (OmbraEngine::Object::op_Equality(player, nullptr))
        player = AudioToolkitManager::get_DefaultPlayer();
    binding = isTrackFilter ? quarn::New<FilterParameterBinding>(trackNumber, filterSlot, parameterName, player)
                            : quarn::New<FilterParameterBinding>(filterSlot, parameterName, player);
    if (!hook)
    {
        quarn::Ref<ParameterLfo> self = this;
        hook = PlayerHook::FromCallable([self] { self->UpdateBuffer(); });
    }
    // Subscribed last, since UpdateBuffer needs binding to be set.
    player->add_BeforeMix(hook);
}

void ParameterLfo::OnDisable()
{
    if (hook && player)
        player->remove_BeforeMix(hook);
}

void ParameterLfo::UpdateBuffer()
{
    const float t = (std::sin(phase) + 1.0f) * 0.5f;
    binding->set_Value(OmbraEngine::Mathf::Lerp(low, high, t));
    phase += phaseStep * float(AudioOutputInfo::get_DspBufferSize());
    if (phase > kTwoPi)
        phase -= kTwoPi;
}

}  // namespace Game

QUARN_DEFINE(Game::ParameterLfo);
