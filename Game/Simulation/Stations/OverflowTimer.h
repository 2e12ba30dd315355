#pragma once
// OverflowTimer: the 45-unit countdown of a station whose queue is over its
// capacity, drawn as a CountdownRing around the station. The station's
// overflow step advances it down while the station overflows (not while a
// train of its lines calls) and back up once it no longer does; it expires
// when `remaining` reaches -grace.
//
// Contract:
// - remaining stays within [-grace, duration]. SetRemaining clamps, and a
//   positive value that does not fall brings grace back to initialGrace.
// - GetFill = 1 - max(0, remaining / duration): 0 when full, 1 when run out.
// - Rewind (amount): grace = max(grace, amount - remaining), so that at
//   least `amount` units are left before expiry.
// - A timer built with a start below its duration (a restored countdown)
//   shows that fill at once.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class CountdownRing;
class Station;

class OverflowTimer final : public quarn::Object
{
public:
    static constexpr float kDuration = 45.0f;
    static constexpr float kGrace = 2.0f;

    float duration = kDuration;
    float grace = kGrace;
    float initialGrace = kGrace;
    float remaining = kDuration;
    quarn::Ref<CountdownRing> ring;

    OverflowTimer(quarn::Ref<Station> station, float countdown, float graceUnits, float start);

    void SetRemaining(float x);
    void Advance(float x);
    float GetFill();
    bool IsExpired() { return remaining <= -grace; }
    void Rewind(float amount);
    float GetRemaining() { return remaining; }
    float GetGrace() { return grace; }
    quarn::Ref<CountdownRing> GetRing() { return ring; }
    void Detach();
    void ApplyTheme();

    // Described in OverflowTimer.cpp.
    QUARN_CLASS("Game", OverflowTimer, quarn::Object);
};

}  // namespace Game
