/*
 * Connects a component to a pulse and turns the steps it receives into sample starts. Enabling the
 * component and giving it a live pulse, player or samples object all go through TrySubscribe,
 * whose virtual CanSubscribe lets the sample player add its own conditions. From then on the pulse
 * calls OnPulse, which filters the step, picks an index, works out a start time and passes both to
 * the subclass's PlaySample. The subscribed flag stops a second subscription, and the step flags
 * are rebuilt whenever the pulse's length changes.
 */
#include "Game/Audio/Toolkit/PulseClient.h"

#include <algorithm>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;
using BoolArray = quarn::Array<bool>;
using OmbraEngine::Object;

// ---- PulseClient -------------------------------------------------------------

PulseClient::PulseClient() : steps(BoolArray::New(0)) {}

void PulseClient::SetPulse(Ref<Pulse> newPulse)
{
    if (Object::op_Equality(newPulse, pulse))
        return;
    // Must run while the field still holds the old pulse, because Unsubscribe works on that field;
    // after the assignment the old pulse would keep calling this client.
    Unsubscribe();
    pulse = newPulse;
    if (Object::op_Implicit(newPulse))
    {
        ResizeSteps(newPulse->get_StepMask());
        TrySubscribe();
    }
}

void PulseClient::Awake()
{
    if (!Object::op_Implicit(pulse))
        pulse = GetComponent<Pulse>();
}

void PulseClient::OnEnable()
{
    // Clearing the flag can't cause double calls, since Pulse::Subscribe ignores a listener it
    // already has.
    subscribed = false;
    TrySubscribe();
}

void PulseClient::OnDisable()
{
    Unsubscribe();
}

bool PulseClient::CanSubscribe()
{
    return !subscribed && Object::op_Implicit(pulse);
}

void PulseClient::TrySubscribe()
{
    if (!CanSubscribe())
        return;
    pulse->Subscribe(Ref<quarn::Object>(this));
    subscribed = true;
}

void PulseClient::Unsubscribe()
{
    if (!subscribed || !Object::op_Implicit(pulse))
        return;
    pulse->Unsubscribe(Ref<quarn::Object>(this));
    subscribed = false;
}

bool PulseClient::GetDefaultStep(std::int32_t)
{
    return true;
}

// Builds a new array, so one obtained earlier from GetSteps no longer follows this client. Flags
// {false, true, false} resized to 5 become {false, true, false, true, true}; flags cut off by a
// shorter pulse are lost.
void PulseClient::ResizeSteps(Ref<BoolArray> pattern)
{
    const std::int32_t length = pattern->Length();
    Ref<BoolArray> resized = BoolArray::New(length);
    const std::int32_t kept = std::min(steps->Length(), length);
    for (std::int32_t i = 0; i < kept; ++i)
        (*resized)[i] = (*steps)[i];
    for (std::int32_t i = kept; i < length; ++i)
        (*resized)[i] = GetDefaultStep(i);
    steps = resized;
}

// ---- PulsedSamplePlayer ------------------------------------------------------

void PulsedSamplePlayer::SetPlayer(Ref<VoicePlayer> value)
{
    if (Object::op_Equality(value, player))
        return;
    player = value;
    if (Object::op_Implicit(value))
        TrySubscribe();
    else
        Unsubscribe();
}

void PulsedSamplePlayer::SetSamples(Ref<Object> value)
{
    if (Object::op_Equality(value, samples))
        return;
    samples = value;
    if (Object::op_Implicit(value))
        TrySubscribe();
    else
        Unsubscribe();
}

bool PulsedSamplePlayer::CanSubscribe()
{
    return PulseClient::CanSubscribe() && Object::op_Implicit(samples) && player;
}

void PulsedSamplePlayer::SetTrack(std::int32_t value)
{
    if (value == track || !Object::op_Implicit(player))
        return;
    // A negative track would only fail later, when the player looks it up.
    if (value >= 0 && value < player->get_TrackCount())
        track = value;
}

void PulsedSamplePlayer::set_ChoiceMode(std::int32_t value)
{
    if (value != choiceMode)
        choiceMode = value;
}

void PulsedSamplePlayer::set_RandomDelay(bool value)
{
    if (value != randomDelay)
        randomDelay = value;
}

void PulsedSamplePlayer::set_MaxDelaySteps(float value)
{
    if (value != maxDelaySteps)
        maxDelaySteps = value;
}

void PulsedSamplePlayer::set_UseSkipChance(bool value)
{
    if (value != useSkipChance)
        useSkipChance = value;
}

void PulsedSamplePlayer::set_SkipChance(float value)
{
    if (value != skipChance)
        skipChance = value;
}

void PulsedSamplePlayer::OnPulse(Ref<PulseInfo> info)
{
    if (!(*steps)[info->step])
        return;
    // Tested before ChooseIndex, so in kSequential mode a skipped step doesn't use up a sample.
    if (useSkipChance && OmbraEngine::Random::get_value() < skipChance)
        return;
    ChooseIndex(info);
    double time = info->time;
    // The delay is drawn once per step, so in kAll mode the samples still start together. With
    // maxDelaySteps 0.5 and a period of 0.25 s it lies between 0 and 0.125 s.
    if (randomDelay)
        time += double(OmbraEngine::Random::Range(0.0f, maxDelaySteps)) * info->GetStepDuration();
    if (choiceMode == kAll)
    {
        for (std::int32_t i = 0; i < sampleCount; ++i)
            PlaySample(i, time);
        return;
    }
    PlaySample(index, time);
}

void PulsedSamplePlayer::ChooseIndex(Ref<PulseInfo> info)
{
    // With 4 samples, kStepLocked turns step 6 into index 2. kSequential starts from -1, so it
    // gives 0 first and returns to 0 after 3.
    switch (choiceMode)
    {
    case kStepLocked: index = sampleCount == 0 ? info->step : info->step % sampleCount; return;
    case kSequential: index = sampleCount == 0 ? index + 1 : (index + 1) % sampleCount; return;
    case kRandom: index = OmbraEngine::Random::RangeInt(0, sampleCount); return;
    case kMasterStep: index = info->owner->GetMaster()->info->step; return;
    default: return;
    }
}

void PulsedSamplePlayer::Awake()
{
    PulseClient::Awake();
    sampleCount = GetSampleCount();
    if (!Object::op_Implicit(player))
        player = AudioToolkitManager::get_DefaultPlayer();
}

}  // namespace Game

QUARN_DEFINE(Game::PulseClient);
QUARN_DEFINE(Game::PulsedSamplePlayer);
