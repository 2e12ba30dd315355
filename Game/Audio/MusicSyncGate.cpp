/*
 * Advance passes the frame delta through the start, speed and phase rules in that fixed order and
 * writes what remains as the step's game delta. The start rule can change the state, and the later
 * rules then act on the new state in the same frame. A release by the phase rule reaches the speed
 * rule only on the next frame. The origin and step length stored at the end of one call feed the
 * phase rule of the next.
 */
#include "Game/Audio/MusicSyncGate.h"

#include <cmath>

#include "Game/Audio/SoundDirector.h"

namespace Game
{

using quarn::Ref;

void MusicSyncGate::Reset(std::int32_t nextState)
{
    state = kWaitingForStart;
    stateAfterStart = nextState;
    waited = false;
    stepOrigin = -1.0;
    stepLength = -1.0;
}

void MusicSyncGate::Advance(Ref<GameClock> clock, Ref<TimeStep> step, float frameDelta, double startTime)
{
    if (!step)
        quarn::Throw<quarn::NullReferenceException>();
    SoundDirector& followed = director ? *director : *SoundDirector::GetInstance();
    step->SetRealDelta(frameDelta);
    float result = frameDelta;
    if ((state == kWaitingForStart || state == kCatchingUp) && !AwaitStart(followed, startTime, result))
    {
        step->SetGameDelta(result);
        return;
    }
    if (state == kMatchingSpeed)
    {
        // A delta of 0.02 at game factor 2 and music factor 1 becomes 0.01.
        Ref<TimeScale> audio = followed.GetEffectiveTimeScale();
        if (audio == step->GetSpeed())
            state = kOpen;
        else
            result = result / step->GetSpeed()->GetFactor() * audio->GetFactor();
    }
    // A negative origin means no start was reached since Reset, so there are no steps to align
    // with yet.
    if (state == kAligningPhase && stepOrigin >= 0.0)
        AlignPhase(followed, clock, step, result);
    // A start time reached becomes the origin of the steps the phase is
    // aligned with.
    if (startTime != -1.0 && followed.GetDspTime() >= startTime)
    {
        if (state == kAligningPhase)
            waited = true;
        stepOrigin = startTime;
        stepLength = followed.GetStepPeriod();
    }
    step->SetGameDelta(result);
}

bool MusicSyncGate::AwaitStart(SoundDirector& director, double startTime, float& result)
{
    // Cleared before any return, so a state entered here starts its own rule from 0.
    result = 0.0f;
    if (startTime < 0.0 || std::isnan(startTime))
        return true;
    const double now = director.GetDspTime();
    if (now < startTime)
        return true;
    if (state == kCatchingUp)
    {
        // Started at 10.0 and now at 10.03, the frame gets 0.03.
        result = static_cast<float>(now - startTime);
        state = kOpen;
        return false;
    }
    state = stateAfterStart;
    return true;
}

void MusicSyncGate::AlignPhase(SoundDirector& director, const Ref<GameClock>& clock, const Ref<TimeStep>& step,
                               float& result)
{
    if (!clock)
        quarn::Throw<quarn::NullReferenceException>();
    const float hour = clock->GetHourOfDay();
    const float phase = hour - std::floor(hour);
    // Hour 7.25 gives phase 0.25; 0.8 s into a step of 2 s gives 0.4 steps, so the skip is 0.15 x
    // 2 = 0.3 s.
    const float steps = static_cast<float>((director.GetDspTime() - stepOrigin) / stepLength);
    if (phase > steps)
    {
        waited = true;
        result = 0.0f;
        return;
    }
    const float ahead = (steps - phase) * static_cast<float>(director.GetStepPeriod());
    if (!waited && ahead > result + result)
    {
        result = 0.0f;
        return;
    }
    step->SetPaused(false);
    state = kMatchingSpeed;
    waited = false;
    result = ahead;
}

}  // namespace Game

QUARN_DEFINE(Game::MusicSyncGate);
