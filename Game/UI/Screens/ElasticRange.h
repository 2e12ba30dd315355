#pragma once
// ElasticRange: a float with soft limits, the map view's zoom. While the
// player drags, the raw value may leave [Min, Max]; it is then shown with a
// rubber-band resistance whose overshoot never reaches the span. Release
// springs it back to the crossed limit; AnimateTo moves it to any target.
// Every animation takes 0.45 s with a quartic ease-out and is advanced by the
// owner once a frame by the time step's real delta; a frame longer than the
// time left ends exactly on the goal. Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ElasticRange final : public quarn::Object
{
public:
    enum AnimationMode : std::uint8_t
    {
        kNone = 0,
        kToMin = 1,
        kToMax = 2,
        kToTarget = 3,
    };
    static constexpr float kDuration = 0.45f;

    // A negative span means Max - Min.
    ElasticRange(float min, float max, float span) : Min(min), Max(max), Span(span) {}

    float Min;
    float Max;
    float Span;
    float Value = 0.0f;
    std::uint8_t Mode = kNone;
    float Target = 0.0f;
    float Timer = -1.0f;  // seconds left of the running animation; -1 idle
    float StartValue = 0.0f;

    float get_Min() { return Min; }
    void set_Min(float value) { Min = value; }
    float get_Max() { return Max; }
    void set_Max(float value) { Max = value; }
    void set_Span(float value) { Span = value; }
    float get_Value() { return Value; }
    void set_Value(float value) { Value = value; }
    float get_Target() { return Target; }
    void set_Target(float value) { Target = value; }

    float GetSpan() { return Span >= 0.0f ? Span : Max - Min; }
    float DisplayValue();
    void Update(quarn::Ref<TimeStep> step);
    // Springs back to the crossed limit; inside the range nothing starts.
    void Release();
    void ReturnToMin() { Start(kToMin); }
    void AnimateTo(float target)
    {
        Target = target;
        Start(kToTarget);
    }
    void Stop()
    {
        Mode = kNone;
        Timer = -1.0f;
    }
    bool InRange() { return Min <= Value && Value <= Max; }
    bool IsAnimating() { return Timer >= 0.0f; }

    QUARN_CLASS("Game", ElasticRange, quarn::Object)
    {
        QUARN_FIELD(Min);
        QUARN_FIELD(Max);
        QUARN_FIELD(Span);
        QUARN_FIELD(Value);
        QUARN_FIELD(Mode);
        QUARN_FIELD(Target);
        QUARN_FIELD(Timer);
        QUARN_FIELD(StartValue);
        QUARN_METHOD(get_Min);
        QUARN_METHOD(set_Min);
        QUARN_METHOD(get_Max);
        QUARN_METHOD(set_Max);
        QUARN_METHOD(set_Span);
        QUARN_METHOD(get_Value);
        QUARN_METHOD(set_Value);
        QUARN_METHOD(get_Target);
        QUARN_METHOD(set_Target);
        QUARN_METHOD(GetSpan);
        QUARN_METHOD(DisplayValue);
        QUARN_METHOD(Update);
        QUARN_METHOD(Release);
        QUARN_METHOD(ReturnToMin);
        QUARN_METHOD(AnimateTo);
        QUARN_METHOD(Stop);
        QUARN_METHOD(InRange);
        QUARN_METHOD(IsAnimating);
    }

private:
    void Start(std::uint8_t mode)
    {
        Mode = mode;
        Timer = kDuration;
        StartValue = Value;
    }
};

}  // namespace Game
