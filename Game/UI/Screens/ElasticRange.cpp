/*
 * Maps an out-of-range value to a damped on-screen one and eases the raw value back over time.
 * Update does nothing until a start method has set Timer, Mode and StartValue.
 */
#include "Game/UI/Screens/ElasticRange.h"

namespace Game
{

float ElasticRange::DisplayValue()
{
    // With limits 0 and 1 and span 1, a value of 2 overshoots by 0.355 and shows as 1.355.
    if (Min <= Value && Value <= Max)
        return Value;
    const bool below = Value < Min;
    const float d = below ? Min - Value : Value - Max;
    const float s = GetSpan();
    // With a span of 0 the quotient is infinite and the overshoot 0.
    const float e = (1.0f - 1.0f / (d * 0.55f / s + 1.0f)) * s;
    return below ? Min - e : Max + e;
}

void ElasticRange::Update(quarn::Ref<TimeStep> step)
{
    if (Timer <= 0.0f)
        return;
    Timer -= step->GetRealDelta();
    // The goal is read anew each frame, so a limit or Target changed mid-animation redirects it.
    float goal = Value;
    switch (Mode)
    {
    case kToTarget: goal = Target; break;
    case kToMax: goal = Max; break;
    case kToMin: goal = Min; break;
    default: break;
    }
    if (Timer <= 0.0f)
    {
        Timer = -1.0f;
        Value = goal;
        return;
    }
    // Runs from -1 to 0; at half time 1 - a^4 is already 0.9375.
    const float a = (kDuration - Timer) / kDuration - 1.0f;
    Value = StartValue + (1.0f - a * a * a * a) * (goal - StartValue);
}

void ElasticRange::Release()
{
    if (Value > Max)
        Start(kToMax);
    else if (Value < Min)
        Start(kToMin);
}

}  // namespace Game

QUARN_DEFINE(Game::ElasticRange);
