#pragma once
// TimeScale and TimeStep: the game's speed settings and the per-frame time
// record every game update reads.
//
// TimeScale: four shared presets, made once in this order and compared by
// identity (a TimeScale built with factor 2 elsewhere is not Fast):
//   0 Normal 1.0, 1 NormalPaused 0.75, 2 Fast 2.0, 3 FastPaused 1.5
// (each paused preset is its running one times 0.75: the sound director's
// speed while the game is paused).
//
// TimeStep: one per running game, refilled by its owner (the game
// controller) at the start of each frame and only read by everyone else.
// Which reading a consumer takes is part of its behaviour:
//   GetScaledDelta              game time that passed: 0 while paused, the raw
//                               delta times the speed factor otherwise
//   GetGameDelta                the raw delta: HUD and screen timers, which run
//                               at the same rate whatever the speed
//   GetRealDelta                real seconds: visual blends and animations
//   GetScaledDeltaIgnoringPause the scaled delta even while paused
// `speed` is never null: the constructor sets Normal and callers only give
// it presets. Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TimeScale final : public quarn::Object
{
public:
    explicit TimeScale(float factor) : factor(factor) {}

    float factor;

    float GetFactor() { return factor; }
    float ToGameTime(float seconds) { return factor * seconds; }

    // The preset whose factor is approximately `value`, testing Normal,
    // NormalPaused and Fast in that order; any other value gives FastPaused,
    // and a factor that is none of the four presets' is reported as a
    // warning.
    static quarn::Ref<TimeScale> FromFactor(float value);

    // The four presets in index order (made on first use).
    static quarn::Ref<quarn::Array<quarn::Ref<TimeScale>>> Presets();
    static quarn::Ref<TimeScale> get_Normal() { return Presets()[0]; }
    static quarn::Ref<TimeScale> get_NormalPaused() { return Presets()[1]; }
    static quarn::Ref<TimeScale> get_Fast() { return Presets()[2]; }
    static quarn::Ref<TimeScale> get_FastPaused() { return Presets()[3]; }

    QUARN_CLASS("Game", TimeScale, quarn::Object)
    {
        QUARN_FIELD(factor);
        QUARN_METHOD(GetFactor);
        QUARN_METHOD(ToGameTime);
        QUARN_METHOD(FromFactor);
        QUARN_METHOD(Presets);
        QUARN_METHOD(get_Normal);
        QUARN_METHOD(get_NormalPaused);
        QUARN_METHOD(get_Fast);
        QUARN_METHOD(get_FastPaused);
    }

private:
    static inline quarn::Ref<quarn::Array<quarn::Ref<TimeScale>>> s_Presets;
};

class TimeStep final : public quarn::Object
{
public:
    TimeStep() : speed(TimeScale::get_Normal()) {}

    float realDelta = 0.0f;
    float gameDelta = 0.0f;
    quarn::Ref<TimeScale> speed;
    bool paused = false;

    float GetRealDelta() { return realDelta; }
    void SetRealDelta(float seconds) { realDelta = seconds; }
    float GetGameDelta() { return gameDelta; }
    void SetGameDelta(float seconds) { gameDelta = seconds; }
    float GetScaledDelta() { return paused ? 0.0f : GetScaledDeltaIgnoringPause(); }
    float GetScaledDeltaIgnoringPause() { return gameDelta * speed->factor; }
    quarn::Ref<TimeScale> GetSpeed() { return speed; }
    void SetSpeed(quarn::Ref<TimeScale> timeScale) { speed = timeScale; }
    bool IsPaused() { return paused; }
    void SetPaused(bool flag) { paused = flag; }

    QUARN_CLASS("Game", TimeStep, quarn::Object)
    {
        QUARN_FIELD(realDelta);
        QUARN_FIELD(gameDelta);
        QUARN_FIELD(speed);
        QUARN_FIELD(paused);
        QUARN_METHOD(GetRealDelta);
        QUARN_METHOD(SetRealDelta);
        QUARN_METHOD(GetGameDelta);
        QUARN_METHOD(SetGameDelta);
        QUARN_METHOD(GetScaledDelta);
        QUARN_METHOD(GetScaledDeltaIgnoringPause);
        QUARN_METHOD(GetSpeed);
        QUARN_METHOD(SetSpeed);
        QUARN_METHOD(IsPaused);
        QUARN_METHOD(SetPaused);
    }
};

}  // namespace Game
