/*
 * Keeps a station's overflow countdown and its ring in step: Advance stores the clamped value and
 * passes the resulting fill to the ring, while SetRemaining alone leaves the ring as it was.
 */
#include "Game/Simulation/Stations/OverflowTimer.h"

#include <algorithm>

#include "Game/Simulation/Map/CountdownRing.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

OverflowTimer::OverflowTimer(Ref<Station> station, float countdown, float graceUnits, float start)
    : duration(countdown), grace(graceUnits), initialGrace(graceUnits), remaining(countdown)
{
    ring = quarn::New<CountdownRing>();
    ring->Init(station);
    // With a duration of 45 and a start of 30 the ring opens at 1 - 30/45, a third full.
    if (duration > start)
    {
        SetRemaining(start);
        ring->SetFillImmediate(GetFill());
    }
}

void OverflowTimer::SetRemaining(float x)
{
    x = std::clamp(x, -grace, duration);
    if (x == remaining)
        return;
    // Extra grace given by Rewind ends here, so the test must run before `remaining` is
    // overwritten.
    if (x > 0.0f && x >= remaining)
        grace = initialGrace;
    remaining = x;
}

void OverflowTimer::Advance(float x)
{
    SetRemaining(x);
    ring->SetFill(GetFill());
}

float OverflowTimer::GetFill()
{
    return 1.0f - std::max(0.0f, remaining / duration);
}

void OverflowTimer::Rewind(float amount)
{
    // With -1 remaining and an amount of 5, grace becomes 6: expiry moves to -6, five units away.
    grace = std::max(grace, amount - remaining);
}

void OverflowTimer::Detach()
{
    ring->Detach();
}

void OverflowTimer::ApplyTheme()
{
    ring->ApplyTheme();
}

void OverflowTimer::QuarnDescribe(quarn::ClassBuilder<OverflowTimer>& quarnBuilder)
{
    QUARN_FIELD(duration);
    QUARN_FIELD(grace);
    QUARN_FIELD(initialGrace);
    QUARN_FIELD(remaining);
    QUARN_FIELD(ring);
    QUARN_METHOD(SetRemaining);
    QUARN_METHOD(Advance);
    QUARN_METHOD(GetFill);
    QUARN_METHOD(IsExpired);
    QUARN_METHOD(Rewind);
    QUARN_METHOD(GetRemaining);
    QUARN_METHOD(GetGrace);
    QUARN_METHOD(GetRing);
    QUARN_METHOD(Detach);
    QUARN_METHOD(ApplyTheme);
}

}  // namespace Game

QUARN_DEFINE(Game::OverflowTimer);
